/*
 * Resets the global ImGui style to its defaults, applies ImGui's dark preset, then overwrites
 * spacing, rounding and a table of colours, and scales sizes last. The order matters: the reset
 * makes repeated calls independent of one another, the colour table is written after the preset so
 * its values win, and scaling comes after the spacing assignments so it scales those values rather
 * than being overwritten by them.
 */
#include "editor/editor_theme.h"

#include <imgui.h>

namespace kivo {

namespace {

// The single blue accent for check marks, slider grabs, active separators, the selected tab
// overline and the nav cursor; the text selection colour reuses its RGB at 0.35 alpha.
const ImVec4 kAccent(0.259f, 0.522f, 0.957f, 1.0f);
const ImVec4 kActiveBlue(0.2f, 0.38f, 0.7f, 1.0f);
const ImVec4 kGrey11(0.11f, 0.11f, 0.118f, 1.0f);
const ImVec4 kGrey145(0.145f, 0.145f, 0.153f, 1.0f);
const ImVec4 kGrey188(0.188f, 0.188f, 0.2f, 1.0f);
const ImVec4 kGrey235(0.235f, 0.235f, 0.25f, 1.0f);
const ImVec4 kGrey29(0.29f, 0.29f, 0.31f, 1.0f);
const ImVec4 kClear(0.0f, 0.0f, 0.0f, 0.0f);

// One slot and its colour, so the table below is applied in one loop; slots it does not list keep
// the value StyleColorsDark gave them.
struct ColourRow {
    ImGuiCol slot;
    ImVec4 value;
};

}  // namespace

void applyEditorTheme(float scale) {
    ImGuiStyle& style = ImGui::GetStyle();
    // Starting from a fresh style drops any earlier scaling; without it a second call with scale 2
    // would leave sizes at four times their base.
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);

    style.WindowPadding = ImVec2(8, 8);
    style.WindowRounding = 4;
    style.WindowBorderSize = 1;
    style.WindowMenuButtonPosition = ImGuiDir_None;
    style.ChildRounding = 4;
    style.PopupRounding = 4;
    style.FramePadding = ImVec2(6, 4);
    style.FrameRounding = 3;
    style.FrameBorderSize = 0;
    style.ItemSpacing = ImVec2(8, 5);
    style.ItemInnerSpacing = ImVec2(5, 4);
    style.IndentSpacing = 14;
    style.ScrollbarSize = 12;
    style.ScrollbarRounding = 6;
    style.GrabRounding = 3;
    style.TabRounding = 4;

    const ColourRow colours[] = {
        {ImGuiCol_Text, ImVec4(0.88f, 0.88f, 0.89f, 1.0f)},
        {ImGuiCol_TextDisabled, ImVec4(0.5f, 0.5f, 0.52f, 1.0f)},
        {ImGuiCol_WindowBg, kGrey145},
        {ImGuiCol_ChildBg, kGrey145},
        {ImGuiCol_ScrollbarBg, kGrey145},
        {ImGuiCol_PopupBg, ImVec4(0.12f, 0.12f, 0.128f, 0.98f)},
        {ImGuiCol_Border, ImVec4(0.06f, 0.06f, 0.07f, 1.0f)},
        {ImGuiCol_Separator, ImVec4(0.06f, 0.06f, 0.07f, 1.0f)},
        {ImGuiCol_BorderShadow, kClear},
        {ImGuiCol_ResizeGrip, kClear},
        {ImGuiCol_TabDimmedSelectedOverline, kClear},
        {ImGuiCol_FrameBg, kGrey235},
        {ImGuiCol_ScrollbarGrab, kGrey235},
        {ImGuiCol_Button, kGrey235},
        {ImGuiCol_TabHovered, kGrey235},
        {ImGuiCol_FrameBgHovered, kGrey29},
        {ImGuiCol_ScrollbarGrabHovered, kGrey29},
        {ImGuiCol_ButtonHovered, kGrey29},
        {ImGuiCol_FrameBgActive, ImVec4(0.33f, 0.33f, 0.36f, 1.0f)},
        {ImGuiCol_TitleBg, kGrey11},
        {ImGuiCol_TitleBgActive, kGrey11},
        {ImGuiCol_TitleBgCollapsed, kGrey11},
        {ImGuiCol_MenuBarBg, kGrey11},
        {ImGuiCol_Tab, kGrey11},
        {ImGuiCol_TabDimmed, kGrey11},
        {ImGuiCol_ScrollbarGrabActive, ImVec4(0.36f, 0.36f, 0.38f, 1.0f)},
        {ImGuiCol_CheckMark, kAccent},
        {ImGuiCol_SliderGrab, kAccent},
        {ImGuiCol_SliderGrabActive, kAccent},
        {ImGuiCol_SeparatorActive, kAccent},
        {ImGuiCol_ResizeGripActive, kAccent},
        {ImGuiCol_TabSelectedOverline, kAccent},
        {ImGuiCol_NavCursor, kAccent},
        {ImGuiCol_ButtonActive, kActiveBlue},
        {ImGuiCol_HeaderActive, kActiveBlue},
        {ImGuiCol_SeparatorHovered, kActiveBlue},
        {ImGuiCol_ResizeGripHovered, kActiveBlue},
        {ImGuiCol_Header, ImVec4(0.23f, 0.33f, 0.52f, 0.85f)},
        {ImGuiCol_HeaderHovered, ImVec4(0.27f, 0.38f, 0.6f, 0.8f)},
        {ImGuiCol_TabSelected, kGrey188},
        {ImGuiCol_TabDimmedSelected, kGrey145},
        {ImGuiCol_TextSelectedBg, ImVec4(0.259f, 0.522f, 0.957f, 0.35f)},
        {ImGuiCol_ModalWindowDimBg, ImVec4(0.0f, 0.0f, 0.0f, 0.45f)},
    };
    // Each slot appears once in the table, so the result does not depend on row order.
    for (const ColourRow& row : colours) style.Colors[row.slot] = row.value;

    // Multiplies paddings, spacings, roundings and sizes but no colours: at scale 1.5,
    // FramePadding (6, 4) becomes (9, 6).
    style.ScaleAllSizes(scale);
}

}  // namespace kivo
