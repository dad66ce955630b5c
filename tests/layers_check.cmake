# Holds every include of every layer to what the layer's library links.
#
#   cmake -DLAYERS=<build>/layer_links.cmake -DSOURCE_DIR=<tree> -P layers_check.cmake
#
# LAYERS (written by cmake/FbLayers.cmake) lists each layer's folder, its
# library and that library's links all the way down. A quoted include of a
# file of another layer (one above, or one beside it that it does not link),
# and an include of a library whose headers the compiler would find anyway
# (FFmpeg, SDL, libjpeg, XCB, libyuv, Link: they sit in the system's folder), must be
# covered by a link. Qt's headers need no check here: only a linked Qt
# module puts its folder on the include path.
cmake_minimum_required(VERSION 3.25)
include(${LAYERS})

set(failures "")
foreach(layer ${fb_layers})
  set(dir "${fb_layer_${layer}_dir}")
  set(library "${fb_layer_${layer}_library}")
  set(links "${fb_layer_${layer}_links}")
  file(GLOB files ${SOURCE_DIR}/${dir}/*.h ${SOURCE_DIR}/${dir}/*.cpp)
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
      elseif(line MATCHES "\"elements/([a-z_0-9]+)/")
        set(needs fb_${CMAKE_MATCH_1})
      elseif(line MATCHES "\"(schemes|resources|app)/")
        set(needs fb_${CMAKE_MATCH_1})
      elseif(line MATCHES "\"[a-z_0-9]+/")
        # tests/, bench/, fuzz/: above every layer.
        set(needs "a folder above the layers")
      elseif(line MATCHES "<libyuv")
        set(needs Yuv::Yuv)
      elseif(line MATCHES "<lib(av|sw)[a-z]*/")
        set(needs PkgConfig::FFMPEG)
      elseif(line MATCHES "<(SDL2/)?SDL")
        set(needs PkgConfig::SDL2)
      elseif(line MATCHES "<aubio/")
        set(needs PkgConfig::AUBIO)
      elseif(line MATCHES "<(jpeglib|jerror|turbojpeg)\\.h>")
        set(needs JPEG::JPEG)
      elseif(line MATCHES "<xcb/")
        set(needs PkgConfig::XCB)
      elseif(line MATCHES "<(ableton/|asio)")
        set(needs Ableton::Link)
      endif()
      if(needs AND NOT needs IN_LIST links)
        string(STRIP "${line}" line)
        list(APPEND failures "${name}: ${line}: ${library} does not link ${needs}")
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
  message(FATAL_ERROR "${count} includes that the layer's links do not cover")
endif()
list(LENGTH fb_layers count)
message(STATUS "${count} layers include only what they link")
