/*
 * Holds the editor's key bindings as one table that is built on first use, and turns a command
 * into the text its menu item shows. shortcutTable hands out a reference to a function-local
 * static, so every caller sees the same rows in the same order, and shortcutText scans those rows
 * from front to back.
 */
#include "editor/shortcuts.h"

namespace kivo {

const std::vector<Shortcut>& shortcutTable() {
    using C = EditorCommand;
    using S = ShortcutScope;
    // Modifiers are or-ed into a key to form a chord, so Ctrl+S (global Save) and a bare S
    // (viewport GizmoScale) are separate rows.
    constexpr ImGuiKeyChord ctrl = ImGuiMod_Ctrl;
    constexpr ImGuiKeyChord shift = ImGuiMod_Shift;
    constexpr ImGuiKeyChord alt = ImGuiMod_Alt;
    // Built once, on the first call; the returned reference stays valid for the rest of the
    // program.
    static const std::vector<Shortcut> table = {
        {ctrl | ImGuiKey_N, S::Global, C::NewProject, "N"},
        {ctrl | ImGuiKey_O, S::Global, C::OpenProject, "O"},
        {ctrl | ImGuiKey_S, S::Global, C::Save, "S"},
        {ctrl | shift | ImGuiKey_S, S::Global, C::SaveAs, "Shift+S"},
        {ctrl | ImGuiKey_Q, S::Global, C::Quit, "Q"},
        {ImGuiKey_F5, S::Global, C::BuildAndRun, "F5"},
        {ctrl | ImGuiKey_Z, S::Global, C::Undo, "Z"},
        {ctrl | shift | ImGuiKey_Z, S::Global, C::Redo, "Shift+Z"},
        {ctrl | ImGuiKey_Y, S::Global, C::Redo, nullptr},

        {ImGuiKey_Tab, S::Viewport, C::ToggleEditMode, "Tab"},
        {ImGuiKey_G, S::Viewport, C::GizmoMove, "G"},
        {ImGuiKey_R, S::Viewport, C::GizmoRotate, "R"},
        {ImGuiKey_S, S::Viewport, C::GizmoScale, "S"},
        {ImGuiKey_X, S::Viewport, C::Delete, "X / Del"},
        {ImGuiKey_Delete, S::Viewport, C::Delete, nullptr},
        {ImGuiKey_A, S::Viewport, C::SelectAll, "A"},
        {alt | ImGuiKey_A, S::Viewport, C::DeselectAll, "Alt+A"},
        {ImGuiKey_F, S::Viewport, C::FrameSelected, "F"},
        {ImGuiKey_KeypadDecimal, S::Viewport, C::FrameSelected, nullptr},
        {ImGuiKey_Home, S::Viewport, C::FrameAll, "Home"},
        {ImGuiKey_Keypad1, S::Viewport, C::ViewFront, "Numpad 1"},
        {ctrl | ImGuiKey_Keypad1, S::Viewport, C::ViewBack, "Numpad 1"},
        {ImGuiKey_Keypad3, S::Viewport, C::ViewRight, "Numpad 3"},
        {ctrl | ImGuiKey_Keypad3, S::Viewport, C::ViewLeft, "Numpad 3"},
        {ImGuiKey_Keypad7, S::Viewport, C::ViewTop, "Numpad 7"},
        {ctrl | ImGuiKey_Keypad7, S::Viewport, C::ViewBottom, "Numpad 7"},
        {ImGuiKey_Keypad5, S::Viewport, C::ToggleOrthographic, "Numpad 5"},
        {ImGuiKey_Z, S::Viewport, C::ToggleWireframe, "Z"},
        {alt | ImGuiKey_Z, S::Viewport, C::ToggleXray, "Alt+Z"},
        {ImGuiKey_1, S::ViewportEdit, C::VertexSelect, "1"},
        {ImGuiKey_2, S::ViewportEdit, C::EdgeSelect, "2"},
        {ImGuiKey_3, S::ViewportEdit, C::FaceSelect, "3"},
        {ImGuiKey_E, S::ViewportEdit, C::Extrude, "E"},
        {ImGuiKey_M, S::ViewportEdit, C::MergeAtCenter, "M"},
        {ctrl | ImGuiKey_I, S::ViewportEdit, C::InvertSelection, "I"},
        {shift | ImGuiKey_D, S::ViewportObject, C::Duplicate, "Shift+D"},
    };
    return table;
}

std::string ctrlShortcutLabel(const char* keyText) { return std::string("Ctrl+") + keyText; }

std::string shortcutText(EditorCommand command) {
    for (const Shortcut& shortcut : shortcutTable()) {
        // Rows with null text are skipped, so Redo takes its text from the Ctrl+Shift+Z row and
        // never from Ctrl+Y.
        if (shortcut.command == command && shortcut.keyText != nullptr) {
            // Only Ctrl is added to the text, while Shift and Alt are already part of keyText. For
            // example, ctrl|shift|Z with "Shift+Z" gives "Ctrl+Shift+Z", and ctrl|Keypad1 with
            // "Numpad 1" gives "Ctrl+Numpad 1".
            return (shortcut.chord & ImGuiMod_Ctrl) != 0 ? ctrlShortcutLabel(shortcut.keyText)
                                                         : std::string(shortcut.keyText);
        }
    }
    // A command with no row, or with only rows that have no text, gets an empty string.
    return "";
}

}  // namespace kivo
