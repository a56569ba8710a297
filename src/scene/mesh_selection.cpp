// Selection queries shared by the Edit Mode operations: a vertex byte per vertex, an edge is
// selected when both ends are, a face when all its corners are.
#include "scene/mesh.h"

#include "scene/edge_map.h"

namespace kivo {

namespace {

bool isSelected(const VertexSelection& selection, uint32_t vertex) {
    return vertex < selection.size() && selection[vertex] != 0;
}

}  // namespace

void Mesh::resizeSelection(VertexSelection& selection) const {
    selection.resize(positions.size(), 0);
}

std::vector<EdgeKey> Mesh::selectedEdges(const VertexSelection& selection) const {
    // Filtered while numbering rather than after edges(): both orders are first appearance, and
    // only selected edges are ever stored. Selected ends lie below the selection's length.
    return keptEdgesInOrder(faces, selection.size(), [&](uint32_t a, uint32_t b) {
        return a != b && isSelected(selection, a) && isSelected(selection, b);
    });
}

std::vector<uint32_t> Mesh::selectedFaces(const VertexSelection& selection) const {
    std::vector<uint32_t> result;
    for (size_t f = 0; f < faces.size(); ++f) {
        const auto& corners = faces[f].corners;
        if (corners.empty()) continue;
        bool all = true;
        for (uint32_t corner : corners) {
            if (!isSelected(selection, corner)) {
                all = false;
                break;
            }
        }
        if (all) result.push_back(static_cast<uint32_t>(f));
    }
    return result;
}

}  // namespace kivo
