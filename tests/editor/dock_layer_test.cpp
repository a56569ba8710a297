/*
 * Checks the dock layer's geometry, drag and text functions against a fixed 1000 x 800 work area
 * that starts 20 px down, with 2 px bars, 30 px tab strips and a 40 px minimum node size.
 * computeDockGeometry turns a DockLayout and the shown panels into one rectangle per panel, a tab
 * strip and a list of splitters, and the helpers here turn those rectangles into edges and find
 * splitters by their split. dockRatioForDrag is checked by passing its ratio back through
 * computeDockGeometry. The text form is checked by round trips and by refusals, and the settings
 * handler by loading and saving through a Dear ImGui context that each fixture test creates and
 * destroys.
 */
#include "editor/dock_layer.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

namespace kivo {
namespace {

// Fields are x, y, w, h, so the area's edges are 0, 20, 1000 and 820.
constexpr DockRect kWork{0, 20, 1000, 800};

DockMetrics metrics() {
    DockMetrics m;
    m.gap = 2;
    m.tabStripHeight = 30;
    m.minNodeSize = 40;
    return m;
}

struct Edges {
    float left, top, right, bottom;
};

// Turns a position and size into the four edge coordinates so expected values can be read as pixel
// boundaries.
Edges edgesOf(const DockRect& r) { return {r.x, r.y, r.x + r.w, r.y + r.h}; }

void expectEdges(const DockGeometry& g, DockPanel panel, Edges want) {
    const Edges got = edgesOf(g.panels[static_cast<int>(panel)]);
    // Names the panel in any failure, since one test checks several panels with the same four
    // expectations.
    SCOPED_TRACE(dockPanelName(panel));
    EXPECT_FLOAT_EQ(got.left, want.left);
    EXPECT_FLOAT_EQ(got.top, want.top);
    EXPECT_FLOAT_EQ(got.right, want.right);
    EXPECT_FLOAT_EQ(got.bottom, want.bottom);
}

// Linear scan over the first splitterCount entries only; returns null when the split has no bar in
// this geometry.
const DockSplitter* findSplitter(const DockGeometry& g, DockSplit split) {
    for (int i = 0; i < g.splitterCount; ++i) {
        if (g.splitters[i].split == split) {
            return &g.splitters[i];
        }
    }
    return nullptr;
}

const bool kAllShown[kDockPanelCount] = {true, true, true, true, true, true};

// Boundaries: Tools | rest at 0.17 W = 170; the right column takes 0.26 of the 829 px Tools
// leaves (boundary at 784); the bottom node 0.22 of 800 px (boundary at 644); the Outliner
// node 0.38 of 800 px (boundary at 324). Each boundary holds a 2 px bar.
TEST(DockGeometry, DefaultLayoutSplitsTheWorkAreaAtTheLayoutRatios) {
    const DockGeometry g = computeDockGeometry(DockLayout(), kAllShown, kWork, metrics());
    // Each panel stops 1 px before its boundary and the next starts 1 px after, so Tools ends at
    // 169 and the centre starts at 171 around the bar at 170.
    expectEdges(g, DockPanel::Tools, {0, 20, 169, 820});
    expectEdges(g, DockPanel::Viewport, {171, 20, 783, 643});
    expectEdges(g, DockPanel::Explorer, {171, 645, 783, 820});
    // The Outliner starts at 50 because its node's 30 px tab strip takes 20 .. 50.
    expectEdges(g, DockPanel::Outliner, {785, 50, 1000, 323});
    expectEdges(g, DockPanel::Properties, {785, 325, 1000, 820});
    // The UV Editor is the back tab of the Outliner's node.
    EXPECT_TRUE(g.panels[static_cast<int>(DockPanel::UvEditor)].empty());
    const Edges strip = edgesOf(g.tabStrip);
    EXPECT_FLOAT_EQ(strip.left, 785);
    EXPECT_FLOAT_EQ(strip.top, 20);
    EXPECT_FLOAT_EQ(strip.right, 1000);
    EXPECT_FLOAT_EQ(strip.bottom, 50);
    // Without uvEditing there is no UvEditing bar, so the four bars are the others.
    ASSERT_EQ(g.splitterCount, 4);
    EXPECT_EQ(findSplitter(g, DockSplit::UvEditing), nullptr);
    const DockSplitter* bottom = findSplitter(g, DockSplit::Bottom);
    ASSERT_NE(bottom, nullptr);
    EXPECT_FALSE(bottom->vertical);
    EXPECT_FLOAT_EQ(bottom->bar.y, 643);
    // The bottom bar spans only the centre column: 783 - 171 = 612 px.
    EXPECT_FLOAT_EQ(bottom->bar.x, 171);  // under the centre only
    EXPECT_FLOAT_EQ(bottom->bar.w, 612);
}

TEST(DockGeometry, FrontTabDecidesWhichPanelOfTheSharedNodeHasAPlace) {
    DockLayout layout;
    layout.frontTab = DockPanel::UvEditor;
    const DockGeometry g = computeDockGeometry(layout, kAllShown, kWork, metrics());
    // The UV Editor takes exactly the place the Outliner had in the default layout, below the same
    // tab strip.
    expectEdges(g, DockPanel::UvEditor, {785, 50, 1000, 323});
    EXPECT_TRUE(g.panels[static_cast<int>(DockPanel::Outliner)].empty());
}

TEST(DockGeometry, UvEditingLayoutPutsTheUvEditorBesideTheViewport) {
    DockLayout layout;
    layout.uvEditing = true;
    const DockGeometry g = computeDockGeometry(layout, kAllShown, kWork, metrics());
    // The centre (171 .. 783, 612 px) is halved: boundary at 477.
    expectEdges(g, DockPanel::Viewport, {171, 20, 476, 643});
    expectEdges(g, DockPanel::UvEditor, {478, 20, 783, 643});
    // The Outliner has its node to itself: no tab strip, full height.
    expectEdges(g, DockPanel::Outliner, {785, 20, 1000, 323});
    EXPECT_TRUE(g.tabStrip.empty());
    // The extra bar is the one that halves the centre.
    EXPECT_EQ(g.splitterCount, 5);
}

// A node whose windows are all closed gives its place to its sibling, as a docked split does.
TEST(DockGeometry, ClosedPanelsLeaveTheirPlaceToTheirNeighbours) {
    struct Case {
        const char* name;
        DockPanel hidden[2];
        int hiddenCount;
        DockPanel grown;
        Edges want;
    };
    const Case cases[] = {
        // Without Tools the rest is the whole width: right column boundary at 1000 - 260.
        {"tools", {DockPanel::Tools}, 1, DockPanel::Viewport, {0, 20, 739, 643}},
        {"explorer", {DockPanel::Explorer}, 1, DockPanel::Viewport, {171, 20, 783, 820}},
        {"properties", {DockPanel::Properties}, 1, DockPanel::Outliner, {785, 50, 1000, 820}},
        {"outliner and uv", {DockPanel::Outliner, DockPanel::UvEditor}, 2, DockPanel::Properties, {785, 20, 1000, 820}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every test case starts from all panels shown and hides only its own.
        bool shown[kDockPanelCount] = {true, true, true, true, true, true};
        for (int i = 0; i < c.hiddenCount; ++i) {
            shown[static_cast<int>(c.hidden[i])] = false;
        }
        const DockGeometry g = computeDockGeometry(DockLayout(), shown, kWork, metrics());
        for (int i = 0; i < c.hiddenCount; ++i) {
            // A grown panel is checked by its edges instead, so it is not also required to be
            // empty.
            if (c.hidden[i] != c.grown) {
                EXPECT_TRUE(g.panels[static_cast<int>(c.hidden[i])].empty());
            }
        }
        expectEdges(g, c.grown, c.want);
    }
    // Properties and Outliner closed: only the UV Editor is left on the right, alone and whole.
    bool shown[kDockPanelCount] = {true, true, false, true, false, true};
    const DockGeometry g = computeDockGeometry(DockLayout(), shown, kWork, metrics());
    // Closing both front panels leaves the back tab as the node's only panel, so it takes the tab
    // strip's 30 px too.
    expectEdges(g, DockPanel::UvEditor, {785, 20, 1000, 820});
    EXPECT_TRUE(g.tabStrip.empty());
}

TEST(DockGeometry, NoPanelsOverlap) {
    for (bool uvEditing : {false, true}) {
        DockLayout layout;
        layout.uvEditing = uvEditing;
        // Moves two ratios away from their defaults of 0.17 and 0.22, to 0.5 and 0.9, so more
        // panels sit near each other.
        layout.ratios[0] = 0.5f;
        layout.ratios[2] = 0.9f;
        const DockGeometry g = computeDockGeometry(layout, kAllShown, kWork, metrics());
        for (int a = 0; a < kDockPanelCount; ++a) {
            for (int b = a + 1; b < kDockPanelCount; ++b) {
                const Edges ea = edgesOf(g.panels[a]), eb = edgesOf(g.panels[b]);
                // Panels with no place have empty rectangles and cannot overlap anything.
                if (g.panels[a].empty() || g.panels[b].empty()) {
                    continue;
                }
                // Two rectangles are apart when one lies wholly to one side of the other; touching
                // edges count as apart because the comparisons use <=.
                const bool apart = ea.right <= eb.left || eb.right <= ea.left || ea.bottom <= eb.top ||
                                   eb.bottom <= ea.top;
                EXPECT_TRUE(apart) << dockPanelName(static_cast<DockPanel>(a)) << " and "
                                   << dockPanelName(static_cast<DockPanel>(b));
            }
        }
    }
}

TEST(DockGeometry, DraggingABarGivesTheRatioOfItsSide) {
    const DockGeometry g = computeDockGeometry(DockLayout(), kAllShown, kWork, metrics());
    const DockSplitter& left = *findSplitter(g, DockSplit::Left);
    // The left bar measures from the work area's left edge at 0: a mouse at 300 gives 300 / 1000.
    EXPECT_FLOAT_EQ(dockRatioForDrag(left, 300, 40), 0.3f);
    // Never closer than the minimum size to either edge.
    EXPECT_FLOAT_EQ(dockRatioForDrag(left, -50, 40), 0.04f);
    EXPECT_FLOAT_EQ(dockRatioForDrag(left, 5000, 40), 0.96f);
    // The right column's ratio is its own share, measured from the right.
    const DockSplitter& right = *findSplitter(g, DockSplit::Right);
    // The part Tools leaves spans 171 .. 1000 (829 px); a mouse at 600 is 429 px into it, so the
    // right column keeps the other 400 px.
    EXPECT_FLOAT_EQ(dockRatioForDrag(right, 600, 40), (829.0f - 429.0f) / 829.0f);
    // Dragging a bar to where it is keeps the layout (within a pixel).
    const DockSplitter& top = *findSplitter(g, DockSplit::RightTop);
    // The RightTop bar starts at 323, so bar.y + 1 is its centre at 324: (324 - 20) / 800 = 0.38.
    // The tolerance is one pixel of that 800 px span.
    EXPECT_NEAR(dockRatioForDrag(top, top.bar.y + 1, 40), 0.38f, 1.0f / 800);
    // The new ratio puts the bar under the mouse.
    DockLayout moved;
    moved.ratios[static_cast<int>(DockSplit::Bottom)] =
        dockRatioForDrag(*findSplitter(g, DockSplit::Bottom), 500, 40);
    const DockGeometry after = computeDockGeometry(moved, kAllShown, kWork, metrics());
    // A ratio that puts the boundary at 500 draws the 2 px bar from 499 to 501.
    EXPECT_FLOAT_EQ(findSplitter(after, DockSplit::Bottom)->bar.y, 499);
}

TEST(DockLayoutText, RoundTripsEveryField) {
    DockLayout layout;
    layout.uvEditing = true;
    layout.frontTab = DockPanel::UvEditor;
    layout.ratios[0] = 0.123456789f;
    layout.ratios[4] = 0.98f;
    DockLayout read;
    // The text is printed on failure so a bad format can be seen.
    ASSERT_TRUE(dockLayoutFromText(dockLayoutToText(layout), &read)) << dockLayoutToText(layout);
    EXPECT_TRUE(read.uvEditing);
    EXPECT_EQ(read.frontTab, DockPanel::UvEditor);
    for (int i = 0; i < kDockSplitCount; ++i) {
        // Exact equality: 0.123456789f must come back with every bit, so the text must keep enough
        // digits.
        EXPECT_EQ(read.ratios[i], layout.ratios[i]);
    }
}

TEST(DockLayoutText, RefusesDamagedOrForeignSections) {
    const std::string good = "Version=1\nMode=Default\nRatios=0.2,0.3,0.25,0.4,0.5\nFrontTab=Outliner\n";
    DockLayout parsed;
    ASSERT_TRUE(dockLayoutFromText(good, &parsed));
    EXPECT_FLOAT_EQ(parsed.ratios[0], 0.2f);
    // Line ends of CR LF are accepted, and the front tab's name may contain a space.
    EXPECT_TRUE(dockLayoutFromText("Version=1\r\nMode=UVEditing\r\nRatios=0.2,0.3,0.25,0.4,0.5\r\nFrontTab=UV Editor\r\n",
                                   &parsed));
    const char* bad[] = {
        "",
        "Mode=Default\nRatios=0.2,0.3,0.25,0.4,0.5\nFrontTab=Outliner\n",             // no version
        "Version=0\nMode=Default\nRatios=0.2,0.3,0.25,0.4,0.5\nFrontTab=Outliner\n",   // an older layout
        "Version=1\nMode=Default\nRatios=0.2,0.3,0.25,0.4\nFrontTab=Outliner\n",       // four ratios
        "Version=1\nMode=Default\nRatios=0.2,0.3,0.25,0.4,0.5,0.5\nFrontTab=Outliner\n",
        "Version=1\nMode=Default\nRatios=0.2,nan,0.25,0.4,0.5\nFrontTab=Outliner\n",
        "Version=1\nMode=Default\nRatios=0.2,inf,0.25,0.4,0.5\nFrontTab=Outliner\n",
        "Version=1\nMode=Default\nRatios=0.2,1.5,0.25,0.4,0.5\nFrontTab=Outliner\n",
        "Version=1\nMode=Default\nRatios=0.2,0.0,0.25,0.4,0.5\nFrontTab=Outliner\n",
        "Version=1\nMode=Default\nRatios=0.2,0.3x,0.25,0.4,0.5\nFrontTab=Outliner\n",
        "Version=1\nMode=Default\nRatios=0.2,,0.25,0.4,0.5\nFrontTab=Outliner\n",
        "Version=1\nMode=Sideways\nRatios=0.2,0.3,0.25,0.4,0.5\nFrontTab=Outliner\n",
        "Version=1\nMode=Default\nRatios=0.2,0.3,0.25,0.4,0.5\nFrontTab=Tools\n",
        "Version=1\nMode=Default\nRatios=0.2,0.3,0.25,0.4,0.5\n",                      // no front tab
        "Version=1\nMode=Default\nRatios=0.2,0.3,0.25,0.4,0.5\nFrontTab=Outliner\nColour=red\n",
        "Version=1\nMode=Default\ngarbage\nRatios=0.2,0.3,0.25,0.4,0.5\nFrontTab=Outliner\n",
    };
    for (const char* text : bad) {
        DockLayout out;
        // A sentinel value that any refused parse must not overwrite, so partial writes are
        // caught.
        out.ratios[0] = 0.5f;
        EXPECT_FALSE(dockLayoutFromText(text, &out)) << text;
        EXPECT_FLOAT_EQ(out.ratios[0], 0.5f) << "refused text must leave the layout untouched";
    }
}

// The section travels through Dear ImGui's own settings reader and writer; no window needed.
struct SettingsContext : ::testing::Test {
    void SetUp() override {
        ImGui::CreateContext();
        // With no ini file name Dear ImGui neither reads nor writes a settings file on disk, so
        // only memory loads and saves reach the handler.
        ImGui::GetIO().IniFilename = nullptr;
        dockInstallSettingsHandler(&layer);
    }
    void TearDown() override {
        // The handler is removed while the context it was installed in still exists.
        dockRemoveSettingsHandler();
        ImGui::DestroyContext();
    }
    DockLayer layer;
};

TEST_F(SettingsContext, ReadsItsSectionFromTheLayoutFile) {
    const std::string ini =
        "[Window][Tools]\nPos=0,23\nSize=244,854\n\n"
        "[KivoDock][Layout]\nVersion=1\nMode=UVEditing\nRatios=0.3,0.26,0.22,0.38,0.5\nFrontTab=UV Editor\n\n";
    // The Window section is for Dear ImGui's own handler; only the KivoDock section reaches the
    // layer.
    ImGui::LoadIniSettingsFromMemory(ini.data(), ini.size());
    ASSERT_TRUE(layer.hasLayout);
    EXPECT_TRUE(layer.layout.uvEditing);
    EXPECT_FLOAT_EQ(layer.layout.ratios[0], 0.3f);
    EXPECT_EQ(layer.layout.frontTab, DockPanel::UvEditor);
    // Loading also asks for the saved front tab to be selected, as its panel index.
    EXPECT_EQ(layer.pendingTab, static_cast<int>(DockPanel::UvEditor));
}

TEST_F(SettingsContext, WritesTheSectionOnlyOnceALayoutExists) {
    // A fresh layer writes nothing until dockBuild has been run.
    EXPECT_EQ(std::string(ImGui::SaveIniSettingsToMemory()).find("[KivoDock]"), std::string::npos);
    dockBuild(layer, false);
    // Changed after the build, yet present in the saved text: the section is written from the
    // layout as it is at save time.
    layer.layout.ratios[1] = 0.4f;
    const std::string saved = ImGui::SaveIniSettingsToMemory();
    EXPECT_NE(saved.find("[KivoDock][Layout]\nVersion=1\nMode=Default\nRatios=0.17,0.4,0.22,0.38,0.5\n"
                         "FrontTab=Outliner\n"),
              std::string::npos)
        << saved;
    // And another context reads back what this one wrote.
    DockLayer other;
    // The handler is installed again, now with `other`, so loading the saved text fills `other`.
    dockInstallSettingsHandler(&other);
    ImGui::LoadIniSettingsFromMemory(saved.data(), saved.size());
    EXPECT_TRUE(other.hasLayout);
    EXPECT_FLOAT_EQ(other.layout.ratios[1], 0.4f);
}

TEST_F(SettingsContext, DamagedOrMissingSectionLeavesNoLayout) {
    const char* files[] = {
        "",
        "[Window][Outliner]\nPos=1,1\nSize=10,10\n",
        "[KivoDock][Layout]\nVersion=1\nMode=Default\nRatios=0.2\nFrontTab=Outliner\n",
        "[KivoDock][Layout]\n\xff\xfe\x00garbage",
        "[KivoDock][Other]\nVersion=1\nMode=Default\nRatios=0.2,0.3,0.25,0.4,0.5\nFrontTab=Outliner\n",
        "[KivoDock][Layout",
    };
    for (const char* text : files) {
        layer.hasLayout = false;
        // The length stops at the first zero byte, so text after an embedded zero is never passed
        // to the loader.
        ImGui::LoadIniSettingsFromMemory(text, std::char_traits<char>::length(text));
        EXPECT_FALSE(layer.hasLayout) << text;
    }
}

}  // namespace
}  // namespace kivo
