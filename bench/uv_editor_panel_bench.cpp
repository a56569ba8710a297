// The CPU cost of one UV Editor frame with a large mesh shown: Dear ImGui's new frame, the
// panel's window (target, sidebar, canvas with every face, hover picking) and the draw data.
// No window or OpenGL is needed: the draw lists are built but never sent to a card.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <imgui.h>

#include "headless_imgui.h"
#include "editor/uv_editor_panel.h"
#include "quad_grid.h"
#include "document/editor_document.h"

namespace kivo {
namespace {

// Preview: Object Mode. EditAllSelected: every UV selected in the point mode. EditNoneSelected:
// Edit Mode, nothing selected. ZoomedIn: a part of the layout fills the canvas. Moving: every
// UV selected and the mesh changed before each frame, as during a move (nothing replayed).
enum class Shown : int64_t { Preview = 0, EditAllSelected = 1, EditNoneSelected = 2, ZoomedIn = 3, Moving = 4 };

struct PanelFrame {
    EditorDocument document;
    UvEditorPanel panel{&document, PanelServices{}};

    PanelFrame(int64_t faces, Shown shown) {
        bench::startHeadlessImGui();
        for (auto& object : document.state.scene.objects) {
            if (object->name == "Plane") {
                bench::QuadGridOptions options;
                options.continuousUvs = true;
                *object->mesh = bench::makeQuadGrid(faces, options);
                document.selectObjects({object->id}, SelectOp::Replace);
            }
        }
        if (shown != Shown::Preview) {
            document.enterEditMode();
        }
        frame();  // fits the view
        if (shown == Shown::EditAllSelected || shown == Shown::Moving) {
            panel.selection.points = allUvPoints(*document.editMesh(), {});
        }
        if (shown == Shown::ZoomedIn) {
            panel.zoom = kUvMaxZoom / 100.0f;
        }
        // The mouse over the canvas, so hover picking runs every frame.
        ImGui::GetIO().AddMousePosEvent(panel.canvasPos.x + panel.canvasSize.x * 0.4f, panel.canvasPos.y + panel.canvasSize.y * 0.6f);
        frame();
    }
    ~PanelFrame() { ImGui::DestroyContext(); }

    size_t frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(640, 720));
        bool open = true;
        panel.draw(&open);
        ImGui::Render();
        return static_cast<size_t>(ImGui::GetDrawData()->TotalVtxCount);
    }
};

void BM_UvEditorFrame(benchmark::State& state) {
    PanelFrame run(state.range(0), static_cast<Shown>(state.range(1)));
    size_t vertices = 0;
    const bool moving = static_cast<Shown>(state.range(1)) == Shown::Moving;
    for (auto _ : state) {
        if (moving) {
            ++run.document.editMesh()->revision;
        }
        vertices = run.frame();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["drawn_vertices"] = double(vertices);
    state.counters["faces"] = double(state.range(0));
}

BENCHMARK(BM_UvEditorFrame)
    ->ArgNames({"faces", "shown"})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Args({100000, 3})
    ->Args({100000, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kivo

BENCHMARK_MAIN();
