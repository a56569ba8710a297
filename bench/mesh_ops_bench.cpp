// Times the Edit Mode operations on every face of a quad grid at 1,000 to 1,000,000 faces, and
// reports the time per face so that sizes 100 times apart can be compared for linear growth. Each size
// runs twice: "warm" right after copying the mesh (a small mesh then sits in cache while a large
// one cannot), and "cold" after pushing the mesh out of the caches, which compares the sizes
// under the same conditions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "per_face.h"
#include "quad_grid.h"
#include "scene/mesh.h"

namespace kivo {
namespace {

using Operation = bool (*)(Mesh&, VertexSelection&);

void runOnWholeGrid(benchmark::State& state, Operation operation, bool welded, bool cold) {
    const int64_t faceCount = state.range(0);
    const Mesh grid = bench::makeQuadGrid(faceCount, {.smooth = false, .welded = welded});
    bench::timeOnFreshCopies(
        state, grid, cold, [](const Mesh& mesh) { return VertexSelection(mesh.positions.size(), 1); },
        [operation](Mesh& mesh, VertexSelection& selection) { benchmark::DoNotOptimize(operation(mesh, selection)); });
    bench::reportTimePerFace(state, faceCount);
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
        bench::registerWarmAndCold(family.name, [family](benchmark::State& state, bool cold) {
            runOnWholeGrid(state, family.operation, family.welded, cold);
        });
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
