// Deleting selected vertices, edges or faces: each removes the faces it names, compacts the mesh
// (so vertices left without faces go) and clears the selection. The removal rides on the
// compaction's single pass over the faces.
#include <algorithm>

#include "scene/mesh.h"
#include "scene/mesh_compaction.h"

namespace kivo {

namespace {

constexpr compaction::SelectionAfter kClearedSelection{.keep = false, .only = compaction::kNoVertex};

bool isSelected(const VertexSelection& selection, uint32_t vertex) {
    return vertex < selection.size() && selection[vertex] != 0;
}

bool anyCornerSelected(const Face& face, const VertexSelection& selection) {
    return std::any_of(face.corners.begin(), face.corners.end(),
                       [&](uint32_t vertex) { return isSelected(selection, vertex); });
}

// The rule of selectedFaces: faces without corners are never selected. Without an early exit
// per corner, since on a large selection most faces have every corner selected.
inline bool allCornersSelected(const Face& face, const VertexSelection& selection) {
    const size_t n = face.corners.size();
    const size_t selectionSize = selection.size();
    if (n == 0 || selectionSize == 0) return false;
    const uint32_t* corners = face.corners.data();
    const uint8_t* selected = selection.data();
    bool all = true;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t vertex = corners[i];
        const bool inside = vertex < selectionSize;
        all &= inside & (selected[inside ? vertex : 0] != 0);
    }
    return all;
}

template <typename HasEdge>
bool hasOutlineEdge(const Face& face, HasEdge hasEdge) {
    const size_t n = face.corners.size();
    for (size_t i = 0; i < n; ++i) {
        if (hasEdge(face.corners[i], face.corners[(i + 1) % n])) return true;
    }
    return false;
}

}  // namespace

// The selection is read as given (a short one counts missing bytes as unselected) and padded by
// the compaction afterwards.
bool Mesh::removeFacesTouching(VertexSelection& selection) {
    return compaction::compactWith(*this, selection, {}, [&](const Face& face, size_t) {
        return anyCornerSelected(face, selection);
    }) != 0;
}

bool Mesh::removeFacesWithEdges(VertexSelection& selection, const EdgeSet& edgeSet) {
    return compaction::compactWith(*this, selection, {}, [&](const Face& face, size_t) {
        return hasOutlineEdge(face, [&](uint32_t a, uint32_t b) {
            return edgeSet.count(EdgeKey(std::min(a, b), std::max(a, b))) != 0;
        });
    }) != 0;
}

bool Mesh::removeFacesInSet(VertexSelection& selection, const std::unordered_set<uint32_t>& faceSet) {
    return compaction::compactWith(*this, selection, {}, [&](const Face&, size_t f) {
        return faceSet.count(static_cast<uint32_t>(f)) != 0;
    }) != 0;
}

bool Mesh::deleteVertices(VertexSelection& selection) {
    resizeSelection(selection);
    if (std::none_of(selection.begin(), selection.end(), [](uint8_t byte) { return byte != 0; })) return false;
    compaction::compactWith(*this, selection, kClearedSelection,
                            [&](const Face& face, size_t) { return anyCornerSelected(face, selection); });
    return true;
}

// A selected edge is an outline edge with both ends selected, so a face has one on its outline
// exactly when two neighbouring corners of different vertices are both selected: no edge table.
bool Mesh::deleteEdges(VertexSelection& selection) {
    resizeSelection(selection);
    const auto hasSelectedEdge = [&](const Face& face) {
        return hasOutlineEdge(face, [&](uint32_t a, uint32_t b) {
            return a != b && isSelected(selection, a) && isSelected(selection, b);
        });
    };
    const std::vector<Face>& faceList = faces.read();
    if (std::none_of(faceList.rbegin(), faceList.rend(), hasSelectedEdge)) return false;
    compaction::compactWith(*this, selection, kClearedSelection,
                            [&](const Face& face, size_t) { return hasSelectedEdge(face); });
    return true;
}

bool Mesh::deleteFaces(VertexSelection& selection) {
    resizeSelection(selection);
    // Nothing may change, not even a private copy of shared faces, when no face is selected.
    // Looked for from the back, where the compaction starts.
    const std::vector<Face>& faceList = faces.read();
    if (std::none_of(faceList.rbegin(), faceList.rend(),
                     [&](const Face& face) { return allCornersSelected(face, selection); })) {
        return false;
    }
    compaction::compactWith(*this, selection, kClearedSelection,
                            [&](const Face& face, size_t) { return allCornersSelected(face, selection); });
    return true;
}

}  // namespace kivo
