// What the per-face benchmarks of mesh operations share: the time-per-face counter, and
// registering each operation warm and cold at face counts 100 times apart.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "evict_caches.h"
#include "scene/mesh.h"

namespace kivo::bench {

// Items per second, and seconds per face printed with an SI prefix (for example "150n" for 150 ns).
inline void reportTimePerFace(benchmark::State& state, int64_t faceCount) {
    state.SetItemsProcessed(state.iterations() * faceCount);
    state.counters["time_per_face"] = benchmark::Counter(
        double(faceCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Times `operate(mesh, prepared)` on a fresh copy of `grid` per iteration. Outside the timed
// region: the copy is made the mesh's own (a copy shares the grid's arrays, and the operation
// should not pay for unsharing them on its first write), `prepare(mesh)` gives what the operation
// needs besides the mesh, the caches are flushed when `cold`, and the edited mesh is freed.
template <typename Prepare, typename Operate>
void timeOnFreshCopies(benchmark::State& state, const Mesh& grid, bool cold, Prepare prepare, Operate operate) {
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = grid;
        mesh.positions.edit();
        mesh.faces.edit();
        auto prepared = prepare(mesh);
        if (cold) evictCaches();
        state.ResumeTiming();
        operate(mesh, prepared);
        benchmark::ClobberMemory();
        state.PauseTiming();
        mesh = Mesh();
        state.ResumeTiming();
    }
}

// Registers BM_<family>/warm and BM_<family>/cold at 1,000 to 1,000,000 faces; `run(state, cold)`
// times one of them. The short mode caps the largest runs and the cold ones, whose cache
// eviction takes far longer than the work.
template <typename Run>
void registerWarmAndCold(const std::string& family, Run run) {
    const bool shortMode = std::getenv(KIVO_SHORT_BENCH_ENV) != nullptr;
    for (bool cold : {false, true}) {
        for (int64_t faces : {int64_t(1000), int64_t(10000), int64_t(100000), int64_t(1000000)}) {
            const std::string name = "BM_" + family + (cold ? "/cold" : "/warm");
            auto* bench = benchmark::RegisterBenchmark(name.c_str(), [run, cold](benchmark::State& state) { run(state, cold); });
            bench->Arg(faces)->Unit(benchmark::kMicrosecond);
            if (shortMode && faces >= 1000000) bench->Iterations(2);
            if (cold && shortMode && faces < 1000000) bench->Iterations(faces >= 100000 ? 4 : 20);
        }
    }
}

}  // namespace kivo::bench
