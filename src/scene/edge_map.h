// A map from undirected edges to a 32-bit value, filled in the same pass that walks the faces
// (no counting pass, no sort): each vertex has a few inline slots for its edges to larger
// vertices, enough for ordinary meshes, and edges beyond those go to a hash map. Lookups touch
// the slots of the smaller end, so faces walked in vertex order read the table in order.
// Internal to the mesh operations, with the helpers below that walk the faces' outlines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "scene/mesh.h"
#include "scene/zeroed_table.h"

namespace kivo {

// One inline slot of an edge map.
struct EdgeMapSlot {
    uint32_t key = 0;  // the larger end + 1; 0 while free
    uint32_t value = 0;
};

// Where the slots live. Mapped (the default): a large table comes from the kernel on huge pages,
// zeroed, with few page faults; for maps that live while the operation allocates its output.
// Heap: from malloc, whose freed blocks later allocations reuse without page faults; for maps
// dropped before the output is allocated.
enum class EdgeMapStorage { kMapped, kHeap };

template <EdgeMapStorage storage = EdgeMapStorage::kMapped>
class EdgeMap {
public:
    struct Entry {
        uint32_t* value;
        bool added;  // the edge was not in the map before this call
    };

    // Every edge end given later must be below `vertexCount`.
    explicit EdgeMap(size_t vertexCount) : slots_(vertexCount * kSlots) {}

    // The value of the edge {a, b} (either order), added with `initial` when missing. The
    // pointer stays valid until the map is destroyed.
    Entry insert(uint32_t a, uint32_t b, uint32_t initial) {
        const uint32_t low = a < b ? a : b;
        const uint32_t key = (a < b ? b : a) + 1;
        Slot* slot = std::to_address(slots_.begin()) + size_t(low) * kSlots;
        for (size_t k = 0; k < kSlots; ++k, ++slot) {
            if (slot->key == key) return {&slot->value, false};
            if (slot->key == 0) {
                *slot = Slot{key, initial};
                return {&slot->value, true};
            }
        }
        const auto [spilled, added] = spill_.try_emplace(spillKey(low, key), initial);
        return {&spilled->second, added};
    }

    // The value of {a, b}, or null when the edge is not in the map.
    const uint32_t* find(uint32_t a, uint32_t b) const {
        const uint32_t low = a < b ? a : b;
        const uint32_t key = (a < b ? b : a) + 1;
        const Slot* slot = std::to_address(slots_.begin()) + size_t(low) * kSlots;
        for (size_t k = 0; k < kSlots; ++k, ++slot) {
            if (slot->key == key) return &slot->value;
            if (slot->key == 0) return nullptr;
        }
        const auto spilled = spill_.find(spillKey(low, key));
        return spilled == spill_.end() ? nullptr : &spilled->second;
    }

private:
    static constexpr size_t kSlots = 4;

    using Slot = EdgeMapSlot;

    static uint64_t spillKey(uint32_t low, uint32_t key) { return (uint64_t(low) << 32) | key; }

    // kSlots per smaller end, filled from the front; all free (zero) to begin with.
    std::conditional_t<storage == EdgeMapStorage::kMapped, ZeroedTable<Slot>, std::vector<Slot>> slots_;
    std::unordered_map<uint64_t, uint32_t> spill_;
};

// Calls `visit(a, b)` for every outline edge of every face in `faces`, in face and corner order:
// corner i to corner i + 1, the last back to the first.
template <typename Visit>
void forEachOutlineEdge(const std::vector<Face>& faces, Visit&& visit) {
    for (const Face& face : faces) {
        const uint32_t* corners = face.corners.data();
        const size_t n = face.corners.size();
        if (n == 0) continue;
        for (size_t i = 0; i + 1 < n; ++i) visit(corners[i], corners[i + 1]);
        visit(corners[n - 1], corners[0]);
    }
}

// The outline edges that `keep(a, b)` accepts, each once as (smaller, larger), in order of first
// appearance. `keep` may only accept edges whose ends are below `vertexCount`.
template <typename Keep>
std::vector<EdgeKey> keptEdgesInOrder(const std::vector<Face>& faces, size_t vertexCount, Keep&& keep) {
    EdgeMap<> seen(vertexCount);
    std::vector<EdgeKey> result;
    forEachOutlineEdge(faces, [&](uint32_t a, uint32_t b) {
        if (keep(a, b) && seen.insert(a, b, 0).added) result.emplace_back(std::min(a, b), std::max(a, b));
    });
    return result;
}

}  // namespace kivo
