// The "Keyboard & Mouse Controls" window and the About box, opened from the Help menu.
#include <algorithm>

#include <imgui.h>

#include "editor/controls_help.h"
#include "editor/editor.h"
#include "kivo_version.h"

namespace kivo {

void Editor::drawHelpWindows() {
    if (helpWindows.showControlsHelp) {
        // Room for every row without truncation or a scroll bar, at any font scale.
        const float font = ImGui::GetFontSize();
        ImGui::SetNextWindowSize(ImVec2(44.0f * font, 38.0f * font), ImGuiCond_FirstUseEver);
        if (ImGui::Begin("Keyboard & Mouse Controls", &helpWindows.showControlsHelp)) {
            if (ImGui::BeginTable("controls", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
                // The inputs keep their full width; the actions take the rest.
                ImGui::TableSetupColumn("Input", ImGuiTableColumnFlags_WidthFixed);
                ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch);
                ImGui::TableHeadersRow();
                for (const ControlsHelpRow& row : controlsHelpRows()) {
                    ImGui::TableNextRow();
                    ImGui::TableSetColumnIndex(0);
                    ImGui::TextUnformatted(row.input.c_str());
                    ImGui::TableSetColumnIndex(1);
                    ImGui::TextUnformatted(row.action);
                }
                ImGui::EndTable();
            }
        }
        ImGui::End();
    }

    const std::string aboutTitle = std::string("About ") + KIVO_PRODUCT_NAME;
    if (helpWindows.openAboutRequest) {
        ImGui::OpenPopup(aboutTitle.c_str());
        helpWindows.openAboutRequest = false;
    }
    // Centred each time it opens, also after it was dragged aside the last time.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(480, 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(aboutTitle.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    if (brandImages.icon.texture != 0 && brandImages.wordmark.texture != 0) {
        const float font = ImGui::GetFontSize();
        const float side = font * 5.0f;
        ImGui::Image(static_cast<ImTextureID>(brandImages.icon.texture), ImVec2(side, side), ImVec2(0, 0), ImVec2(1, 1));
        ImGui::SameLine(0.0f, font);
        const ImVec2 wordmark = fitImageSize(brandImages.wordmark, font * 14.0f, side * 0.62f);
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (side - wordmark.y) * 0.5f);
        ImGui::Image(static_cast<ImTextureID>(brandImages.wordmark.texture), wordmark, ImVec2(0, 0), ImVec2(1, 1));
        ImGui::Spacing();
    }
    ImGui::TextUnformatted(aboutProductLine().c_str());
    const char* description = "A lightweight native 3D modeling and game building application.";
    ImGui::TextDisabled("%s", description);
    ImGui::Separator();
    ImGui::TextUnformatted("Built with open-source components:");
    // The table and the wrapped line get a width of their own: stretched to the window's edge
    // they would feed back into its automatic size, so the box would open at a width of nothing
    // (and off centre) and jump to its real size a frame later. The width takes the box's 480
    // points, the line above and both columns' texts whole.
    const ImGuiStyle& style = ImGui::GetStyle();
    float names = 0.0f, licences = 0.0f;
    for (const ComponentLicence& component : aboutComponents()) {
        names = std::max(names, ImGui::CalcTextSize(component.component).x);
        licences = std::max(licences, ImGui::CalcTextSize(component.licence).x);
    }
    const float boxWidth = std::max({480.0f - 2.0f * style.WindowPadding.x, ImGui::CalcTextSize(description).x,
                                     ImGui::GetTreeNodeToLabelSpacing() + names + licences +
                                         4.0f * style.CellPadding.x + style.ItemSpacing.x});
    if (ImGui::BeginTable("libs", 2, ImGuiTableFlags_SizingStretchProp, ImVec2(boxWidth, 0.0f))) {
        for (const ComponentLicence& component : aboutComponents()) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::BulletText("%s", component.component);
            ImGui::TableSetColumnIndex(1);
            ImGui::TextDisabled("%s", component.licence);
        }
        ImGui::EndTable();
    }
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + boxWidth);
    ImGui::TextUnformatted("Full license texts are listed in THIRD_PARTY_LICENSES.md.");
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    // Escape closes it as it does the other popups.
    if (ImGui::Button("Close", ImVec2(120, 0)) || ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace kivo
