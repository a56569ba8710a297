/*
 * Shared Dear ImGui helpers: a label row whose next widget fills the rest, a delayed tooltip,
 * dimmed unformatted text, and closing the popups a given window opened.
 */
#include "editor/panel_widgets.h"

#include <imgui.h>
#include <imgui_internal.h>  // the popup stack

namespace kivo {

void propertyRow(const char* label) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    // The widget starts 6.5 font sizes from the window's left, so labels line up however long they
    // are.
    ImGui::SameLine(6.5f * ImGui::GetFontSize(), -1.0f);
    ImGui::SetNextItemWidth(-1.0f);
}

void itemTooltip(const char* text) {
    if (text != nullptr && ImGui::IsItemHovered(ImGuiHoveredFlags_DelayShort)) {
        ImGui::SetTooltip("%s", text);
    }
}

void disabledText(const char* text, bool wrapped) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    if (wrapped) {
        ImGui::TextWrapped("%s", text);
    } else {
        ImGui::TextUnformatted(text);
    }
    ImGui::PopStyleColor();
}

void closePopupsOpenedFrom(const char* window) {
    ImGuiWindow* opener = ImGui::FindWindowByName(window);
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // A window not found closes nothing.
    for (int level = 0; opener != nullptr && level < g.OpenPopupStack.Size; ++level) {
        ImGuiWindow* popup = g.OpenPopupStack[level].Window;
        if (popup != nullptr && ImGui::IsWindowWithinBeginStackOf(popup, opener)) {
            // Closing to the first popup opened from the window also closes every popup above it,
            // without giving focus back to the window beneath.
            ImGui::ClosePopupToLevel(level, false);
            return;
        }
    }
}

}  // namespace kivo
