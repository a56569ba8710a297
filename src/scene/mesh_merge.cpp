// Merging selected vertices: all of them into the lowest at their centre, or each into the first
// earlier survivor within a distance. Both rewrite the faces and compact the mesh.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "scene/mesh.h"

namespace kivo {

namespace {

std::vector<uint32_t> selectedVertices(const VertexSelection& selection) {
    std::vector<uint32_t> result;
    for (size_t v = 0; v < selection.size(); ++v) {
        if (selection[v] != 0) result.push_back(static_cast<uint32_t>(v));
    }
    return result;
}

void retargetCorners(std::vector<Face>& faces, const std::vector<uint32_t>& target) {
    for (Face& face : faces) {
        for (uint32_t& vertex : face.corners) vertex = target[vertex];
    }
}

// Survivors bucketed by cube cells at least as wide as the merge distance, so every vertex close
// enough to a survivor lies in the survivor's cell or one of its 26 neighbours. Cell coordinates
// stay doubles: no overflow for huge positions or tiny distances.
struct CellKey {
    double x, y, z;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    size_t operator()(const CellKey& key) const noexcept {
        const std::hash<double> hash;
        size_t h = hash(key.x);
        h ^= hash(key.y) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h ^= hash(key.z) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};

class SurvivorGrid {
public:
    // `cellSize` > 0; infinite puts every finite position in one cell.
    SurvivorGrid(double cellSize, size_t vertexCount) : cellSize_(cellSize), nextInCell_(vertexCount, kNone) {}

    CellKey cellOf(const glm::vec3& p) const {
        // Adding +0 turns a -0 cell into +0, which hashes like the +0 it compares equal to.
        return {std::floor(p.x / cellSize_) + 0.0, std::floor(p.y / cellSize_) + 0.0,
                std::floor(p.z / cellSize_) + 0.0};
    }

    void insert(const glm::vec3& p, uint32_t vertex) {
        auto [slot, isNew] = firstInCell_.try_emplace(cellOf(p), vertex);
        if (!isNew) {
            nextInCell_[vertex] = slot->second;
            slot->second = vertex;
        }
    }

    // Calls `visit` for every survivor in the 27 cells around `p`; a cell may come twice when
    // the coordinates are too large for neighbours to differ, which the caller tolerates.
    template <typename Visit>
    void forEachNear(const glm::vec3& p, Visit visit) const {
        const CellKey centre = cellOf(p);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dz = -1; dz <= 1; ++dz) {
                    auto found = firstInCell_.find(CellKey{centre.x + dx, centre.y + dy, centre.z + dz});
                    if (found == firstInCell_.end()) continue;
                    for (uint32_t vertex = found->second; vertex != kNone; vertex = nextInCell_[vertex]) visit(vertex);
                }
            }
        }
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    double cellSize_;
    std::unordered_map<CellKey, uint32_t, CellKeyHash> firstInCell_;
    std::vector<uint32_t> nextInCell_;
};

bool isFinite(const glm::vec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

bool Mesh::mergeAtCenter(VertexSelection& selection) {
    resizeSelection(selection);
    const std::vector<uint32_t> selected = selectedVertices(selection);
    if (selected.size() < 2) return false;

    glm::vec3 sum(0.0f);
    for (uint32_t vertex : selected) sum += positions[vertex];
    const uint32_t keeper = selected.front();
    positions[keeper] = sum / static_cast<float>(selected.size());

    std::vector<uint32_t> target(positions.size());
    for (size_t v = 0; v < target.size(); ++v) target[v] = selection[v] != 0 ? keeper : static_cast<uint32_t>(v);
    retargetCorners(faces, target);

    selection.assign(positions.size(), 0);
    selection[keeper] = 1;
    compact(selection);
    return true;
}

int32_t Mesh::mergeByDistance(VertexSelection& selection, float distance) {
    resizeSelection(selection);
    const float limit = distance * distance;
    if (std::isnan(limit)) return 0;

    // A pair passes when its squared distance, computed in floats, is at most `limit`; the cell is
    // a little wider than the distance so float rounding never puts such a pair two cells apart,
    // and not narrower than the distance below which squares underflow to zero.
    const double cellSize = std::isinf(limit) ? INFINITY : std::max(std::fabs(double(distance)) * 1.01, 1e-20);
    SurvivorGrid survivors(cellSize, positions.size());

    // Scanning in ascending order, a vertex merges into the lowest earlier survivor close enough;
    // that is the same as letting each survivor in turn claim the later ones still unclaimed.
    std::vector<uint32_t> target(positions.size());
    for (size_t v = 0; v < target.size(); ++v) target[v] = static_cast<uint32_t>(v);
    int32_t merged = 0;
    for (uint32_t k = 0; k < positions.size(); ++k) {
        if (selection[k] == 0) continue;
        const glm::vec3 p = positions[k];
        // Squared distances with a non-finite coordinate are never within a finite limit.
        if (!isFinite(p)) continue;
        uint32_t best = k;
        survivors.forEachNear(p, [&](uint32_t j) {
            if (j >= best) return;
            const glm::vec3 q = positions[j];
            const float dx = q.x - p.x;
            const float dy = q.y - p.y;
            const float dz = q.z - p.z;
            if (dx * dx + dy * dy + dz * dz <= limit) best = j;
        });
        if (best != k) {
            target[k] = best;
            ++merged;
        } else {
            survivors.insert(p, k);
        }
    }
    if (merged == 0) return 0;

    retargetCorners(faces, target);
    compact(selection);
    return merged;
}

}  // namespace kivo
