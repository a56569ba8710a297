// One Dear ImGui frame (no window, no renderer) with the transform gizmo hovered and drawn, for
// each operation, against the same frame without it: the difference is what the gizmo costs
// the viewport per frame.
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>
#include <imgui.h>

#include "viewport/transform_gizmo.h"

namespace {

using namespace kivo;

struct Context {
    Context() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 800);
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.IniFilename = nullptr;
    }
    ~Context() { ImGui::DestroyContext(); }
};

void runFrames(benchmark::State& state, bool withGizmo) {
    Context context;
    TransformGizmo gizmo;
    ViewportSettings settings;
    settings.gizmoOperation = GizmoOperation(state.range(0));
    settings.snap = true;
    GizmoInput input;
    input.rectPos = glm::vec2(0, 40);
    input.rectSize = glm::vec2(1280, 760);
    input.view = glm::lookAt(glm::vec3(5, 4, 8), glm::vec3(0), glm::vec3(0, 1, 0));
    input.proj = glm::perspective(glm::radians(50.0f), 1280.0f / 760.0f, 0.1f, 1000.0f);
    const glm::mat4 start = glm::rotate(glm::mat4(1.0f), 0.4f, glm::vec3(0, 1, 0));
    glm::vec2 centre(0.0f);
    gizmoProjectPoint(input, glm::vec3(0), &centre);
    input.mouse = centre + glm::vec2(30, -12);  // near the handles, so hit testing runs in full
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 800));
        ImGui::Begin("Viewport");
        if (withGizmo) {
            glm::mat4 matrix = start;
            beginGizmoFrame(gizmo);
            benchmark::DoNotOptimize(gizmoManipulate(gizmo, settings, input, ImGui::GetWindowDrawList(), &matrix));
        }
        ImGui::End();
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
}

void BM_FrameWithoutGizmo(benchmark::State& state) { runFrames(state, false); }
void BM_FrameWithGizmo(benchmark::State& state) { runFrames(state, true); }

BENCHMARK(BM_FrameWithoutGizmo)->Arg(0);
BENCHMARK(BM_FrameWithGizmo)->DenseRange(0, 2)->ArgName("operation");

}  // namespace

BENCHMARK_MAIN();
