// Times the UV editor's whole-mesh work on a quad grid at 1,000 and 100,000 faces and reports the
// time per face, so the two sizes can be compared for linear growth: selecting every UV and moving
// it (select all, capture, centre, transform), one frame of a running move (guard the selection,
// transform from the captured UVs), what the panel reads each frame, a box selection over
// everything, growing the selection to its islands, and welding every split vertex. "warm" runs straight on; "cold" pushes the mesh
// out of the caches first, comparing the sizes under the same conditions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor/uv_selection.h"
#include "evict_caches.h"
#include "per_face.h"
#include "quad_grid.h"

namespace kivo {
namespace {

using bench::evictCaches;

void selectAllAndMove(Mesh& mesh) {
    UvSelection selection;
    selection.apply(allUvPoints(mesh, {}), UvSelectOp::Replace);
    const std::vector<glm::vec2> captured = captureUvs(mesh, selection);
    const glm::vec2 pivot = uvSelectionCenter(mesh, selection);
    // A turn about the centre keeps the UVs bounded however often it runs.
    transformUvPoints(mesh, selection, captured, pivot, {0.0f, 0.0f}, 15.0f, {1.0f, 1.0f});
    benchmark::DoNotOptimize(selection.points.data());
}

void boxSelectAll(Mesh& mesh) {
    UvSelection selection;
    selection.apply(uvPointsInRect(mesh, {}, {-1.0f, -1.0f}, {2.0f, 2.0f}), UvSelectOp::Add);
    benchmark::DoNotOptimize(selection.points.data());
}

void growToIslands(Mesh& mesh) {
    std::vector<uint32_t> seeds(mesh.faces.size());
    for (uint32_t f = 0; f < seeds.size(); ++f) seeds[f] = f;
    benchmark::DoNotOptimize(islandPoints(mesh, {}, seeds).data());
}

void weldAll(Mesh& mesh) {
    benchmark::DoNotOptimize(weldUvPoints(mesh, UvSelection{allUvPoints(mesh, {})}));
}

using Operation = void (*)(Mesh&);

void runOnWholeGrid(benchmark::State& state, Operation operation, bool continuousUvs, bool cold) {
    const int64_t faceCount = state.range(0);
    Mesh mesh = bench::makeQuadGrid(faceCount, {.continuousUvs = continuousUvs});
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictCaches();
            state.ResumeTiming();
        }
        operation(mesh);
        benchmark::ClobberMemory();
    }
    bench::reportTimePerFace(state, faceCount);
}

// One frame of a modal move over every UV: the panel guards its selection against edits made
// elsewhere, then recomputes the UVs from the captured start.
void BM_MoveFrame(benchmark::State& state) {
    const int64_t faceCount = state.range(0);
    Mesh mesh = bench::makeQuadGrid(faceCount, {.continuousUvs = true});
    UvSelection selection{allUvPoints(mesh, {})};
    const std::vector<glm::vec2> captured = captureUvs(mesh, selection);
    const glm::vec2 pivot = uvSelectionCenter(mesh, selection);
    UvSelectionGuard guard;
    float step = 0.0f;
    for (auto _ : state) {
        guardUvSelection(mesh, selection, guard);
        step += 0.001f;
        transformUvPoints(mesh, selection, captured, pivot, {step, 0.0f}, 0.0f, {1.0f, 1.0f});
        benchmark::ClobberMemory();
    }
    bench::reportTimePerFace(state, faceCount);
}

// What the panel reads each frame with every UV selected: the guard against edits made
// elsewhere, the selection centre and vertex count of its sidebar, the per-corner flags for
// drawing, and the hover pick of a point with its linked points.
void BM_PanelFrameReads(benchmark::State& state) {
    const int64_t faceCount = state.range(0);
    const Mesh mesh = bench::makeQuadGrid(faceCount, {.continuousUvs = true});
    UvSelection selection{allUvPoints(mesh, {})};
    UvSelectionGuard guard;
    for (auto _ : state) {
        guardUvSelection(mesh, selection, guard);
        benchmark::DoNotOptimize(uvSelectionCenter(mesh, selection));
        benchmark::DoNotOptimize(countSelectedVertices(mesh, selection));
        benchmark::DoNotOptimize(uvCornerFlags(mesh, selection).selected.data());
        UvPoint hit;
        if (pickUvPoint(mesh, {}, {0.5f, 0.5f}, 0.01f, hit))
            benchmark::DoNotOptimize(linkedUvPoints(mesh, {}, hit).data());
        benchmark::ClobberMemory();
    }
    bench::reportTimePerFace(state, faceCount);
}

}  // namespace
}  // namespace kivo

int main(int argc, char** argv) {
    using namespace kivo;
    // The short mode caps the cold runs, whose cache eviction takes far longer than the work.
    const bool shortMode = std::getenv(KIVO_SHORT_BENCH_ENV) != nullptr;
    struct Family {
        const char* name;
        Operation operation;
        bool continuousUvs;  // false: every quad maps the unit square, so every vertex is split
    };
    const Family families[] = {{"SelectAllAndMove", selectAllAndMove, true},
                               {"BoxSelectAll", boxSelectAll, true},
                               {"GrowToIslands", growToIslands, true},
                               {"WeldAll", weldAll, false}};
    const int64_t sizes[] = {1000, 100000};
    for (const Family& family : families) {
        for (bool cold : {false, true}) {
            for (int64_t faces : sizes) {
                const std::string name = std::string("BM_") + family.name + (cold ? "/cold" : "/warm");
                auto* bench = benchmark::RegisterBenchmark(name.c_str(), [family, cold](benchmark::State& state) {
                    runOnWholeGrid(state, family.operation, family.continuousUvs, cold);
                });
                bench->Arg(faces)->Unit(benchmark::kMicrosecond);
                if (cold && shortMode) bench->Iterations(faces >= 100000 ? 2 : 20);
            }
        }
    }
    for (int64_t faces : sizes) {
        benchmark::RegisterBenchmark("BM_MoveFrame", BM_MoveFrame)->Arg(faces)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_PanelFrameReads", BM_PanelFrameReads)->Arg(faces)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
