// What reading a model in the separate reader process costs against reading it in the editor's
// own process (run after run, and in a fresh process each time), on a small model and on a large
// OBJ (about 1,000,000 triangles; 100,000 with KIVO_SHORT_BENCH=1). Also the loader's own read
// time, to show the share of our conversion, and the time per object of importing a model of
// many small objects, which must stay flat as their number grows.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include "io/model_import.h"
#include "io/model_reader/model_reader.h"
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

const std::string& pathOf(int which) {
    return which == 0 ? files().small : files().large;
}

// Reads and converts the model in this process, as the editor did before it had the reader.
void BM_ImportInProcess(benchmark::State& state) {
    const std::string& path = pathOf(int(state.range(0)));
    for (auto _ : state) {
        kivo::ImportedModel model;
        std::string error;
        kivo::Scene scene;
        if (!kivo::readModelFile(path, {}, &model, &error) ||
            !kivo::addImportedModel(scene, path, std::move(model), nullptr, &error)) {
            state.SkipWithError(error.c_str());
        }
    }
}

// The same in a forked copy of this process per run: the import's memory is fresh there as it
// is in the reader process and in an editor's first import, while runs in this process reuse
// the memory of the runs before.
void BM_ImportInFreshProcess(benchmark::State& state) {
    const std::string& path = pathOf(int(state.range(0)));
    for (auto _ : state) {
        const pid_t child = ::fork();
        if (child == 0) {
            kivo::ImportedModel model;
            std::string error;
            kivo::Scene scene;
            const bool done = kivo::readModelFile(path, {}, &model, &error) &&
                              kivo::addImportedModel(scene, path, std::move(model), nullptr, &error);
            ::_exit(done ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the forked import failed");
        }
    }
}

void BM_ImportThroughReaderProcess(benchmark::State& state) {
    const std::string& path = pathOf(int(state.range(0)));
    for (auto _ : state) {
        kivo::Scene scene;
        std::string error;
        if (!kivo::importModel(scene, path, nullptr, &error)) state.SkipWithError(error.c_str());
    }
}

// The loader alone, without our conversion.
void BM_AssimpReadOnly(benchmark::State& state) {
    const std::string& path = pathOf(int(state.range(0)));
    for (auto _ : state) {
        Assimp::Importer importer;
        if (!importer.ReadFile(path.c_str(), 0)) state.SkipWithError(importer.GetErrorString());
    }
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

// The large model runs a fixed few times, as one run of it takes seconds and varies with the
// machine's load. Forking this process costs more than a small import, so only the large model
// runs forked.
BENCHMARK(BM_ImportInProcess)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportInProcess)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportInFreshProcess)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportThroughReaderProcess)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportThroughReaderProcess)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpReadOnly)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpReadOnly)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportManyObjects)->Arg(kFewObjects)->Arg(kManyObjects)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kivo::bench::MeanTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const char* names[] = {"small model (12 triangles)", "large OBJ"};
    for (int which = 0; which < 2; ++which) {
        const std::string arg = "/" + std::to_string(which);
        const double inProcess = reporter.of("BM_ImportInProcess" + arg);
        const double reader = reporter.of("BM_ImportThroughReaderProcess" + arg);
        const double fresh = reporter.of("BM_ImportInFreshProcess" + arg);
        const double loader = reporter.of("BM_AssimpReadOnly" + arg);
        if (inProcess <= 0.0 || reader <= 0.0) continue;
        const std::string triangles = which == 1 ? ", " + std::to_string(2 * gridSide() * gridSide()) + " triangles" : "";
        std::printf("import of %s%s: %.1f ms in process, %.1f ms through the reader process (%+.1f ms, %+.1f%%)",
                    names[which], triangles.c_str(), inProcess * 1e3, reader * 1e3, (reader - inProcess) * 1e3,
                    (reader / inProcess - 1.0) * 100.0);
        if (fresh > 0.0) std::printf("; %.1f ms in a fresh process (%+.1f%%)", fresh * 1e3, (reader / fresh - 1.0) * 100.0);
        if (loader > 0.0) {
            std::printf("; assimp's read alone %.1f ms, our work on top %.0f%% of it", loader * 1e3,
                        (inProcess / loader - 1.0) * 100.0);
        }
        std::printf("\n");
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
