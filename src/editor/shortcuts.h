// The editor's keyboard shortcuts as one table: the key handler fires its rows, the menus show
// its texts beside their items and the controls help lists it. Only data and lookups here; the
// commands themselves are the editor's (editor_commands.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

namespace kivo {

// Every command a key reaches. The menus run the same commands.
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
};

// Where a key works: anywhere, or only with the mouse over the viewport (in either mode, in
// Edit Mode only, or in Object Mode only).
enum class ShortcutScope : int32_t { Global, Viewport, ViewportEdit, ViewportObject };

struct Shortcut {
    ImGuiKeyChord chord;
    ShortcutScope scope;
    EditorCommand command;
    // The key as the menus and the help name it, without "Ctrl+" (added for Ctrl chords);
    // null for a second key of a command whose first row already names both.
    const char* keyText;
};

// In the order the handler tests them; several may fire in one frame.
const std::vector<Shortcut>& shortcutTable();

// The text shown beside a command's menu item ("Ctrl+S", "X / Del"); empty when no key has it.
std::string shortcutText(EditorCommand command);

// "Ctrl+" followed by the key text.
std::string ctrlShortcutLabel(const char* keyText);

}  // namespace kivo
