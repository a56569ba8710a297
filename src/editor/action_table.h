// The editor's commands as one table: each row is one command with its menu label, its keys,
// when it is enabled, what it runs and the status text it reports. The key handler, the menus,
// the Tools panel and the controls help read these rows, so no command is written twice.
// Flags that only show or hide something (the grid, the panels) are not commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

#include "scene/scene_state.h"

namespace kivo {

struct Editor;

// Every command of the editor, in the order of the table: the keyed ones in the order the key
// handler tests them, then those reached only from menus and buttons.
enum class EditorCommand : int32_t {
    NewProject,
    OpenProject,
    Save,
    SaveAs,
    Quit,
    BuildAndRun,
    Undo,
    Redo,
    ToggleEditMode,
    GizmoMove,
    GizmoRotate,
    GizmoScale,
    Delete,
    SelectAll,
    DeselectAll,
    FrameSelected,
    FrameAll,
    ViewFront,
    ViewBack,
    ViewRight,
    ViewLeft,
    ViewTop,
    ViewBottom,
    ToggleOrthographic,
    ToggleWireframe,
    ToggleXray,
    VertexSelect,
    EdgeSelect,
    FaceSelect,
    Extrude,
    MergeAtCenter,
    InvertSelection,
    Duplicate,

    NewScene,
    OpenProjectScene,  // the scene in `Editor::prompts.pendingPath`
    ImportFbx,
    ImportObj,
    ExportObj,
    ExportObjSelected,
    ExportGlb,
    ExportGlbSelected,
    AddCube,  // the primitives in the order of PrimitiveType
    AddPlane,
    AddSphere,
    AddCylinder,
    AddCone,
    AddCamera,
    AddSpawnPoint,
    AddPointLight,  // the lights in the order of LightType
    AddDirectionalLight,
    AddSpotLight,
    DeleteObjects,
    DeleteElements,
    SetParentToActive,
    ClearParent,
    ClearLocation,
    ClearRotation,
    ClearScale,
    ShadeSmooth,
    ShadeFlat,
    SplitEdges,
    MergeByDistance,
    FlipNormals,
    UvBox,
    UvPlanarY,
    UvPlanarZ,
    UvPlanarX,
    UvCylinder,
    UvSphere,
    UvPerFace,
    UvFit,
    UvFlipU,
    UvFlipV,
    UvRotate90,
    GizmoGlobal,
    GizmoLocal,
    ToggleSnap,
    ToggleUvEditingLayout,
    ResetLayout,
    BuildOnly,
    OpenGameInBrowser,
    StopGameServer,
    ToggleAllowLan,
    ShowControlsHelp,
    ShowAbout,
    Count,
};

// Where a key works: anywhere, or only with the mouse over the viewport (in either mode, in
// Edit Mode only, or in Object Mode only).
enum class ShortcutScope : int32_t { Global, Viewport, ViewportEdit, ViewportObject };

struct EditorAction {
    EditorCommand command;
    // As the menus show it; the Tools panel's button too unless `buttonLabel` is set. Null for
    // the scene list's command, whose items are named by their scenes.
    const char* label;
    const char* buttonLabel = nullptr;
    const char* tooltip = nullptr;  // the Tools panel's tooltip
    // The keys, tested in this order; the first one is named by `keyText`.
    std::vector<ImGuiKeyChord> chords;
    ShortcutScope scope = ShortcutScope::Global;
    // The key as the menus name it, without "Ctrl+" (added for a Ctrl chord); null without keys.
    const char* keyText = nullptr;
    // The command whose keys reach this one and whose key text the menus show beside it (the
    // deletes by mode are reached by Delete's keys); Count: its own.
    EditorCommand keysFrom = EditorCommand::Count;
    // The menus and the Tools panel offer the command (an enabled item or button) only when this
    // holds, and a submenu or a block of buttons that gathers such rows asks one of them; null:
    // always. It greys the item only: keys do not ask (a command that cannot act says why).
    bool (*enabled)(Editor&) = nullptr;
    // A key's own condition, for the few keys that have one (Ctrl+O waits while a dialog is
    // open, as a second folder dialog would stack on the first); null: the key always runs.
    bool (*keyCondition)(Editor&) = nullptr;
    // The check mark or radio state of the item; null: the item has none.
    bool (*checked)(Editor&) = nullptr;
    // A label that follows the state ("Exit Edit Mode", "Undo Add Cube"); null: `label`.
    std::string (*currentLabel)(Editor&) = nullptr;
    // Runs the command. `modeAtStart` is the mode before any key of this frame acted. False with
    // `error` filled when the command refused.
    bool (*run)(Editor&, EditorMode modeAtStart, std::string* error) = nullptr;
    // With a text, the result is reported: this text on success, else the command's error.
    const char* status = nullptr;
};

// The row of the command; every command has one.
const EditorAction& editorAction(EditorCommand command);
// Every row, in the order of EditorCommand.
const std::vector<EditorAction>& editorActions();

// The text shown beside a command's menu item ("Ctrl+S", "X / Del"); empty when no key has it.
std::string shortcutText(EditorCommand command);

// "Ctrl+" followed by the key text.
std::string ctrlShortcutLabel(const char* keyText);

// The label of the row as it reads now.
std::string actionLabel(Editor& editor, EditorCommand command);

}  // namespace kivo
