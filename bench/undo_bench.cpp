// Undo on a large level: a document whose scene holds a 1,000,000-quad mesh, with a full history.
// Times the document's own calls (pushUndo for a transform change, a vertex move as the gizmo
// makes it, a face edit through an Edit Mode command) against a memcpy of the mesh's raw data
// (positions, corners, UVs, smooth flags) into fresh memory, and measures the memory that 100
// transform entries add (heap in use from mallinfo2 and resident pages from /proc/self/statm).
// Every C++ allocation is counted, so a per-face allocation would show in "allocs".
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "quad_grid.h"
#include "document/editor_document.h"

namespace {

std::atomic<uint64_t> allocationCount{0};

}  // namespace

// The replacements pair malloc with free; GCC cannot see that new and delete are both replaced.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

using namespace kivo;

int64_t quadCount() { return 1'000'000; }

// A document with the grid as its active object and 100 transform entries in its history, so
// every new entry drops the oldest as it would in a long session.
std::unique_ptr<EditorDocument> documentWithGrid(bool editMode) {
    auto document = std::make_unique<EditorDocument>();
    SceneObject* object = document->state.scene.addObject(ObjectType::Mesh, "Grid");
    *object->mesh = bench::makeQuadGrid(quadCount(), {.smooth = false});
    object->material = 0;
    document->selectObjects({object->id}, SelectOp::Replace);
    if (editMode) {
        document->enterEditMode();
        // The first quad: its four vertices make it the one selected face.
        const Face& first = object->mesh->faces[0];
        document->selectVertices(std::vector<uint32_t>(first.corners.begin(), first.corners.end()), SelectOp::Replace);
    }
    for (size_t i = 0; i < document->history.limit; ++i) {
        document->pushUndo("Move");
        object->transform.position.x += 1.0f;
    }
    return document;
}

SceneObject& grid(EditorDocument& document) { return *document.state.scene.objects.back(); }

void countAllocations(benchmark::State& state, uint64_t allocations) {
    state.counters["allocs"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
}

void BM_PushUndoTransform(benchmark::State& state) {
    const std::unique_ptr<EditorDocument> document = documentWithGrid(false);
    SceneObject& object = grid(*document);
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = allocationCount.load(std::memory_order_relaxed);
        document->pushUndo("Move");
        object.transform.position.x += 1.0f;
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
    }
    countAllocations(state, allocations);
}

// After a timed edit, replaces its entry (which holds the mesh as it was) by one that shares the
// live state, outside the timed region: the history stays full without holding 100 mesh copies.
void keepHistoryFull(benchmark::State& state, EditorDocument& document) {
    state.PauseTiming();
    document.history.undoStack.pop_back();
    document.history.push("Move", document.state);
    state.ResumeTiming();
}

// The gizmo's path: one continuous edit whose first frame moves a vertex (the positions are
// copied, the faces stay shared with the entry).
void BM_MeshEditVertexMove(benchmark::State& state) {
    const std::unique_ptr<EditorDocument> document = documentWithGrid(true);
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = allocationCount.load(std::memory_order_relaxed);
        document->beginContinuousEdit();
        Mesh* mesh = document->editMesh();
        mesh->positions.edit()[0].y += 0.25f;
        ++mesh->revision;
        document->endContinuousEdit("Move Vertices");
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
        keepHistoryFull(state, *document);
    }
    countAllocations(state, allocations);
}

// An Edit Mode command that changes faces: flipping the one selected quad copies the face list.
void BM_MeshEditFlipFace(benchmark::State& state) {
    const std::unique_ptr<EditorDocument> document = documentWithGrid(true);
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = allocationCount.load(std::memory_order_relaxed);
        if (!document->flipSelectedNormals(nullptr)) state.SkipWithError("flip refused");
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
        keepHistoryFull(state, *document);
    }
    countAllocations(state, allocations);
}

// The reference: the mesh's raw data (12 B per vertex, 4 + 8 B per corner, 1 B per face) copied
// into freshly allocated memory, which is freed again in the loop.
void BM_MemcpyMeshRawData(benchmark::State& state) {
    const Mesh mesh = bench::makeQuadGrid(quadCount(), {.smooth = false});
    std::vector<uint32_t> corners;
    std::vector<glm::vec2> uvs;
    std::vector<uint8_t> smooth;
    for (const Face& face : mesh.faces) {
        corners.insert(corners.end(), face.corners.begin(), face.corners.end());
        uvs.insert(uvs.end(), face.uvs.begin(), face.uvs.end());
        smooth.push_back(face.smooth ? 1 : 0);
    }
    const size_t positionBytes = mesh.positions.size() * sizeof(glm::vec3);
    const size_t cornerBytes = corners.size() * sizeof(uint32_t);
    const size_t uvBytes = uvs.size() * sizeof(glm::vec2);
    const size_t total = positionBytes + cornerBytes + uvBytes + smooth.size();
    for (auto _ : state) {
        std::unique_ptr<char[]> copy(new char[total]);
        char* out = copy.get();
        std::memcpy(out, mesh.positions.data(), positionBytes);
        std::memcpy(out + positionBytes, corners.data(), cornerBytes);
        std::memcpy(out + positionBytes + cornerBytes, uvs.data(), uvBytes);
        std::memcpy(out + positionBytes + cornerBytes + uvBytes, smooth.data(), smooth.size());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.counters["raw_MB"] = double(total) / 1e6;
}

// Heap bytes in use (small and mmapped blocks) and resident bytes of the whole process.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

size_t residentBytes() {
    unsigned long pages = 0, resident = 0;
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    const int read = std::fscanf(file, "%lu %lu", &pages, &resident);
    std::fclose(file);
    return read == 2 ? resident * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

// 100 transform entries on a fresh document: what they add to the heap and to the resident
// memory, and that as a percentage of the process's resident memory.
void BM_Memory100TransformEntries(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<EditorDocument>();
        SceneObject* object = document->state.scene.addObject(ObjectType::Mesh, "Grid");
        *object->mesh = bench::makeQuadGrid(quadCount(), {.smooth = false});
        const size_t heapBefore = heapInUse();
        const size_t residentBefore = residentBytes();
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) {
            document->pushUndo("Move");
            object->transform.position.x += 1.0f;
        }
        state.PauseTiming();
        const size_t heapAfter = heapInUse();
        const size_t residentAfter = residentBytes();
        state.counters["heap_added_kB"] = double(heapAfter - heapBefore) / 1e3;
        state.counters["rss_added_kB"] = double(residentAfter > residentBefore ? residentAfter - residentBefore : 0) / 1e3;
        state.counters["rss_MB"] = double(residentAfter) / 1e6;
        state.counters["heap_added_pct_of_rss"] = 100.0 * double(heapAfter - heapBefore) / double(residentAfter);
        document.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_Memory100TransformEntries)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushUndoTransform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyMeshRawData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshEditVertexMove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshEditFlipFace)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The short mode keeps the mesh at its full size; the benchmark's minimum time keeps it brief.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
