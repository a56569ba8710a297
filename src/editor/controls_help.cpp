#include "editor/controls_help.h"

#include "kivo_version.h"

namespace kivo {

namespace {

// The key texts of the commands joined with " / ", then the suffix; `alsoCovered` are commands
// the suffix describes (the Ctrl variants of the numpad views).
ControlsHelpRow keyRow(const char* action, std::vector<EditorCommand> shown, const char* suffix = "",
                       std::vector<EditorCommand> alsoCovered = {}) {
    ControlsHelpRow row{"", action, shown};
    for (size_t i = 0; i < shown.size(); ++i) {
        row.input += (i > 0 ? " / " : "") + shortcutText(shown[i]);
    }
    row.input += suffix;
    row.commands.insert(row.commands.end(), alsoCovered.begin(), alsoCovered.end());
    return row;
}

ControlsHelpRow mouseRow(const char* input, const char* action) { return {input, action, {}}; }

}  // namespace

const std::vector<ControlsHelpRow>& controlsHelpRows() {
    using C = EditorCommand;
    static const std::vector<ControlsHelpRow> rows = {
        mouseRow("Middle mouse drag / Alt + Left drag", "Orbit"),
        mouseRow("Shift + Middle drag / Right drag", "Pan"),
        mouseRow("Mouse wheel / Ctrl + Middle drag", "Zoom"),
        mouseRow("Click axis in the gizmo (top right)", "Align view to axis"),
        keyRow("Frame selected / frame all", {C::FrameSelected, C::FrameAll}),
        keyRow("Front / right / top view", {C::ViewFront, C::ViewRight, C::ViewTop}, " (Ctrl: opposite)",
               {C::ViewBack, C::ViewLeft, C::ViewBottom}),
        keyRow("Toggle perspective / orthographic", {C::ToggleOrthographic}),
        mouseRow("Left click", "Select (object, vertex, edge or face)"),
        mouseRow("Shift + click", "Toggle selection"),
        mouseRow("Ctrl + click", "Remove from selection"),
        mouseRow("Left drag on empty space", "Box select (Shift: add, Ctrl: remove)"),
        keyRow("Select all / deselect all", {C::SelectAll, C::DeselectAll}),
        keyRow("Gizmo: move / rotate / scale", {C::GizmoMove, C::GizmoRotate, C::GizmoScale}),
        keyRow("Toggle Object / Edit Mode", {C::ToggleEditMode}),
        keyRow("Vertex / edge / face select", {C::VertexSelect, C::EdgeSelect, C::FaceSelect}, " (Edit Mode)"),
        keyRow("Extrude", {C::Extrude}, " (Edit Mode)"),
        keyRow("Merge at center", {C::MergeAtCenter}, " (Edit Mode)"),
        keyRow("Invert selection", {C::InvertSelection}, " (Edit Mode)"),
        keyRow("Delete", {C::Delete}),
        keyRow("Duplicate objects", {C::Duplicate}),
        keyRow("Wireframe overlay / X-ray", {C::ToggleWireframe, C::ToggleXray}),
        keyRow("Build and run the scene as a web game", {C::BuildAndRun}),
        keyRow("Undo / redo", {C::Undo, C::Redo}),
        keyRow("New project / open project / save scene", {C::NewProject, C::OpenProject, C::Save}),
        keyRow("Save scene as", {C::SaveAs}),
        keyRow("Quit", {C::Quit}),
    };
    return rows;
}

std::string aboutProductLine() { return std::string(KIVO_PRODUCT_NAME) + " " + KIVO_VERSION; }

const std::vector<ComponentLicence>& componentLicences() {
    static const std::vector<ComponentLicence> components = {
        {"SDL 3", "zlib License"},
        {"Dear ImGui", "MIT License"},
        {"Open Asset Import Library", "BSD 3-Clause License"},
        {"stb_image / stb_image_write", "MIT License / public domain"},
        {"nlohmann/json", "MIT License"},
        {"GLM", "MIT License"},
        {"zlib", "zlib License"},
        {"minizip", "zlib License"},
        {"three.js (in exported web games)", "MIT License"},
    };
    return components;
}

}  // namespace kivo
