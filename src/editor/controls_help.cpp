/*
 * Holds the fixed text of the controls help and About windows: the help rows pairing an input
 * description with an action and, for key rows, the action-table commands they document, plus the
 * product line and the licence list. Each table is built once, on the first call, and returned by
 * reference for the rest of the program. The About list comes from the full licence list by
 * dropping bundled entries, keeping the order.
 */
#include "editor/controls_help.h"

#include <utility>

#include "kivo_version.h"

namespace kivo {

namespace {

// Key rows carry the commands whose bindings the text describes, so the help can be checked
// against the action table.
ControlsHelpRow keyRow(std::string input, const char* action, std::vector<EditorCommand> commands) {
    return {std::move(input), action, std::move(commands)};
}

// Mouse rows name no commands, leaving the list empty.
ControlsHelpRow mouseRow(const char* input, const char* action) { return {input, action, {}}; }

}  // namespace

// The inputs are written to be read ("Alt + A", "X / Delete", the numpad views on one line), so
// most are not the menus' key texts; the commands tie each row to the keys the table binds.
const std::vector<ControlsHelpRow>& controlsHelpRows() {
    using C = EditorCommand;
    // An empty key text leaves just the Ctrl prefix, so the undo row reads as that prefix with
    // "Z", then the prefix with "Shift+Z". It is worked out on each call but only read while the
    // static rows are first built.
    const std::string ctrl = ctrlShortcutLabel("");
    // Built on the first call only; rows that take their text from shortcutText use the table's
    // key text as it reads at that moment, while the others are written by hand.
    static const std::vector<ControlsHelpRow> rows = {
        mouseRow("Middle mouse drag / Alt + Left drag", "Orbit"),
        mouseRow("Shift + Middle drag / Right drag", "Pan"),
        mouseRow("Mouse wheel / Ctrl + Middle drag", "Zoom"),
        mouseRow("Click axis in the gizmo (top right)", "Align view to axis"),
        keyRow("F / Home", "Frame selected / frame all", {C::FrameSelected, C::FrameAll}),
        keyRow("Numpad 1 / 3 / 7 (Ctrl: opposite)", "Front / right / top view",
               {C::ViewFront, C::ViewRight, C::ViewTop, C::ViewBack, C::ViewLeft, C::ViewBottom}),
        keyRow("Numpad 5", "Toggle perspective / orthographic", {C::ToggleOrthographic}),
        mouseRow("Left click", "Select (object, vertex, edge or face)"),
        mouseRow("Shift + click", "Toggle selection"),
        mouseRow("Ctrl + click", "Remove from selection"),
        mouseRow("Left drag on empty space", "Box select (Shift: add, Ctrl: remove)"),
        keyRow("A / Alt + A", "Select all / deselect all", {C::SelectAll, C::DeselectAll}),
        keyRow("G / R / S", "Gizmo: move / rotate / scale", {C::GizmoMove, C::GizmoRotate, C::GizmoScale}),
        keyRow("Tab", "Toggle Object / Edit Mode", {C::ToggleEditMode}),
        keyRow("1 / 2 / 3 (Edit Mode)", "Vertex / edge / face select", {C::VertexSelect, C::EdgeSelect, C::FaceSelect}),
        keyRow("E (Edit Mode)", "Extrude", {C::Extrude}),
        keyRow("M (Edit Mode)", "Merge at center", {C::MergeAtCenter}),
        keyRow(shortcutText(C::InvertSelection) + " (Edit Mode)", "Invert selection", {C::InvertSelection}),
        keyRow("X / Delete", "Delete", {C::Delete}),
        keyRow("Shift + D", "Duplicate objects", {C::Duplicate}),
        keyRow("Z / Alt + Z", "Wireframe overlay / X-ray", {C::ToggleWireframe, C::ToggleXray}),
        keyRow("F5", "Build and run the scene as a web game", {C::BuildAndRun}),
        keyRow(ctrl + "Z / " + ctrl + "Shift+Z", "Undo / redo", {C::Undo, C::Redo}),
        keyRow(ctrl + "N / O / S", "New project / open project / save scene", {C::NewProject, C::OpenProject, C::Save}),
        keyRow(shortcutText(C::SaveAs), "Save scene as", {C::SaveAs}),
        keyRow(shortcutText(C::Quit), "Quit", {C::Quit}),
    };
    return rows;
}

// Product name and version are joined with one space.
std::string aboutProductLine() { return std::string(KIVO_PRODUCT_NAME) + " " + KIVO_VERSION; }

const std::vector<ComponentLicence>& componentLicences() {
    // Each entry marked true follows the component that bundles it, which its name also gives in
    // parentheses.
    static const std::vector<ComponentLicence> components = {
        {"SDL 3", "zlib License"},
        {"yuv2rgb (in SDL 3)", "BSD 3-Clause License", true},
        {"stb_image (in SDL 3)", "MIT License / public domain", true},
        {"XSETTINGS client (in SDL 3)", "MIT-style License", true},
        {"EDID parser (in SDL 3)", "MIT License", true},
        {"X11 keysym table (in SDL 3)", "MIT License", true},
        {"XDG user directories lookup (in SDL 3)", "MIT License", true},
        {"SDL_gfx surface rotation (in SDL 3)", "zlib License", true},
        {"Controller type table (in SDL 3)", "zlib License", true},
        {"Dear ImGui", "MIT License"},
        {"ProggyClean font (in Dear ImGui)", "MIT License", true},
        {"stb_truetype / stb_rect_pack / stb_textedit (in Dear ImGui)", "MIT License / public domain", true},
        {"stb_image / stb_image_write", "MIT License / public domain"},
        {"nlohmann/json", "MIT License"},
        {"GLM", "MIT License"},
        {"Open Asset Import Library", "BSD 3-Clause License"},
        {"RapidJSON (in Open Asset Import Library)", "MIT License", true},
        {"UTF8-CPP (in Open Asset Import Library)", "Boost Software License 1.0", true},
        {"zlib", "zlib License"},
        {"minizip", "zlib License"},
        {"three.js (in exported web games)", "MIT License"},
    };
    return components;
}

const std::vector<ComponentLicence>& aboutComponents() {
    // Filtered once, on first use, from componentLicences with the order kept; for this list that
    // leaves nine entries.
    static const std::vector<ComponentLicence> components = [] {
        std::vector<ComponentLicence> shown;
        for (const ComponentLicence& component : componentLicences()) {
            if (!component.bundled) {
                shown.push_back(component);
            }
        }
        return shown;
    }();
    return components;
}

}  // namespace kivo
