// Split edges: every selected edge gets a midpoint vertex that each face using the edge takes
// into its corner list (with the mean UV); the midpoints join the selection.
#include <algorithm>

#include "scene/edge_index.h"
#include "scene/mesh.h"

namespace kivo {

int32_t Mesh::splitEdges(VertexSelection& selection) {
    resizeSelection(selection);
    const std::vector<EdgeKey> selected = selectedEdges(selection);
    if (selected.empty()) return 0;

    const uint32_t firstMidpoint = static_cast<uint32_t>(positions.size());
    const EdgeIndex edgeIds(positions.size(), selected);
    std::vector<uint32_t> midpointOf(edgeIds.size());
    std::vector<glm::vec3>& positionList = positions.edit();
    positionList.reserve(positionList.size() + selected.size());
    for (const EdgeKey& edge : selected) {
        midpointOf[edgeIds.find(edge.first, edge.second)] = static_cast<uint32_t>(positions.size());
        positionList.push_back((positionList[edge.first] + positionList[edge.second]) * 0.5f);
    }

    std::vector<uint32_t> corners;
    std::vector<glm::vec2> uvs;
    for (Face& face : faces.edit()) {
        const size_t n = face.corners.size();
        const bool withUVs = face.uvs.size() == n;
        corners.clear();
        uvs.clear();
        for (size_t i = 0; i < n; ++i) {
            const size_t next = (i + 1) % n;
            const uint32_t a = face.corners[i];
            const uint32_t b = face.corners[next];
            corners.push_back(a);
            if (withUVs) uvs.push_back(face.uvs[i]);
            if (a == b) continue;
            const uint32_t edge = edgeIds.find(a, b);
            if (edge == EdgeIndex::kNone) continue;
            corners.push_back(midpointOf[edge]);
            if (withUVs) uvs.push_back((face.uvs[i] + face.uvs[next]) * 0.5f);
        }
        if (corners.size() == n) continue;
        face.corners.assign(corners.begin(), corners.end());
        if (withUVs) face.uvs.assign(uvs.begin(), uvs.end());
    }

    resizeSelection(selection);
    std::fill(selection.begin() + firstMidpoint, selection.end(), uint8_t(1));
    ++revision;
    return static_cast<int32_t>(selected.size());
}

}  // namespace kivo
