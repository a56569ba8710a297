// Spatial lookup for merging vertices by distance: survivors kept in hashed cubic cells, found
// again for every vertex within reach of a position. Internal to the merge operation; linear in
// the number of vertices for any distance and any coordinates.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "scene/zeroed_table.h"

namespace kivo {

// Survivors bucketed by cubic cells four times as wide as the reach. A vertex looks in its own
// cell and, along each axis, in the neighbouring cell only when it lies within reach of that
// side, which skips most empty neighbours. The open-addressed table holds the newest survivor of
// each cell with 32 bits of the cell's hash (the cell itself is recomputed from the survivor's
// position only when those bits match), which keeps it small and lets it grow without reading
// positions; the other survivors of a cell are chained through `nextInCell_`. One bit per slot,
// set for the hash bits of every occupied cell, answers most lookups of empty cells (the usual
// case for neighbours) from a bitmap 64 times smaller than the table.
//
// Lookups go in two steps so that callers can batch them: `appendProbes` works out the cells of
// a position and asks for their memory, `forEach` and `insert` use them later. On a large mesh
// the table is far bigger than the cache, and asking for many positions' cells at once overlaps
// their cache misses instead of waiting for each in turn.
class SurvivorGrid {
public:
    // A cell to search for one position: its number and the hash bits that place it.
    struct Probe {
        std::array<double, 3> key;
        uint32_t tag;
    };

    // `positions` must outlive the grid unchanged; only finite positions may be inserted or
    // looked up. `reach` is the largest distance at which a pair can still pass the caller's
    // test; infinite puts every finite position into one cell. `survivors` is the most cells
    // that will ever be occupied; the table is sized for them once, since growing it would
    // scatter writes over a large table again and again.
    SurvivorGrid(const std::vector<glm::vec3>& positions, double reach, size_t survivors)
        : positions_(positions),
          // Written for a vertex when it becomes a survivor, before anything reads it.
          nextInCell_(new uint32_t[positions.size()]) {
        if (std::isinf(reach)) {
            oneCell_ = true;
        } else {
            const double cellSize = reach * 4.0;
            inverseCellSize_ = 1.0 / cellSize;
            // In cell units, plus room for rounding; positions so large that this rounding matters
            // are too far apart (as floats) to be within reach unless equal.
            margin_ = reach / cellSize + 1e-3;
        }
        size_t slotCount = 64;
        while (slotCount < survivors * 2) slotCount *= 2;
        slots_ = ZeroedTable<Slot>(slotCount);
        occupied_ = ZeroedTable<uint64_t>((slotCount + 63) / 64);
    }

    // Appends the cells `forEach` must search for `p`, its own cell first, and asks the processor
    // to fetch what they will read: the occupancy bits of each and the table slot of the own cell
    // (written when `p` becomes a survivor).
    void appendProbes(const glm::vec3& p, std::vector<Probe>& probes) const {
        const Cell cell = cellOf(p);
        const uint32_t ownTag = tagOf(cell.key);
        probes.push_back({cell.key, ownTag});
        prefetch(&slots_[ownTag & mask()]);
        prefetch(&occupied_[(ownTag & mask()) >> 6]);
        forEachWantedCell(cell, [&](const Key& key) {
            // The own cell, and neighbours whose numbers are too large to differ from it.
            if (key == cell.key) return;
            const uint32_t tag = tagOf(key);
            probes.push_back({key, tag});
            prefetch(&occupied_[(tag & mask()) >> 6]);
        });
    }

    // Calls `visit` for every survivor in the cell `probe` names. Where cell numbers are too large
    // for a neighbour to differ, a position's probes may name one cell twice; callers tolerate that.
    template <typename Visit>
    void forEach(const Probe& probe, Visit visit) const {
        if (!mayBeOccupied(probe.tag)) return;
        for (uint32_t vertex = slots_[slotIndexFor(probe.key, probe.tag)].first; vertex != 0; vertex = nextInCell_[vertex - 1]) visit(vertex - 1);
    }

    // Adds `vertex` as a survivor of its own cell, the first probe `appendProbes` gave for it. At
    // most the `survivors` given to the constructor may be added.
    void insert(uint32_t vertex, const Probe& own) {
        Slot& slot = slots_[slotIndexFor(own.key, own.tag)];
        if (slot.first == 0) {
            slot.tag = own.tag;
            markOccupied(own.tag);
        }
        nextInCell_[vertex] = slot.first;
        slot.first = vertex + 1;
    }

private:
    // Cell numbers stay doubles: no overflow for huge positions or tiny distances.
    using Key = std::array<double, 3>;
    // All zero bytes is an empty slot, so a new table needs no clearing pass.
    struct Slot {
        uint32_t first;  // newest survivor in the cell plus one, 0 for an empty slot
        uint32_t tag;    // low half of the cell's hash, which also places the slot
    };
    struct Cell {
        Key key;
        std::array<double, 3> fraction;  // position within the cell, 0 … 1
    };

    static void prefetch(const void* address) {
#if defined(__GNUC__)
        __builtin_prefetch(address);
#else
        (void)address;
#endif
    }

    size_t mask() const { return slots_.size() - 1; }

    // The cell itself first, then the neighbours on the sides `cell` lies close to.
    template <typename VisitCell>
    void forEachWantedCell(const Cell& cell, VisitCell visitCell) const {
        std::array<std::array<double, 3>, 3> steps{};
        std::array<int, 3> stepCount{};
        for (int axis = 0; axis < 3; ++axis) {
            int& count = stepCount[axis];
            steps[axis][count++] = 0.0;
            if (oneCell_) continue;
            if (cell.fraction[axis] < margin_) steps[axis][count++] = -1.0;
            if (cell.fraction[axis] > 1.0 - margin_) steps[axis][count++] = 1.0;
        }
        for (int x = 0; x < stepCount[0]; ++x) {
            for (int y = 0; y < stepCount[1]; ++y) {
                for (int z = 0; z < stepCount[2]; ++z) {
                    visitCell(Key{cell.key[0] + steps[0][x], cell.key[1] + steps[1][y], cell.key[2] + steps[2][z]});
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

    // Clear only when no occupied cell has these hash bits, so the cell is certainly empty.
    bool mayBeOccupied(uint32_t tag) const {
        const size_t bit = tag & mask();
        return (occupied_[bit >> 6] >> (bit & 63)) & 1u;
    }

    void markOccupied(uint32_t tag) {
        const size_t bit = tag & mask();
        occupied_[bit >> 6] |= uint64_t(1) << (bit & 63);
    }

    // The slot holding the cell `key` (whose tag is `tag`), or the empty slot where it would go.
    size_t slotIndexFor(const Key& key, uint32_t tag) const {
        for (size_t i = tag & mask();; i = (i + 1) & mask()) {
            const Slot& slot = slots_[i];
            if (slot.first == 0) return i;
            if (slot.tag == tag && cellOf(positions_[slot.first - 1]).key == key) return i;
        }
    }

    const std::vector<glm::vec3>& positions_;
    double inverseCellSize_ = 1.0;
    double margin_ = 0.0;
    bool oneCell_ = false;
    std::unique_ptr<uint32_t[]> nextInCell_;  // per vertex: the survivor added to its cell before it, plus one
    ZeroedTable<Slot> slots_;                 // capacity a power of two, at most half full
    ZeroedTable<uint64_t> occupied_;          // one bit per slot, indexed like the slots by hash bits
};

}  // namespace kivo
