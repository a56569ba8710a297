// The editable mesh: vertex positions and polygon faces of any corner count, with per-corner UVs
// and a smooth flag per face, plus a process-wide id and a revision that caches compare.
// There is no adjacency structure; operations that need one build it from the face lists.
// The record and its basic queries live in mesh.cpp; the render form and the Edit Mode operations
// declared below are defined in their own source files. The UV operations are in uv_mapping.h,
// the built-in shapes in primitives.h.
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
#include "scene/shared_array.h"
#include "scene/small_vector.h"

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
    // Triangles and quads keep their lists inline, without a heap block.
    SmallVector<uint32_t, 4> corners;
    // Either empty (no texture coordinates) or exactly one entry per corner, in corner order.
    SmallVector<glm::vec2, 4> uvs;
    // The face uses and contributes to vertex normals instead of its own face normal.
    bool smooth = false;

    // Keeps a full UV list; any other list becomes one (0, 0) per corner.
    void ensureUVs();
};

// Newell sum of the polygon through `positions[corners[0 … count-1]]`: twice the area along the
// normal for a planar polygon; (0, 0, 0) without corners.
glm::vec3 newellSum(const glm::vec3* positions, const uint32_t* corners, size_t count);
// The sum scaled to unit length; (0, 1, 0) when it is no longer than 1e-20.
glm::vec3 unitNormalOrUp(const glm::vec3& newell);

// Three corner positions within a face (0 … n-1), not vertex indices.
using CornerTriple = std::array<uint32_t, 3>;

// One byte per vertex, 0 = not selected, 1 = selected (the Edit Mode selection).
using VertexSelection = std::vector<uint8_t>;

// Positions and faces are shared between copies of a mesh until one of them writes: reading
// never copies, and every change goes through positions.edit() / faces.edit(), which copies
// first only when the array is shared (undo snapshots share all unchanged geometry this way).
class Mesh {
public:
    SharedArray<glm::vec3> positions;  // in the object's local space
    SharedArray<Face> faces;
    uint64_t id = 0;        // process-wide unique; every constructed mesh takes a new one
    uint64_t revision = 1;  // raised by every change; 1 when the mesh is made

    // New id, revision 1, no positions and no faces.
    Mesh();
    // Shares positions and faces with `other`; the copy takes a new id and revision 1.
    Mesh(const Mesh& other);
    // Takes over positions and faces; the new mesh takes a new id and revision 1. The source is
    // left empty with its revision raised.
    Mesh(Mesh&& other) noexcept;
    // Shares positions and faces with `other`, keeps this mesh's id and raises its revision by 1.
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
    uint32_t addFace(SmallVector<uint32_t, 4> corners, SmallVector<glm::vec2, 4> uvs = {}, bool smooth = false);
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
    // Both expect every corner of every face to name an existing vertex; neither changes the mesh.

    // Ear-clipping triangulation of one face; n - 2 triples for n >= 3 corners, none otherwise.
    std::vector<CornerTriple> triangulateFace(size_t face) const;
    // Every face of three or more corners triangulated, in face order with its winding; corners
    // with the same vertex, normal and UV share a render vertex (smooth faces take the vertex
    // normal, flat faces their face normal).
    RenderMesh buildRenderMesh() const;

    // ---- Edit Mode operations on the per-vertex selection ----
    // Common rules: every corner of every face must name an existing vertex (validate() holds).
    // A selection shorter than the vertex list counts the missing bytes as unselected; an
    // operation that changes the mesh leaves the selection exactly one byte per vertex. An
    // operation that reports "nothing done" (false or 0) leaves mesh, revision and selection as
    // they were, except that the selection may have been padded with zeros to the vertex count.

    // Pads the selection with zeros (or cuts it) to one byte per vertex. The mesh is unchanged.
    void resizeSelection(VertexSelection& selection) const;
    // Edges with both ends selected, in the order of edges(). The mesh is unchanged.
    std::vector<EdgeKey> selectedEdges(const VertexSelection& selection) const;
    // Indices of the faces whose corners are all selected, ascending; faces without corners are
    // never selected. The mesh is unchanged.
    std::vector<uint32_t> selectedFaces(const VertexSelection& selection) const;

    // Shrinks runs of one vertex in a face to one corner, drops faces with fewer than three
    // distinct vertices or naming a vertex that does not exist, removes vertices no face uses and
    // renumbers the rest in order; the selection is renumbered with them (padded first). Faces
    // keep their order. Always revision + 1.
    void compact(VertexSelection& selection);
    // Removes every face that uses a selected vertex, then compacts; the selection ends empty (all
    // zeros). False, with nothing changed, when no vertex is selected; otherwise revision + 1.
    bool deleteVertices(VertexSelection& selection);
    // Removes every face that has a selected edge (see selectedEdges) on its outline, then compacts;
    // the selection ends empty. False, with nothing changed, when no edge is selected; otherwise
    // revision + 1.
    bool deleteEdges(VertexSelection& selection);
    // Removes the selected faces (see selectedFaces), then compacts; the selection ends empty.
    // False, with nothing changed, when no face is selected; otherwise revision + 1.
    bool deleteFaces(VertexSelection& selection);
    // The building blocks of the three deletes: each removes the faces it names (a selected
    // corner; an outline edge in `edges`, smaller index first; an index in `faceSet`), then
    // compacts, keeping the selection of the surviving vertices. The result is true when some
    // face was removed; the revision is raised by the compaction either way.
    bool removeFacesTouching(VertexSelection& selection);
    bool removeFacesWithEdges(VertexSelection& selection, const EdgeSet& edges);
    bool removeFacesInSet(VertexSelection& selection, const std::unordered_set<uint32_t>& faceSet);

    // With selected faces: the faces move `distance` along their summed normal as one region,
    // walls join the region's boundary to where it was, and the mesh is compacted. False when the
    // region has no boundary (a closed selection). Without selected faces: each selected edge gets
    // a copy moved `distance` along the summed normal of the faces using it (up when none) and a
    // wall face to it. False when no edge is selected either. On success the moved copies are the
    // selection, new walls take the unit-square UVs and the revision goes up by 1.
    bool extrude(VertexSelection& selection, float distance);
    // Reverses the corner (and UV) order of the selected faces. False, with nothing changed, when
    // no face is selected; otherwise revision + 1. The selection is not touched.
    bool flipNormals(VertexSelection& selection);
    // Moves the lowest selected vertex to the centre of all selected ones, makes every face use it
    // instead of the others and compacts; that vertex is then the only one selected. False, with
    // nothing changed, when fewer than two vertices are selected; otherwise revision + 1.
    bool mergeAtCenter(VertexSelection& selection);
    // Each selected vertex merges into the lowest earlier selected survivor no further than
    // `distance` away (squared distances compared in floats; non-finite positions never merge),
    // then the mesh is compacted. Returns how many vertices were merged away: 0 (nothing changed,
    // also for a NaN distance) or more, with revision + 1 and the selection renumbered.
    int32_t mergeByDistance(VertexSelection& selection, float distance);
    // Puts a new vertex at the middle of every selected edge, which every face using the edge
    // takes into its outline (with the mean UV); the new vertices join the selection. Returns the
    // number of edges split: 0 (nothing changed) or more, with revision + 1.
    int32_t splitEdges(VertexSelection& selection);
};

}  // namespace kivo
