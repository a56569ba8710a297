// The status line, the error box and the window title of the editor.
#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>  // BeginViewportSideBar

#include "editor/editor.h"
#include "editor/feedback_text.h"

namespace kivo {

namespace {

// How long a status message stays bright, in seconds.
constexpr double kStatusFreshSeconds = 8.0;

double uiTime() { return ImGui::GetCurrentContext() != nullptr ? ImGui::GetTime() : 0.0; }

}  // namespace

void Editor::setStatus(const std::string& text) {
    statusLine.text = text;
    statusLine.time = uiTime();
}

void Editor::showError(const std::string& title, const std::string& detail) {
    prompts.errorTitle = title;
    prompts.errorDetail = detail;
    prompts.openError = true;
    setStatus(title + ": " + detail);
}

void Editor::reportResult(bool ok, const std::string& error, const char* successMessage) {
    setStatus(ok ? std::string(successMessage) : error);
}

std::string Editor::windowTitle() const {
    return composeWindowTitle(project.root, document.sceneTitle(), document.hasUnsavedChanges());
}

void Editor::drawStatusBar() {
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar;
    if (ImGui::BeginViewportSideBar("##StatusBar", ImGui::GetMainViewport(), ImGuiDir_Down, ImGui::GetFrameHeight(),
                                    flags) &&
        ImGui::BeginMenuBar()) {
        const bool editMode = document.state.mode == EditorMode::Edit;
        if (editMode) {
            ImGui::TextColored(ImVec4(1.0f, 0.65f, 0.25f, 1.0f), "Edit Mode");
        } else {
            ImGui::TextColored(ImVec4(0.6f, 0.75f, 1.0f, 1.0f), "Object Mode");
        }
        ImGui::Separator();
        const size_t selected =
            editMode ? document.selectedVertexCount() : document.state.selection.selectedIds.size();
        const std::string text =
            statisticsText(editMode, selected, countSceneStatistics(document.state.scene));
        const float width = ImGui::CalcTextSize(text.c_str()).x;
        const float statisticsX = ImGui::GetWindowWidth() - width - 16;
        bool statisticsShown = true;
        if (!statusLine.text.empty()) {
            const bool fresh = ImGui::GetTime() - statusLine.time < kStatusFreshSeconds;
            const ImVec4 colour = fresh ? ImVec4(0.9f, 0.9f, 0.9f, 1.0f) : ImVec4(0.55f, 0.55f, 0.57f, 1.0f);
            const float start = ImGui::GetCursorPosX() + ImGui::GetStyle().ItemSpacing.x;
            const auto measure = [](std::string_view piece) {
                return ImGui::CalcTextSize(piece.data(), piece.data() + piece.size()).x;
            };
            std::string shown = fitTextWithEllipsis(statusLine.text, statisticsX - 20 - start, measure);
            // A fresh message too long for the room beside the statistics takes their place as
            // well, so that what it says is read whole; once dim it is cut short of them again.
            // Only what is longer than the whole line ends in an ellipsis while fresh.
            statisticsShown = !fresh || shown == statusLine.text;
            if (!statisticsShown) {
                shown = fitTextWithEllipsis(statusLine.text, ImGui::GetWindowWidth() - 16 - start, measure);
            }
            if (!shown.empty()) {
                ImGui::TextColored(colour, "%s", shown.c_str());
            }
        }
        if (statisticsShown) {
            const float x = std::max(statisticsX, ImGui::GetCursorPosX() + 20);
            ImGui::SameLine(x);
            ImGui::TextDisabled("%s", text.c_str());
        }
        ImGui::EndMenuBar();
    }
    ImGui::End();
}

// Its open request is handled by drawModals, before the "Project Folder" popup.
void Editor::drawErrorPopup() {
    ImGui::SetNextWindowSize(ImVec2(480, 0), ImGuiCond_Appearing);
    if (ImGui::BeginPopupModal("Error##modal", nullptr, 0)) {
        ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.4f, 1.0f), "%s", prompts.errorTitle.c_str());
        ImGui::TextWrapped("%s", prompts.errorDetail.c_str());
        // Keys of the frame the box opened in belong to whatever opened it (an Enter that
        // confirmed a typed path whose action failed), so they do not close it.
        const bool keysForThisBox = !ImGui::IsWindowAppearing();
        if (ImGui::Button("OK", ImVec2(120, 0)) ||
            (keysForThisBox && (ImGui::IsKeyPressed(ImGuiKey_Enter) || ImGui::IsKeyPressed(ImGuiKey_Escape)))) {
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

}  // namespace kivo
