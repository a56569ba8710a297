// Dense numbering of a set of undirected edges for the Edit Mode operations: per-vertex sorted
// lists instead of a node-based hash set, so building and looking up stay linear and touch memory
// mostly in vertex order. Internal to the mesh operations.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "scene/mesh.h"

namespace kivo {

class EdgeIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // `edges` may repeat an edge; every end must be below `vertexCount`. Each distinct edge gets an
    // id below size(), independent of the order of `edges`.
    EdgeIndex(size_t vertexCount, const std::vector<EdgeKey>& edges) : start_(vertexCount + 1, 0) {
        for (const EdgeKey& edge : edges) ++start_[edge.first + 1];
        for (size_t v = 0; v < vertexCount; ++v) start_[v + 1] += start_[v];
        std::vector<uint32_t> cursor(start_.begin(), start_.end() - 1);
        others_.resize(edges.size());
        for (const EdgeKey& edge : edges) others_[cursor[edge.first]++] = edge.second;
        // Sort and deduplicate each vertex's list in place, closing the gaps as we go.
        uint32_t write = 0;
        for (size_t v = 0; v < vertexCount; ++v) {
            const auto first = others_.begin() + start_[v];
            const auto last = others_.begin() + start_[v + 1];
            std::sort(first, last);
            const auto end = std::unique(first, last);
            start_[v] = write;
            write = static_cast<uint32_t>(std::move(first, end, others_.begin() + write) - others_.begin());
        }
        start_[vertexCount] = write;
        others_.resize(write);
    }

    size_t size() const { return others_.size(); }

    // The id of the edge {a, b} (either order), or kNone when it is not in the set.
    uint32_t find(uint32_t a, uint32_t b) const {
        const uint32_t low = std::min(a, b);
        const uint32_t high = std::max(a, b);
        if (low + size_t(1) >= start_.size()) return kNone;
        const auto first = others_.begin() + start_[low];
        const auto last = others_.begin() + start_[low + 1];
        const auto found = std::lower_bound(first, last, high);
        return found != last && *found == high ? static_cast<uint32_t>(found - others_.begin()) : kNone;
    }

private:
    std::vector<uint32_t> start_;   // start_[v] … start_[v + 1]: the larger ends of v's edges
    std::vector<uint32_t> others_;  // sorted within each vertex's range
};

}  // namespace kivo
