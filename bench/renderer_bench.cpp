// Renderer frame cost on a real OpenGL context (run under tests/support/with-xvfb.sh).
// 1. A 1,000,000-triangle mesh rendered by the renderer against a bare draw of the same vertex
//    buffers with a trivial shader into the same target, in the same run and context, and
//    against a draw of those buffers with the renderer's lit program alone.
// 2. CPU time per frame of an unchanged scene of 1,000 and of 10,000 small objects, with the
//    C++ allocations made per frame (they must not grow with the scene).
// KIVO_SHORT_BENCH=1 uses 100,000 triangles in a 640 × 360 target for the first pair instead of
// 1,000,000 in 1280 × 720.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "scene/primitives.h"
#include "support/gl_test_context.h"
#include "viewport/gl_loader.h"
#include "viewport/renderer.h"
#include "viewport/shader_program.h"

namespace {

std::atomic<int64_t> gAllocations{0};

}  // namespace

// Counts every C++ allocation of the process. GCC cannot see that new uses malloc and delete
// free once they are inlined, and would warn about a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace kivo;

bool shortMode() { return std::getenv(KIVO_SHORT_BENCH_ENV) != nullptr; }
int triangleCount() { return shortMode() ? 100'000 : 1'000'000; }

// The context lives for the whole run; benchmarks share it.
test::GlTestContext& context() {
    static test::GlTestContext* instance = [] {
        auto* made = new test::GlTestContext();
        std::string error;
        if (!made->create(&error)) {
            std::fprintf(stderr, "no OpenGL context: %s\n", error.c_str());
            std::exit(1);
        }
        return made;
    }();
    return *instance;
}

void finish() {
    static const auto glFinishEntry = reinterpret_cast<PFNGLFINISHPROC>(SDL_GL_GetProcAddress("glFinish"));
    glFinishEntry();
}

// A smooth square grid of about `triangles` triangles facing the camera.
Scene makeGridScene(int triangles) {
    Scene scene;
    SceneObject* object = scene.addObject(ObjectType::Mesh, "Grid");
    Mesh& mesh = *object->mesh;
    int cells = 1;
    while (2 * cells * cells < triangles) ++cells;
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x)
            mesh.addVertex(glm::vec3(x * 2.0f / cells - 1, y * 2.0f / cells - 1, 0.1f * float((x * 7 + y * 3) % 5)));
    const uint32_t row = uint32_t(cells + 1);
    for (uint32_t y = 0; y < uint32_t(cells); ++y)
        for (uint32_t x = 0; x < uint32_t(cells); ++x) {
            const uint32_t a = y * row + x;
            mesh.addFace({a, a + 1, a + row + 1}, {}, true);
            mesh.addFace({a, a + row + 1, a + row}, {}, true);
        }
    return scene;
}

RenderView frontView(const Scene& scene, int width, int height) {
    RenderView view;
    view.scene = &scene;
    view.width = width;
    view.height = height;
    view.cameraPos = glm::vec3(0.3f, 0.4f, 2.6f);
    view.view = glm::lookAt(view.cameraPos, glm::vec3(0), glm::vec3(0, 1, 0));
    view.proj = glm::perspective(glm::radians(50.0f), float(width) / float(height), 0.1f, 1000.0f);
    return view;
}

struct MillionTriangleSetup {
    Scene scene;
    Renderer renderer;
    RenderView view;
    ShaderProgram bare;

    MillionTriangleSetup() : scene(makeGridScene(triangleCount())) {
        context();
        std::string error;
        if (!renderer.initialize(&error)) std::fprintf(stderr, "%s\n", error.c_str());
        view = shortMode() ? frontView(scene, 640, 360) : frontView(scene, 1280, 720);
        renderer.render(view);  // uploads the mesh and makes the targets
        bare.build("bare",
                   "#version 330 core\nlayout(location = 0) in vec3 aPosition;\nuniform mat4 uMVP;\n"
                   "void main() { gl_Position = uMVP * vec4(aPosition, 1.0); }\n",
                   "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(0.8); }\n", &error);
        finish();
    }
};

MillionTriangleSetup& millionSetup() {
    static MillionTriangleSetup* setup = new MillionTriangleSetup();
    return *setup;
}

void BM_RendererFrame(benchmark::State& state) {
    MillionTriangleSetup& s = millionSetup();
    s.view.showGrid = state.range(0) != 0;
    for (auto _ : state) {
        s.renderer.render(s.view);
        finish();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.scene.objects[0]->mesh->faces.size()));
}

// The same triangle buffers drawn into the same multisampled target with a trivial shader.
void BM_BareDrawSameBuffers(benchmark::State& state) {
    MillionTriangleSetup& s = millionSetup();
    const GpuMesh& gpu = *s.renderer.meshCache.begin()->second.gpuMesh;
    const Framebuffer& target = s.renderer.msaaSamples > 1 ? s.renderer.msaaTarget : s.renderer.resolveTarget;
    const glm::mat4 mvp = s.view.proj * s.view.view;
    for (auto _ : state) {
        target.bind();
        glEnable(GL_DEPTH_TEST);
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        s.bare.use();
        s.bare.setMat4("uMVP", mvp);
        gpu.drawTriangles();
        if (&target != &s.renderer.resolveTarget) target.resolveTo(s.renderer.resolveTarget);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        finish();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.scene.objects[0]->mesh->faces.size()));
}

// The same buffers drawn with the renderer's own lit program and material but none of the
// renderer's other work: separates the cost of the lighting from the renderer's overhead.
void BM_BareDrawLitProgram(benchmark::State& state) {
    MillionTriangleSetup& s = millionSetup();
    const GpuMesh& gpu = *s.renderer.meshCache.begin()->second.gpuMesh;
    const Framebuffer& target = s.renderer.msaaSamples > 1 ? s.renderer.msaaTarget : s.renderer.resolveTarget;
    ShaderProgram& lit = s.renderer.meshProgram;
    for (auto _ : state) {
        target.bind();
        glEnable(GL_DEPTH_TEST);
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        lit.use();
        lit.setMat4("uView", s.view.view);
        lit.setMat4("uProj", s.view.proj);
        lit.setInt("uOrtho", 0);
        lit.setMat4("uModel", glm::mat4(1.0f));
        lit.setMat3("uNormalView", glm::transpose(glm::inverse(glm::mat3(s.view.view))));
        s.renderer.applyMaterial(s.scene, -1);
        lit.setFloat("uAlpha", 1.0f);
        gpu.drawTriangles();
        if (&target != &s.renderer.resolveTarget) target.resolveTo(s.renderer.resolveTarget);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        finish();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.scene.objects[0]->mesh->faces.size()));
}

// CPU cost of drawing an unchanged scene of many small cubes into a small target.
void BM_UnchangedSceneFrame(benchmark::State& state) {
    context();
    const int objects = int(state.range(0));
    Scene scene;
    for (int i = 0; i < objects; ++i) {
        // Given ids and names skip the free-name search, which would dominate the set-up.
        SceneObject* object = scene.addObjectWithId(i + 1, ObjectType::Mesh, "Cube " + std::to_string(i));
        *object->mesh = makeCube(0.05f);
        object->transform.position = glm::vec3(float(i % 100) * 0.1f - 5, float(i / 100 % 100) * 0.1f - 5, -float(i / 10000));
    }
    std::string error;
    Renderer renderer;
    renderer.initialize(&error);
    const RenderView view = frontView(scene, 64, 64);
    renderer.render(view);
    renderer.render(view);
    finish();
    const int64_t before = gAllocations.load();
    for (auto _ : state) renderer.render(view);
    finish();
    const int64_t allocations = gAllocations.load() - before;
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["time_per_object"] = benchmark::Counter(double(objects), benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
    renderer.shutdown();
}

BENCHMARK(BM_RendererFrame)->Arg(0)->Arg(1)->ArgName("grid")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDrawSameBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDrawLitProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnchangedSceneFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
