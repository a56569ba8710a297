# Checks that every folder includes only its own layer and the layers below it:
#   scene -> io -> document, import_worker -> viewport, web -> editor -> app
# Run as `cmake -DROOT=<tree> -P check_layers.cmake`; scans ROOT/src and the matching test folders
# ROOT/tests/<folder> (the folder is the layer), lists each upward include and fails when there is any. Libraries enforce
# the same order at link time; this also catches inline and template code, which links anyway.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_layers.cmake")
endif()

# Layers each layer may include, itself first. Test helpers under tests/support are shared.
set(allowed_scene scene)
set(allowed_io io scene)
set(allowed_document document io scene)
set(allowed_import_worker import_worker io scene)
set(allowed_viewport viewport document io scene)
set(allowed_web web document io scene)
set(allowed_editor editor viewport web document io scene)
set(allowed_app app editor viewport web document io scene)
set(layers scene io document import_worker viewport web editor app)
# Third-party headers that bring a window, OpenGL or Dear ImGui; only the GUI layers may use them.
set(gui_header_regex "^(imgui|imgui_[a-z0-9_]+|SDL3/[A-Za-z0-9_]+|GL/[a-z0-9_]+|GLES[0-9]*/[a-z0-9_]+)\\.h$")
set(gui_layers viewport editor app)

# The layer of a path relative to src/ or tests/: its first folder.
function(layer_of path out)
  set(result "")
  if(path MATCHES "^([a-z_]+)/")
    list(FIND layers "${CMAKE_MATCH_1}" index)
    if(index GREATER_EQUAL 0)
      set(result "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(violations 0)
foreach(base src tests)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}/${base}"
    "${ROOT}/${base}/*.h" "${ROOT}/${base}/*.hpp" "${ROOT}/${base}/*.cpp")
  list(SORT files)
  foreach(file IN LISTS files)
    layer_of("${file}" layer)
    if(NOT layer)
      continue()  # tests/support, tests/fixtures, tests/fuzz
    endif()
    file(STRINGS "${ROOT}/${base}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(target "${CMAKE_MATCH_1}")
        layer_of("${target}" target_layer)
        if(target_layer AND NOT target_layer IN_LIST allowed_${layer})
          message(STATUS "layer violation: ${base}/${file}: ${layer} may not include \"${target}\"")
          math(EXPR violations "${violations} + 1")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(target "${CMAKE_MATCH_1}")
        if(target MATCHES "${gui_header_regex}" AND NOT layer IN_LIST gui_layers)
          message(STATUS "layer violation: ${base}/${file}: ${layer} may not include <${target}>")
          math(EXPR violations "${violations} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} includes cross the layer order upward")
endif()
message(STATUS "layer includes: every folder includes only its own and lower layers")
