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
    if(EXISTS "${file}")
      list(APPEND existing "${file}")
    endif()
  endforeach()
  set(kivo_third_party_files ${existing} PARENT_SCOPE)
endfunction()

set(_doc "${KIVO_DEBIAN_DOC_DIR}")
# The program: SDL (linked), Dear ImGui (compiled in), stb (linked), nlohmann/json and GLM
# (headers).
kivo_third_party("SDL 3" "zlib License" "${KIVO_DEPS}/sdl3/prefix/share/licenses/SDL3/LICENSE.txt")
kivo_third_party("Dear ImGui" "MIT License" "${KIVO_IMGUI_DIR}/LICENSE.txt")
# The import worker: assimp and what it links, zlib and minizip.
kivo_third_party("Open Asset Import Library" "BSD 3-Clause License"
  "${_doc}/libassimp-dev/copyright" "${_doc}/libassimp5/copyright")
kivo_third_party("stb_image / stb_image_write" "MIT License / public domain"
  "${_doc}/libstb-dev/copyright" "${_doc}/libstb0/copyright")
kivo_third_party("nlohmann/json" "MIT License" "${_doc}/nlohmann-json3-dev/copyright")
kivo_third_party("GLM" "MIT License" "${_doc}/libglm-dev/copyright")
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
