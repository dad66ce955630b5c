# fb_add_test(<target> DIR <dir> LINKS <libs...> [PROPERTIES <test properties...>])
#
# One GoogleTest program per tested layer, made of every *_test.cpp in <dir>.
# Each test case becomes its own CTest test and runs through
# tests/isolate, which gives it a private TMPDIR, the offscreen Qt platform
# and SDL's disk audio driver with its own files, so tests never share state
# and need no display, sound card or camera.
function(fb_add_test target)
  cmake_parse_arguments(ARG "" "DIR" "LINKS;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} fb_test_support
    GTest::gmock GTest::gtest fb_warnings)
  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/isolate)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120
               ENVIRONMENT "FB_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${ARG_PROPERTIES})
endfunction()
