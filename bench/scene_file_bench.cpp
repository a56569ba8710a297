// Time of saving and loading a scene file holding one large mesh and one embedded PNG texture.
// The texture's byte size is scaled with the vertex count (4 MB at a million vertices), so the
// time per vertex must stay about the same from the small to the large scene.
// With KIVO_SHORT_BENCH set, the large scene has 100,000 vertices instead of 1,000,000.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <malloc.h>

#include <atomic>
#include <new>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>

#include "io/scene_file_document.h"
#include "io/scene_file_reader.h"
#include "io/scene_file_writer.h"
#include "quad_grid.h"
#include "scene/image.h"

// Every operator new of the program is counted, so that a load's peak heap can be compared with
// the file's size and the heap the loaded scene keeps.
namespace heap {
std::atomic<int64_t> current{0};
std::atomic<int64_t> peak{0};

void* take(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    const int64_t now = current += int64_t(malloc_usable_size(block));
    int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return block;
}

void give(void* block) noexcept {
    if (!block) return;
    current -= int64_t(malloc_usable_size(block));
    std::free(block);
}
}  // namespace heap

void* operator new(size_t size) { return heap::take(size); }
void* operator new[](size_t size) { return heap::take(size); }
void operator delete(void* block) noexcept { heap::give(block); }
void operator delete[](void* block) noexcept { heap::give(block); }
void operator delete(void* block, size_t) noexcept { heap::give(block); }
void operator delete[](void* block, size_t) noexcept { heap::give(block); }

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
    // One more load, measured: the peak heap above what was held before, against the file's
    // size plus twice the heap the loaded scene keeps (the bound is met while the ratio <= 1).
    {
        const int64_t before = heap::current.load();
        heap::peak = before;
        kivo::SceneFileData loaded;
        kivo::loadSceneFile(path, &loaded, &error, nullptr);
        const double sceneHeap = double(heap::current.load() - before);
        const double peak = double(heap::peak.load() - before);
        const double file = double(std::filesystem::file_size(path));
        state.counters["scene_heap_MB"] = sceneHeap / 1e6;
        state.counters["peak_MB"] = peak / 1e6;
        state.counters["peak_vs_bound"] = peak / (file + 2.0 * sceneHeap);
    }
    std::filesystem::remove(path);
}

// The text alone, streamed from the scene, against the library's dump of the same document
// (parsed from that text before the timing starts) and its parse of the same text.
void BM_SceneText(benchmark::State& state) {
    const kivo::Scene scene = makeScene(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(kivo::sceneToJsonText(scene, kivo::OrbitCamera()).size());
}

void BM_LibraryDump(benchmark::State& state) {
    const kivo::Scene scene = makeScene(state.range(0));
    const nlohmann::json document = nlohmann::json::parse(kivo::sceneToJsonText(scene, kivo::OrbitCamera()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.dump(1, '\t', false, nlohmann::json::error_handler_t::replace).size());
    }
}

void BM_LibraryParse(benchmark::State& state) {
    const kivo::Scene scene = makeScene(state.range(0));
    const std::string text = kivo::sceneToJsonText(scene, kivo::OrbitCamera());
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text).size());
    const int64_t before = heap::current.load();
    heap::peak = before;
    benchmark::DoNotOptimize(nlohmann::json::parse(text).size());
    state.counters["peak_MB"] = double(heap::peak.load() - before) / 1e6;
}

// The reader's parse alone, without building the scene: the same work as the library's parse.
void BM_SceneDocumentParse(benchmark::State& state) {
    const kivo::Scene scene = makeScene(state.range(0));
    const std::string text = kivo::sceneToJsonText(scene, kivo::OrbitCamera());
    for (auto _ : state) {
        kivo::Json document;
        if (!kivo::parseSceneDocument(text, &document)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document.size());
    }
}

// The reader on text already in memory: its parse plus building the scene.
void BM_ParseSceneText(benchmark::State& state) {
    const kivo::Scene scene = makeScene(state.range(0));
    const std::string text = kivo::sceneToJsonText(scene, kivo::OrbitCamera());
    std::string error;
    for (auto _ : state) {
        kivo::SceneFileData loaded;
        if (!kivo::parseSceneJson(text, &loaded, &error, nullptr, "")) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(loaded.scene.objects.data());
    }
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
    // Side by side with the library, at the large size only.
    const int64_t large = largeVertices();
    benchmark::RegisterBenchmark("BM_SceneText", BM_SceneText)->Arg(large)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LibraryDump", BM_LibraryDump)->Arg(large)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SceneDocumentParse", BM_SceneDocumentParse)->Arg(large)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ParseSceneText", BM_ParseSceneText)->Arg(large)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LibraryParse", BM_LibraryParse)->Arg(large)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
