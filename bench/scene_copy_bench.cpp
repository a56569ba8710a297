// Time of copying a whole scene, as every undo snapshot does, with one large mesh object: the
// plain copy (which shares the mesh's geometry) and a copy whose geometry is then copied as its
// first write does. Reports the time per quad at two sizes; copying must stay linear.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "quad_grid.h"
#include "scene/scene.h"

namespace {

void runSceneCopy(benchmark::State& state, bool copyGeometry) {
    const int64_t quads = state.range(0);
    kivo::Scene scene;
    scene.ensureDefaultMaterial();
    kivo::SceneObject* object = scene.addObject(kivo::ObjectType::Mesh, "Grid");
    *object->mesh = kivo::bench::makeQuadGrid(quads, {.smooth = false});
    object->material = 0;

    for (auto _ : state) {
        kivo::Scene snapshot(scene);
        if (copyGeometry) {
            snapshot.objects.front()->mesh->positions.edit();
            snapshot.objects.front()->mesh->faces.edit();
        }
        benchmark::DoNotOptimize(snapshot.objects.front()->mesh->faces.data());
    }
    state.counters["per_quad"] =
        benchmark::Counter(double(quads), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * quads);
}

void BM_SceneCopy(benchmark::State& state) { runSceneCopy(state, false); }
void BM_SceneCopyWithGeometry(benchmark::State& state) { runSceneCopy(state, true); }

BENCHMARK(BM_SceneCopy)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneCopyWithGeometry)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // By default glibc hands the freed heap top and every large block back to the kernel, so each
    // copy of a big scene first waits for the kernel to zero fresh pages; that, not the copy,
    // dominates at a million quads. Keeping freed memory for reuse, as a long-running editor
    // holding undo snapshots wants, measures the copy itself.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
