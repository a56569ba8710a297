// Compaction after an edit: shrinks runs of repeated corners, drops faces with fewer than three
// distinct vertices, removes vertices no face uses and renumbers the rest with their selection.
#include "scene/mesh.h"

namespace kivo {

namespace {

constexpr uint32_t kRemoved = UINT32_MAX;

// Keeps corner i only when its vertex differs from the next corner's (wrapping), so a run of one
// vertex shrinks to its last member. UVs of a full list move with their corners.
void dropRepeatedCorners(Face& face) {
    const size_t n = face.corners.size();
    if (n == 0) return;
    const bool withUVs = face.uvs.size() == n;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (face.corners[i] == face.corners[(i + 1) % n]) continue;
        face.corners[kept] = face.corners[i];
        if (withUVs) face.uvs[kept] = face.uvs[i];
        ++kept;
    }
    face.corners.resize(kept);
    if (withUVs) face.uvs.resize(kept);
}

bool namesMissingVertex(const Face& face, size_t vertexCount) {
    for (uint32_t vertex : face.corners) {
        if (vertex >= vertexCount) return true;
    }
    return false;
}

bool hasThreeDistinctVertices(const SmallVector<uint32_t, 4>& corners) {
    if (corners.empty()) return false;
    const uint32_t first = corners[0];
    uint32_t second = first;
    for (uint32_t vertex : corners) {
        if (second == first) {
            if (vertex != first) second = vertex;
        } else if (vertex != first && vertex != second) {
            return true;
        }
    }
    return false;
}

}  // namespace

void Mesh::compact(VertexSelection& selection) {
    resizeSelection(selection);

    std::vector<Face>& faceList = faces.edit();
    std::vector<glm::vec3>& positionList = positions.edit();
    size_t keptFaces = 0;
    for (size_t f = 0; f < faceList.size(); ++f) {
        Face& face = faceList[f];
        dropRepeatedCorners(face);
        if (!hasThreeDistinctVertices(face.corners)) continue;
        // A face naming a vertex that does not exist cannot be renumbered; it goes rather than
        // writing outside the vertex table.
        if (namesMissingVertex(face, positions.size())) continue;
        if (keptFaces != f) faceList[keptFaces] = std::move(face);
        ++keptFaces;
    }
    faceList.resize(keptFaces);

    std::vector<uint32_t> newIndex(positions.size(), kRemoved);
    for (const Face& face : faces) {
        for (uint32_t vertex : face.corners) newIndex[vertex] = 0;
    }
    uint32_t next = 0;
    for (size_t v = 0; v < positions.size(); ++v) {
        if (newIndex[v] == kRemoved) continue;
        newIndex[v] = next;
        positionList[next] = positionList[v];
        selection[next] = selection[v];
        ++next;
    }
    positionList.resize(next);
    selection.resize(next);
    for (Face& face : faceList) {
        for (uint32_t& vertex : face.corners) vertex = newIndex[vertex];
    }
    ++revision;
}

}  // namespace kivo
