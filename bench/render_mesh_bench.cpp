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
#include "quad_grid.h"

namespace {

void buildRenderMesh(benchmark::State& state, bool smoothWithSharedUvs) {
    const int64_t quads = state.range(0);
    const kivo::Mesh mesh = kivo::bench::makeQuadGrid(
        quads, {.smooth = smoothWithSharedUvs, .continuousUvs = smoothWithSharedUvs});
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

BENCHMARK(BM_RenderMeshSmoothShared)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMeshFlatSeams)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
