// Dense numbering of a set of undirected edges for the Edit Mode operations: per-vertex sorted
// lists instead of a node-based hash set, so building and looking up stay linear and touch memory
// mostly in vertex order. Internal to the mesh operations; knows nothing of selections.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "scene/mesh.h"

namespace kivo {

class EdgeIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // What happens to an edge given more than once.
    enum class Repeats {
        kMerge,  // one entry and one id per distinct edge
        kCount,  // one entry per time given, so uses() can count them
    };

    // `edges` may repeat an edge; every end must be below `vertexCount`. Each distinct edge gets an
    // id below size(), independent of the order of `edges`.
    EdgeIndex(size_t vertexCount, const std::vector<EdgeKey>& edges)
        : EdgeIndex(vertexCount, [&edges](auto&& visit) {
              for (const EdgeKey& edge : edges) visit(edge.first, edge.second);
          }) {}

    // Builds from edges produced on demand, so callers need no list of them: `forEachEdge(visit)`
    // calls `visit(a, b)` for every edge, ends in either order and below `vertexCount`. It is
    // called twice and must give the same edges both times.
    template <typename ForEachEdge>
        requires(!std::is_convertible_v<ForEachEdge, const std::vector<EdgeKey>&>)
    EdgeIndex(size_t vertexCount, ForEachEdge&& forEachEdge, Repeats repeats = Repeats::kMerge)
        : start_(vertexCount + 2, 0) {
        // Counts land two slots up, so that after the prefix sum start_[v + 1] is where v's list
        // begins and filling can advance it in place to where the list ends.
        uint32_t total = 0;
        forEachEdge([&](uint32_t a, uint32_t b) {
            ++start_[std::min(a, b) + size_t(2)];
            ++total;
        });
        for (size_t v = 2; v < start_.size(); ++v) start_[v] += start_[v - 1];
        others_.resize(total);
        forEachEdge([&](uint32_t a, uint32_t b) { others_[start_[std::min(a, b) + size_t(1)]++] = std::max(a, b); });
        start_.pop_back();
        // Sort each vertex's list (most hold a handful of entries); merging closes the gaps left
        // by repeats as it goes.
        uint32_t write = 0;
        for (size_t v = 0; v < vertexCount; ++v) {
            uint32_t* first = others_.data() + start_[v];
            uint32_t* last = others_.data() + start_[v + 1];
            sortShort(first, last);
            if (repeats == Repeats::kCount) continue;
            uint32_t* end = std::unique(first, last);
            start_[v] = write;
            write = static_cast<uint32_t>(std::move(first, end, others_.data() + write) - others_.data());
        }
        if (repeats == Repeats::kCount) return;
        start_[vertexCount] = write;
        others_.resize(write);
    }

    // Distinct edges when merging; edges as often as given when counting.
    size_t size() const { return others_.size(); }

    // The id of the edge {a, b} (either order), or kNone when it is not in the set. When counting,
    // the id of its first entry.
    uint32_t find(uint32_t a, uint32_t b) const {
        const uint32_t low = std::min(a, b);
        const uint32_t high = std::max(a, b);
        if (low + size_t(1) >= start_.size()) return kNone;
        const uint32_t* first = others_.data() + start_[low];
        const uint32_t* last = others_.data() + start_[low + 1];
        const uint32_t* found = lowerBound(first, last, high);
        return found != last && *found == high ? static_cast<uint32_t>(found - others_.data()) : kNone;
    }

    // How often the edge {a, b} was given when counting (0 when never); 0 or 1 when merging.
    uint32_t uses(uint32_t a, uint32_t b) const {
        const uint32_t low = std::min(a, b);
        const uint32_t high = std::max(a, b);
        if (low + size_t(1) >= start_.size()) return 0;
        const uint32_t* last = others_.data() + start_[low + 1];
        const uint32_t* found = lowerBound(others_.data() + start_[low], last, high);
        uint32_t count = 0;
        for (; found != last && *found == high; ++found) ++count;
        return count;
    }

private:
    static constexpr ptrdiff_t kShort = 16;

    // Insertion sort below kShort entries: per-vertex lists are that short on ordinary meshes,
    // and a library sort call costs more than the work there.
    static void sortShort(uint32_t* first, uint32_t* last) {
        if (last - first > kShort) {
            std::sort(first, last);
            return;
        }
        for (uint32_t* i = first + (first != last); i < last; ++i) {
            const uint32_t value = *i;
            uint32_t* j = i;
            for (; j != first && *(j - 1) > value; --j) *j = *(j - 1);
            *j = value;
        }
    }
    static const uint32_t* lowerBound(const uint32_t* first, const uint32_t* last, uint32_t value) {
        if (last - first > kShort) return std::lower_bound(first, last, value);
        while (first != last && *first < value) ++first;
        return first;
    }

    std::vector<uint32_t> start_;   // start_[v] … start_[v + 1]: the larger ends of v's edges
    std::vector<uint32_t> others_;  // sorted within each vertex's range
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
    const EdgeIndex index(vertexCount, [&](auto&& add) {
        forEachOutlineEdge(faces, [&](uint32_t a, uint32_t b) {
            if (keep(a, b)) add(a, b);
        });
    });
    std::vector<EdgeKey> result;
    result.reserve(index.size());
    std::vector<uint8_t> listed(index.size(), 0);
    forEachOutlineEdge(faces, [&](uint32_t a, uint32_t b) {
        if (result.size() == index.size() || !keep(a, b)) return;
        const uint32_t id = index.find(a, b);
        if (listed[id] != 0) return;
        listed[id] = 1;
        result.emplace_back(std::min(a, b), std::max(a, b));
    });
    return result;
}

}  // namespace kivo
