// Times the UV mapping operations on every face of a quad grid at 1,000 to 1,000,000 faces and
// reports the time per face, so that sizes 100 times apart can be compared for linear growth.
// As for the Edit Mode operations, each size runs "warm" (right after copying the mesh) and
// "cold" (after pushing it out of the caches).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "evict_caches.h"
#include "quad_grid.h"
#include "scene/uv_mapping.h"

namespace kivo {
namespace {

using Mapping = void (*)(Mesh&);

void runOnWholeGrid(benchmark::State& state, Mapping mapping, bool cold) {
    const int64_t faceCount = state.range(0);
    const Mesh grid = bench::makeQuadGrid(faceCount, {.smooth = false, .continuousUvs = true});
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = grid;
        // The copy shares the grid's arrays; the timed mapping should not pay for unsharing them.
        mesh.positions.edit();
        mesh.faces.edit();
        if (cold) bench::evictCaches();
        state.ResumeTiming();
        mapping(mesh);
        benchmark::ClobberMemory();
        state.PauseTiming();
        mesh = Mesh();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * faceCount);
    state.counters["time_per_face"] = benchmark::Counter(
        double(faceCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// An empty face list means every face.
const std::vector<uint32_t> kEveryFace;

}  // namespace
}  // namespace kivo

int main(int argc, char** argv) {
    using namespace kivo;
    const bool shortMode = std::getenv(KIVO_SHORT_BENCH_ENV) != nullptr;
    struct Family {
        const char* name;
        Mapping mapping;
    };
    const Family families[] = {
        {"BoxProject", [](Mesh& mesh) { uvBoxProject(mesh, kEveryFace, 1.0f, glm::vec3(1.0f)); }},
        {"SphereProject", [](Mesh& mesh) { uvSphereProject(mesh, kEveryFace); }},
        {"FaceProject", [](Mesh& mesh) { uvFaceProject(mesh, kEveryFace); }},
        {"FitToUnit", [](Mesh& mesh) { uvFitToUnit(mesh, kEveryFace); }},
    };
    for (const Family& family : families) {
        for (bool cold : {false, true}) {
            for (int64_t faces : {int64_t(1000), int64_t(10000), int64_t(100000), int64_t(1000000)}) {
                const std::string name = std::string("BM_") + family.name + (cold ? "/cold" : "/warm");
                auto* bench = benchmark::RegisterBenchmark(name.c_str(), [family, cold](benchmark::State& state) {
                    runOnWholeGrid(state, family.mapping, cold);
                });
                bench->Arg(faces)->Unit(benchmark::kMicrosecond);
                if (shortMode && faces >= 1000000) bench->Iterations(2);
                if (cold && shortMode && faces < 1000000) bench->Iterations(faces >= 100000 ? 4 : 20);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
