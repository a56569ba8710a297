// Times the Edit Mode operations on every face of a quad grid at 1,000 to 1,000,000 faces, and
// reports the time per face so that sizes 100 times apart can be compared for linear growth. Each size
// runs twice: "warm" right after copying the mesh (a small mesh then sits in cache while a large
// one cannot), and "cold" after pushing the mesh out of the caches, which compares the sizes
// under the same conditions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "evict_caches.h"
#include "quad_grid.h"
#include "scene/mesh.h"

namespace kivo {
namespace {

using bench::evictCaches;

using Operation = bool (*)(Mesh&, VertexSelection&);

void runOnWholeGrid(benchmark::State& state, Operation operation, bool welded, bool cold) {
    const int64_t faceCount = state.range(0);
    const Mesh grid = bench::makeQuadGrid(faceCount, {.smooth = false, .welded = welded});
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = grid;
        // A copy shares the grid's arrays; make them the mesh's own here, so the timed operation
        // does not pay for the copy on its first write.
        mesh.positions.edit();
        mesh.faces.edit();
        VertexSelection selection(mesh.positions.size(), 1);
        if (cold) evictCaches();
        state.ResumeTiming();
        benchmark::DoNotOptimize(operation(mesh, selection));
        benchmark::ClobberMemory();
        state.PauseTiming();
        // The edited mesh is freed outside the timed region.
        mesh = Mesh();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * faceCount);
    // Seconds per face, printed with an SI prefix (for example "150n" for 150 ns).
    state.counters["time_per_face"] = benchmark::Counter(
        double(faceCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

bool extrudeFaces(Mesh& mesh, VertexSelection& selection) {
    return mesh.extrude(selection, 0.5f);
}

bool mergeByDistance(Mesh& mesh, VertexSelection& selection) {
    return mesh.mergeByDistance(selection, 0.001f) > 0;
}

bool deleteFaces(Mesh& mesh, VertexSelection& selection) {
    return mesh.deleteFaces(selection);
}

bool deleteVertices(Mesh& mesh, VertexSelection& selection) {
    return mesh.deleteVertices(selection);
}

bool deleteEdges(Mesh& mesh, VertexSelection& selection) {
    return mesh.deleteEdges(selection);
}

bool splitEdges(Mesh& mesh, VertexSelection& selection) {
    return mesh.splitEdges(selection) > 0;
}

bool flipNormals(Mesh& mesh, VertexSelection& selection) {
    return mesh.flipNormals(selection);
}

bool mergeAtCenter(Mesh& mesh, VertexSelection& selection) {
    return mesh.mergeAtCenter(selection);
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
        bool welded;  // merge works on a grid whose quads each have their own vertices
    };
    const Family families[] = {{"Extrude", extrudeFaces, true},         {"MergeByDistance", mergeByDistance, false},
                               {"DeleteFaces", deleteFaces, true},      {"DeleteVertices", deleteVertices, true},
                               {"DeleteEdges", deleteEdges, true},      {"SplitEdges", splitEdges, true},
                               {"FlipNormals", flipNormals, true},      {"MergeAtCenter", mergeAtCenter, true}};
    for (const Family& family : families) {
        for (bool cold : {false, true}) {
            for (int64_t faces : {int64_t(1000), int64_t(10000), int64_t(100000), int64_t(1000000)}) {
                const std::string name = std::string("BM_") + family.name + (cold ? "/cold" : "/warm");
                auto* bench = benchmark::RegisterBenchmark(name.c_str(), [family, cold](benchmark::State& state) {
                    runOnWholeGrid(state, family.operation, family.welded, cold);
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
