# THIRD_PARTY_LICENSES.md beside the program: the licence text of every component that the
# program, the import worker or the exported web games carry, gathered at build time from the
# files the installed components ship (write_third_party_licenses.cmake). The About box lists
# the same components with the same licence names.

set(KIVO_DEBIAN_DOC_DIR "/usr/share/doc" CACHE PATH "Where Debian packages keep their copyright files")
set(KIVO_THIRD_PARTY_LIST "${PROJECT_BINARY_DIR}/generated/third_party_components.txt")
set(KIVO_THIRD_PARTY_LICENSES "${PROJECT_BINARY_DIR}/THIRD_PARTY_LICENSES.md")
set(KIVO_THIRD_PARTY_SCRIPT "${PROJECT_SOURCE_DIR}/cmake/write_third_party_licenses.cmake")

# kivo_third_party(<name> <licence> <file>...): one component and the files that may hold its
# licence text, the first that exists winning.
set(kivo_third_party_rows "")
set(kivo_third_party_files "")
function(kivo_third_party name licence)
  list(JOIN ARGN "\t" files)
  set(kivo_third_party_rows "${kivo_third_party_rows}${name}\t${licence}\t${files}\n" PARENT_SCOPE)
  set(existing ${kivo_third_party_files})
  foreach(file IN LISTS ARGN)
    string(REGEX REPLACE "[|].*" "" file "${file}")
    if(EXISTS "${file}")
      list(APPEND existing "${file}")
    endif()
  endforeach()
  set(kivo_third_party_files ${existing} PARENT_SCOPE)
endfunction()

# kivo_third_party_notice(<name> <licence> <file> <first> <end>): bundled code whose notice is a
# comment in its source: the lines of <file> from the one holding <first> to the one before the
# next line holding <end>.
function(kivo_third_party_notice name licence file first end)
  kivo_third_party("${name}" "${licence}" "${file}|${first}|${end}")
  set(kivo_third_party_rows "${kivo_third_party_rows}" PARENT_SCOPE)
  set(kivo_third_party_files ${kivo_third_party_files} PARENT_SCOPE)
endfunction()

set(_doc "${KIVO_DEBIAN_DOC_DIR}")
set(_sdl "${KIVO_DEPS}/sdl3/src/src")
# The program: SDL (linked) and the code it bundles with notices of their own, Dear ImGui
# (compiled in) with its default font and its stb parts, stb (linked), nlohmann/json and GLM
# (headers). SDL's files that name other copyright holders under SDL's own heading and licence
# count as SDL. Only the bundled code that the library built by setup.sh holds is listed: that
# library takes its math functions and allocator from the C library, and without libudev or
# libusb it has no hidapi backend.
kivo_third_party("SDL 3" "zlib License" "${KIVO_DEPS}/sdl3/prefix/share/licenses/SDL3/LICENSE.txt")
kivo_third_party("yuv2rgb (in SDL 3)" "BSD 3-Clause License" "${_sdl}/video/yuv2rgb/LICENSE")
kivo_third_party_notice("stb_image (in SDL 3)" "MIT License / public domain"
  "${_sdl}/video/stb_image.h" "This software is available under 2 licenses" "*/")
kivo_third_party_notice("XSETTINGS client (in SDL 3)" "MIT-style License"
  "${_sdl}/video/x11/xsettings-client.c" "Copyright © 2001, 2007 Red Hat" "*/")
kivo_third_party_notice("EDID parser (in SDL 3)" "MIT License"
  "${_sdl}/video/x11/edid-parse.c" "Copyright 2007 Red Hat" "*/")
kivo_third_party_notice("X11 keysym table (in SDL 3)" "MIT License"
  "${_sdl}/events/imKStoUCS.c" "Copyright (C) 2003-2006,2008 Jamey Sharp" "*/")
kivo_third_party_notice("XDG user directories lookup (in SDL 3)" "MIT License"
  "${_sdl}/filesystem/unix/SDL_sysfilesystem.c" "Copyright (c) 2007 Red Hat" "*/")
kivo_third_party_notice("SDL_gfx surface rotation (in SDL 3)" "zlib License"
  "${_sdl}/render/software/SDL_rotate.c" "Copyright (C) 2001-2011  Andreas Schiffler" "*/")
# Valve's notice heads controller_type.c, the header and the controller table it includes.
kivo_third_party_notice("Controller type table (in SDL 3)" "zlib License"
  "${_sdl}/joystick/controller_type.c" "Copyright (C) Valve Corporation" "*/")
kivo_third_party("Dear ImGui" "MIT License" "${KIVO_IMGUI_DIR}/LICENSE.txt")
kivo_third_party_notice("ProggyClean font (in Dear ImGui)" "MIT License"
  "${KIVO_IMGUI_DIR}/imgui_draw.cpp" "// ProggyClean.ttf" "//----")
# The three stb files Dear ImGui carries end with the same notice.
kivo_third_party_notice("stb_truetype / stb_rect_pack / stb_textedit (in Dear ImGui)" "MIT License / public domain"
  "${KIVO_IMGUI_DIR}/imstb_truetype.h" "This software is available under 2 licenses" "*/")
kivo_third_party("stb_image / stb_image_write" "MIT License / public domain"
  "${_doc}/libstb-dev/copyright" "${_doc}/libstb0/copyright")
kivo_third_party("nlohmann/json" "MIT License" "${_doc}/nlohmann-json3-dev/copyright")
kivo_third_party("GLM" "MIT License" "${_doc}/libglm-dev/copyright")
# The import worker: assimp, the headers it was built with, zlib and minizip. The assimp that
# setup.sh builds keeps its source package's copyright file, which covers the code assimp
# bundles (clipper, poly2tri, earcut, Open3DGC, OpenDDL); Debian's package has its own.
cmake_path(IS_PREFIX KIVO_DEPS "${assimp_DIR}" _assimp_from_cache)
if(_assimp_from_cache)
  set(_assimp_copyright "${KIVO_DEPS}/assimp/prefix/share/doc/assimp/copyright")
else()
  set(_assimp_copyright "${_doc}/libassimp-dev/copyright" "${_doc}/libassimp5/copyright")
endif()
kivo_third_party("Open Asset Import Library" "BSD 3-Clause License" ${_assimp_copyright})
kivo_third_party("RapidJSON (in Open Asset Import Library)" "MIT License" "${_doc}/rapidjson-dev/copyright")
kivo_third_party("UTF8-CPP (in Open Asset Import Library)" "Boost Software License 1.0" "${_doc}/libutfcpp-dev/copyright")
kivo_third_party("zlib" "zlib License" "${_doc}/zlib1g/copyright" "${_doc}/zlib1g-dev/copyright")
kivo_third_party("minizip" "zlib License" "${_doc}/libminizip1/copyright" "${_doc}/libminizip-dev/copyright")
# The web games: the three.js files embedded in the program.
kivo_third_party("three.js (in exported web games)" "MIT License" "${KIVO_THREE_DIR}/LICENSE")

file(CONFIGURE OUTPUT "${KIVO_THIRD_PARTY_LIST}" CONTENT "${kivo_third_party_rows}")
add_custom_command(OUTPUT "${KIVO_THIRD_PARTY_LICENSES}"
  COMMAND "${CMAKE_COMMAND}" "-DLIST=${KIVO_THIRD_PARTY_LIST}" "-DOUTPUT=${KIVO_THIRD_PARTY_LICENSES}"
    "-DPRODUCT=${KIVO_PRODUCT_NAME}" -P "${KIVO_THIRD_PARTY_SCRIPT}"
  DEPENDS "${KIVO_THIRD_PARTY_LIST}" "${KIVO_THIRD_PARTY_SCRIPT}" ${kivo_third_party_files}
  COMMENT "Gathering the third-party license texts into THIRD_PARTY_LICENSES.md"
  VERBATIM)
add_custom_target(kivo_third_party_licenses ALL DEPENDS "${KIVO_THIRD_PARTY_LICENSES}")
