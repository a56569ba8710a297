// Merging selected vertices: all of them into the lowest at their centre, or each into the first
// earlier survivor within a distance. Both rewrite the faces and compact the mesh.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "scene/mesh.h"
#include "scene/mesh_compaction.h"
#include "scene/numbers.h"
#include "scene/survivor_grid.h"
#include "scene/zeroed_table.h"

namespace kivo {

bool Mesh::mergeAtCenter(VertexSelection& selection) {
    resizeSelection(selection);
    // The lowest selected vertex, and the sum of all selected positions in ascending order.
    uint32_t keeper = compaction::kNoVertex;
    size_t count = 0;
    glm::vec3 sum(0.0f);
    for (size_t v = 0; v < selection.size(); ++v) {
        if (selection[v] == 0) continue;
        if (count == 0) keeper = static_cast<uint32_t>(v);
        sum += positions[v];
        ++count;
    }
    if (count < 2) return false;
    positions.edit()[keeper] = sum / static_cast<float>(count);

    // Every selected corner becomes the keeper inside the compaction's face pass; a corner naming
    // a vertex past the table keeps its number, and its face goes.
    compaction::compactWith(*this, selection, compaction::SelectionAfter{.keep = false, .only = keeper},
                            compaction::KeepFaces{}, [&](uint32_t vertex) {
                                return vertex < selection.size() && selection[vertex] != 0 ? keeper : vertex;
                            });
    return true;
}

int32_t Mesh::mergeByDistance(VertexSelection& selection, float distance) {
    resizeSelection(selection);
    const float limit = distance * distance;
    if (std::isnan(limit)) return 0;

    // A pair passes when its squared distance, computed in floats, is at most `limit`. Such a pair
    // is at most a little more than the distance apart, or closer than the distance below which
    // squares underflow to zero; an infinite limit lets every finite pair pass.
    const double reach = std::isinf(limit) ? std::numeric_limits<double>::infinity() : std::max(std::fabs(double(distance)) * 1.01, 1e-20);
    SurvivorGrid survivors(positions, reach, size_t(std::count_if(selection.begin(), selection.end(), [](uint8_t byte) { return byte != 0; })));

    // Scanning in ascending order, a vertex merges into the lowest earlier survivor close enough;
    // that is the same as letting each survivor in turn claim the later ones still unclaimed.
    // Vertices go through in batches: the cells of the next batch are worked out (and their table
    // memory requested) while the current one is merged, because on a large mesh the table is far
    // bigger than the cache and waiting for each vertex's cells in turn costs more than the merge.
    // Per vertex: the survivor it merges into plus one, or 0 where it stays itself.
    ZeroedTable<uint32_t> mergedInto(positions.size());
    struct Pending {
        uint32_t vertex;
        uint32_t firstProbe;
        uint32_t endProbe;
    };
    struct Batch {
        std::vector<Pending> pending;
        std::vector<SurvivorGrid::Probe> probes;
    };
    constexpr uint32_t kBatchSize = 64;
    std::array<Batch, 2> batches;
    const auto vertexCount = static_cast<uint32_t>(positions.size());
    const auto gather = [&](uint32_t begin, Batch& batch) {
        batch.pending.clear();
        batch.probes.clear();
        const uint32_t end = std::min(vertexCount, begin + kBatchSize);
        for (uint32_t v = begin; v < end; ++v) {
            // Squared distances with a non-finite coordinate are never within a finite limit.
            if (selection[v] == 0 || !isFinite(positions[v])) continue;
            const auto first = static_cast<uint32_t>(batch.probes.size());
            survivors.appendProbes(positions[v], batch.probes);
            batch.pending.push_back({v, first, static_cast<uint32_t>(batch.probes.size())});
        }
    };
    int32_t merged = 0;
    const auto mergeBatch = [&](const Batch& batch) {
        for (const Pending& pending : batch.pending) {
            const uint32_t k = pending.vertex;
            const glm::vec3 p = positions[k];
            uint32_t best = k;
            for (uint32_t probe = pending.firstProbe; probe < pending.endProbe; ++probe) {
                survivors.forEach(batch.probes[probe], [&](uint32_t j) {
                    if (j >= best) return;
                    const glm::vec3 q = positions[j];
                    const float dx = q.x - p.x;
                    const float dy = q.y - p.y;
                    const float dz = q.z - p.z;
                    if (dx * dx + dy * dy + dz * dz <= limit) best = j;
                });
            }
            if (best != k) {
                mergedInto[k] = best + 1;
                ++merged;
            } else {
                survivors.insert(k, batch.probes[pending.firstProbe]);
            }
        }
    };
    if (vertexCount > 0) gather(0, batches[0]);
    for (uint32_t begin = 0, current = 0; begin < vertexCount; begin += kBatchSize, current ^= 1) {
        if (begin + kBatchSize < vertexCount) gather(begin + kBatchSize, batches[current ^ 1]);
        mergeBatch(batches[current]);
    }
    if (merged == 0) return 0;

    // The corners are redirected within the compaction's pass over the faces. A corner naming a
    // vertex past the table keeps its number, and compaction drops its face.
    const size_t vertexTotal = mergedInto.size();
    compaction::compactWith(*this, selection, compaction::SelectionAfter{}, compaction::KeepFaces{}, [&](uint32_t vertex) {
        return vertex < vertexTotal && mergedInto[vertex] != 0 ? mergedInto[vertex] - 1 : vertex;
    });
    return merged;
}

}  // namespace kivo
