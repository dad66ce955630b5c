# Holds every include of every platform room to what the room links.
#
#   cmake -DROOMS=<build>/platform_rooms.cmake -DSOURCE_DIR=<tree> -P layers_check.cmake
#
# ROOMS (written by platform/CMakeLists.txt) lists each room's links all the
# way down. A quoted include of another room, of the engine or of any layer
# above, and an include of a library whose headers the compiler would find
# anyway (FFmpeg, SDL, libjpeg, XCB: they sit in the system's folder), must
# be covered by a link. Qt's headers need no check here: only a linked Qt
# module puts its folder on the include path.
cmake_minimum_required(VERSION 3.25)
include(${ROOMS})

set(failures "")
foreach(room ${fb_platform_rooms})
  set(links "${fb_platform_${room}_links}")
  file(GLOB files ${SOURCE_DIR}/platform/${room}/*.h ${SOURCE_DIR}/platform/${room}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    foreach(line ${includes})
      set(needs "")
      if(line MATCHES "\"platform/([a-z_0-9]+)/")
        set(needs fb_platform_${CMAKE_MATCH_1})
      elseif(line MATCHES "\"engine/win/")
        set(needs fb_engine)
      elseif(line MATCHES "\"engine/")
        set(needs fb_engine_core)
      elseif(line MATCHES "\"[a-z_0-9]+/")
        set(needs "a layer above the platform")
      elseif(line MATCHES "<lib(av|sw)[a-z]*/")
        set(needs PkgConfig::FFMPEG)
      elseif(line MATCHES "<(SDL2/)?SDL")
        set(needs PkgConfig::SDL2)
      elseif(line MATCHES "<(jpeglib|jerror|turbojpeg)\\.h>")
        set(needs JPEG::JPEG)
      elseif(line MATCHES "<xcb/")
        set(needs PkgConfig::XCB)
      endif()
      if(needs AND NOT needs IN_LIST links)
        string(STRIP "${line}" line)
        list(APPEND failures "${name}: ${line}: fb_platform_${room} does not link ${needs}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  # One plain line each (an error message would be wrapped).
  foreach(failure ${failures})
    message(NOTICE "${failure}")
  endforeach()
  list(LENGTH failures count)
  message(FATAL_ERROR "${count} includes that the room's links do not cover")
endif()
list(LENGTH fb_platform_rooms count)
message(STATUS "${count} platform rooms include only what they link")
