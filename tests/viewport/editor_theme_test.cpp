/*
 * Checks applyEditorTheme on a fresh ImGui context. At scale 1 it checks the sizes and a sample of
 * colours. At scale 2 the sizes double and the font fields return to their defaults. A second call
 * leaves the style byte for byte the same, and colours the theme does not set keep ImGui's dark
 * values.
 */
#include "viewport/editor_theme.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>

namespace kivo {
namespace {

// Each test creates and destroys its own context, so style changes made by one test never reach
// the next.
struct ImGuiContextScope {
    ImGuiContextScope() { ImGui::CreateContext(); }
    ~ImGuiContextScope() { ImGui::DestroyContext(); }
};

// All four channels are compared with float tolerance, and each failure names the ImGui colour
// slot, so a mismatch in the table below shows which row it came from.
void expectColour(ImGuiCol slot, ImVec4 expected) {
    const ImVec4& c = ImGui::GetStyle().Colors[slot];
    EXPECT_FLOAT_EQ(c.x, expected.x) << ImGui::GetStyleColorName(slot);
    EXPECT_FLOAT_EQ(c.y, expected.y) << ImGui::GetStyleColorName(slot);
    EXPECT_FLOAT_EQ(c.z, expected.z) << ImGui::GetStyleColorName(slot);
    EXPECT_FLOAT_EQ(c.w, expected.w) << ImGui::GetStyleColorName(slot);
}

TEST(EditorTheme, SizesAndColoursAtScaleOne) {
    ImGuiContextScope scope;
    applyEditorTheme(1.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(style.FramePadding.x, 6);
    EXPECT_EQ(style.FramePadding.y, 4);
    EXPECT_EQ(style.ItemSpacing.y, 5);
    EXPECT_EQ(style.WindowMenuButtonPosition, ImGuiDir_None);
    EXPECT_EQ(style.FrameBorderSize, 0);
    EXPECT_EQ(style.ScrollbarSize, 12);
    // The rows sample text, backgrounds, popups, tabs, headers, selection and navigation. The
    // dimmed tab overline is expected to be fully transparent.
    struct Row {
        ImGuiCol slot;
        ImVec4 value;
    } rows[] = {
        {ImGuiCol_Text, {0.88f, 0.88f, 0.89f, 1}},
        {ImGuiCol_WindowBg, {0.145f, 0.145f, 0.153f, 1}},
        {ImGuiCol_PopupBg, {0.12f, 0.12f, 0.128f, 0.98f}},
        {ImGuiCol_TabDimmedSelectedOverline, {0, 0, 0, 0}},
        {ImGuiCol_TabHovered, {0.235f, 0.235f, 0.25f, 1}},
        {ImGuiCol_MenuBarBg, {0.11f, 0.11f, 0.118f, 1}},
        {ImGuiCol_NavCursor, {0.259f, 0.522f, 0.957f, 1}},
        {ImGuiCol_HeaderActive, {0.2f, 0.38f, 0.7f, 1}},
        {ImGuiCol_Header, {0.23f, 0.33f, 0.52f, 0.85f}},
        {ImGuiCol_TabSelected, {0.188f, 0.188f, 0.2f, 1}},
        {ImGuiCol_TextSelectedBg, {0.259f, 0.522f, 0.957f, 0.35f}},
        {ImGuiCol_ModalWindowDimBg, {0, 0, 0, 0.45f}},
    };
    for (const Row& row : rows) expectColour(row.slot, row.value);
}

TEST(EditorTheme, ScalesSizesAndResetsFontFields) {
    ImGuiContextScope scope;
    // The font fields get non-default values first, so the test can tell that applyEditorTheme
    // resets them rather than leaving or scaling them.
    ImGui::GetStyle().FontSizeBase = 15;
    ImGui::GetStyle().FontScaleDpi = 2;
    applyEditorTheme(2.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(style.FrameRounding, 6);
    EXPECT_EQ(style.WindowPadding.x, 16);
    EXPECT_EQ(style.WindowPadding.y, 16);
    EXPECT_EQ(style.FontSizeBase, ImGuiStyle().FontSizeBase);
    EXPECT_EQ(style.FontScaleDpi, 1);
}

TEST(EditorTheme, IsIdempotentAndKeepsUnlistedDarkColours) {
    ImGuiContextScope scope;
    applyEditorTheme(1.5f);
    const ImGuiStyle once = ImGui::GetStyle();
    applyEditorTheme(1.5f);
    // Comparing the raw bytes of the whole style catches any field that a second application would
    // change, such as a size scaled twice.
    EXPECT_EQ(std::memcmp(&once, &ImGui::GetStyle(), sizeof(ImGuiStyle)), 0);

    // A style filled by StyleColorsDark gives the reference for a slot the theme's table does not
    // list. PlotLines stands in for those slots.
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    expectColour(ImGuiCol_PlotLines, dark.Colors[ImGuiCol_PlotLines]);
}

}  // namespace
}  // namespace kivo
