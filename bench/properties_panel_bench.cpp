// The CPU cost of the Properties panel's Median row in a frame, a million vertices selected in
// Edit Mode and its X field in the text mode: idle (nothing typed since the last frame) against
// a frame whose value differs from the field's, which moves every selected vertex. A frame
// without the keyboard is the yardstick. Each run also counts the C++ allocations a frame makes.
// No window or OpenGL is needed: the draw lists are built but never sent to a card.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <imgui.h>

#include "headless_imgui.h"
#include "editor/properties_panel.h"
#include "quad_grid.h"
#include "document/editor_document.h"

namespace {
std::atomic<long long> allocations{0};
}  // namespace

// The replacements pair malloc with free; GCC cannot see that new and delete are both replaced.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace kivo {
namespace {

// NotTyping: no field has the keyboard. TypedIdle: "0.5" typed into the Median's X, nothing
// since. TypedChanged: the same, and one vertex moved before each frame, so the mean no longer
// shows 0.5 and the typed value moves every selected vertex again.
enum class Shown : int64_t { NotTyping = 0, TypedIdle = 1, TypedChanged = 2 };

// 999 × 999 quads: 1000 × 1000 vertices.
constexpr int64_t kQuads = 999 * 999;

struct PanelFrame {
    EditorDocument document;
    PropertiesPanel panel{&document, PanelServices{}};
    SceneObject* object = nullptr;
    Mesh* mesh = nullptr;

    explicit PanelFrame(Shown shown) {
        bench::startHeadlessImGui();
        for (auto& each : document.state.scene.objects) {
            if (each->name == "Plane") {
                *each->mesh = bench::makeQuadGrid(kQuads);
                document.selectObjects({each->id}, SelectOp::Replace);
                object = each.get();
            }
        }
        document.enterEditMode();
        document.setAllVerticesSelected(true);
        mesh = document.editMesh();
        frame();
        if (shown == Shown::NotTyping) {
            return;
        }
        // Ctrl+click on the X field, then "0.5" a key a frame (the field's text starts selected).
        ImGuiIO& io = ImGui::GetIO();
        const WidgetRect r = panel.widgetRect("##median");
        io.AddMousePosEvent(r.min.x + (r.max.x - r.min.x) / 6.0f, (r.min.y + r.max.y) * 0.5f);
        frame();
        io.AddKeyEvent(ImGuiMod_Ctrl, true);
        frame();
        io.AddMouseButtonEvent(0, true);
        frame();
        io.AddMouseButtonEvent(0, false);
        frame();
        io.AddKeyEvent(ImGuiMod_Ctrl, false);
        frame();
        for (const char c : {'0', '.', '5'}) {
            io.AddInputCharacter(static_cast<unsigned>(c));
            frame();
        }
        frames(4);
    }
    ~PanelFrame() { ImGui::DestroyContext(); }

    // The panel's window with the row alone: the other rows' work (the mesh's statistics) would
    // hide what the row costs.
    void frame() {
        ImGui::NewFrame();
        panel.lastWidgets.clear();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(480, 400));
        ImGui::Begin("Properties");
        panel.drawSelectedVertices(*object);
        ImGui::End();
        ImGui::Render();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
};

void BM_PropertiesMedianFrame(benchmark::State& state) {
    const auto shown = static_cast<Shown>(state.range(0));
    PanelFrame run(shown);
    if (ImGui::GetIO().WantTextInput != (shown != Shown::NotTyping)) {
        state.SkipWithError("the Median's field is not in the state the case wants");
        return;
    }
    float shift = 1000.0f;
    long long frameAllocations = 0;
    const uint64_t revisionBefore = run.mesh->revision;
    for (auto _ : state) {
        if (shown == Shown::TypedChanged) {
            state.PauseTiming();
            run.mesh->positions.edit()[0].x += shift;
            ++run.mesh->revision;
            shift = -shift;
            state.ResumeTiming();
        }
        const long long before = allocations.load();
        run.frame();
        frameAllocations += allocations.load() - before;
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter(double(frameAllocations), benchmark::Counter::kAvgIterations);
    // Moves made by the panel (the changed case's own shifts not counted).
    const uint64_t shifts = shown == Shown::TypedChanged ? uint64_t(state.iterations()) : 0;
    state.counters["moves_per_frame"] = benchmark::Counter(
        double(run.mesh->revision - revisionBefore - shifts), benchmark::Counter::kAvgIterations);
    state.counters["vertices"] = double(run.mesh->positions.size());
}

BENCHMARK(BM_PropertiesMedianFrame)
    ->ArgNames({"shown"})
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kivo

BENCHMARK_MAIN();
