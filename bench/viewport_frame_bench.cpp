// The viewport window's frame against the renderer's draw alone, on a real OpenGL context (run
// under tests/support/with-xvfb.sh): the same 1,000,000-triangle scene and camera at the same
// image size, once through Renderer::render and once as the whole "Viewport" window (render,
// image, toolbar, axis gizmo, move gizmo over the selected object) drawn by Dear ImGui's OpenGL
// backend. Both wait for the GPU every frame. KIVO_SHORT_BENCH=1 uses 100,000 triangles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include "quad_grid.h"
#include "support/gl_test_context.h"
#include "viewport/gl_loader.h"
#include "viewport/viewport_panel.h"

namespace {

using namespace kivo;

bool shortMode() { return std::getenv(KIVO_SHORT_BENCH_ENV) != nullptr; }

void finish() {
    static const auto glFinishEntry = reinterpret_cast<PFNGLFINISHPROC>(SDL_GL_GetProcAddress("glFinish"));
    glFinishEntry();
}

struct Setup {
    test::GlTestContext context;
    EditorDocument document;
    Renderer renderer;
    ViewportSettings settings;
    std::unique_ptr<ViewportPanel> panel;
    float width = 1280, height = 720;

    Setup() {
        std::string error;
        if (!context.create(&error)) {
            std::fprintf(stderr, "no OpenGL context: %s\n", error.c_str());
            std::exit(1);
        }
        if (!renderer.initialize(&error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        if (shortMode()) {
            width = 640;
            height = 360;
        }
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(width, height);
        ImGui_ImplOpenGL3_Init("#version 330 core");

        document.state = SceneState{};
        SceneObject* object = document.state.scene.addObject(ObjectType::Mesh, "Grid");
        *object->mesh = bench::makeQuadGrid(shortMode() ? 50'000 : 500'000);  // two triangles a quad
        document.state.selection.selectOnly(object->id);
        PanelServices services;
        services.renderer = &renderer;
        services.viewportSettings = &settings;
        panel = std::make_unique<ViewportPanel>(&document, services);
        panel->frameAll();
        frame();  // uploads the mesh, makes the targets and the font texture
        frame();
    }
    ~Setup() {
        panel.reset();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext();
        renderer.shutdown();
    }

    void frame() {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, height));
        panel->draw(ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
        ImGui::Render();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, static_cast<int>(width), static_cast<int>(height));
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }

    // The view the panel renders, for the renderer on its own.
    RenderView bareView() const {
        RenderView view;
        view.scene = &document.state.scene;
        view.width = static_cast<int32_t>(panel->panelSize.x);
        view.height = static_cast<int32_t>(panel->panelSize.y);
        view.view = document.camera.viewMatrix();
        view.proj = document.camera.projection(panel->panelSize.x / panel->panelSize.y);
        view.cameraPos = document.camera.eyePosition();
        view.selectedIds = &document.state.selection.selectedIds;
        view.activeId = document.state.selection.activeId;
        return view;
    }
};

Setup& setup() {
    static Setup* instance = new Setup();  // lives for the whole run; the context goes with the process
    return *instance;
}

void BM_RendererBareDraw(benchmark::State& state) {
    Setup& s = setup();
    const RenderView view = s.bareView();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.renderer.render(view));
        finish();
    }
    state.counters["triangles"] = static_cast<double>(s.document.state.scene.objects[0]->mesh->faces.size() * 2);
}
BENCHMARK(BM_RendererBareDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewportFrame(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        s.frame();
        finish();
    }
    glm::mat4 gizmo;
    state.counters["gizmo_shown"] = s.panel->currentGizmoMatrix(&gizmo) ? 1 : 0;
}
BENCHMARK(BM_ViewportFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
