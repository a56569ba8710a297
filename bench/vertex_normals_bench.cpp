// Time of Mesh::vertexNormals on a smooth quad grid of 10,000 and of 1,000,000 quads; the time
// per quad must stay the same at both sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "scene/mesh.h"

namespace {

// A gently waved, nearly square smooth grid of `quadCount` quads on the XZ plane.
kivo::Mesh makeSmoothGrid(int64_t quadCount) {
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
            mesh.addFace({a, a + columns + 1, a + columns + 2, a + 1}, {}, true);
        }
    }
    return mesh;
}

void BM_VertexNormalsOfQuadGrid(benchmark::State& state) {
    const int64_t quads = state.range(0);
    const kivo::Mesh mesh = makeSmoothGrid(quads);
    for (auto _ : state) {
        std::vector<glm::vec3> normals = mesh.vertexNormals();
        benchmark::DoNotOptimize(normals.data());
    }
    state.counters["per_quad"] = benchmark::Counter(
        double(quads), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * quads);
}

BENCHMARK(BM_VertexNormalsOfQuadGrid)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
