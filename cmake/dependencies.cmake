# Everything here is installed by scripts/setup.sh: Debian packages system-wide, SDL3,
# Dear ImGui and the npm files in the dependency cache.
if(DEFINED ENV{KIVO_DEPS})
  set(KIVO_DEPS "$ENV{KIVO_DEPS}" CACHE PATH "Dependency cache made by scripts/setup.sh")
else()
  set(KIVO_DEPS "/var/cache/kivo-deps" CACHE PATH "Dependency cache made by scripts/setup.sh")
endif()

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(glm REQUIRED)
# assimp: the build setup.sh made in the cache (only the formats used), else Debian's package.
find_package(assimp CONFIG QUIET PATHS "${KIVO_DEPS}/assimp/prefix" NO_DEFAULT_PATH)
if(NOT assimp_FOUND)
  message(STATUS "assimp not in ${KIVO_DEPS}/assimp; using the system's")
  find_package(assimp REQUIRED)
endif()
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
find_package(SDL3 REQUIRED CONFIG PATHS "${KIVO_DEPS}/sdl3/prefix" NO_DEFAULT_PATH)
find_package(OpenGL REQUIRED)

set(KIVO_IMGUI_DIR "${KIVO_DEPS}/imgui/src")
set(KIVO_THREE_DIR "${KIVO_DEPS}/npm/node_modules/three")
set(KIVO_NODE_MODULES "${KIVO_DEPS}/npm/node_modules")
if(NOT EXISTS "${KIVO_IMGUI_DIR}/imgui.h" OR NOT EXISTS "${KIVO_THREE_DIR}/build/three.module.min.js")
  message(FATAL_ERROR "Dependencies missing in ${KIVO_DEPS}: run scripts/setup.sh first")
endif()

# Dear ImGui is compiled into the program from the unpacked source package.
add_library(kivo_imgui STATIC
  ${KIVO_IMGUI_DIR}/imgui.cpp ${KIVO_IMGUI_DIR}/imgui_draw.cpp ${KIVO_IMGUI_DIR}/imgui_tables.cpp
  ${KIVO_IMGUI_DIR}/imgui_widgets.cpp ${KIVO_IMGUI_DIR}/imgui_demo.cpp
  ${KIVO_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp ${KIVO_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp
  ${KIVO_IMGUI_DIR}/misc/cpp/imgui_stdlib.cpp)
target_include_directories(kivo_imgui SYSTEM PUBLIC ${KIVO_IMGUI_DIR} ${KIVO_IMGUI_DIR}/backends ${KIVO_IMGUI_DIR}/misc/cpp)
target_link_libraries(kivo_imgui PUBLIC SDL3::SDL3 ${CMAKE_DL_LIBS})
