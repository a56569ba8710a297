// The modal popups: "Unsaved Changes" before an action would discard edits, "Enter File Path"
// when no native dialog can be shown, and "Project Folder" to create or open a project. Each
// opens from a one-shot request flag set anywhere in the editor.
#include <imgui.h>
#include <imgui_internal.h>  // GetTopMostPopupModal
#include <imgui_stdlib.h>

#include "editor/editor.h"

namespace kivo {

namespace {

constexpr float kButtonWidth = 120;

// A popup takes no key of the frame it opened in: the key that ran the action which opened it
// (Enter confirming a typed path) would otherwise answer it at once.
bool escapePressed() { return !ImGui::IsWindowAppearing() && ImGui::IsKeyPressed(ImGuiKey_Escape, true); }

void openRequested(bool& flag, const char* name) {
    if (flag) {
        ImGui::OpenPopup(name);
        flag = false;
    }
}

}  // namespace

void Editor::drawModals() {
    drawUnsavedChangesPopup();
    drawTypedPathPopup();
    openRequested(prompts.openError, "Error##modal");
    drawProjectFolderPopup();
    drawErrorPopup();
}

void Editor::drawUnsavedChangesPopup() {
    openRequested(prompts.openUnsaved, "Unsaved Changes");
    if (!ImGui::BeginPopupModal("Unsaved Changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    ImGui::Text("Save changes to \"%s\" before continuing?", document.sceneTitle().c_str());
    ImGui::TextDisabled("Your changes will be lost if you don't save them.");
    ImGui::Spacing();
    if (ImGui::Button("Save", ImVec2(kButtonWidth, 0))) {
        ImGui::CloseCurrentPopup();
        if (document.scenePath.empty() && project.root.empty()) {
            // The action waits for the Save As dialog.
            saveSceneAs(pendingAction);
        } else if (saveScene()) {
            runPendingAction();
        } else {
            pendingAction = PendingAction::None;
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Don't Save", ImVec2(kButtonWidth, 0))) {
        ImGui::CloseCurrentPopup();
        runPendingAction();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(kButtonWidth, 0)) || escapePressed()) {
        ImGui::CloseCurrentPopup();
        pendingAction = PendingAction::None;
    }
    ImGui::EndPopup();
}

void Editor::drawTypedPathPopup() {
    openRequested(prompts.openTypedPath, "Enter File Path");
    ImGui::SetNextWindowSize(ImVec2(560, 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal("Enter File Path", nullptr, 0)) {
        keepTypedPathPopup();
        return;
    }
    ImGui::TextWrapped("A native file dialog is not available (%s). Type the full path instead:",
                       prompts.typedPathNote.c_str());
    ImGui::SetNextItemWidth(-1);
    if (ImGui::IsWindowAppearing()) {
        ImGui::SetKeyboardFocusHere();
    }
    const bool entered = ImGui::InputText("##path", &prompts.typedPath, ImGuiInputTextFlags_EnterReturnsTrue);
    const int32_t askId = prompts.typedPathAskId;
    if (ImGui::Button(prompts.typedPathIsSave ? "Save" : "Open", ImVec2(kButtonWidth, 0)) || entered) {
        ImGui::CloseCurrentPopup();
        prompts.typedPathAskId = 0;
        // The answer acts on what the failed dialog was asked for, checked as a dialog's is.
        if (!prompts.typedPath.empty()) {
            handleFileDialogResult(askId, prompts.typedPath);
        } else {
            dialogAsks.erase(askId);
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(kButtonWidth, 0)) || escapePressed()) {
        ImGui::CloseCurrentPopup();
        prompts.typedPathAskId = 0;
        // As a cancelled dialog: a save's waiting action goes with the ask.
        dialogAsks.erase(askId);
    }
    ImGui::EndPopup();
}

Editor::PushedAside Editor::pushedAsidePopup(std::optional<uint64_t> openedOverScene) const {
    if (ImGui::GetTopMostPopupModal() != nullptr) {
        return PushedAside::Waits;
    }
    return openedOverScene == document.sceneGeneration ? PushedAside::ComesBack : PushedAside::Gone;
}

void Editor::keepTypedPathPopup() {
    const int32_t askId = prompts.typedPathAskId;
    if (askId == 0 || prompts.openTypedPath) {
        return;
    }
    const auto found = dialogAsks.find(askId);
    const PushedAside state = pushedAsidePopup(
        found != dialogAsks.end() ? std::optional<uint64_t>(found->second.sceneGeneration) : std::nullopt);
    if (state == PushedAside::ComesBack) {
        prompts.openTypedPath = true;
    }
    if (state != PushedAside::Gone) {
        return;
    }
    // The ask is refused as its answer would be, and says why.
    prompts.typedPathAskId = 0;
    std::string whyNot;
    takeDialogAsk(askId, &whyNot);
    setStatus(whyNot);
}

void Editor::drawProjectFolderPopup() {
    openRequested(prompts.openProjectFolder, "Project Folder");
    ImGui::SetNextWindowSize(ImVec2(560, 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal("Project Folder", nullptr, 0)) {
        // Pushed aside by another modal popup: back with what was typed, or gone with its scene.
        if (prompts.projectFolderMode == 0 || prompts.openProjectFolder) {
            return;
        }
        const PushedAside state = pushedAsidePopup(prompts.projectFolderScene);
        if (state == PushedAside::ComesBack) {
            prompts.openProjectFolder = true;
        }
        if (state == PushedAside::Gone) {
            prompts.projectFolderMode = 0;
            setStatus("Nothing was done: the scene the Project Folder popup was asked for was replaced while it was open");
        }
        return;
    }
    ImGui::TextWrapped(prompts.projectFolderMode == 1
                           ? "Enter the directory where the new KIVO project should be created:"
                           : "Enter the KIVO project directory (or its project.json path):");
    ImGui::SetNextItemWidth(-1);
    const bool entered = ImGui::InputText("##project-folder", &prompts.typedPath, ImGuiInputTextFlags_EnterReturnsTrue);
    if (ImGui::Button("Browse...")) {
        browseForProjectFolder();
    }
    if (ImGui::Button(prompts.projectFolderMode == 1 ? "Create Project" : "Open Project", ImVec2(140, 0)) || entered) {
        ImGui::CloseCurrentPopup();
        const int32_t mode = prompts.projectFolderMode;
        prompts.projectFolderMode = 0;
        if (!prompts.typedPath.empty()) {
            if (mode == 1) {
                createProject(prompts.typedPath);
            } else {
                openProject(prompts.typedPath);
            }
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(kButtonWidth, 0)) || escapePressed()) {
        ImGui::CloseCurrentPopup();
        prompts.projectFolderMode = 0;
    }
    ImGui::EndPopup();
}

}  // namespace kivo
