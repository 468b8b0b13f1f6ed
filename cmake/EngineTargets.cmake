# engine_library(NAME DIR [DEPS ...])
# One static library per subsystem: sources are the .cpp files of DIR (and of
# its sub-folders), public headers sit in DIR/include (and sub-folders' include).
function(engine_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${dir}/*.h)
  if(NOT srcs)
    # A subsystem still being written: keep the target so dependants link.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "")
    list(APPEND srcs ${empty})
  endif()
  add_library(${name} STATIC ${srcs} ${hdrs})
  set(incs ${dir}/include)
  file(GLOB_RECURSE subincs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${dir}/*)
  foreach(p ${subincs})
    if(IS_DIRECTORY ${p} AND p MATCHES "/include$" AND NOT p STREQUAL "${dir}/include")
      list(APPEND incs ${p})
    endif()
  endforeach()
  target_include_directories(${name} PUBLIC ${incs})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# The environment every test runs in, so that ctest alone, from any folder,
# runs them as scripts/test does: headless GL (SDL's offscreen driver),
# OpenAL Soft's silent output, a documents folder of the build's own
# (emptied before the tests run) and the sanitizers' options.  Options the
# caller sets in ASAN_OPTIONS, UBSAN_OPTIONS or TSAN_OPTIONS win over these.
set(ENGINE_TEST_USER_DIR ${CMAKE_BINARY_DIR}/test_user)
set(ENGINE_TEST_ENVIRONMENT
  "ENGINE_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
  "SDL_VIDEODRIVER=offscreen"
  "ALSOFT_DRIVERS=null"
  "ENGINE_USER_DIR=${ENGINE_TEST_USER_DIR}")
# intercept_tls_get_addr=0: the sanitizer's tracking of dynamic TLS blocks
# goes wrong for the GL driver Mesa loads with dlopen (a bogus block range),
# and the leak checker then crashes at process exit after the test has
# passed.  A race report fails the test (exit code 66).
set(ENGINE_TEST_ENVIRONMENT_MODIFICATION
  "ASAN_OPTIONS=string_prepend:detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:"
  "LSAN_OPTIONS=string_prepend:suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:"
  "UBSAN_OPTIONS=string_prepend:print_stacktrace=1:halt_on_error=1:"
  "TSAN_OPTIONS=string_prepend:suppressions=${CMAKE_SOURCE_DIR}/scripts/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1:")

# The test that empties the tests' documents folder before the others run
# (a fixture: ctest runs it first whenever it runs any test that needs it).
function(engine_test_user_dir_fixture)
  if(NOT TEST engine.fresh_user_dir)
    add_test(NAME engine.fresh_user_dir
      COMMAND ${CMAKE_COMMAND} -DFOLDER=${ENGINE_TEST_USER_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/fresh_folder.cmake)
    set_tests_properties(engine.fresh_user_dir PROPERTIES FIXTURES_SETUP engine_test_user)
  endif()
endfunction()

# engine_test_environment(TESTS name...)      tests made with add_test
# engine_test_environment(DISCOVERED target)  the tests gtest_discover_tests
#                                             finds in a program (at test time)
# Gives the tests the environment above.
function(engine_test_environment kind)
  engine_test_user_dir_fixture()
  if(kind STREQUAL "TESTS")
    set_tests_properties(${ARGN} PROPERTIES
      ENVIRONMENT "${ENGINE_TEST_ENVIRONMENT}"
      ENVIRONMENT_MODIFICATION "${ENGINE_TEST_ENVIRONMENT_MODIFICATION}"
      FIXTURES_REQUIRED engine_test_user)
  else()
    # The discovered tests exist only once ctest has run the discovery
    # (gtest's include file, which fills <target>_TESTS); this file is read
    # after it.  Bracket arguments keep the lists whole.
    set(target ${ARGV1})
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
    file(WRITE ${file}
      "if(${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES\n"
      "    ENVIRONMENT [==[${ENGINE_TEST_ENVIRONMENT}]==]\n"
      "    ENVIRONMENT_MODIFICATION [==[${ENGINE_TEST_ENVIRONMENT_MODIFICATION}]==]\n"
      "    FIXTURES_REQUIRED engine_test_user)\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endif()
endfunction()

# engine_tests(DIR LIBS ...)
# Every DIR/test_*.cpp becomes its own test program, so one suite can be
# built and run alone (cmake --build build --target test_streams), with the
# test environment above.
function(engine_tests dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/test_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${dir}/support_*.cpp)
  foreach(t ${tests})
    get_filename_component(tn ${t} NAME_WE)
    add_executable(${tn} ${t} ${helpers})
    target_link_libraries(${tn} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
    target_include_directories(${tn} PRIVATE ${dir} ${CMAKE_SOURCE_DIR}/tests/common)
    gtest_discover_tests(${tn} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    engine_test_environment(DISCOVERED ${tn})
    if(helpers)
      set_property(TARGET ${tn} PROPERTY ENGINE_TEST_HELPERS ${helpers})
      set_property(DIRECTORY APPEND PROPERTY ENGINE_TEST_PROGRAMS ${tn})
    endif()
  endforeach()
  get_property(scheduled DIRECTORY PROPERTY ENGINE_TEST_HELPERS_SHARED SET)
  if(helpers AND NOT scheduled)
    set_property(DIRECTORY PROPERTY ENGINE_TEST_HELPERS_SHARED TRUE)
    cmake_language(DEFER CALL engine_share_test_helpers)
  endif()
endfunction()

# The programs of one folder that build their helpers (support_*.cpp) with
# the same settings share one build of them (an object library), instead of
# each compiling its own copy.  Runs at the end of the folder that made the
# programs, so settings given to a program anywhere in that folder count:
# a program whose definitions, options, include folders or link list differ
# from the others' compiles its own helpers, as before.
function(engine_share_test_helpers)
  get_property(programs DIRECTORY PROPERTY ENGINE_TEST_PROGRAMS)
  set(props COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS COMPILE_FEATURES INCLUDE_DIRECTORIES
    LINK_LIBRARIES PRECOMPILE_HEADERS CXX_STANDARD CXX_EXTENSIONS CXX_STANDARD_REQUIRED)
  set(groups)
  foreach(p ${programs})
    get_target_property(helpers ${p} ENGINE_TEST_HELPERS)
    set(key "${helpers}")
    foreach(prop ${props})
      get_target_property(v ${p} ${prop})
      string(APPEND key "|${v}")
    endforeach()
    string(MD5 group "${key}")
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
      set(members_${group})
    endif()
    list(APPEND members_${group} ${p})
  endforeach()
  foreach(group ${groups})
    set(members ${members_${group}})
    list(LENGTH members count)
    if(count LESS 2)
      continue()
    endif()
    list(GET members 0 first)
    get_target_property(helpers ${first} ENGINE_TEST_HELPERS)
    list(GET helpers 0 helper)
    get_filename_component(folder ${helper} DIRECTORY)
    get_filename_component(folder ${folder} NAME)
    set(objects ${folder}_test_helpers)
    set(n 1)
    while(TARGET ${objects})
      math(EXPR n "${n} + 1")
      set(objects ${folder}_test_helpers_${n})
    endwhile()
    add_library(${objects} OBJECT ${helpers})
    foreach(prop ${props})
      get_property(given TARGET ${first} PROPERTY ${prop} SET)
      if(given)
        get_target_property(v ${first} ${prop})
        set_property(TARGET ${objects} PROPERTY ${prop} "${v}")
      endif()
    endforeach()
    foreach(p ${members})
      get_target_property(sources ${p} SOURCES)
      list(REMOVE_ITEM sources ${helpers})
      list(APPEND sources $<TARGET_OBJECTS:${objects}>)
      set_property(TARGET ${p} PROPERTY SOURCES ${sources})
    endforeach()
  endforeach()
endfunction()

# engine_share_libraries_with_tests()
# The test programs share one copy of the engine.  Linked statically, every
# program carried its own copy of the libraries it used; with the sanitizers'
# data and debug information that is well over 100 MB a program.  Instead
# the libraries the tests use are put whole into one shared library, and that
# library comes first on every test program's link line, before the static
# libraries the program names.  The linker then finds every engine symbol in
# the shared library and takes nothing from the static ones, while the
# programs keep their link lists (and so their include folders, definitions
# and outside libraries) as they are written.  The game and the tools stay
# linked statically.
#
# Called once every target exists (at the end of the top folder).  Test
# programs are the executables of tests/; engine libraries are the static
# libraries outside tests/, fuzz/ and benchmarks/.  Everything a test
# program reaches through its link list, directly or through the tests'
# support libraries, joins the shared library.  Should two of those
# libraries define the same symbol, the shared library does not link; a
# test program that defines a function of the engine itself replaces the
# engine's (the dynamic linker prefers the program's definition).
function(engine_share_libraries_with_tests)
  set(tests_dir ${CMAKE_SOURCE_DIR}/tests)
  set(own_dirs ${tests_dir} ${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_SOURCE_DIR}/benchmarks)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(engine_libs)
  set(program_targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    set(in_tests FALSE)
    set(own FALSE)
    foreach(o ${own_dirs})
      string(FIND "${dir}/" "${o}/" at)
      if(at EQUAL 0)
        set(own TRUE)
        if(o STREQUAL tests_dir)
          set(in_tests TRUE)
        endif()
      endif()
    endforeach()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(in_tests AND type STREQUAL "EXECUTABLE")
        list(APPEND program_targets ${t})
      elseif(NOT own AND type STREQUAL "STATIC_LIBRARY")
        list(APPEND engine_libs ${t})
      endif()
    endforeach()
  endwhile()

  # The engine libraries each test program reaches.  Names that are no
  # target here (outside libraries, imported targets of other folders) are
  # left to the program's own link list.
  set(shared_libs)
  set(sharing_programs)
  foreach(p ${program_targets})
    get_target_property(todo ${p} LINK_LIBRARIES)
    if(NOT todo)
      continue()
    endif()
    set(seen)
    set(reaches FALSE)
    while(todo)
      list(POP_FRONT todo item)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(item MATCHES "^::@" OR item MATCHES "[$<>]" OR NOT TARGET ${item} OR item IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${item})
      get_target_property(imported ${item} IMPORTED)
      if(imported)
        continue()
      endif()
      if(item IN_LIST engine_libs)
        set(reaches TRUE)
        list(APPEND shared_libs ${item})
      endif()
      get_target_property(deps ${item} INTERFACE_LINK_LIBRARIES)
      if(deps)
        list(APPEND todo ${deps})
      endif()
    endwhile()
    if(reaches)
      list(APPEND sharing_programs ${p})
    endif()
  endforeach()
  if(NOT shared_libs)
    return()
  endif()
  list(REMOVE_DUPLICATES shared_libs)
  list(SORT shared_libs)
  # Code that goes into a shared library must be position independent
  # (the top folder asks it of every target; this keeps the shared copy
  # linking should that ever change).
  set_target_properties(${shared_libs} PROPERTIES POSITION_INDEPENDENT_CODE ON)

  set(source ${CMAKE_BINARY_DIR}/engine_for_tests.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The engine libraries, whole, for the test programs.\n")
  add_library(engine_for_tests SHARED ${source})
  set(whole -Wl,--whole-archive)
  foreach(l ${shared_libs})
    list(APPEND whole $<TARGET_FILE:${l}>)
  endforeach()
  list(APPEND whole -Wl,--no-whole-archive)
  target_link_options(engine_for_tests PRIVATE ${whole} ${ENGINE_TEST_LINK_OPTIONS})
  # For the outside libraries the engine's link and for the build order.
  target_link_libraries(engine_for_tests PRIVATE ${shared_libs})
  set_target_properties(engine_for_tests PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

  # -fPIC: the programs reach the engine's variables through the global
  # offset table instead of copies of them in the program (copy
  # relocations), so the sanitizer guards the engine's own copy.
  foreach(p ${sharing_programs})
    get_target_property(libs ${p} LINK_LIBRARIES)
    set_property(TARGET ${p} PROPERTY LINK_LIBRARIES engine_for_tests ${libs})
    target_compile_options(${p} PRIVATE -fPIC)
    if(ENGINE_TEST_LINK_OPTIONS)
      target_link_options(${p} PRIVATE ${ENGINE_TEST_LINK_OPTIONS})
    endif()
  endforeach()
endfunction()
