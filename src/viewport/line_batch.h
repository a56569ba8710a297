// One reusable vertex buffer for the overlays' lines, points and flat triangles, plus the helpers
// that append segments and circles to a caller's vertex list. The batch keeps no vertices itself:
// each draw re-specifies the buffer with the list it is given. Move-only owner of its objects.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace kivo {

// GPU layout: position at offset 0, colour at offset 12, 28 bytes per vertex.
struct ColorVertex {
    glm::vec3 position;
    glm::vec4 color;
};
static_assert(sizeof(ColorVertex) == 28, "ColorVertex must be packed as the color program reads it");

struct LineBatch {
    uint32_t vao = 0;
    uint32_t vbo = 0;

    LineBatch() = default;
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;
    LineBatch(LineBatch&& other) noexcept;
    LineBatch& operator=(LineBatch&& other) noexcept;
    ~LineBatch();

    // Uploads and draws the list with `mode` (GL_LINES, GL_TRIANGLES or GL_POINTS); an empty
    // list draws nothing and creates nothing.
    void draw(const std::vector<ColorVertex>& vertices, uint32_t mode);
    // Harmless before the loader ran.
    void release();

    // Appends a and b transformed by `matrix` (w dropped, no division), both with `color`.
    static void addSegment(std::vector<ColorVertex>& vertices, const glm::mat4& matrix, const glm::vec3& a,
                           const glm::vec3& b, const glm::vec4& color);
    // 24 segments of a circle around `axis` (0: in the YZ plane, 1: XZ, 2: XY) through `matrix`.
    static void addCircle(std::vector<ColorVertex>& vertices, const glm::mat4& matrix, int axis, float radius,
                          const glm::vec4& color);
};

}  // namespace kivo
