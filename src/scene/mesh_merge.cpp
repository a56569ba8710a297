// Merging selected vertices: all of them into the lowest at their centre, or each into the first
// earlier survivor within a distance. Both rewrite the faces and compact the mesh.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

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

// Survivors bucketed by cubic cells four times as wide as the merge distance. A vertex looks in
// its own cell and, along each axis, in the neighbouring cell only when it lies within the
// distance of that side, so most vertices look in one cell. The open-addressed table holds the
// newest survivor of each cell with 32 bits of the cell's hash (the cell itself is recomputed from
// the survivor's position only when those bits match), which keeps it small and lets it grow
// without reading positions;
// the other survivors of a cell are chained through `nextInCell_`.
class SurvivorGrid {
public:
    // `reach` is the largest distance at which a pair can still pass the caller's test; infinite
    // puts every finite position into one cell.
    SurvivorGrid(const std::vector<glm::vec3>& positions, double reach)
        : positions_(positions), nextInCell_(positions.size(), kNone), slots_(64) {
        if (std::isinf(reach)) {
            oneCell_ = true;
            return;
        }
        const double cellSize = reach * 4.0;
        inverseCellSize_ = 1.0 / cellSize;
        // In cell units, plus room for rounding; positions so large that this rounding matters
        // are too far apart (as floats) to be within reach unless equal.
        margin_ = reach / cellSize + 1e-3;
    }

    void insert(uint32_t vertex) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        const Key key = cellOf(positions_[vertex]).key;
        Slot& slot = slotFor(key);
        if (slot.first == kNone) {
            ++used_;
            slot.tag = tagOf(key);
        }
        nextInCell_[vertex] = slot.first;
        slot.first = vertex;
    }

    // Asks the processor to fetch the table slots that `forEachNear` of `p` will read first; the
    // table is too large for the cache on big meshes and is read in no particular order.
    void prefetch(const glm::vec3& p) const {
#if defined(__GNUC__)
        forEachWantedCell(cellOf(p), [&](const Key& key) {
            __builtin_prefetch(&slots_[tagOf(key) & (slots_.size() - 1)]);
        });
#else
        (void)p;
#endif
    }

    // Calls `visit` for every survivor that can be within reach of `p`. Where cell numbers are
    // too large for a neighbour to differ, a cell may be visited twice; callers tolerate that.
    template <typename Visit>
    void forEachNear(const glm::vec3& p, Visit visit) {
        forEachWantedCell(cellOf(p), [&](const Key& key) {
            for (uint32_t vertex = slotFor(key).first; vertex != kNone; vertex = nextInCell_[vertex]) visit(vertex);
        });
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Cell numbers stay doubles: no overflow for huge positions or tiny distances.
    using Key = std::array<double, 3>;
    struct Slot {
        uint32_t first = kNone;  // newest survivor in the cell, kNone for an empty slot
        uint32_t tag = 0;        // low half of the cell's hash, which also places the slot
    };
    struct Cell {
        Key key;
        std::array<double, 3> fraction;  // position within the cell, 0 … 1
    };

    // The cell itself and the neighbours on the sides `cell` lies close to.
    template <typename VisitCell>
    void forEachWantedCell(const Cell& cell, VisitCell visitCell) const {
        std::array<bool, 3> lowSide{}, highSide{};
        for (int axis = 0; axis < 3; ++axis) {
            lowSide[axis] = !oneCell_ && cell.fraction[axis] < margin_;
            highSide[axis] = !oneCell_ && cell.fraction[axis] > 1.0 - margin_;
        }
        const auto wanted = [&](int axis, int step) {
            return step == 0 || (step < 0 ? lowSide[axis] : highSide[axis]);
        };
        for (int dx = -1; dx <= 1; ++dx) {
            if (!wanted(0, dx)) continue;
            for (int dy = -1; dy <= 1; ++dy) {
                if (!wanted(1, dy)) continue;
                for (int dz = -1; dz <= 1; ++dz) {
                    if (!wanted(2, dz)) continue;
                    visitCell(Key{cell.key[0] + dx, cell.key[1] + dy, cell.key[2] + dz});
                }
            }
        }
    }

    Cell cellOf(const glm::vec3& p) const {
        Cell cell{};
        if (oneCell_) return cell;
        for (int axis = 0; axis < 3; ++axis) {
            // Cells are shifted by half a width so that points on axis planes and at whole
            // coordinates, common in modelled meshes, sit inside cells rather than on their sides.
            const double t = double(p[axis]) * inverseCellSize_ + 0.5;
            // Adding +0 turns a -0 cell into +0, which hashes like the +0 it compares equal to.
            const double index = std::floor(t) + 0.0;
            cell.key[axis] = index;
            cell.fraction[axis] = t - index;
        }
        return cell;
    }

    static uint64_t bitsOf(double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    static uint64_t hashOf(const Key& key) {
        uint64_t h = bitsOf(key[0]) * 0x9e3779b97f4a7c15ull;
        h ^= bitsOf(key[1]) * 0xc2b2ae3d27d4eb4full + (h >> 29);
        h ^= bitsOf(key[2]) * 0x165667b19e3779f9ull + (h >> 32);
        h ^= h >> 31;
        h *= 0xbf58476d1ce4e5b9ull;
        return h ^ (h >> 29);
    }

    static uint32_t tagOf(const Key& key) { return static_cast<uint32_t>(hashOf(key)); }

    // The slot holding the cell `key`, or the empty slot where it would go.
    Slot& slotFor(const Key& key) {
        const uint32_t tag = tagOf(key);
        const size_t mask = slots_.size() - 1;
        for (size_t i = tag & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.first == kNone) return slot;
            if (slot.tag == tag && cellOf(positions_[slot.first]).key == key) return slot;
        }
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.first == kNone) continue;
            size_t i = slot.tag & mask;
            while (slots_[i].first != kNone) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    const std::vector<glm::vec3>& positions_;
    double inverseCellSize_ = 1.0;
    double margin_ = 0.0;
    bool oneCell_ = false;
    size_t used_ = 0;
    std::vector<uint32_t> nextInCell_;
    std::vector<Slot> slots_;  // capacity a power of two, at most half full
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

    // A pair passes when its squared distance, computed in floats, is at most `limit`. Such a pair
    // is at most a little more than the distance apart, or closer than the distance below which
    // squares underflow to zero; an infinite limit lets every finite pair pass.
    const double reach = std::isinf(limit) ? INFINITY : std::max(std::fabs(double(distance)) * 1.01, 1e-20);
    SurvivorGrid survivors(positions, reach);

    // Scanning in ascending order, a vertex merges into the lowest earlier survivor close enough;
    // that is the same as letting each survivor in turn claim the later ones still unclaimed.
    std::vector<uint32_t> target(positions.size());
    for (size_t v = 0; v < target.size(); ++v) target[v] = static_cast<uint32_t>(v);
    int32_t merged = 0;
    constexpr uint32_t kPrefetchAhead = 8;
    for (uint32_t k = 0; k < positions.size(); ++k) {
        const uint32_t ahead = k + kPrefetchAhead;
        if (ahead < positions.size() && selection[ahead] != 0 && isFinite(positions[ahead])) {
            survivors.prefetch(positions[ahead]);
        }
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
            survivors.insert(k);
        }
    }
    if (merged == 0) return 0;

    retargetCorners(faces, target);
    compact(selection);
    return merged;
}

}  // namespace kivo
