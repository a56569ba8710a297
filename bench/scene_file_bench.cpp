// Time of saving and loading a scene file holding one large mesh and one embedded PNG texture.
// The texture's byte size is scaled with the vertex count (4 MB at a million vertices), so the
// time per vertex must stay about the same from the small to the large scene.
// With KIVO_SHORT_BENCH set, the large scene has 100,000 vertices instead of 1,000,000.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stb_image_write.h>

#include "io/scene_file_reader.h"
#include "io/scene_file_writer.h"
#include "quad_grid.h"
#include "scene/image.h"

namespace {

constexpr int64_t kLargeVertices = 1'000'000;
constexpr int64_t kShortLargeVertices = 100'000;
constexpr int64_t kSmallVertices = 10'000;

// Random pixels do not compress, so the PNG holds about side × side × 4 bytes.
std::shared_ptr<const kivo::TextureData> makeNoiseTexture(int side) {
    std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 4);
    std::mt19937 random(7);
    for (auto& p : pixels) p = uint8_t(random());
    std::vector<uint8_t> png;
    stbi_write_png_to_func([](void* context, void* data, int size) { kivo::appendToByteVector(context, data, size); },
                           &png, side, side, 4, pixels.data(), side * 4);
    return kivo::makeTextureData(std::move(png), nullptr);
}

// One mesh object of about `vertices` vertices (a smooth quad grid with UVs) and a texture of
// about 4 bytes per vertex.
kivo::Scene makeScene(int64_t vertices) {
    kivo::Scene scene;
    const int side = std::max(1, int(std::lround(1024.0 * std::sqrt(double(vertices) / double(kLargeVertices)))));
    scene.textures.push_back(kivo::Texture{"noise.png", makeNoiseTexture(side), ""});
    kivo::Material material;
    material.baseColorTexture = 0;
    scene.materials.push_back(material);
    kivo::SceneObject* object = scene.addObject(kivo::ObjectType::Mesh, "Grid");
    const int64_t gridSide = std::max<int64_t>(1, std::llround(std::sqrt(double(vertices))) - 1);
    *object->mesh = kivo::bench::makeQuadGrid(gridSide * gridSide);
    object->material = 0;
    return scene;
}

std::string benchFile() {
    return (std::filesystem::temp_directory_path() / ("kivo-scene-bench-" + std::to_string(::getpid()) + ".kivo")).string();
}

void addCounters(benchmark::State& state, const kivo::Scene& scene, const std::string& path) {
    const double vertices = double(scene.objects.front()->mesh->positions.size());
    state.counters["vertices"] = vertices;
    state.counters["texture_MB"] = double(scene.textures.front().data->bytes.size()) / 1e6;
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    state.counters["per_vertex"] =
        benchmark::Counter(vertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SaveScene(benchmark::State& state) {
    const kivo::Scene scene = makeScene(state.range(0));
    const std::string path = benchFile();
    std::string error;
    for (auto _ : state) {
        if (!kivo::saveSceneFile(path, scene, kivo::OrbitCamera(), &error)) state.SkipWithError(error.c_str());
    }
    addCounters(state, scene, path);
    std::filesystem::remove(path);
}

void BM_LoadScene(benchmark::State& state) {
    const kivo::Scene scene = makeScene(state.range(0));
    const std::string path = benchFile();
    std::string error;
    if (!kivo::saveSceneFile(path, scene, kivo::OrbitCamera(), &error)) state.SkipWithError(error.c_str());
    for (auto _ : state) {
        kivo::SceneFileData loaded;
        if (!kivo::loadSceneFile(path, &loaded, &error, nullptr)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(loaded.scene.objects.data());
    }
    addCounters(state, scene, path);
    std::filesystem::remove(path);
}

int64_t largeVertices() {
    return std::getenv(KIVO_SHORT_BENCH_ENV) ? kShortLargeVertices : kLargeVertices;
}

}  // namespace

int main(int argc, char** argv) {
    for (const int64_t vertices : {kSmallVertices, largeVertices()}) {
        benchmark::RegisterBenchmark("BM_SaveScene", BM_SaveScene)->Arg(vertices)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_LoadScene", BM_LoadScene)->Arg(vertices)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
