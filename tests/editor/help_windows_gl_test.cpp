// The help windows through the real frame: the Help menu opens the controls window, whose
// columns show every text whole, and the About box opens centred, names the components and
// their licence file, and closes.
#include <algorithm>

#include <gtest/gtest.h>
#include <SDL3/SDL.h>
#include <imgui_internal.h>

#include "editor/controls_help.h"
#include "editor/panel_test_support.h"
#include "kivo_version.h"
#include "support/menu_driver.h"

namespace kivo::test {
namespace {

using HelpWindows = PanelTest;

TEST_F(HelpWindows, ControlsWindowOpensFromTheMenuAndCloses) {
    MenuDriver menus(h());
    ASSERT_TRUE(menus.click({"Help", "Keyboard & Mouse Controls"}));
    h().frames(2);
    EXPECT_TRUE(e().helpWindows.showControlsHelp);
    ImGuiWindow* window = ImGui::FindWindowByName("Keyboard & Mouse Controls");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Active);
    e().helpWindows.showControlsHelp = false;
    h().frames(2);
    EXPECT_FALSE(window->Active);
}

TEST_F(HelpWindows, ControlsColumnsShowEveryTextWhole) {
    e().helpWindows.showControlsHelp = true;
    h().frames(3);
    ImGuiWindow* window = ImGui::FindWindowByName("Keyboard & Mouse Controls");
    ASSERT_NE(window, nullptr);
    ImGuiTable* table = ImGui::TableFindByID(window->GetID("controls"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->ColumnsCount, 2);
    // The window keeps its first size inside the editor's default window.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    EXPECT_EQ(viewport->Size.x, 1440.0f);
    EXPECT_LE(window->Pos.x + window->Size.x, viewport->Pos.x + viewport->Size.x);

    float widest[2] = {ImGui::CalcTextSize("Input").x, ImGui::CalcTextSize("Action").x};
    for (const ControlsHelpRow& row : controlsHelpRows()) {
        widest[0] = std::max(widest[0], ImGui::CalcTextSize(row.input.c_str()).x);
        widest[1] = std::max(widest[1], ImGui::CalcTextSize(row.action).x);
    }
    for (int column = 0; column < 2; ++column) {
        SCOPED_TRACE(column);
        const ImGuiTableColumn& c = table->Columns[column];
        // Text starts at the cell's content edge and must end before the column clips it.
        EXPECT_LE(c.WorkMinX + widest[column], c.ClipRect.Max.x);
        EXPECT_LE(c.ClipRect.Max.x, window->InnerClipRect.Max.x + 0.5f);
    }
    // Every row fits without scrolling.
    EXPECT_FALSE(window->ScrollbarY);
    e().helpWindows.showControlsHelp = false;
    h().frames(2);
}

TEST_F(HelpWindows, AboutBoxOpensAndCloses) {
    const std::string title = std::string("About ") + KIVO_PRODUCT_NAME;
    e().helpWindows.openAboutRequest = true;
    h().frames(2);
    EXPECT_EQ(topPopup(), title);
    EXPECT_TRUE(clickPopupButton(h(), title.c_str(), "Close", 0, 0));
    h().frames(2);
    EXPECT_EQ(topPopup(), "");

    e().helpWindows.openAboutRequest = true;
    h().frames(2);
    pressChord(h(), ImGuiKey_Escape);
    EXPECT_EQ(topPopup(), "");
}

TEST_F(HelpWindows, AboutBoxOpensCentredOnTheWindowEachTime) {
    const std::string title = std::string("About ") + KIVO_PRODUCT_NAME;
    const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        e().helpWindows.openAboutRequest = true;
        h().frames(3);
        ImGuiWindow* window = ImGui::FindWindowByName(title.c_str());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->Active);
        EXPECT_NEAR(window->Pos.x + window->Size.x * 0.5f, centre.x, 1.0f);
        EXPECT_NEAR(window->Pos.y + window->Size.y * 0.5f, centre.y, 1.0f);
        // Dragged aside by its title bar, it still opens centred the next time.
        const float x = window->Pos.x + 40.0f, y = window->Pos.y + ImGui::GetFrameHeight() * 0.5f;
        h().drag(x, y, x - 200.0f, y - 100.0f);
        h().frame();
        EXPECT_NEAR(window->Pos.x + window->Size.x * 0.5f, centre.x - 200.0f, 1.0f);
        pressChord(h(), ImGuiKey_Escape);
        ASSERT_EQ(topPopup(), "");
    }
}

TEST_F(HelpWindows, AboutBoxFitsTheSmallestWindow) {
    const std::string title = std::string("About ") + KIVO_PRODUCT_NAME;
    SDL_SetWindowSize(h().app.window, 800, 500);
    SDL_SyncWindow(h().app.window);
    for (int i = 0; i < 50 && ImGui::GetMainViewport()->Size.y != 500.0f; ++i) {
        h().frame();
    }
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ASSERT_EQ(viewport->Size.x, 800.0f);
    ASSERT_EQ(viewport->Size.y, 500.0f);
    e().helpWindows.openAboutRequest = true;
    h().frames(3);
    ImGuiWindow* window = ImGui::FindWindowByName(title.c_str());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Active);
    // Dear ImGui keeps a popup inside the window and scrolls what does not fit.
    EXPECT_EQ(window->ScrollMax.y, 0.0f) << "the box scrolls: its rows do not fit the smallest window";
    pressChord(h(), ImGuiKey_Escape);
    SDL_SetWindowSize(h().app.window, 1440, 900);
    SDL_SyncWindow(h().app.window);
    for (int i = 0; i < 50 && ImGui::GetMainViewport()->Size.y != 900.0f; ++i) {
        h().frame();
    }
}

// The text Dear ImGui draws in each frame, read through its text log while this object lives.
struct DrawnText {
    DrawnText() {
        ImGuiContextHook begin;
        begin.Type = ImGuiContextHookType_NewFramePost;
        begin.Callback = [](ImGuiContext*, ImGuiContextHook*) { ImGui::LogToBuffer(); };
        ImGuiContextHook end;
        end.Type = ImGuiContextHookType_EndFramePre;
        end.UserData = this;
        end.Callback = [](ImGuiContext* context, ImGuiContextHook* hook) {
            static_cast<DrawnText*>(hook->UserData)->lastFrame = context->LogBuffer.c_str();
            ImGui::LogFinish();
        };
        hooks[0] = ImGui::AddContextHook(ImGui::GetCurrentContext(), &begin);
        hooks[1] = ImGui::AddContextHook(ImGui::GetCurrentContext(), &end);
    }
    ~DrawnText() {
        for (ImGuiID hook : hooks) ImGui::RemoveContextHook(ImGui::GetCurrentContext(), hook);
    }
    DrawnText(const DrawnText&) = delete;
    DrawnText& operator=(const DrawnText&) = delete;
    bool has(const std::string& text) const { return lastFrame.find(text) != std::string::npos; }

    ImGuiID hooks[2] = {};
    std::string lastFrame;
};

TEST_F(HelpWindows, AboutBoxNamesEachComponentAndWhereTheirLicenceTextsAre) {
    const char* line = "Full license texts are listed in THIRD_PARTY_LICENSES.md.";
    DrawnText drawn;
    h().frames(2);
    EXPECT_FALSE(drawn.has(line));
    e().helpWindows.openAboutRequest = true;
    h().frames(3);
    EXPECT_TRUE(drawn.has(line)) << drawn.lastFrame;
    for (const ComponentLicence& component : componentLicences()) {
        // The code a component bundles is named in the file only.
        EXPECT_EQ(drawn.has(component.component), !component.bundled) << component.component;
    }
    pressChord(h(), ImGuiKey_Escape);
    EXPECT_FALSE(drawn.has(line));
}

}  // namespace
}  // namespace kivo::test
