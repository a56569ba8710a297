/*
 * upload turns a Mesh into two vertex arrays. The triangle array holds interleaved position,
 * normal and UV records with indices from buildRenderMesh. The edge array holds the mesh's raw
 * positions with a pair of indices per edge, drawn as lines. All six GL names are created on the
 * first upload and reused by later uploads, and release deletes them. Moves hand the names over
 * and zero them in the source.
 */
#include "viewport/gpu_mesh.h"

#include <utility>
#include <vector>

#include "scene/large_blocks.h"
#include "scene/mesh.h"
#include "scene/render_mesh.h"
#include "viewport/gl_loader.h"

namespace kivo {

namespace {

// Vertex records of the triangle buffer: position, normal, UV.
constexpr GLsizei kTriangleStride = 8 * sizeof(float);
// Edge vertices hold only a position.
constexpr GLsizei kEdgeStride = 3 * sizeof(float);

// OpenGL takes an offset into the bound buffer as a pointer value.
const void* byteOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

template <typename T, typename Allocator>
void bufferData(GLenum target, const std::vector<T, Allocator>& data) {
    // Passes nullptr explicitly for an empty vector, whose data() may or may not be null.
    glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.empty() ? nullptr : data.data(),
                 GL_DYNAMIC_DRAW);
}

}  // namespace

GpuMesh::GpuMesh(GpuMesh&& other) noexcept
    : triangleVao(std::exchange(other.triangleVao, 0u)),
      triangleVbo(std::exchange(other.triangleVbo, 0u)),
      triangleEbo(std::exchange(other.triangleEbo, 0u)),
      edgeVao(std::exchange(other.edgeVao, 0u)),
      edgeVbo(std::exchange(other.edgeVbo, 0u)),
      edgeEbo(std::exchange(other.edgeEbo, 0u)),
      triangleIndexCount(other.triangleIndexCount),
      edgeIndexCount(other.edgeIndexCount) {}

GpuMesh& GpuMesh::operator=(GpuMesh&& other) noexcept {
    if (this != &other) {
        release();
        triangleVao = std::exchange(other.triangleVao, 0u);
        triangleVbo = std::exchange(other.triangleVbo, 0u);
        triangleEbo = std::exchange(other.triangleEbo, 0u);
        edgeVao = std::exchange(other.edgeVao, 0u);
        edgeVbo = std::exchange(other.edgeVbo, 0u);
        edgeEbo = std::exchange(other.edgeEbo, 0u);
        triangleIndexCount = other.triangleIndexCount;
        edgeIndexCount = other.edgeIndexCount;
    }
    return *this;
}

GpuMesh::~GpuMesh() { release(); }

void GpuMesh::upload(const Mesh& mesh) {
    // All six names are created and released together, so checking triangleVao alone is enough.
    if (triangleVao == 0) {
        glGenVertexArrays(1, &triangleVao);
        glGenVertexArrays(1, &edgeVao);
        glGenBuffers(1, &triangleVbo);
        glGenBuffers(1, &triangleEbo);
        glGenBuffers(1, &edgeVbo);
        glGenBuffers(1, &edgeEbo);
    }

    // normals and uvs are read at the same index as positions, so the render mesh must keep the
    // three arrays the same length.
    const RenderMesh render = mesh.buildRenderMesh();
    LargeArray<float> vertices;
    vertices.reserve(render.positions.size() * 8);
    for (size_t i = 0; i < render.positions.size(); ++i) {
        const glm::vec3& p = render.positions[i];
        const glm::vec3& n = render.normals[i];
        const glm::vec2& uv = render.uvs[i];
        // Eight floats per vertex match kTriangleStride: the position at byte 0, the normal at 12
        // and the UV at 24.
        vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    // The VAO is bound first because it records the element buffer binding. Each attribute pointer
    // captures the buffer bound to GL_ARRAY_BUFFER when it is set.
    glBindVertexArray(triangleVao);
    glBindBuffer(GL_ARRAY_BUFFER, triangleVbo);
    bufferData(GL_ARRAY_BUFFER, vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, triangleEbo);
    bufferData(GL_ELEMENT_ARRAY_BUFFER, render.indices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kTriangleStride, byteOffset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kTriangleStride, byteOffset(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kTriangleStride, byteOffset(24));
    triangleIndexCount = static_cast<int32_t>(render.indices.size());

    // The edges index mesh.positions directly, not the render mesh's vertices.
    LargeArray<float> positions;
    positions.reserve(mesh.positions.size() * 3);
    for (const glm::vec3& p : mesh.positions) positions.insert(positions.end(), {p.x, p.y, p.z});
    const std::vector<EdgeKey> edges = mesh.edges();
    LargeArray<uint32_t> edgeIndices;
    edgeIndices.reserve(edges.size() * 2);
    for (const EdgeKey& edge : edges) edgeIndices.insert(edgeIndices.end(), {edge.first, edge.second});
    glBindVertexArray(edgeVao);
    glBindBuffer(GL_ARRAY_BUFFER, edgeVbo);
    bufferData(GL_ARRAY_BUFFER, positions);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, edgeEbo);
    bufferData(GL_ELEMENT_ARRAY_BUFFER, edgeIndices);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kEdgeStride, byteOffset(0));
    // Two indices per edge.
    edgeIndexCount = static_cast<int32_t>(edgeIndices.size());
    // Unbinding the VAO keeps later element buffer binds from changing edgeVao.
    glBindVertexArray(0);
}

void GpuMesh::drawTriangles() const {
    if (triangleIndexCount == 0) return;
    glBindVertexArray(triangleVao);
    // Draws with whatever shader program is current.
    glDrawElements(GL_TRIANGLES, triangleIndexCount, GL_UNSIGNED_INT, nullptr);
}

void GpuMesh::drawEdges() const {
    if (edgeIndexCount == 0) return;
    glBindVertexArray(edgeVao);
    glDrawElements(GL_LINES, edgeIndexCount, GL_UNSIGNED_INT, nullptr);
}

void GpuMesh::release() {
    // Returns when nothing was created or the loader has not run. The index counts are not
    // changed.
    if (!glDeleteVertexArrays || triangleVao == 0) return;
    const GLuint arrays[2] = {triangleVao, edgeVao};
    const GLuint buffers[4] = {triangleVbo, triangleEbo, edgeVbo, edgeEbo};
    glDeleteVertexArrays(2, arrays);
    glDeleteBuffers(4, buffers);
    triangleVao = triangleVbo = triangleEbo = edgeVao = edgeVbo = edgeEbo = 0;
}

}  // namespace kivo
