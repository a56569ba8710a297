// The single pass behind Mesh::compact, shared with the edits that end in a compaction (deletes,
// merge at centre) so that they walk the face list once: a caller's rule may remove a face or
// redirect its corners on the way. Internal to the mesh operations; not a public interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/mesh.h"

namespace kivo::compaction {

constexpr uint32_t kNoVertex = UINT32_MAX;

// What the selection holds after the compaction: the surviving vertices' own bytes (`keep`), or
// nothing but `only` (when that vertex survives; kNoVertex selects nothing).
struct SelectionAfter {
    bool keep = true;
    uint32_t only = kNoVertex;
};

// One bit per vertex, set for the vertices a surviving face uses.
using UsedVertices = std::vector<uint64_t>;

// Shrinks runs of one vertex to their last corner; UVs of a full list move with their corners.
void dropRepeatedCorners(Face& face);

// True when some corner names the same vertex as the next one (wrapping).
inline bool hasRepeatedCorner(const Face& face) {
    const uint32_t* corners = face.corners.data();
    const size_t n = face.corners.size();
    if (n == 0) return false;
    bool repeated = corners[n - 1] == corners[0];
    for (size_t i = 0; i + 1 < n; ++i) repeated |= corners[i] == corners[i + 1];
    return repeated;
}

// Ends the compaction once `kept` faces survive at the front of `faceList` (the mesh's own face
// list) with `used` marked: drops the other faces, removes the unused vertices, renumbers the
// rest in order with their selection, and raises the revision.
void finish(Mesh& mesh, std::vector<Face>& faceList, size_t kept, const UsedVertices& used,
            VertexSelection& selection, SelectionAfter after);

// A face survives when its corners, redirected, name at least three distinct vertices and no
// vertex past `vertexCount`. (Shrinking repeated corners keeps that set of vertices, except that
// a face of one vertex loses all its corners and goes either way.)
template <typename Redirect>
bool survives(const Face& face, Redirect redirect, size_t vertexCount) {
    const uint32_t* corners = face.corners.data();
    const size_t n = face.corners.size();
    if (n == 0) return false;
    const uint32_t first = redirect(corners[0]);
    uint32_t second = first;
    bool three = false;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t vertex = redirect(corners[i]);
        if (vertex >= vertexCount) return false;
        if (second == first) {
            if (vertex != first) second = vertex;
        } else if (vertex != first && vertex != second) {
            three = true;
        }
    }
    return three;
}

struct KeepCorners {
    uint32_t operator()(uint32_t vertex) const { return vertex; }
};

struct KeepFaces {
    bool operator()(const Face&, size_t) const { return false; }
};

// Compacts the mesh: every face that `remove(face, index)` names goes (the index is the face's
// place before the call), every other corner is replaced by `redirect(corner)`, then the rules of
// Mesh::compact apply. `remove` and `redirect` are asked in no set order (the faces after the
// last survivor first, from the back) and may read the selection as it was passed in; it is
// padded (or cut) to one byte per vertex only afterwards. Returns how many faces `remove` named.
template <typename Remove = KeepFaces, typename Redirect = KeepCorners>
size_t compactWith(Mesh& mesh, VertexSelection& selection, SelectionAfter after, Remove remove = {},
                   Redirect redirect = {}) {
    std::vector<Face>& faceList = mesh.faces.edit();
    const size_t vertexCount = mesh.positions.size();
    UsedVertices used((vertexCount + 63) / 64, 0);
    size_t removed = 0;
    // The faces after the last survivor go from the back first, each freed while it is at hand,
    // rather than read once for the decision and again when the list is cut.
    while (!faceList.empty()) {
        const size_t last = faceList.size() - 1;
        if (remove(faceList[last], last)) {
            ++removed;
        } else if (survives(faceList[last], redirect, vertexCount)) {
            break;
        }
        faceList.pop_back();
    }
    const size_t faceCount = faceList.size();
    size_t kept = 0;
    for (size_t f = 0; f < faceCount; ++f) {
        Face& face = faceList[f];
        if (remove(face, f)) {
            ++removed;
            continue;
        }
        // Decided before writing, so that faces which go leave their memory untouched.
        if (!survives(face, redirect, vertexCount)) continue;
        for (uint32_t& vertex : face.corners) {
            const uint32_t target = redirect(vertex);
            if (target != vertex) vertex = target;
        }
        if (hasRepeatedCorner(face)) dropRepeatedCorners(face);
        for (uint32_t vertex : face.corners) used[vertex >> 6] |= uint64_t(1) << (vertex & 63);
        if (kept != f) faceList[kept] = std::move(face);
        ++kept;
    }
    finish(mesh, faceList, kept, used, selection, after);
    return removed;
}

}  // namespace kivo::compaction
