# fb_add_layer(<target> DIR <dir> LINKS <libs...>)
#
# A layer library made of every .cpp in <dir>. Globbing (re-checked at build
# time) lets a new element kind be added by dropping in its header/source
# pair without touching the build files.
function(fb_add_layer target)
  cmake_parse_arguments(ARG "" "DIR" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    # A layer with no element kinds yet still carries its dependencies.
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE fb_warnings)
endfunction()
