// The help windows through the real frame: the Help menu opens the controls window, and the
// About box opens and closes with its button.
#include <gtest/gtest.h>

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
    EXPECT_TRUE(e().showControlsHelp);
    ImGuiWindow* window = ImGui::FindWindowByName("Keyboard & Mouse Controls");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Active);
    e().showControlsHelp = false;
    h().frames(2);
    EXPECT_FALSE(window->Active);
}

TEST_F(HelpWindows, AboutBoxOpensAndCloses) {
    const std::string title = std::string("About ") + KIVO_PRODUCT_NAME;
    e().openAboutRequest = true;
    h().frames(2);
    EXPECT_EQ(topPopup(), title);
    EXPECT_TRUE(clickPopupButton(h(), title.c_str(), "Close", 0, 0));
    h().frames(2);
    EXPECT_EQ(topPopup(), "");

    e().openAboutRequest = true;
    h().frames(2);
    pressChord(h(), ImGuiKey_Escape);
    EXPECT_EQ(topPopup(), "");
}

}  // namespace
}  // namespace kivo::test
