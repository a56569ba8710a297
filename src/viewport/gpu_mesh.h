// The GPU copy of one editable mesh: its triangulated render form (position, normal, UV) for
// shading and its unique edges for wireframes. Move-only owner of two vertex arrays and four
// buffers; when to upload again (a new mesh revision) is the renderer's cache's decision.
#pragma once

#include <cstdint>

namespace kivo {

class Mesh;

struct GpuMesh {
    uint32_t triangleVao = 0;
    uint32_t triangleVbo = 0;
    uint32_t triangleEbo = 0;
    uint32_t edgeVao = 0;
    uint32_t edgeVbo = 0;
    uint32_t edgeEbo = 0;
    int32_t triangleIndexCount = 0;
    int32_t edgeIndexCount = 0;

    GpuMesh() = default;
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;
    GpuMesh(GpuMesh&& other) noexcept;
    GpuMesh& operator=(GpuMesh&& other) noexcept;
    ~GpuMesh();

    // Fills (or refills, keeping the OpenGL names) every buffer from the mesh. Every face corner
    // must name an existing vertex.
    void upload(const Mesh& mesh);
    // Nothing when there are no indices.
    void drawTriangles() const;
    void drawEdges() const;
    // Zeroes the names, keeps the counts. Harmless before the loader ran.
    void release();
};

}  // namespace kivo
