/*
 * Draws passing coloured geometry from a caller-built vertex list through one lazily created
 * vertex array and buffer. Callers fill a vector with addSegment or addCircle, then hand it to
 * draw, which uploads the whole list again on every call.
 */
#include "viewport/line_batch.h"

#include <cmath>
#include <utility>

#include "viewport/gl_loader.h"

namespace kivo {

// Zeroing the source's names means the source's destructor deletes nothing.
LineBatch::LineBatch(LineBatch&& other) noexcept
    : vao(std::exchange(other.vao, 0u)), vbo(std::exchange(other.vbo, 0u)) {}

LineBatch& LineBatch::operator=(LineBatch&& other) noexcept {
    if (this != &other) {
        // Frees this batch's own objects first, so they are not leaked when the other's are taken
        // over.
        release();
        vao = std::exchange(other.vao, 0u);
        vbo = std::exchange(other.vbo, 0u);
    }
    return *this;
}

LineBatch::~LineBatch() { release(); }

void LineBatch::draw(const std::vector<ColorVertex>& vertices, uint32_t mode) {
    if (vertices.empty()) return;
    // The vertex array records the attribute layout, so it is set up once, on the first non-empty
    // draw. Offsets 0 and 12 follow ColorVertex: a 12-byte vec3 and then the colour.
    if (vao == 0) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<const void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), reinterpret_cast<const void*>(12));
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(ColorVertex)), vertices.data(),
                 GL_DYNAMIC_DRAW);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
    glBindVertexArray(0);
}

void LineBatch::release() {
    // Before the loader runs, the delete entry point is null, so nothing is called and the names
    // stay as they are.
    if (!glDeleteVertexArrays) return;
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    vao = vbo = 0;
}

void LineBatch::addSegment(std::vector<ColorVertex>& vertices, const glm::mat4& matrix, const glm::vec3& a,
                           const glm::vec3& b, const glm::vec4& color) {
    vertices.push_back({glm::vec3(matrix * glm::vec4(a, 1.0f)), color});
    vertices.push_back({glm::vec3(matrix * glm::vec4(b, 1.0f)), color});
}

void LineBatch::addCircle(std::vector<ColorVertex>& vertices, const glm::mat4& matrix, int axis, float radius,
                          const glm::vec4& color) {
    constexpr int kSegments = 24;
    constexpr float kTwoPi = 6.2831855f;
    auto point = [&](float angle) {
        const float c = std::cos(angle) * radius;
        const float s = std::sin(angle) * radius;
        if (axis == 0) return glm::vec3(0.0f, c, s);
        if (axis == 1) return glm::vec3(c, 0.0f, s);
        return glm::vec3(c, s, 0.0f);
    };
    // Each of the 24 segments spans 2π/24, which is 15 degrees. Both ends of every segment are
    // computed, so a circle appends 48 vertices for GL_LINES. The last segment ends at 2π, back at
    // the start.
    for (int i = 0; i < kSegments; ++i) {
        const float a0 = static_cast<float>(i) * kTwoPi / kSegments;
        const float a1 = static_cast<float>(i + 1) * kTwoPi / kSegments;
        addSegment(vertices, matrix, point(a0), point(a1), color);
    }
}

}  // namespace kivo
