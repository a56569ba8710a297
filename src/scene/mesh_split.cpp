// Split edges: every selected edge gets a midpoint vertex that each face using the edge takes
// into its corner list (with the mean UV); the midpoints join the selection.
// One pass over the faces makes each midpoint where its edge first appears and rewrites each
// face's lists once, in place when they have room.
#include <algorithm>

#include "scene/edge_map.h"
#include "scene/mesh.h"

namespace kivo {

namespace {

constexpr uint32_t kNoMidpoint = UINT32_MAX;

// Puts, after each entry i of `list` (n entries) whose `midpoints[i]` is set, the value
// `between(i, list[i], list[(i + 1) % n])`; `total` is n plus the number of set midpoints. The
// list grows in place from the back when it has the room, else into one block of its final size.
template <typename T, typename Between>
void insertAfterSplitEdges(SmallVector<T, 4>& list, const uint32_t* midpoints, size_t total, Between between) {
    const size_t n = list.size();
    if (total <= list.capacity()) {
        list.resize(total);
        T* values = list.data();
        // Walking back, entry i is still unmoved when read: writes so far went to slots past its
        // new place. `next` carries the original entry i + 1 (entry 0 for the last).
        T next = values[0];
        size_t write = total;
        for (size_t i = n; i-- > 0;) {
            const T current = values[i];
            if (midpoints[i] != kNoMidpoint) values[--write] = between(i, current, next);
            values[--write] = current;
            next = current;
        }
        return;
    }
    SmallVector<T, 4> grown;
    grown.reserve(total);
    const T* values = list.data();
    for (size_t i = 0; i < n; ++i) {
        grown.push_back(values[i]);
        if (midpoints[i] != kNoMidpoint) grown.push_back(between(i, values[i], values[i + 1 == n ? 0 : i + 1]));
    }
    list = std::move(grown);
}

}  // namespace

int32_t Mesh::splitEdges(VertexSelection& selection) {
    resizeSelection(selection);
    const size_t vertexCount = positions.size();
    const uint8_t* selected = selection.data();
    const auto isSplit = [&](uint32_t a, uint32_t b) {
        return a != b && a < vertexCount && b < vertexCount && selected[a] != 0 && selected[b] != 0;
    };
    // Nothing is written before the first face with a selected edge, so that a selection without
    // one leaves the arrays shared with their copies.
    const std::vector<Face>& current = faces;
    size_t firstFace = 0;
    for (bool found = false; firstFace < current.size(); ++firstFace) {
        const auto& corners = current[firstFace].corners;
        const size_t n = corners.size();
        for (size_t i = 0; i < n && !found; ++i) found = isSplit(corners[i], corners[i + 1 == n ? 0 : i + 1]);
        if (found) break;
    }
    if (firstFace == current.size()) return 0;

    // One pass: each midpoint is made where its edge first appears (the order of selectedEdges()),
    // and each face's lists are rewritten once.
    EdgeMap<> midpointOf(vertexCount);
    std::vector<glm::vec3>& positionList = positions.edit();
    std::vector<Face>& faceList = faces.edit();
    std::vector<uint32_t> faceMidpoints;  // per corner of the current face: the midpoint after it
    for (size_t f = firstFace; f < faceList.size(); ++f) {
        Face& face = faceList[f];
        const size_t n = face.corners.size();
        const uint32_t* corners = face.corners.data();
        faceMidpoints.assign(n, kNoMidpoint);
        size_t splits = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t a = corners[i];
            const uint32_t b = corners[i + 1 == n ? 0 : i + 1];
            if (!isSplit(a, b)) continue;
            const auto midpoint = midpointOf.insert(a, b, static_cast<uint32_t>(positionList.size()));
            if (midpoint.added) {
                const glm::vec3 middle = (positionList[std::min(a, b)] + positionList[std::max(a, b)]) * 0.5f;
                positionList.push_back(middle);
            }
            faceMidpoints[i] = *midpoint.value;
            ++splits;
        }
        if (splits == 0) continue;
        const bool withUVs = face.uvs.size() == n;
        insertAfterSplitEdges(face.corners, faceMidpoints.data(), n + splits,
                              [&](size_t i, uint32_t, uint32_t) { return faceMidpoints[i]; });
        if (withUVs) {
            insertAfterSplitEdges(face.uvs, faceMidpoints.data(), n + splits,
                                  [](size_t, const glm::vec2& uv, const glm::vec2& next) { return (uv + next) * 0.5f; });
        }
    }

    resizeSelection(selection);
    std::fill(selection.begin() + static_cast<ptrdiff_t>(vertexCount), selection.end(), uint8_t(1));
    ++revision;
    return static_cast<int32_t>(positionList.size() - vertexCount);
}

}  // namespace kivo
