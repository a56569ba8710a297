// Flip normals: reverses the corner order of the selected faces, UVs with their corners.
#include <algorithm>

#include "scene/mesh.h"

namespace kivo {

bool Mesh::flipNormals(VertexSelection& selection) {
    const std::vector<uint32_t> selected = selectedFaces(selection);
    if (selected.empty()) return false;
    std::vector<Face>& faceList = faces.edit();
    for (uint32_t f : selected) {
        std::reverse(faceList[f].corners.begin(), faceList[f].corners.end());
        std::reverse(faceList[f].uvs.begin(), faceList[f].uvs.end());
    }
    ++revision;
    return true;
}

}  // namespace kivo
