// The triangulated form of an editable mesh that the renderer, picking and the GLB exporter use:
// indexed triangles with one position, normal and UV per render vertex.
// Built by Mesh::buildRenderMesh (faces triangulated by Mesh::triangulateFace, both in mesh.h).
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "scene/large_blocks.h"
#include "scene/mesh.h"

namespace kivo {

// The four per-vertex arrays always have the same length; `indices` holds three entries per
// entry of `triangleFace`. Triangles come face by face in face order and keep their face's winding.
struct RenderMesh {
    LargeArray<glm::vec3> positions;     // copied from the mesh vertex
    LargeArray<glm::vec3> normals;       // unit length, or (0, 1, 0) for degenerate geometry
    LargeArray<glm::vec2> uvs;           // (0, 0) for corners of faces without UVs
    LargeArray<uint32_t> sourceVertex;   // index of the mesh vertex each render vertex came from
    LargeArray<uint32_t> indices;        // three per triangle, into the render vertices
    LargeArray<uint32_t> triangleFace;   // one per triangle: the mesh face it came from
};

// Every face's triangulation, exactly as Mesh::triangulateFace gives it, face by face: the corner
// triples go to `triples` (replaced) and the face of each to `triangleFace` (replaced). One set
// of scratch buffers serves the whole mesh, so large meshes cost no allocation per face.
void triangulateMesh(const Mesh& mesh, std::vector<CornerTriple>& triples, std::vector<uint32_t>& triangleFace);

}  // namespace kivo
