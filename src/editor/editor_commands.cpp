// The one chain that runs the action table's commands: keys, menu items and Tools buttons
// request them, `runRequestedCommands` runs them. Every command, and every file or answer that
// arrives from outside the frame, first ends the typing of a field (`letGoOfTypedField`).
#include <imgui.h>
#include <imgui_internal.h>  // SetKeyOwner, ImHashStr

#include "editor/editor.h"
#include "editor/typed_values.h"

namespace kivo {

namespace {

// A text field with the keyboard, an open menu or any popup takes every key.
bool keysTakenByFieldOrPopup() {
    return ImGui::GetIO().WantTextInput ||
           ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

}  // namespace

void Editor::handleShortcuts() {
    if (keysTakenByFieldOrPopup()) {
        return;
    }
    const bool viewportKeys = viewportHovered && !ImGui::IsMouseDown(ImGuiMouseButton_Left);
    // No key's command has run yet, so this is the mode before any of them acted.
    const EditorMode mode = document.state.mode;
    for (const EditorAction& action : editorActions()) {
        const ShortcutScope scope = action.scope;
        const bool inScope = scope == ShortcutScope::Global ||
                             (viewportKeys && (scope == ShortcutScope::Viewport ||
                                               (scope == ShortcutScope::ViewportEdit && mode == EditorMode::Edit) ||
                                               (scope == ShortcutScope::ViewportObject && mode == EditorMode::Object)));
        if (!inScope) {
            continue;
        }
        // A command reached by two keys (X and Delete) runs once per frame. A greyed menu item
        // does not stop its key: the command says itself why it cannot act.
        for (const ImGuiKeyChord chord : action.chords) {
            if (ImGui::IsKeyChordPressed(chord)) {
                if (action.keyCondition == nullptr || action.keyCondition(*this)) {
                    requestCommand(action.command);
                }
                break;
            }
        }
    }
}

void Editor::claimViewportKeys() {
    // Dear ImGui's Tab focus cycling is decided inside NewFrame, before the shortcuts are tested,
    // in whichever panel was clicked last: a Tab meant for the viewport would also move into (and
    // open) a field there, which then takes the keys that follow. A key with an owner is left
    // alone by that navigation, and IsKeyChordPressed still sees it (it asks for any owner). So
    // while the pointer rests on the viewport and no widget has the keyboard, the viewport owns
    // its keys for the next frame; an active widget of another window keeps its keys (Tab from
    // field to field), the viewport's own drags (orbit, pan) do not stop the claim.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiWindow* viewportWindow = ImGui::FindWindowByName(dockPanelName(DockPanel::Viewport));
    const bool otherWidgetActive = g.ActiveId != 0 && g.ActiveIdWindow != viewportWindow;
    if (!viewportHovered || otherWidgetActive || keysTakenByFieldOrPopup()) {
        return;
    }
    static const ImGuiID owner = ImHashStr("ViewportShortcutKeys");
    for (const EditorAction& action : editorActions()) {
        if (action.scope == ShortcutScope::Global) {
            continue;
        }
        for (const ImGuiKeyChord chord : action.chords) {
            ImGui::SetKeyOwner(static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_), owner);
        }
    }
}

void Editor::requestCommand(EditorCommand command) { requestedCommands.push_back({command, document.state.mode}); }

void Editor::runRequestedCommands() {
    // A command may request another one; it runs in this same pass.
    for (size_t i = 0; i < requestedCommands.size(); ++i) {
        const auto [command, mode] = requestedCommands[i];
        runCommand(command, mode);
    }
    requestedCommands.clear();
}

void Editor::letGoOfTypedField() {
    if (properties.letGoOfTypedField() || outliner.letGoOfTypedField() || uvEditor.letGoOfTypedField()) {
        return;
    }
    // Any other field (a tool setting) holds no scene value and only lets go; a modal dialog's
    // own field keeps the keyboard, as nothing under the dialog has it.
    const ImGuiID field = ImGui::GetActiveID();
    if (fieldIsTyped(field) && ImGui::GetTopMostPopupModal() == nullptr) {
        letGoOfField(field);
    }
}

void Editor::runCommand(EditorCommand command, EditorMode modeAtStart) {
    letGoOfTypedField();
    const EditorAction& action = editorAction(command);
    std::string error;
    const bool ok = action.run(*this, modeAtStart, &error);
    if (action.status != nullptr) {
        reportResult(ok, error, action.status);
    }
}

bool Editor::commandEnabled(EditorCommand command) {
    const EditorAction& action = editorAction(command);
    return action.enabled == nullptr || action.enabled(*this);
}

bool Editor::commandChecked(EditorCommand command) {
    const EditorAction& action = editorAction(command);
    return action.checked != nullptr && action.checked(*this);
}

void Editor::commandMenuItem(EditorCommand command, const char* label) {
    const std::string text = label != nullptr ? std::string(label) : actionLabel(*this, command);
    if (ImGui::MenuItem(text.c_str(), shortcutText(command).c_str(), commandChecked(command),
                        commandEnabled(command))) {
        requestCommand(command);
    }
}

}  // namespace kivo
