// Times the UV mapping operations on every face of a quad grid at 1,000 to 1,000,000 faces and
// reports the time per face, so that sizes 100 times apart can be compared for linear growth.
// As for the Edit Mode operations, each size runs "warm" (right after copying the mesh) and
// "cold" (after pushing it out of the caches).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "per_face.h"
#include "quad_grid.h"
#include "scene/uv_mapping.h"

namespace kivo {
namespace {

using Mapping = void (*)(Mesh&);

void runOnWholeGrid(benchmark::State& state, Mapping mapping, bool cold) {
    const int64_t faceCount = state.range(0);
    const Mesh grid = bench::makeQuadGrid(faceCount, {.smooth = false, .continuousUvs = true});
    bench::timeOnFreshCopies(
        state, grid, cold, [](const Mesh&) { return 0; }, [mapping](Mesh& mesh, int) { mapping(mesh); });
    bench::reportTimePerFace(state, faceCount);
}

// An empty face list means every face.
const std::vector<uint32_t> kEveryFace;

}  // namespace
}  // namespace kivo

int main(int argc, char** argv) {
    using namespace kivo;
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
        bench::registerWarmAndCold(family.name, [family](benchmark::State& state, bool cold) {
            runOnWholeGrid(state, family.mapping, cold);
        });
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
