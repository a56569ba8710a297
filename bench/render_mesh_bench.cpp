// Time of building the render mesh of a large quad grid at two sizes; the time per quad must stay
// the same from 10,000 to 1,000,000 quads. Two grids: a smooth one with continuous UVs, where the
// four quads around a vertex share one render vertex, and a flat one with a UV seam at every quad,
// where every corner becomes a render vertex of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "scene/mesh.h"
#include "scene/render_mesh.h"

namespace {

// A gently waved, nearly square grid of `quadCount` quads on the XZ plane.
kivo::Mesh makeGrid(int64_t quadCount, bool smoothWithSharedUvs) {
    const auto columns = static_cast<uint32_t>(std::max<int64_t>(1, std::llround(std::sqrt(double(quadCount)))));
    const auto rows = static_cast<uint32_t>((quadCount + columns - 1) / columns);
    kivo::Mesh mesh;
    mesh.positions.reserve(size_t(rows + 1) * (columns + 1));
    mesh.faces.reserve(size_t(quadCount));
    for (uint32_t r = 0; r <= rows; ++r) {
        for (uint32_t c = 0; c <= columns; ++c) {
            const float x = float(c), z = float(r);
            mesh.addVertex({x, std::sin(x * 0.1f) * std::cos(z * 0.1f), z});
        }
    }
    int64_t added = 0;
    for (uint32_t r = 0; r < rows && added < quadCount; ++r) {
        for (uint32_t c = 0; c < columns && added < quadCount; ++c, ++added) {
            const uint32_t a = r * (columns + 1) + c;
            const uint32_t b = a + 1;
            const uint32_t d = a + columns + 1;
            const uint32_t e = d + 1;
            if (smoothWithSharedUvs) {
                const float u0 = float(c) / float(columns), u1 = float(c + 1) / float(columns);
                const float v0 = float(r) / float(rows), v1 = float(r + 1) / float(rows);
                mesh.addFace({a, d, e, b}, {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}}, true);
            } else {
                mesh.addFace({a, d, e, b}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, false);
            }
        }
    }
    return mesh;
}

void buildRenderMesh(benchmark::State& state, bool smoothWithSharedUvs) {
    const int64_t quads = state.range(0);
    const kivo::Mesh mesh = makeGrid(quads, smoothWithSharedUvs);
    for (auto _ : state) {
        kivo::RenderMesh render = mesh.buildRenderMesh();
        benchmark::DoNotOptimize(render.indices.data());
    }
    state.counters["per_quad"] = benchmark::Counter(
        double(quads), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * quads);
}

void BM_RenderMeshSmoothShared(benchmark::State& state) { buildRenderMesh(state, true); }
void BM_RenderMeshFlatSeams(benchmark::State& state) { buildRenderMesh(state, false); }

BENCHMARK(BM_RenderMeshSmoothShared)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMeshFlatSeams)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
