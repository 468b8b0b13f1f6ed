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
  endforeach()
endfunction()
