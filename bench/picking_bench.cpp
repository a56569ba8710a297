// Picking over a scene of 1,000,000 triangles or 500,000 quads: point picks with and without a
// pick cache and full-view rectangle selections, against a plain ray–triangle loop over the same,
// already transformed triangles (the floor). The short mode takes a tenth of the sizes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>

#include "quad_grid.h"
#include "viewport/picking.h"

namespace {

using namespace kivo;

int triangleCount() {
    return std::getenv("KIVO_SHORT_BENCH") ? 100'000 : 1'000'000;
}

// The wavy quad grid scaled into -1 … 1 on XY, facing the camera, by its object's transform.
Scene makeQuadScene(int64_t quads) {
    Scene scene;
    SceneObject* object = scene.addObject(ObjectType::Mesh, "Quads");
    *object->mesh = bench::makeQuadGrid(quads);
    const Bounds3 box = object->mesh->bounds();
    const float extent = std::max(box.max.x - box.min.x, box.max.z - box.min.z);
    object->transform.scale = glm::vec3(2.0f / extent);
    object->transform.rotationEulerDeg = glm::vec3(-90, 0, 0);
    object->transform.position = glm::vec3(-1, -1, 0);
    return scene;
}

// Every triangle of the scene's first mesh in world space, three corners each, as picking sees them.
std::vector<glm::vec3> worldTriangles(const Scene& scene) {
    const Mesh& mesh = *scene.objects[0]->mesh;
    const glm::mat4 world = scene.worldMatrix(scene.objects[0]->id);
    std::vector<glm::vec3> triangles;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& corners = mesh.faces[f].corners;
        const std::vector<CornerTriple> tris =
            corners.size() == 3 ? std::vector<CornerTriple>{{0, 1, 2}} : mesh.triangulateFace(f);
        for (const CornerTriple& tri : tris)
            for (uint32_t c : tri) triangles.push_back(glm::vec3(world * glm::vec4(mesh.positions[corners[c]], 1)));
    }
    return triangles;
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

// Repeated clicks with one cache, as the viewport makes them: the triangles are placed once.
void pickCached(benchmark::State& state, const Scene& scene) {
    const PickContext c = context();
    PickCache cache;
    benchmark::DoNotOptimize(pickObject(scene, c, kMouse, 12, &cache));
    for (auto _ : state) benchmark::DoNotOptimize(pickObject(scene, c, kMouse, 12, &cache));
    state.SetItemsProcessed(state.iterations() * int64_t(scene.objects[0]->mesh->faces.size()));
}

void rayTriangleLoop(benchmark::State& state, const Scene& scene) {
    const std::vector<glm::vec3> triangles = worldTriangles(scene);
    const Ray ray = context().screenRay(kMouse);
    for (auto _ : state) {
        float best = 1e30f;
        for (size_t i = 0; i < triangles.size(); i += 3) {
            const float t = rayTriangleIntersect(ray, triangles[i], triangles[i + 1], triangles[i + 2]);
            if (t > 0 && t < best) best = t;
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(scene.objects[0]->mesh->faces.size()));
}

void BM_PickObjectCached(benchmark::State& state) { pickCached(state, makeScene(triangleCount())); }
void BM_RayTriangleLoopFloor(benchmark::State& state) { rayTriangleLoop(state, makeScene(triangleCount())); }
void BM_PickObjectQuads(benchmark::State& state) {
    const Scene scene = makeQuadScene(triangleCount() / 2);
    const PickContext c = context();
    for (auto _ : state) benchmark::DoNotOptimize(pickObject(scene, c, kMouse, 12));
    state.SetItemsProcessed(state.iterations() * int64_t(scene.objects[0]->mesh->faces.size()));
}
void BM_PickObjectCachedQuads(benchmark::State& state) { pickCached(state, makeQuadScene(triangleCount() / 2)); }
void BM_RayTriangleLoopFloorQuads(benchmark::State& state) {
    rayTriangleLoop(state, makeQuadScene(triangleCount() / 2));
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

// Occlusion on: every vertex of a 100,000-vertex wavy grid seen at a slant is tested against
// the mesh, with a fresh cache (the hierarchy built inside) as a first selection would be.
void BM_BoxSelectVerticesFullViewOccluded(benchmark::State& state) {
    const Scene scene = makeQuadScene(316 * 316);  // 317 × 317 vertices
    const SceneObject& object = *scene.objects[0];
    const PickMesh target{object.mesh.get(), scene.worldMatrix(object.id), false};
    PickContext c = context();
    c.view = glm::lookAt(glm::vec3(0.3f, -1.5f, 2.5f), glm::vec3(0), glm::vec3(0, 1, 0));
    size_t selected = 0;
    for (auto _ : state) {
        selected = boxSelectVertices(target, c, {0, 0}, {1600, 1000}).size();
        benchmark::DoNotOptimize(selected);
    }
    state.counters["selected"] = double(selected);
    state.SetItemsProcessed(state.iterations() * int64_t(object.mesh->positions.size()));
}

BENCHMARK(BM_PickObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickObjectCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayTriangleLoopFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickObjectQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickObjectCachedQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayTriangleLoopFloorQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxSelectObjectsFullView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxSelectVerticesFullViewXray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxSelectVerticesFullViewOccluded)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
