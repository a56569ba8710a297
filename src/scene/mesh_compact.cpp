// Compaction after an edit: shrinks runs of repeated corners, drops faces with fewer than three
// distinct vertices, removes vertices no face uses and renumbers the rest with their selection.
// The face pass is in mesh_compaction.h; this file holds what follows it.
#include <algorithm>
#include <bit>

#include "scene/mesh.h"
#include "scene/mesh_compaction.h"

namespace kivo {

namespace compaction {

namespace {

// std::popcount becomes a library call where the target has no popcount instruction; the
// renumbering asks for one per corner.
inline uint32_t bitCount(uint64_t bits) {
#if defined(__POPCNT__)
    return uint32_t(std::popcount(bits));
#else
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return uint32_t((bits * 0x0101010101010101u) >> 56);
#endif
}

}  // namespace

// Keeps corner i only when its vertex differs from the next corner's (wrapping). A face without
// repeats is left unwritten.
void dropRepeatedCorners(Face& face) {
    const size_t n = face.corners.size();
    if (n == 0) return;
    uint32_t* corners = face.corners.data();
    size_t first = 0;
    while (first < n && corners[first] != corners[(first + 1) % n]) ++first;
    if (first == n) return;
    const bool withUVs = face.uvs.size() == n;
    glm::vec2* uvs = face.uvs.data();
    size_t kept = first;
    for (size_t i = first + 1; i < n; ++i) {
        if (corners[i] == corners[(i + 1) % n]) continue;
        corners[kept] = corners[i];
        if (withUVs) uvs[kept] = uvs[i];
        ++kept;
    }
    face.corners.resize(kept);
    if (withUVs) face.uvs.resize(kept);
}

void finish(Mesh& mesh, std::vector<Face>& faceList, size_t kept, const UsedVertices& used,
            VertexSelection& selection, SelectionAfter after) {
    faceList.resize(kept);

    std::vector<glm::vec3>& positionList = mesh.positions.edit();
    const size_t vertexCount = positionList.size();
    // A selection read as given by the face rules gets its byte per vertex here.
    if (after.keep) selection.resize(vertexCount, 0);
    size_t usedCount = 0;
    for (uint64_t bits : used) usedCount += bitCount(bits);
    // Vertices below the first unused one keep their numbers.
    size_t firstGap = 0;
    while (firstGap < used.size() && used[firstGap] == ~uint64_t(0)) ++firstGap;
    firstGap = firstGap < used.size() ? firstGap * 64 + size_t(std::countr_one(used[firstGap])) : used.size() * 64;
    firstGap = std::min(firstGap, vertexCount);

    // Used vertices before each word of `used` (from the gap's word on), for the new number of a
    // vertex: its rank among the used ones.
    std::vector<uint32_t> before(usedCount != 0 && firstGap < vertexCount ? used.size() : 0);
    const auto newNumber = [&](uint32_t vertex) {
        if (vertex < firstGap) return vertex;
        const uint64_t below = used[vertex >> 6] & ((uint64_t(1) << (vertex & 63)) - 1);
        return before[vertex >> 6] + bitCount(below);
    };
    if (!before.empty()) {
        uint32_t next = uint32_t(firstGap & ~size_t(63));
        for (size_t w = firstGap / 64; w < used.size(); ++w) {
            before[w] = next;
            for (uint64_t bits = used[w]; bits != 0; bits &= bits - 1) {
                const size_t v = w * 64 + size_t(std::countr_zero(bits));
                if (v != next) {
                    positionList[next] = positionList[v];
                    if (after.keep) selection[next] = selection[v];
                }
                ++next;
            }
        }
        for (size_t f = 0; f < kept; ++f) {
            for (uint32_t& vertex : faceList[f].corners) {
                if (vertex >= firstGap) vertex = newNumber(vertex);
            }
        }
    }
    positionList.resize(usedCount);
    if (after.keep) {
        selection.resize(usedCount);
    } else {
        selection.assign(usedCount, 0);
        const uint32_t only = after.only;
        if (only < vertexCount && (used[only >> 6] >> (only & 63) & 1) != 0) selection[newNumber(only)] = 1;
    }
    ++mesh.revision;
}

}  // namespace compaction

void Mesh::compact(VertexSelection& selection) {
    resizeSelection(selection);
    compaction::compactWith(*this, selection, compaction::SelectionAfter{});
}

}  // namespace kivo
