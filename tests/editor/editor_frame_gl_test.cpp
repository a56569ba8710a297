// The editor's frame on a real OpenGL context, driven through Dear ImGui's input events.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "support/counted_new.h"
#include "editor/editor_test_support.h"
#include "support/editor_harness.h"

// Dear ImGui's allocations are counted while a test installs the counting functions below; the
// program's C++ allocations always are (support/counted_new.cpp).
namespace {
std::atomic<long long> liveImGui{0};
}  // namespace

namespace kivo::test {
namespace {

// Window 1440 × 900; menu bar and status bar 23 px each, so the work area is y 23 .. 877.
constexpr float kWorkTop = 23;
constexpr float kWorkHeight = 854;

DockRect panelRect(Editor& editor, DockPanel panel) { return editor.layoutState.dock.geometry.panels[static_cast<int>(panel)]; }

// Counts pixels of a colour inside a rectangle.
int countColour(const Image& image, int x0, int y0, int x1, int y1, Rgb colour, int tolerance = 6) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            count += near(image.at(x, y), colour, tolerance) ? 1 : 0;
        }
    }
    return count;
}

struct EditorFrame : ::testing::Test {
    void start(EditorHarness& run) {
        std::string error;
        ASSERT_TRUE(run.start(&error)) << error;
        run.frames(3);
    }
    void TearDown() override {
        if (HasFailure() && harness.image.width > 0) {
            const std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png";
            writePng(harness.image, artifactPath(name));
        }
    }
    EditorHarness harness;
};

TEST_F(EditorFrame, FirstStartBuildsTheDefaultLayoutWithTheOutlinerInFront) {
    start(harness);
    Editor& editor = harness.editor();
    EXPECT_TRUE(editor.layoutState.dock.hasLayout);
    EXPECT_FALSE(editor.layoutState.uvEditingLayout);
    EXPECT_EQ(editor.layoutState.dock.layout.frontTab, DockPanel::Outliner);
    const DockRect tools = panelRect(editor, DockPanel::Tools);
    EXPECT_FLOAT_EQ(tools.x, 0);
    EXPECT_FLOAT_EQ(tools.y, kWorkTop);
    EXPECT_FLOAT_EQ(tools.w, 244);  // 0.17 × 1440, less half the bar
    EXPECT_FLOAT_EQ(tools.h, kWorkHeight);
    EXPECT_FALSE(panelRect(editor, DockPanel::Outliner).empty());
    EXPECT_TRUE(panelRect(editor, DockPanel::UvEditor).empty());

    const Image& image = harness.capture();
    // The bar between Tools and the viewport shows the cleared background; panels are grey.
    EXPECT_TRUE(near(image.at(244, 400), kClearColour));
    EXPECT_TRUE(near(image.at(150, 400), kPanelColour));
    EXPECT_FALSE(near(image.at(600, 400), kPanelColour)) << "the viewport shows the rendered scene";
    EXPECT_EQ(editor.statusLine.text, "Welcome to KIVO 3D Studio 0.1.0");
    const char* title = SDL_GetWindowTitle(harness.app.window);
    EXPECT_STREQ(title, "KIVO 3D Studio - Untitled");
}

TEST_F(EditorFrame, DraggingASplitterResizesAndResetRestoresTheDefault) {
    start(harness);
    Editor& editor = harness.editor();
    harness.drag(245, 400, 345, 400);
    harness.mouseMove(700, 300);  // off the bar, which is drawn lit while hovered
    harness.frame();
    EXPECT_NEAR(editor.layoutState.dock.layout.ratios[static_cast<int>(DockSplit::Left)], 345.0f / 1440, 1.0f / 1440);
    EXPECT_NEAR(panelRect(editor, DockPanel::Tools).w, 344, 1);
    const Image& moved = harness.capture();
    EXPECT_TRUE(near(moved.at(345, 400), kClearColour));
    EXPECT_TRUE(near(moved.at(244, 400), kPanelColour));

    // The bottom splitter moves vertically.
    const DockSplitter* bottom = nullptr;
    for (int i = 0; i < editor.layoutState.dock.geometry.splitterCount; ++i) {
        if (editor.layoutState.dock.geometry.splitters[i].split == DockSplit::Bottom) {
            bottom = &editor.layoutState.dock.geometry.splitters[i];
        }
    }
    ASSERT_NE(bottom, nullptr);
    const float barY = bottom->bar.y + 1;
    harness.drag(700, barY, 700, barY - 200);
    harness.frame();
    EXPECT_NEAR(panelRect(editor, DockPanel::Explorer).y, barY - 200 + 1, 1.5f);

    editor.resetLayout();
    harness.frame();
    EXPECT_FLOAT_EQ(editor.layoutState.dock.layout.ratios[static_cast<int>(DockSplit::Left)], 0.17f);
    EXPECT_FLOAT_EQ(editor.layoutState.dock.layout.ratios[static_cast<int>(DockSplit::Bottom)], 0.22f);
    EXPECT_FLOAT_EQ(panelRect(editor, DockPanel::Tools).w, 244);
}

TEST_F(EditorFrame, TabsCloseBoxesAndResetShowEveryPanelAgain) {
    start(harness);
    Editor& editor = harness.editor();
    const DockRect strip = editor.layoutState.dock.geometry.tabStrip;
    ASSERT_FALSE(strip.empty());
    // Second tab: past the Outliner tab's label, padding and close button.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float firstTab = ImGui::CalcTextSize("Outliner").x + style.FramePadding.x * 2 + ImGui::GetFontSize() +
                           style.ItemInnerSpacing.x * 2;
    harness.click(strip.x + style.FramePadding.x + firstTab + 30, strip.y + strip.h - ImGui::GetFrameHeight() * 0.5f);
    harness.frames(2);
    EXPECT_EQ(editor.layoutState.dock.layout.frontTab, DockPanel::UvEditor);
    EXPECT_FALSE(panelRect(editor, DockPanel::UvEditor).empty());
    EXPECT_TRUE(panelRect(editor, DockPanel::Outliner).empty());

    // The close box at the right end of the Tools title bar hides Tools; the viewport widens.
    const DockRect tools = panelRect(editor, DockPanel::Tools);
    harness.click(tools.x + tools.w - style.FramePadding.x - ImGui::GetFontSize() * 0.5f,
                  tools.y + ImGui::GetFrameHeight() * 0.5f);
    harness.frame();
    EXPECT_FALSE(editor.layoutState.showTools);
    EXPECT_FLOAT_EQ(panelRect(editor, DockPanel::Viewport).x, 0);

    editor.resetLayout();
    harness.frames(4);
    EXPECT_TRUE(editor.layoutState.showTools && editor.layoutState.showOutliner && editor.layoutState.showUvEditor && editor.layoutState.showProperties &&
                editor.layoutState.showExplorer);
    EXPECT_EQ(editor.layoutState.dock.layout.frontTab, DockPanel::Outliner);
    EXPECT_FALSE(panelRect(editor, DockPanel::Outliner).empty());
}

TEST_F(EditorFrame, ClosingATabLeavesTheOtherPanelTheWholeNode) {
    start(harness);
    Editor& editor = harness.editor();
    const DockRect strip = editor.layoutState.dock.geometry.tabStrip;
    ASSERT_FALSE(strip.empty());
    // The selected Outliner tab is the first one; its close button ends it.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float tabWidth = ImGui::CalcTextSize("Outliner").x + style.FramePadding.x * 2 + style.ItemInnerSpacing.x +
                           ImGui::GetFontSize();
    const float tabLeft = strip.x + style.FramePadding.x;
    const float tabTop = strip.y + strip.h - ImGui::GetFrameHeight();
    harness.click(tabLeft + tabWidth - style.FramePadding.x - ImGui::GetFontSize() * 0.5f,
                  tabTop + style.FramePadding.y + ImGui::GetFontSize() * 0.5f);
    harness.frame();
    EXPECT_FALSE(editor.layoutState.showOutliner);
    EXPECT_TRUE(editor.layoutState.showUvEditor);
    EXPECT_TRUE(editor.layoutState.dock.geometry.tabStrip.empty());
    const DockRect uv = panelRect(editor, DockPanel::UvEditor);
    EXPECT_FLOAT_EQ(uv.y, strip.y) << "the UV Editor takes the node with a title bar of its own";
    EXPECT_FLOAT_EQ(uv.w, strip.w);
}

TEST_F(EditorFrame, UvEditingLayoutToggles) {
    start(harness);
    Editor& editor = harness.editor();
    editor.toggleUvEditingLayout();
    harness.frame();
    EXPECT_EQ(editor.statusLine.text, "UV Editing layout: View > Reset Layout (or Small View) goes back");
    EXPECT_TRUE(editor.layoutState.dock.layout.uvEditing);
    const DockRect viewport = panelRect(editor, DockPanel::Viewport);
    const DockRect uv = panelRect(editor, DockPanel::UvEditor);
    EXPECT_NEAR(uv.x, viewport.x + viewport.w + 2, 0.01);
    EXPECT_FLOAT_EQ(uv.y, viewport.y);
    EXPECT_NEAR(uv.w, viewport.w, 1);
    EXPECT_TRUE(editor.layoutState.dock.geometry.tabStrip.empty());

    editor.toggleUvEditingLayout();
    harness.frame();
    EXPECT_EQ(editor.statusLine.text, "Default layout");
    EXPECT_FALSE(editor.layoutState.dock.layout.uvEditing);
    EXPECT_TRUE(panelRect(editor, DockPanel::UvEditor).empty());
}

TEST_F(EditorFrame, LayoutSurvivesARestart) {
    TempDir home;
    {
        EditorHarness first(home.path);
        start(first);
        first.editor().toggleUvEditingLayout();
        first.frame();
        first.drag(245, 400, 300, 400);
        first.frame();
    }
    EditorHarness second(home.path);
    start(second);
    Editor& editor = second.editor();
    EXPECT_TRUE(editor.layoutState.uvEditingLayout) << "the mode comes back from the layout file";
    EXPECT_NEAR(editor.layoutState.dock.layout.ratios[static_cast<int>(DockSplit::Left)], 300.0f / 1440, 1.0f / 1440);
    EXPECT_FALSE(panelRect(editor, DockPanel::UvEditor).empty());
}

TEST_F(EditorFrame, DamagedOrOldLayoutFilesGiveTheDefaultLayout) {
    const char* files[] = {
        "\x01\x02garbage without sections",
        "[Window][Tools]\nPos=0,23\nSize=400,854\n\n[Window][Outliner]\nPos=1,1\nSize=5,5\n",
        "[KivoDock][Layout]\nVersion=0\nMode=UVEditing\nRatios=0.3,0.26,0.22,0.38,0.5\nFrontTab=Outliner\n",
        "[KivoDock][Layout]\nVersion=1\nMode=UVEditing\nRatios=0.3,nan,0.22,0.38,0.5\nFrontTab=Outliner\n",
        "[KivoDock][Layout]\nVersion=1\nMode=UVEditing\nRatios=0.3,0.26",
        "[KivoDock][Layout]\nVersion=1\nMode=UVEditing\nRatios=99,0.26,0.22,0.38,0.5\nFrontTab=Outliner\n",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        TempDir home;
        std::filesystem::create_directories(home.path + "/KIVO/KIVO 3D Studio");
        writeText(home.path + "/KIVO/KIVO 3D Studio/layout.ini", text);
        EditorHarness run(home.path);
        start(run);
        Editor& editor = run.editor();
        EXPECT_FALSE(editor.layoutState.uvEditingLayout);
        EXPECT_FLOAT_EQ(editor.layoutState.dock.layout.ratios[0], 0.17f);
        EXPECT_FLOAT_EQ(panelRect(editor, DockPanel::Tools).w, 244);
    }
}

TEST_F(EditorFrame, ErrorBoxShowsTitleAndDetailUntilDismissed) {
    start(harness);
    Editor& editor = harness.editor();
    // The grid's red axis line and the move gizmo's red arrow would count as the title's red.
    editor.viewportSettings.showGrid = false;
    editor.document.state.selection.clear();
    editor.showError("Save failed", "Cannot open file for writing: /nowhere/scene.kivo");
    harness.frames(2);
    const Rgb titleRed{255, 115, 102};
    const Image& open = harness.capture();
    const int redPixels = countColour(open, 300, 200, 1140, 700, titleRed, 30);
    EXPECT_GT(redPixels, 20) << "the title is drawn in the error colour";
    // The detail is wrapped text in the normal text colour inside the popup.
    EXPECT_GT(countColour(open, 300, 200, 1140, 700, Rgb{224, 224, 227}, 20), 50);
    EXPECT_EQ(editor.statusLine.text, "Save failed: Cannot open file for writing: /nowhere/scene.kivo");

    harness.key(ImGuiKey_Escape, true);
    harness.frame();
    harness.key(ImGuiKey_Escape, false);
    harness.frames(2);
    const Image& closed = harness.capture();
    EXPECT_EQ(countColour(closed, 300, 200, 1140, 700, titleRed, 30), 0);
}

TEST_F(EditorFrame, StatusMessageDimsAfterEightSeconds) {
    start(harness);
    Editor& editor = harness.editor();
    // The status bar is the last 23 rows; the message follows the mode label.
    editor.setStatus("Scene saved");
    EXPECT_GT(brightest(harness.capture(), 100, 877, 500, 900), 200);

    editor.statusLine.time = ImGui::GetTime() - 8.5;
    const int dim = brightest(harness.capture(), 100, 877, 500, 900);
    EXPECT_GT(dim, 110);
    EXPECT_LT(dim, 150);

    editor.setStatus("");
    EXPECT_LT(brightest(harness.capture(), 100, 877, 500, 900), 60);
}

// A message too long for the room beside the statistics takes their place while it is fresh,
// cut with an ellipsis only at the window's edge; once dim it is cut short of them again.
TEST_F(EditorFrame, ALongStatusMessageTakesTheStatisticsPlaceWhileFreshAndIsCutShortOfThemOnceDim) {
    start(harness);
    Editor& editor = harness.editor();
    // Brightest pixel of each column of the status bar (rows 877 .. 900).
    auto columnPeaks = [](const Image& image) {
        std::vector<int> peaks(static_cast<size_t>(image.width));
        for (int x = 0; x < image.width; ++x) peaks[static_cast<size_t>(x)] = brightest(image, x, 877, x + 1, 900);
        return peaks;
    };
    // The statistics alone: their leftmost lit column in the right half.
    editor.setStatus("");
    const std::vector<int> alone = columnPeaks(harness.capture());
    int statsLeft = 720;
    while (statsLeft < 1440 && alone[static_cast<size_t>(statsLeft)] < 60) ++statsLeft;
    ASSERT_LT(statsLeft, 1400);

    // Tall letters all along, so only an ellipsis leaves the top rows dark at the cut.
    std::string message;
    for (int i = 0; i < 100; ++i) message += "Wall";
    editor.setStatus(message);
    const Image& image = harness.capture();
    const std::vector<int> peaks = columnPeaks(image);
    // The bright message runs over the statistics' place to the window's edge.
    const float charWidth = ImGui::CalcTextSize("W").x;
    int messageRight = 1439;
    while (messageRight > 0 && peaks[static_cast<size_t>(messageRight)] <= 150) --messageRight;
    EXPECT_GT(messageRight, 1440 - 16 - static_cast<int>(4 * charWidth));

    // It ends in three dots on the baseline: its last two and a half character widths (a dot
    // sits near the left of its cell) are lit only there.
    int top = 900, bottom = 877;
    for (int y = 877; y < 900; ++y) {
        if (brightest(image, 200, y, messageRight - 40, y + 1) > 150) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GT(bottom - top, 4);
    const int ellipsisLeft = messageRight - static_cast<int>(2.5f * ImGui::CalcTextSize(".").x);
    int dots = 0;
    bool inDot = false;
    for (int x = ellipsisLeft; x <= messageRight; ++x) {
        EXPECT_LT(brightest(image, x, top, x + 1, bottom - 2), 100) << "column " << x << " reaches above the baseline";
        const bool lit = brightest(image, x, bottom - 2, x + 1, bottom + 1) > 150;
        dots += lit && !inDot ? 1 : 0;
        inDot = lit;
    }
    EXPECT_EQ(dots, 3);

    // Dim: the statistics keep their place with nothing drawn under them, and the message ends
    // short of them, but uses the room.
    editor.statusLine.time = ImGui::GetTime() - 8.5;
    const std::vector<int> dim = columnPeaks(harness.capture());
    for (int x = statsLeft - 8; x < 1440; ++x) {
        ASSERT_NEAR(dim[static_cast<size_t>(x)], alone[static_cast<size_t>(x)], 3) << "column " << x;
    }
    int dimRight = statsLeft - 9;
    while (dimRight > 0 && dim[static_cast<size_t>(dimRight)] <= 100) --dimRight;
    EXPECT_GT(dimRight, statsLeft - 80);
}

// Every reason the editor gives for what it did not do is read whole at the default size while
// it is fresh, each with the longest action that can have waited behind it.
TEST_F(EditorFrame, EveryReasonForWhatWasNotDoneIsReadWholeAtTheDefaultSize) {
    start(harness);
    Editor& editor = harness.editor();
    editor.document.selectObjects({2}, SelectOp::Replace);
    std::vector<std::string> reasons;
    std::string why;
    editor.takeDialogAsk(987654, &why);
    reasons.push_back(why);
    DialogAsk& replaced = editor.rememberDialogAsk(FileDialogPurpose::SaveSceneAs);
    replaced.afterwards = PendingAction::NewProject;
    const int32_t replacedId = replaced.id;
    ++editor.document.sceneGeneration;
    editor.takeDialogAsk(replacedId, &why);
    --editor.document.sceneGeneration;
    reasons.push_back(why);
    const int32_t materialAsk = editor.rememberDialogAsk(FileDialogPurpose::LoadTexture, 0).id;
    editor.document.state.scene.materials[0].serial = newSceneSerial();
    editor.takeDialogAsk(materialAsk, &why);
    reasons.push_back(why);
    const int32_t objectAsk = editor.rememberDialogAsk(FileDialogPurpose::ExportObjSelected).id;
    editor.document.state.scene.findObject(2)->serial = newSceneSerial();
    editor.takeDialogAsk(objectAsk, &why);
    reasons.push_back(why);
    editor.fileDialogs.queue->pending = 1;  // another dialog is open
    editor.saveSceneAs(PendingAction::NewProject);
    editor.fileDialogs.queue->pending = 0;
    reasons.push_back(editor.statusLine.text);
    for (const std::string& reason : reasons) {
        SCOPED_TRACE(reason);
        ASSERT_EQ(reason.rfind("Nothing was ", 0), 0u);
        editor.setStatus(reason);
        harness.frame();
        EXPECT_TRUE(statusDrawnWhole(reason)) << "cut short";
    }
    // The check sees a cut: a text longer than the whole line.
    const std::string tooLong = reasons[1] + reasons[1];
    editor.setStatus(tooLong);
    harness.frame();
    EXPECT_FALSE(statusDrawnWhole(tooLong));
}

TEST_F(EditorFrame, WindowTitleIsSetWhenItChanges) {
    start(harness);
    Editor& editor = harness.editor();
    editor.document.pushUndo("Move");
    harness.frame();
    EXPECT_STREQ(SDL_GetWindowTitle(harness.app.window), "KIVO 3D Studio - Untitled *");
    EXPECT_EQ(harness.app.lastTitle, "KIVO 3D Studio - Untitled *");
}

TEST_F(EditorFrame, OnlyTheMainWindowsCloseRequestOrAQuitEventAsksToQuit) {
    start(harness);
    Editor& editor = harness.editor();
    SDL_Event event{};
    event.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    event.window.windowID = SDL_GetWindowID(harness.app.window) + 100;
    SDL_PushEvent(&event);
    harness.frame();
    EXPECT_FALSE(editor.quitRequested) << "another window's close request";

    event.window.windowID = SDL_GetWindowID(harness.app.window);
    SDL_PushEvent(&event);
    harness.frame();
    EXPECT_TRUE(editor.quitRequested);

    editor.quitRequested = false;
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    harness.frame();
    EXPECT_TRUE(editor.quitRequested);
}

void* countedImGuiAlloc(size_t size, void*) {
    ++liveImGui;
    return std::malloc(size);
}
void countedImGuiFree(void* p, void*) {
    if (p) {
        --liveImGui;
    }
    std::free(p);
}
void* plainImGuiAlloc(size_t size, void*) { return std::malloc(size); }
void plainImGuiFree(void* p, void*) { std::free(p); }

TEST(EditorIdle, IdleFramesLeaveNoAllocationsBehind) {
    ImGui::SetAllocatorFunctions(countedImGuiAlloc, countedImGuiFree);
    {
        EditorHarness harness;
        std::string error;
        ASSERT_TRUE(harness.start(&error)) << error;
        harness.mouseMove(700, 400);
        harness.frames(300);
        // Buffers that are made once (the first layout save, say) may appear early; what must
        // not happen is a count that keeps rising.
        long long newAtHalf = 0, imguiAtHalf = 0;
        for (int i = 1; i <= 24; ++i) {
            harness.frames(100);
            if (i == 12) {
                newAtHalf = liveAllocations();
                imguiAtHalf = liveImGui.load();
            }
        }
        EXPECT_LE(liveAllocations(), newAtHalf) << "C++ allocations rose over 1200 idle frames";
        EXPECT_LE(liveImGui.load(), imguiAtHalf) << "Dear ImGui allocations rose over 1200 idle frames";
    }
    ImGui::SetAllocatorFunctions(plainImGuiAlloc, plainImGuiFree);
}

}  // namespace
}  // namespace kivo::test
