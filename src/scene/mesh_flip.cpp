// Flip normals: reverses the corner order of the selected faces, UVs with their corners.
#include <algorithm>

#include "scene/mesh.h"

namespace kivo {

bool Mesh::flipNormals(VertexSelection& selection) {
    const std::vector<uint32_t> selected = selectedFaces(selection);
    if (selected.empty()) return false;
    for (uint32_t f : selected) {
        std::reverse(faces[f].corners.begin(), faces[f].corners.end());
        std::reverse(faces[f].uvs.begin(), faces[f].uvs.end());
    }
    ++revision;
    return true;
}

}  // namespace kivo
