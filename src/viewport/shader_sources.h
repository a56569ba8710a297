// GLSL 3.30 core sources of the renderer's five programs, compiled into the executable:
// "mesh" (lit surfaces), "color" (overlay lines, points and flat triangles), "grid" (ground
// plane), "mask" (selection mask) and "outline" (full-screen selection outline).
#pragma once

namespace kivo {

struct ShaderSource {
    const char* name;
    const char* vertex;
    const char* fragment;
};

extern const ShaderSource kMeshShaderSource;
extern const ShaderSource kColorShaderSource;
extern const ShaderSource kGridShaderSource;
extern const ShaderSource kMaskShaderSource;
extern const ShaderSource kOutlineShaderSource;

}  // namespace kivo
