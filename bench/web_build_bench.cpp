// buildWebGame of a scene holding one 1,000,000-triangle grid, against the GLB export of the same
// scene alone (to memory, and written to a file as Export does). Prints how much the rest of the
// build (runtime files, spawn, game.json, the extra file writes) adds on top of the file export.
// The short mode keeps the full size (a run takes a few seconds), since the fixed cost of the
// runtime files would dominate a smaller scene.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "io/glb_export.h"
#include "mean_time_reporter.h"
#include "quad_grid.h"
#include "scene/scene.h"
#include "web/web_build.h"

namespace {

int64_t quadCount() {
    return 500000;
}

std::string benchFolder() {
    return (std::filesystem::temp_directory_path() / "kivo-web-build-bench").string();
}

const kivo::Scene& gridScene() {
    static const kivo::Scene* made = [] {
        auto* scene = new kivo::Scene;
        scene->ensureDefaultMaterial();
        kivo::SceneObject* grid = scene->addObject(kivo::ObjectType::Mesh, "Grid");
        *grid->mesh = kivo::bench::makeQuadGrid(quadCount(), {true, true, true});
        grid->material = 0;
        kivo::SceneObject* spawn = scene->addObject(kivo::ObjectType::SpawnPoint, "Start");
        spawn->transform.position = {10, 2, 10};
        std::filesystem::create_directories(benchFolder());
        return scene;
    }();
    return *made;
}

// The export options buildWebGame uses: every visible object.
kivo::GlbExportOptions visibleObjects(const kivo::Scene& scene) {
    kivo::GlbExportOptions options;
    options.selectedOnly = true;
    for (const auto& object : scene.objects) options.objectIds.push_back(object->id);
    return options;
}

void BM_GlbExportToMemory(benchmark::State& state) {
    const kivo::Scene& scene = gridScene();
    const kivo::GlbExportOptions options = visibleObjects(scene);
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!kivo::exportGlb(scene, options, bytes, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["triangles"] = double(2 * quadCount());
}

void BM_GlbExportToFile(benchmark::State& state) {
    const kivo::Scene& scene = gridScene();
    const kivo::GlbExportOptions options = visibleObjects(scene);
    const std::string path = benchFolder() + "/export.glb";
    for (auto _ : state) {
        std::string error;
        if (!kivo::exportGlbFile(scene, path, options, &error)) state.SkipWithError(error.c_str());
    }
    state.counters["triangles"] = double(2 * quadCount());
}

void BM_BuildWebGame(benchmark::State& state) {
    const kivo::Scene& scene = gridScene();
    const std::string folder = benchFolder() + "/game";
    for (auto _ : state) {
        std::string error;
        if (!kivo::buildWebGame(scene, folder, "Bench", nullptr, &error)) state.SkipWithError(error.c_str());
    }
    state.counters["triangles"] = double(2 * quadCount());
}

BENCHMARK(BM_GlbExportToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlbExportToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildWebGame)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    kivo::bench::MeanTimeReporter reporter;
    if (!kivo::bench::runWithReporter(&argc, argv, reporter)) return 1;

    const double memory = reporter.of("BM_GlbExportToMemory");
    const double file = reporter.of("BM_GlbExportToFile");
    const double build = reporter.of("BM_BuildWebGame");
    if (memory > 0.0 && file > 0.0 && build > 0.0) {
        std::printf("web build, %lld triangles: %.1f ms; GLB export %.1f ms to a file (build adds %+.1f%%), "
                    "%.1f ms to memory (build adds %+.1f%%); goal: at most +20%% over the file export\n",
                    static_cast<long long>(2 * quadCount()), build * 1e3, file * 1e3,
                    (build / file - 1.0) * 100.0, memory * 1e3, (build / memory - 1.0) * 100.0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder(), ignored);
    return 0;
}
