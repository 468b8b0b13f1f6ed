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

# engine_tests(DIR LIBS ...)
# Every DIR/test_*.cpp becomes its own test program, so one suite can be
# built and run alone (cmake --build build --target test_streams). scripts/test
# exports the rest of the test environment (offscreen video, silent sound,
# sanitizer options).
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
      PROPERTIES ENVIRONMENT "ENGINE_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data"
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endforeach()
endfunction()
