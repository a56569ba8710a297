// Spatial lookup for merging vertices by distance: survivors kept in hashed cubic cells, found
// again for every vertex within reach of a position. Internal to the merge operation; linear in
// the number of vertices for any distance and any coordinates.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <glm/glm.hpp>

namespace kivo {

// Survivors bucketed by cubic cells four times as wide as the reach. A vertex looks in its own
// cell and, along each axis, in the neighbouring cell only when it lies within reach of that
// side, which skips most empty neighbours. The open-addressed table holds the newest survivor of
// each cell with 32 bits of the cell's hash (the cell itself is recomputed from the survivor's
// position only when those bits match), which keeps it small and lets it grow without reading
// positions; the other survivors of a cell are chained through `nextInCell_`.
class SurvivorGrid {
public:
    // `positions` must outlive the grid unchanged; only finite positions may be inserted or
    // looked up. `reach` is the largest distance at which a pair can still pass the caller's
    // test; infinite puts every finite position into one cell.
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

    // Sizes the table for up to `survivors` occupied cells at once, so that a large merge does not
    // rehash the table again and again while it fills (each rehash scatters writes over memory).
    void reserve(size_t survivors) {
        if (oneCell_) return;
        size_t wanted = slots_.size();
        while (wanted < survivors * 2) wanted *= 2;
        if (wanted == slots_.size()) return;
        std::vector<Slot> old(wanted);
        old.swap(slots_);
        rehashFrom(old);
    }

    // Adds `vertex` as a survivor of the cell its position falls in.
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
        rehashFrom(old);
    }

    void rehashFrom(const std::vector<Slot>& old) {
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

}  // namespace kivo
