// The editable mesh: vertex positions and polygon faces of any corner count, with per-corner UVs
// and a smooth flag per face, plus a process-wide id and a revision that caches compare.
// There is no adjacency structure; operations that need one build it from the face lists.
// The record and its basic queries live in mesh.cpp; the render form, the Edit Mode operations,
// the UV mapping and the primitive helpers declared below are defined in their own source files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "scene/bounds.h"

namespace kivo {

struct RenderMesh;  // render_mesh.h

// An undirected edge: two vertex indices, the smaller first.
using EdgeKey = std::pair<uint32_t, uint32_t>;

// std::hash<uint64_t> of (first << 32) | second.
struct EdgeKeyHash {
    size_t operator()(const EdgeKey& edge) const noexcept {
        return std::hash<uint64_t>{}((static_cast<uint64_t>(edge.first) << 32) | edge.second);
    }
};

using EdgeSet = std::unordered_set<EdgeKey, EdgeKeyHash>;

struct Face {
    // Vertex indices in polygon order; the front side is where the Newell normal points.
    std::vector<uint32_t> corners;
    // Either empty (no texture coordinates) or exactly one entry per corner, in corner order.
    std::vector<glm::vec2> uvs;
    // The face uses and contributes to vertex normals instead of its own face normal.
    bool smooth = false;

    // Keeps a full UV list; any other list becomes one (0, 0) per corner.
    void ensureUVs();
};

// Three corner positions within a face (0 … n-1), not vertex indices.
using CornerTriple = std::array<uint32_t, 3>;

// One byte per vertex, 0 = not selected, 1 = selected (the Edit Mode selection).
using VertexSelection = std::vector<uint8_t>;

class Mesh {
public:
    std::vector<glm::vec3> positions;  // in the object's local space
    std::vector<Face> faces;
    uint64_t id = 0;        // process-wide unique; every constructed mesh takes a new one
    uint64_t revision = 1;  // raised by every change; 1 when the mesh is made

    // New id, revision 1, no positions and no faces.
    Mesh();
    // Copies positions and faces; the copy takes a new id and revision 1.
    Mesh(const Mesh& other);
    // Takes over positions and faces; the new mesh takes a new id and revision 1. The source is
    // left empty with its revision raised.
    Mesh(Mesh&& other) noexcept;
    // Copies positions and faces, keeps this mesh's id and raises its revision by 1.
    // Self-assignment changes nothing.
    Mesh& operator=(const Mesh& other);
    // As copy assignment, taking the arrays over; the source is left empty with its revision raised.
    Mesh& operator=(Mesh&& other) noexcept;
    ~Mesh() = default;

    // ---- Building and basic queries ----

    // Appends a vertex; the revision is unchanged (used to fill new meshes).
    uint32_t addVertex(const glm::vec3& position);
    // Appends a face; a non-empty UV list whose length differs from the corner count is dropped.
    // Corner indices are not checked here; the revision is unchanged.
    uint32_t addFace(std::vector<uint32_t> corners, std::vector<glm::vec2> uvs = {}, bool smooth = false);
    // Removes all positions and faces; revision + 1.
    void clear();
    // Sets the smooth flag of every face; revision + 1, also for a mesh without faces.
    void setSmooth(bool smooth);

    // Every undirected edge once, smaller index first, in order of first appearance; edges whose
    // two ends are the same vertex are skipped.
    std::vector<EdgeKey> edges() const;
    // `face` must be a valid face index; its corners must name existing vertices.
    // Average of the corner positions; (0, 0, 0) for a face without corners.
    glm::vec3 faceCenter(size_t face) const;
    // Newell sum: twice the area along the normal for a planar face; (0, 0, 0) without corners.
    glm::vec3 faceNormalUnnormalized(size_t face) const;
    // Unit normal; (0, 1, 0) when the Newell sum is no longer than 1e-20.
    glm::vec3 faceNormal(size_t face) const;
    // One per vertex: the normalised sum of the Newell sums of the smooth faces using it;
    // (0, 1, 0) where that sum is no longer than 1e-20. Corners must name existing vertices.
    std::vector<glm::vec3> vertexNormals() const;
    // Component-wise extent of all positions; the empty box without positions.
    Bounds3 bounds() const;
    // True when at least one face has one UV per corner.
    bool hasUVs() const;
    // Checks every face (corner count, UV count, vertex references); on the first problem returns
    // false and, when `error` is not null, replaces it with the message. Unchanged on success.
    bool validate(std::string* error) const;

    // ---- Render form (render_mesh.h) ----
    // Both expect every corner of every face to name an existing vertex.

    // Ear-clipping triangulation of one face; n - 2 triples for n >= 3 corners, none otherwise.
    std::vector<CornerTriple> triangulateFace(size_t face) const;
    RenderMesh buildRenderMesh() const;

    // ---- Edit Mode operations on the per-vertex selection ----

    void resizeSelection(VertexSelection& selection) const;
    std::vector<EdgeKey> selectedEdges(const VertexSelection& selection) const;
    std::vector<uint32_t> selectedFaces(const VertexSelection& selection) const;
    void compact(VertexSelection& selection);
    bool deleteVertices(VertexSelection& selection);
    bool deleteEdges(VertexSelection& selection);
    bool deleteFaces(VertexSelection& selection);
    bool removeFacesTouching(VertexSelection& selection);
    bool removeFacesWithEdges(VertexSelection& selection, const EdgeSet& edges);
    bool removeFacesInSet(VertexSelection& selection, const std::unordered_set<uint32_t>& faceSet);
    bool extrude(VertexSelection& selection, float distance);
    bool flipNormals(VertexSelection& selection);
    bool mergeAtCenter(VertexSelection& selection);
    int32_t mergeByDistance(VertexSelection& selection, float distance);
    int32_t splitEdges(VertexSelection& selection);

    // ---- UV mapping; an empty face list means every face ----

    void uvBoxProject(const std::vector<uint32_t>& faceList, float tile, const glm::vec3& objectScale);
    void uvPlanarProject(const std::vector<uint32_t>& faceList, int32_t axis, float tile,
                         const glm::vec3& objectScale);
    void uvCylinderProject(const std::vector<uint32_t>& faceList);
    void uvSphereProject(const std::vector<uint32_t>& faceList);
    void uvFaceProject(const std::vector<uint32_t>& faceList);
    void uvFitToUnit(const std::vector<uint32_t>& faceList);
    void uvTransform(const std::vector<uint32_t>& faceList, const glm::vec2& offset, const glm::vec2& scale,
                     float rotationDeg);

    // ---- Helpers of the primitive builders ----

    // Appends a ring of `count` vertices; returns the vertex count before the call.
    uint32_t addVertexRing(float radius, float y, int count);
    // Appends one flat polygon over `count` consecutive vertices starting at `firstVertex`.
    void addCapFace(uint32_t firstVertex, int count, float radius);
    // Reverses inward-facing faces.
    void fixOutwardWinding();
};

}  // namespace kivo
