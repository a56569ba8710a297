// Work on many objects at once: duplicating and deleting a selection of N objects that all share
// one name, through the document commands (undo snapshot included) and, for comparison, one
// object at a time with the single-object operations. Time per object must stay flat in N.
#include <benchmark/benchmark.h>

#include "document/editor_document.h"
#include "scene/primitives.h"

namespace {

using namespace kivo;

// A document whose scene holds `count` cubes all named "Cube", every one of them selected.
EditorDocument documentWithCubes(int64_t count) {
    EditorDocument document;
    Scene& scene = document.state.scene;
    scene = Scene();
    const Mesh cube = makePrimitive(PrimitiveType::Cube);
    std::vector<int32_t> ids;
    for (int64_t i = 0; i < count; ++i) {
        SceneObject* object = scene.addObjectWithId(int32_t(i + 1), ObjectType::Mesh, "Cube");
        *object->mesh = cube;
        ids.push_back(object->id);
    }
    document.selectObjects(ids, SelectOp::Replace);
    return document;
}

void perObject(benchmark::State& state) {
    state.counters["per_object"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DuplicateSelected(benchmark::State& state) {
    const EditorDocument source = documentWithCubes(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        EditorDocument document = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(document.duplicateSelected());
        state.PauseTiming();
        document = EditorDocument();  // freeing the copies is not part of the command
        state.ResumeTiming();
    }
    perObject(state);
}

void BM_DeleteSelected(benchmark::State& state) {
    const EditorDocument source = documentWithCubes(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        EditorDocument document = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(document.deleteSelectedObjects());
        state.PauseTiming();
        document = EditorDocument();
        state.ResumeTiming();
    }
    perObject(state);
}

// The single-object operations in a loop, as the commands worked before: each one looks the
// scene over again.
void BM_DuplicateOneByOne(benchmark::State& state) {
    const EditorDocument source = documentWithCubes(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene = source.state.scene;
        state.ResumeTiming();
        for (int32_t id : source.state.selection.selectedIds) benchmark::DoNotOptimize(scene.duplicateObject(id));
        state.PauseTiming();
        scene = Scene();
        state.ResumeTiming();
    }
    perObject(state);
}

void BM_DuplicateObjects(benchmark::State& state) {
    const EditorDocument source = documentWithCubes(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene = source.state.scene;
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene.duplicateObjects(source.state.selection.selectedIds));
        state.PauseTiming();
        scene = Scene();
        state.ResumeTiming();
    }
    perObject(state);
}

BENCHMARK(BM_DuplicateSelected)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSelected)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateObjects)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateOneByOne)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
