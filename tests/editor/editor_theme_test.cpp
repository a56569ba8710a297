/*
 * Checks applyEditorTheme, which writes the editor's sizes and colours into the current ImGui
 * style, with a fresh ImGui context in each test so no style carries over between cases. One case
 * pins a sample of sizes and colour slots at scale one. Another checks the sizes at scale two and
 * that font fields set beforehand are put back. A third applies the theme twice, compares every
 * style field, then checks one colour slot against the dark preset. The helpers stream the slot or
 * field name into each failure so a mismatch says which value broke.
 */
#include "editor/editor_theme.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <utility>

namespace kivo {
namespace {

// Creates the context for the lifetime of the scope and destroys it at its end, so each test
// starts from a default style and ImGui::GetStyle has a context to read.
struct ImGuiContextScope {
    ImGuiContextScope() { ImGui::CreateContext(); }
    ~ImGuiContextScope() { ImGui::DestroyContext(); }
};

// EXPECT_FLOAT_EQ tolerates a few units in the last place, so a float literal here can match the
// theme's value without bit equality.
void expectColour(ImGuiCol slot, ImVec4 expected) {
    const ImVec4& c = ImGui::GetStyle().Colors[slot];
    EXPECT_FLOAT_EQ(c.x, expected.x) << ImGui::GetStyleColorName(slot);
    EXPECT_FLOAT_EQ(c.y, expected.y) << ImGui::GetStyleColorName(slot);
    EXPECT_FLOAT_EQ(c.z, expected.z) << ImGui::GetStyleColorName(slot);
    EXPECT_FLOAT_EQ(c.w, expected.w) << ImGui::GetStyleColorName(slot);
}

// Every field of the style compared one by one: comparing the bytes would also compare the
// padding between fields, which a copy of the struct need not carry over.
void expectSameStyle(const ImGuiStyle& a, const ImGuiStyle& b) {
// Pairs each stringized field name with its pointer to member, so one loop per field type compares
// all of them and names the one that differs.
#define FIELD(name) std::pair{#name, &ImGuiStyle::name}
    const std::pair<const char*, float ImGuiStyle::*> floats[] = {
        FIELD(FontSizeBase), FIELD(FontScaleMain), FIELD(FontScaleDpi), FIELD(Alpha), FIELD(DisabledAlpha),
        FIELD(WindowRounding), FIELD(WindowBorderSize), FIELD(WindowBorderHoverPadding), FIELD(ChildRounding),
        FIELD(ChildBorderSize), FIELD(PopupRounding), FIELD(PopupBorderSize), FIELD(FrameRounding),
        FIELD(FrameBorderSize), FIELD(IndentSpacing), FIELD(ColumnsMinSpacing), FIELD(ScrollbarSize),
        FIELD(ScrollbarRounding), FIELD(GrabMinSize), FIELD(GrabRounding), FIELD(LogSliderDeadzone),
        FIELD(ImageBorderSize), FIELD(TabRounding), FIELD(TabBorderSize), FIELD(TabMinWidthBase),
        FIELD(TabMinWidthShrink), FIELD(TabCloseButtonMinWidthSelected),
        FIELD(TabCloseButtonMinWidthUnselected), FIELD(TabBarBorderSize), FIELD(TabBarOverlineSize),
        FIELD(TableAngledHeadersAngle), FIELD(TreeLinesSize), FIELD(TreeLinesRounding),
        FIELD(SeparatorTextBorderSize), FIELD(MouseCursorScale), FIELD(CurveTessellationTol),
        FIELD(CircleTessellationMaxError), FIELD(HoverStationaryDelay), FIELD(HoverDelayShort),
        FIELD(HoverDelayNormal)};
    const std::pair<const char*, ImVec2 ImGuiStyle::*> vectors[] = {
        FIELD(WindowPadding), FIELD(WindowMinSize), FIELD(WindowTitleAlign), FIELD(FramePadding),
        FIELD(ItemSpacing), FIELD(ItemInnerSpacing), FIELD(CellPadding), FIELD(TouchExtraPadding),
        FIELD(TableAngledHeadersTextAlign), FIELD(ButtonTextAlign), FIELD(SelectableTextAlign),
        FIELD(SeparatorTextAlign), FIELD(SeparatorTextPadding), FIELD(DisplayWindowPadding),
        FIELD(DisplaySafeAreaPadding)};
#undef FIELD
    // Exact equality: both styles come from the same calls at the same scale, so any drift counts
    // as a difference.
    for (const auto& [name, field] : floats) EXPECT_EQ(a.*field, b.*field) << name;
    for (const auto& [name, field] : vectors) {
        EXPECT_EQ((a.*field).x, (b.*field).x) << name;
        EXPECT_EQ((a.*field).y, (b.*field).y) << name;
    }
    // Enum, flag and bool fields fit neither table and are compared one by one.
    EXPECT_EQ(a.WindowMenuButtonPosition, b.WindowMenuButtonPosition);
    EXPECT_EQ(a.ColorButtonPosition, b.ColorButtonPosition);
    EXPECT_EQ(a.TreeLinesFlags, b.TreeLinesFlags);
    EXPECT_EQ(a.HoverFlagsForTooltipMouse, b.HoverFlagsForTooltipMouse);
    EXPECT_EQ(a.HoverFlagsForTooltipNav, b.HoverFlagsForTooltipNav);
    EXPECT_EQ(a.AntiAliasedLines, b.AntiAliasedLines);
    EXPECT_EQ(a.AntiAliasedLinesUseTex, b.AntiAliasedLinesUseTex);
    EXPECT_EQ(a.AntiAliasedFill, b.AntiAliasedFill);
    // Exact comparison of all four components rather than the tolerant helper, since a second
    // apply must give the very same colours.
    for (int slot = 0; slot < ImGuiCol_COUNT; ++slot) {
        const ImVec4 &x = a.Colors[slot], &y = b.Colors[slot];
        EXPECT_TRUE(x.x == y.x && x.y == y.y && x.z == y.z && x.w == y.w) << ImGui::GetStyleColorName(slot);
    }
}

// The expected values at scale 1.0, a few sizes and a sample of colour slots.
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

// FontSizeBase and FontScaleDpi are set away from their defaults first, so the test can see the
// theme put them back: FontSizeBase to a default-constructed ImGuiStyle's value and FontScaleDpi
// to 1.
TEST(EditorTheme, ScalesSizesAndResetsFontFields) {
    ImGuiContextScope scope;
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

// A copy taken after the first apply must equal the style after a second apply at the same scale,
// so a theme that built on the current values, scaling sizes already scaled, would fail here.
TEST(EditorTheme, IsIdempotentAndKeepsUnlistedDarkColours) {
    ImGuiContextScope scope;
    applyEditorTheme(1.5f);
    const ImGuiStyle once = ImGui::GetStyle();
    applyEditorTheme(1.5f);
    expectSameStyle(once, ImGui::GetStyle());

    // The dark preset is built into a separate ImGuiStyle so the live style stays as the theme
    // left it; PlotLines must equal the preset's.
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    expectColour(ImGuiCol_PlotLines, dark.Colors[ImGuiCol_PlotLines]);
}

}  // namespace
}  // namespace kivo
