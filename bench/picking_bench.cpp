// Picking over a scene of 1,000,000 triangles: a point pick and full-view rectangle selections,
// against a plain ray–triangle loop over the same, already transformed triangles (the floor).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>

#include "viewport/picking.h"

namespace {

using namespace kivo;

int triangleCount() {
    return std::getenv("KIVO_SHORT_BENCH") ? 100'000 : 1'000'000;
}

// A square grid of triangles in the XY plane, two per cell, spanning -1 … 1.
Scene makeScene(int triangles) {
    Scene scene;
    SceneObject* object = scene.addObject(ObjectType::Mesh, "Grid");
    Mesh& mesh = *object->mesh;
    int cells = 1;
    while (2 * cells * cells < triangles) ++cells;
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x) mesh.addVertex(glm::vec3(x * 2.0f / cells - 1, y * 2.0f / cells - 1, 0));
    const uint32_t row = uint32_t(cells + 1);
    for (uint32_t y = 0; y < uint32_t(cells); ++y)
        for (uint32_t x = 0; x < uint32_t(cells); ++x) {
            const uint32_t a = y * row + x;
            mesh.addFace({a, a + 1, a + row + 1});
            mesh.addFace({a, a + row + 1, a + row});
        }
    return scene;
}

PickContext context() {
    PickContext c;
    c.view = glm::lookAt(glm::vec3(0.1f, 0.2f, 3), glm::vec3(0), glm::vec3(0, 1, 0));
    c.proj = glm::perspective(glm::radians(50.0f), 1.6f, 0.1f, 1000.0f);
    c.width = 1600;
    c.height = 1000;
    return c;
}

// A click far from the mesh's first faces, so the whole mesh is scanned either way.
const glm::vec2 kMouse(1000, 300);

void BM_PickObject(benchmark::State& state) {
    const Scene scene = makeScene(triangleCount());
    const PickContext c = context();
    for (auto _ : state) benchmark::DoNotOptimize(pickObject(scene, c, kMouse, 12));
    state.SetItemsProcessed(state.iterations() * int64_t(scene.objects[0]->mesh->faces.size()));
}

void BM_RayTriangleLoopFloor(benchmark::State& state) {
    const Scene scene = makeScene(triangleCount());
    const Mesh& mesh = *scene.objects[0]->mesh;
    std::vector<glm::vec3> triangles;
    for (const Face& f : mesh.faces)
        for (uint32_t v : f.corners) triangles.push_back(mesh.positions[v]);
    const Ray ray = context().screenRay(kMouse);
    for (auto _ : state) {
        float best = 1e30f;
        for (size_t i = 0; i < triangles.size(); i += 3) {
            const float t = rayTriangleIntersect(ray, triangles[i], triangles[i + 1], triangles[i + 2]);
            if (t > 0 && t < best) best = t;
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(mesh.faces.size()));
}

void BM_BoxSelectObjectsFullView(benchmark::State& state) {
    Scene scene = makeScene(triangleCount());
    // Worst case: the box holds no vertex, so every one is projected.
    scene.objects[0]->transform.position = glm::vec3(0, 0, 10);
    const PickContext c = context();
    for (auto _ : state) benchmark::DoNotOptimize(boxSelectObjects(scene, c, {0, 0}, {1600, 1000}));
    state.SetItemsProcessed(state.iterations() * int64_t(scene.objects[0]->mesh->faces.size()));
}

void BM_BoxSelectVerticesFullViewXray(benchmark::State& state) {
    const Scene scene = makeScene(triangleCount());
    const PickMesh target{scene.objects[0]->mesh.get(), glm::mat4(1), true};
    const PickContext c = context();
    for (auto _ : state) benchmark::DoNotOptimize(boxSelectVertices(target, c, {0, 0}, {1600, 1000}));
    state.SetItemsProcessed(state.iterations() * int64_t(scene.objects[0]->mesh->faces.size()));
}

BENCHMARK(BM_PickObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayTriangleLoopFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxSelectObjectsFullView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxSelectVerticesFullViewXray)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
