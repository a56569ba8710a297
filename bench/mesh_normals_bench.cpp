// Time of computing smooth vertex normals for a large mesh at two sizes; the work must stay
// linear in the mesh size.
#include <benchmark/benchmark.h>

#include "quad_grid.h"

namespace {

void BM_VertexNormals(benchmark::State& state) {
    const int64_t quads = state.range(0);
    const kivo::Mesh mesh = kivo::bench::makeQuadGrid(quads);
    for (auto _ : state) {
        std::vector<glm::vec3> normals = mesh.vertexNormals();
        benchmark::DoNotOptimize(normals.data());
    }
    state.counters["per_quad"] =
        benchmark::Counter(double(quads), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * quads);
}

BENCHMARK(BM_VertexNormals)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
