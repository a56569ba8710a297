// Keys pressed with the pointer over the viewport, through the real editor frame: they act as
// the viewport's shortcuts only, whichever panel was clicked last, a field that has the
// keyboard keeps it, and Escape closes an open menu so that the next key acts again.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/panel_test_support.h"
#include "support/menu_driver.h"

namespace kivo::test {
namespace {

// Helpers on top of the shared panel fixture that send input through the harness and read the
// editor's scene, undo stack and Dear ImGui's keyboard state.
class ViewportKeys : public PanelTest {
  public:
    using PanelTest::e;
    using PanelTest::h;
    // A key as a person presses it: the key goes down with the character it types, which
    // reaches a text field only when one has the keyboard.
    void press(ImGuiKey key, char typed = 0) {
        h().key(key, true);
        // A zero character means the key types nothing, as with Tab, Enter or Escape.
        if (typed != 0) {
            h().character(static_cast<unsigned char>(typed));
        }
        // Down and up are sent in separate frames, so each frame sees one edge of the press.
        h().frame();
        h().key(key, false);
        h().frame();
    }
    void clickAt(ImVec2 p) {
        // Two frames after the click let the panel act on it and redraw before the next check.
        h().click(p.x, p.y);
        h().frames(2);
    }
    ImVec2 panelCentre(DockPanel panel) {
        // Dock geometry is indexed by the DockPanel value, and the rectangle is in screen points.
        const DockRect r = e().layoutState.dock.geometry.panels[static_cast<int>(panel)];
        return ImVec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
    }
    ImVec2 centreOf(WidgetRect r) {
        // A zero-width rectangle means the widget was not laid out in the last frame; the centre
        // returned then is meaningless.
        EXPECT_GT(r.max.x, r.min.x) << "the widget was not drawn";
        return ImVec2((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f);
    }
    std::vector<std::string> objectNames() {
        std::vector<std::string> names;
        for (const auto& object : e().document.state.scene.objects) {
            names.push_back(object->name);
        }
        return names;
    }
    std::vector<std::string> undoLabels() {
        std::vector<std::string> labels;
        for (const auto& entry : e().document.history.undoStack) {
            labels.push_back(entry.label);
        }
        return labels;
    }
    // No widget holds the keyboard or is active.
    void expectKeyboardFree(const char* after) {
        // ActiveId 0 means no widget is being edited or held; WantTextInput shows whether a text
        // field would swallow typed characters.
        EXPECT_EQ(ImGui::GetCurrentContext()->ActiveId, 0u) << "a widget became active after " << after;
        EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "a field took the keyboard after " << after;
    }
};

TEST_F(ViewportKeys, ActAsShortcutsOnlyWhicheverPanelWasClickedLast) {
    struct Start {
        const char* name;
        std::function<void(ViewportKeys&)> act;
    };
    const Start starts[] = {
        {"a Properties label clicked",
         [](ViewportKeys& t) {
             // The "Type" label, in the row under the name field.
             const WidgetRect name = t.e().properties.widgetRect("##name");
             const ImGuiWindow* window = ImGui::FindWindowByName("Properties");
             ASSERT_NE(window, nullptr);
             // Below the name field by one item spacing and half a frame height lands in the
             // middle of the next row; 12 points in from the window's left inner edge hits its
             // label.
             const float y = name.max.y + ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeight() * 0.5f;
             t.clickAt(ImVec2(window->InnerRect.Min.x + 12, y));
         }},
        {"a Properties field confirmed with Enter",
         [](ViewportKeys& t) {
             // Renames the active object through the name field so that a field had the keyboard
             // and handed it back with Enter.
             t.clickAt(t.centreOf(t.e().properties.widgetRect("##name")));
             clearField(t.h());
             typeLine(t.h(), "Crate");
             t.h().frames(2);
             ASSERT_EQ(t.e().document.activeObject()->name, "Crate");
         }},
        {"a Tools button clicked",
         [](ViewportKeys& t) {
             // Pressing Cube adds a new object named Cube.001 and makes it active, leaving the
             // Tools panel last clicked.
             t.clickAt(t.centreOf(t.e().tools.widgets.find("Cube")));
             ASSERT_EQ(t.e().document.activeObject()->name, "Cube.001");
         }},
        {"an Outliner row clicked",
         [](ViewportKeys& t) {
             const int32_t cube = objectId(t.e(), "Cube");
             for (const OutlinerRow& row : t.e().outliner.lastRows) {
                 if (row.id == cube) {
                     // 60 points into the row clears any expand arrow or icon at its left edge.
                     t.clickAt(ImVec2(row.min.x + 60, (row.min.y + row.max.y) * 0.5f));
                 }
             }
             ASSERT_EQ(t.e().document.state.selection.activeId, cube);
         }},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        resetPanels(h());
        start.act(*this);
        // An ASSERT inside the lambda only leaves the lambda, so the fatal failure is checked here
        // to stop the test.
        if (HasFatalFailure()) {
            return;
        }
        // Snapshots taken after the start so that only the viewport keys below account for later
        // changes.
        const std::vector<std::string> namesBefore = objectNames();
        const std::vector<std::string> labelsBefore = undoLabels();
        const int32_t active = e().document.state.selection.activeId;
        const std::string activeName = e().document.activeObject()->name;

        const ImVec2 viewport = panelCentre(DockPanel::Viewport);
        h().mouseMove(viewport.x, viewport.y);
        h().frames(2);
        // Two Tabs go into Edit Mode and back; a field holding the keyboard would instead take Tab
        // to move between its own widgets.
        press(ImGuiKey_Tab);
        EXPECT_EQ(e().document.state.mode, EditorMode::Edit);
        expectKeyboardFree("the first Tab");
        press(ImGuiKey_Tab);
        EXPECT_EQ(e().document.state.mode, EditorMode::Object);
        expectKeyboardFree("the second Tab");
        // The typed letters are sent too, so a field that wrongly had the keyboard would receive
        // them as text.
        press(ImGuiKey_R, 'r');
        EXPECT_EQ(e().viewportSettings.gizmoOperation, GizmoOperation::Rotate);
        press(ImGuiKey_X, 'x');
        EXPECT_EQ(e().document.state.scene.findObject(active), nullptr) << "X did not delete " << activeName;
        expectKeyboardFree("R and X");

        // A click elsewhere would commit whatever a field had taken in.
        const ImVec2 explorer = panelCentre(DockPanel::Explorer);
        // Clicking the Explorer commits anything a field took in, so a stray rename would show in
        // the names below.
        clickAt(explorer);
        std::vector<std::string> expectedNames = namesBefore;
        expectedNames.erase(std::find(expectedNames.begin(), expectedNames.end(), activeName));
        EXPECT_EQ(objectNames(), expectedNames) << "an object was renamed";
        std::vector<std::string> expectedLabels = labelsBefore;
        // Deleting is the one undoable change expected; a rename or other entry would break the
        // equality.
        expectedLabels.push_back("Delete");
        EXPECT_EQ(undoLabels(), expectedLabels);
    }
}

TEST_F(ViewportKeys, AFieldWithTheKeyboardKeepsItOverTheViewport) {
    e().document.selectObjects({objectId(e(), "Cube")}, SelectOp::Replace);
    h().frames(2);
    // Ctrl+click turns the first Location field into a text field.
    const WidgetRect location = e().properties.widgetRect("##location");
    ASSERT_GT(location.max.x, location.min.x);
    const float third = (location.max.x - location.min.x) / 3.0f;
    const ImVec2 x(location.min.x + third * 0.5f, (location.min.y + location.max.y) * 0.5f);
    // Ctrl is held across the click, which makes Dear ImGui open the drag field as a text field.
    h().key(ImGuiMod_Ctrl, true);
    h().click(x.x, x.y);
    h().key(ImGuiMod_Ctrl, false);
    h().frame();
    clearField(h());
    for (const char c : std::string("3")) {
        h().character(static_cast<unsigned char>(c));
    }
    h().frame();
    // Confirms the field really holds the keyboard before the pointer moves off it.
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);

    // With the pointer over the viewport, Tab still moves to the next field of the row, and the
    // letters that follow are typed into it.
    const ImVec2 viewport = panelCentre(DockPanel::Viewport);
    h().mouseMove(viewport.x, viewport.y);
    h().frames(2);
    // Tab moves to the y component, which is cleared and given 4 before Enter confirms it.
    press(ImGuiKey_Tab);
    EXPECT_EQ(e().document.state.mode, EditorMode::Object) << "Tab in a field toggled Edit Mode";
    EXPECT_TRUE(ImGui::GetIO().WantTextInput) << "Tab left the row instead of moving to its next field";
    clearField(h());
    press(ImGuiKey_4, '4');
    press(ImGuiKey_Enter);
    h().frames(2);
    // Position (3, 4, 0) proves both typed values landed in the right components and Tab never
    // toggled the mode.
    EXPECT_EQ(objectNamed(e(), "Cube").transform.position, glm::vec3(3.0f, 4.0f, 0.0f));
}

TEST_F(ViewportKeys, EscapeClosesAnOpenMenuAndNothingElseThenTheNextKeyActs) {
    // Each menu of the menu bar, submenus two deep, the Outliner's context menu and the
    // toolbar's mode list: Escape closes all of it, changes nothing else, and R over the
    // viewport then chooses Rotate (keys are skipped while a menu is open).
    MenuDriver menus(h());
    // Builds a start action per bar menu, clicking the spot MenuDriver reports for its title.
    const auto openBarMenu = [&menus](const char* name) {
        return [&menus, name](ViewportKeys& t) {
            MenuItemSpot spot;
            ASSERT_TRUE(menus.locate({name}, &spot)) << name;
            t.h().click(spot.x, spot.y);
            t.h().frames(2);
        };
    };
    struct Case {
        std::string name;
        std::function<void(ViewportKeys&)> open;
        int depth;  // open popups
    };
    std::vector<Case> cases;
    for (const char* name : {"File", "Scene", "Edit", "Object", "Mesh", "View", "Tools", "Game", "Help"}) {
        cases.push_back({std::string("the ") + name + " menu", openBarMenu(name), 1});
    }
    // Locating the Cube item leaves Object, Add and Mesh open, three popups deep, without clicking
    // anything.
    cases.push_back({"Object > Add > Mesh",
                     [&menus](ViewportKeys&) {
                         MenuItemSpot spot;
                         ASSERT_TRUE(menus.locate({"Object", "Add", "Mesh", "Cube"}, &spot));
                     },
                     3});
    cases.push_back({"the Outliner's context menu",
                     [](ViewportKeys& t) {
                         const OutlinerRow* light = nullptr;
                         for (const OutlinerRow& r : t.e().outliner.lastRows) {
                             if (r.id == objectId(t.e(), "Light")) light = &r;
                         }
                         ASSERT_NE(light, nullptr);
                         t.h().mouseMove(light->min.x + 60, (light->min.y + light->max.y) * 0.5f);
                         t.h().frame();
                         // Button 1 pressed and released on separate frames is a right-click,
                         // which opens the row's context menu.
                         t.h().mouseButton(1, true);
                         t.h().frame();
                         t.h().mouseButton(1, false);
                         t.h().frames(2);
                     },
                     1});
    cases.push_back({"the toolbar's mode list",
                     [](ViewportKeys& t) {
                         ImGuiWindow* viewport = ImGui::FindWindowByName("Viewport");
                         ASSERT_NE(viewport, nullptr);
                         const ViewportPanel& panel = *t.e().viewportPanel;
                         ASSERT_FALSE(panel.toolbarRects.empty());
                         const ToolbarItemRect combo = panel.toolbarRects.front();
                         // Toolbar rectangles are relative to the panel, so panelPos turns the
                         // mode combo's centre into a screen point.
                         t.clickAt(ImVec2(panel.panelPos.x + (combo.min.x + combo.max.x) * 0.5f,
                                          panel.panelPos.y + (combo.min.y + combo.max.y) * 0.5f));
                     },
                     1});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetPanels(h());
        // Starting from Move makes the final R visibly switch to Rotate.
        e().viewportSettings.gizmoOperation = GizmoOperation::Move;
        const std::vector<std::string> names = objectNames();
        const SceneState before = e().document.state;
        c.open(*this);
        // A wrong depth means the start did not open what the case names, and further checks would
        // be meaningless.
        ASSERT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, c.depth) << "the menu did not open";

        press(ImGuiKey_Escape);
        // topPopup() is empty only when no popup stays open; on failure it names the one left.
        EXPECT_TRUE(topPopup().empty()) << "still open: " << topPopup();
        EXPECT_EQ(objectNames(), names);
        EXPECT_EQ(e().document.state.selection.selectedIds, before.selection.selectedIds);
        EXPECT_EQ(e().document.state.mode, before.mode);
        // Escape must record nothing undoable, unlike a menu item that was chosen.
        EXPECT_TRUE(e().document.history.undoStack.empty());
        EXPECT_FALSE(e().quitRequested);

        const ImVec2 viewport = panelCentre(DockPanel::Viewport);
        h().mouseMove(viewport.x, viewport.y);
        h().frames(2);
        // Moving the pointer back over the viewport first gives R the viewport's shortcut, proving
        // Escape left no menu eating keys.
        press(ImGuiKey_R, 'r');
        EXPECT_EQ(e().viewportSettings.gizmoOperation, GizmoOperation::Rotate) << "R over the viewport did nothing";
    }
}

}  // namespace
}  // namespace kivo::test
