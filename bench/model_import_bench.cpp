// What reading a model in the separate reader process costs against reading it in the editor's
// own process (run after run, and in a fresh process each time), on a small model and on a large
// OBJ (about 1,000,000 triangles; 100,000 with KIVO_SHORT_BENCH=1). Also the loader's own read
// time, to show the share of our conversion, and the time per object of importing a model of
// many small objects, which must stay flat as their number grows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include "io/model_import.h"
#include "import_worker/model_reader.h"
#include "mean_time_reporter.h"

namespace {

bool shortMode() {
    const char* value = std::getenv(KIVO_SHORT_BENCH_ENV);
    return value && value[0] == '1';
}

// Quads per side of the large grid, two triangles each: 708² quads are 1,002,528 triangles.
int gridSide() {
    return shortMode() ? 224 : 708;
}

std::string benchFolder() {
    return (std::filesystem::temp_directory_path() / "kivo-import-bench").string();
}

// A cube of 12 triangles with UVs, normals and one material.
std::string writeSmallModel() {
    const std::string folder = benchFolder();
    std::ofstream obj(folder + "/cube.obj");
    obj << "mtllib cube.mtl\no Cube\n";
    for (int i = 0; i < 8; ++i) obj << "v " << (i & 1) << " " << ((i >> 1) & 1) << " " << ((i >> 2) & 1) << "\n";
    obj << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nusemtl Red\n";
    const int quads[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
    for (const auto& q : quads) {
        obj << "f " << q[0] << "/1/1 " << q[1] << "/2/1 " << q[2] << "/3/1\n";
        obj << "f " << q[0] << "/1/1 " << q[2] << "/3/1 " << q[3] << "/4/1\n";
    }
    std::ofstream(folder + "/cube.mtl") << "newmtl Red\nKd 1 0 0\n";
    return folder + "/cube.obj";
}

// A wavy grid of triangles with a UV and a normal per vertex.
std::string writeLargeModel() {
    const std::string path = benchFolder() + "/grid.obj";
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return path;
    const int side = gridSide();
    const int n = side + 1;
    std::fprintf(out, "o Grid\n");
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            std::fprintf(out, "v %.4f %.4f %.4f\nvt %.5f %.5f\nvn 0 1 0\n", x * 0.1, 0.2 * ((x * 7 + z * 3) % 5) * 0.1,
                         -z * 0.1, double(x) / side, double(z) / side);
        }
    }
    for (int z = 0; z < side; ++z) {
        for (int x = 0; x < side; ++x) {
            const int a = z * n + x + 1;
            const int b = a + 1, c = a + n + 1, d = a + n;
            std::fprintf(out, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c,
                         c, a, a, a, c, c, c, d, d, d);
        }
    }
    std::fclose(out);
    return path;
}

// `count` objects of one triangle each, with distinct names (the loader merges OBJ objects of
// one name), many of them numbered.
std::string writeManyObjectsModel(int count) {
    const std::string path = benchFolder() + "/objects" + std::to_string(count) + ".obj";
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return path;
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            std::fprintf(out, "o Crate.%03d\n", i / 2);
        } else {
            std::fprintf(out, "o Part%d\n", i);
        }
        std::fprintf(out, "v %d 0 0\nv %d 1 0\nv %d 0 1\nf -3 -2 -1\n", i, i, i);
    }
    std::fclose(out);
    return path;
}

constexpr int kFewObjects = 400;
constexpr int kManyObjects = 4000;

struct Files {
    std::string small;
    std::string large;
    std::string fewObjects;
    std::string manyObjects;
};

const Files& files() {
    static const Files made = [] {
        std::filesystem::create_directories(benchFolder());
        return Files{writeSmallModel(), writeLargeModel(), writeManyObjectsModel(kFewObjects),
                     writeManyObjectsModel(kManyObjects)};
    }();
    return made;
}

// Reads and converts the model in this process, as the editor did before it had the reader.
bool importInProcess(const std::string& path, std::string* error) {
    kivo::ImportedModel model;
    kivo::Scene scene;
    return kivo::readModelFile(path, {}, &model, error) &&
           kivo::addImportedModel(scene, path, std::move(model), nullptr, error);
}

// The same in a forked copy of this process: the import's memory is fresh there as it is in the
// reader process and in an editor's first import, while runs in this process reuse the memory
// of the runs before.
bool importInFreshProcess(const std::string& path, std::string* error) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::string ignored;
        ::_exit(importInProcess(path, &ignored) ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "the forked import failed";
        return false;
    }
    return true;
}

bool importThroughReaderProcess(const std::string& path, std::string* error) {
    kivo::Scene scene;
    return kivo::importModel(scene, path, nullptr, error);
}

// The loader alone, without our conversion.
bool assimpReadOnly(const std::string& path, std::string* error) {
    Assimp::Importer importer;
    if (importer.ReadFile(path.c_str(), 0)) return true;
    *error = importer.GetErrorString();
    return false;
}

using ImportSide = bool (*)(const std::string&, std::string*);

template <ImportSide side>
void BM_SmallModel(benchmark::State& state) {
    const std::string& path = files().small;
    for (auto _ : state) {
        std::string error;
        if (!side(path, &error)) state.SkipWithError(error.c_str());
    }
}

// The sides of the large model, each iteration running each side once, in turn, in a rotating
// order, so that the machine's changing load and the memory left by the side before fall on all
// sides alike. Medians of these runs are compared.
struct LargeSide {
    const char* name;
    ImportSide run;
    std::vector<double> seconds;
};

std::vector<LargeSide>& largeSides() {
    static std::vector<LargeSide> sides{{"in_process", importInProcess, {}},
                                        {"fresh_process", importInFreshProcess, {}},
                                        {"reader_process", importThroughReaderProcess, {}},
                                        {"assimp_only", assimpReadOnly, {}}};
    return sides;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void BM_LargeModelSideBySide(benchmark::State& state) {
    std::vector<LargeSide>& sides = largeSides();
    const std::string& path = files().large;
    size_t round = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < sides.size(); ++k) {
            LargeSide& side = sides[(round + k) % sides.size()];
            std::string error;
            const auto start = std::chrono::steady_clock::now();
            if (!side.run(path, &error)) state.SkipWithError(error.c_str());
            side.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        ++round;
    }
    for (const LargeSide& side : sides) state.counters[std::string(side.name) + "_ms"] = median(side.seconds) * 1e3;
}

// A model of many objects read in this process and added to a scene twice, so that every name
// of the second copy is taken: the time per object made.
void BM_ImportManyObjects(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::string& path = count == kFewObjects ? files().fewObjects : files().manyObjects;
    for (auto _ : state) {
        kivo::ImportedModel model;
        std::string error;
        kivo::Scene scene;
        if (!kivo::readModelFile(path, {}, &model, &error) || !kivo::addImportedModel(scene, path, model, nullptr, &error) ||
            !kivo::addImportedModel(scene, path, std::move(model), nullptr, &error) ||
            scene.objects.size() != 2 * size_t(count)) {
            state.SkipWithError(error.empty() ? "the objects were not all made" : error.c_str());
        }
    }
    state.counters["per_object"] = benchmark::Counter(
        2.0 * count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_TEMPLATE(BM_SmallModel, importInProcess)->Name("BM_ImportInProcess/0")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SmallModel, importThroughReaderProcess)
    ->Name("BM_ImportThroughReaderProcess/0")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SmallModel, assimpReadOnly)->Name("BM_AssimpReadOnly/0")->Unit(benchmark::kMillisecond);
// One run of the large model takes from a tenth of a second to seconds, so it runs a fixed few
// times.
BENCHMARK(BM_LargeModelSideBySide)->Iterations(shortMode() ? 15 : 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportManyObjects)->Arg(kFewObjects)->Arg(kManyObjects)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kivo::bench::MeanTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double smallInProcess = reporter.of("BM_ImportInProcess/0");
    const double smallReader = reporter.of("BM_ImportThroughReaderProcess/0");
    if (smallInProcess > 0.0 && smallReader > 0.0) {
        std::printf("import of a small model (12 triangles), means: %.2f ms in process, %.2f ms through the reader "
                    "process (%+.2f ms)\n",
                    smallInProcess * 1e3, smallReader * 1e3, (smallReader - smallInProcess) * 1e3);
    }
    const std::vector<LargeSide>& sides = largeSides();
    if (!sides[0].seconds.empty()) {
        const double inProcess = median(sides[0].seconds);
        const double fresh = median(sides[1].seconds);
        const double reader = median(sides[2].seconds);
        const double loader = median(sides[3].seconds);
        std::printf("import of a large OBJ (%d triangles), medians of %zu runs side by side: %.1f ms in process, "
                    "%.1f ms through the reader process (%+.1f%%), %.1f ms in a fresh process; assimp's read alone "
                    "%.1f ms, our work on top %.0f%% of it\n",
                    2 * gridSide() * gridSide(), sides[0].seconds.size(), inProcess * 1e3, reader * 1e3,
                    (reader / inProcess - 1.0) * 100.0, fresh * 1e3, loader * 1e3, (inProcess / loader - 1.0) * 100.0);
    }
    const double few = reporter.of("BM_ImportManyObjects/" + std::to_string(kFewObjects));
    const double many = reporter.of("BM_ImportManyObjects/" + std::to_string(kManyObjects));
    if (few > 0.0 && many > 0.0) {
        const double fewEach = few / (2 * kFewObjects);
        const double manyEach = many / (2 * kManyObjects);
        std::printf("import of a model of many objects: %.2f us per object for %d objects, %.2f us for %d (%.2fx)\n",
                    fewEach * 1e6, 2 * kFewObjects, manyEach * 1e6, 2 * kManyObjects, manyEach / fewEach);
    }
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder(), ignored);
    return 0;
}
