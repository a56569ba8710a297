// Deleting selected vertices, edges or faces: each removes the faces it names, compacts the mesh
// (so vertices left without faces go) and clears the selection.
#include <algorithm>

#include "scene/edge_index.h"
#include "scene/mesh.h"

namespace kivo {

namespace {

// Keeps the faces for which `remove` is false, in order; true when some face went.
template <typename Predicate>
bool eraseFaces(std::vector<Face>& faces, Predicate remove) {
    size_t kept = 0;
    for (size_t f = 0; f < faces.size(); ++f) {
        if (remove(faces[f], f)) continue;
        if (kept != f) faces[kept] = std::move(faces[f]);
        ++kept;
    }
    const bool removed = kept != faces.size();
    faces.resize(kept);
    return removed;
}

void clearSelection(VertexSelection& selection) {
    std::fill(selection.begin(), selection.end(), uint8_t(0));
}

}  // namespace

bool Mesh::removeFacesTouching(VertexSelection& selection) {
    const bool removed = eraseFaces(faces.edit(), [&](const Face& face, size_t) {
        for (uint32_t vertex : face.corners) {
            if (vertex < selection.size() && selection[vertex] != 0) return true;
        }
        return false;
    });
    compact(selection);
    return removed;
}

bool Mesh::removeFacesWithEdges(VertexSelection& selection, const EdgeSet& edgeSet) {
    const bool removed = eraseFaces(faces.edit(), [&](const Face& face, size_t) {
        const size_t n = face.corners.size();
        for (size_t i = 0; i < n; ++i) {
            const uint32_t a = face.corners[i];
            const uint32_t b = face.corners[(i + 1) % n];
            if (edgeSet.count(EdgeKey(std::min(a, b), std::max(a, b))) != 0) return true;
        }
        return false;
    });
    compact(selection);
    return removed;
}

bool Mesh::removeFacesInSet(VertexSelection& selection, const std::unordered_set<uint32_t>& faceSet) {
    const bool removed =
        eraseFaces(faces.edit(), [&](const Face&, size_t f) { return faceSet.count(static_cast<uint32_t>(f)) != 0; });
    compact(selection);
    return removed;
}

bool Mesh::deleteVertices(VertexSelection& selection) {
    resizeSelection(selection);
    if (std::none_of(selection.begin(), selection.end(), [](uint8_t byte) { return byte != 0; })) return false;
    removeFacesTouching(selection);
    clearSelection(selection);
    return true;
}

// The deletes below look edges and faces up in flat tables rather than node-based hash sets,
// which keeps them linear on large meshes; they remove what the set-taking functions would.
bool Mesh::deleteEdges(VertexSelection& selection) {
    resizeSelection(selection);
    const std::vector<EdgeKey> selected = selectedEdges(selection);
    if (selected.empty()) return false;
    const EdgeIndex edgeIds(positions.size(), selected);
    eraseFaces(faces.edit(), [&](const Face& face, size_t) {
        const size_t n = face.corners.size();
        for (size_t i = 0; i < n; ++i) {
            const uint32_t a = face.corners[i];
            const uint32_t b = face.corners[(i + 1) % n];
            if (a != b && edgeIds.find(a, b) != EdgeIndex::kNone) return true;
        }
        return false;
    });
    compact(selection);
    clearSelection(selection);
    return true;
}

bool Mesh::deleteFaces(VertexSelection& selection) {
    resizeSelection(selection);
    const std::vector<uint32_t> selected = selectedFaces(selection);
    if (selected.empty()) return false;
    std::vector<uint8_t> remove(faces.size(), 0);
    for (uint32_t f : selected) remove[f] = 1;
    eraseFaces(faces.edit(), [&](const Face&, size_t f) { return remove[f] != 0; });
    compact(selection);
    clearSelection(selection);
    return true;
}

}  // namespace kivo
