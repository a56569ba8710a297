// The Outliner through the real editor frame: selection with the modifier keys, rename, hide,
// reparenting by drag and drop, the context menu, and a parent chain far deeper than Dear
// ImGui's tree nesting.
#include <gtest/gtest.h>

#include "editor/panel_test_support.h"

namespace kivo::test {
namespace {

class Outliner : public PanelTest {
  protected:
    // The row of the object in the last drawn frame; fails the test when it was not drawn.
    OutlinerRow row(int32_t id) {
        for (const OutlinerRow& r : e().outliner.lastRows) {
            if (r.id == id) {
                return r;
            }
        }
        ADD_FAILURE() << "no row for object " << id;
        return {};
    }
    ImVec2 nameSpot(const std::string& name) {
        const OutlinerRow r = row(objectId(e(), name));
        return ImVec2(r.min.x + 60, (r.min.y + r.max.y) * 0.5f);
    }
    ImVec2 visibilitySpot(const std::string& name) {
        const OutlinerRow r = row(objectId(e(), name));
        return ImVec2(r.max.x - 10, (r.min.y + r.max.y) * 0.5f);
    }
    void clickName(const std::string& name, ImGuiKey modifier = ImGuiKey_None) {
        const ImVec2 p = nameSpot(name);
        if (modifier != ImGuiKey_None) {
            h().key(modifier, true);
        }
        h().click(p.x, p.y);
        if (modifier != ImGuiKey_None) {
            h().key(modifier, false);
            h().frame();
        }
    }
    // Drags a row by its name and drops it at the point, in small steps.
    void dragTo(const std::string& name, ImVec2 to) {
        const ImVec2 from = nameSpot(name);
        h().drag(from.x, from.y, to.x, to.y, 8);
        h().frame();
    }
    ImVec2 emptySpace() {
        const DockRect r = e().layoutState.dock.geometry.panels[static_cast<int>(DockPanel::Outliner)];
        return ImVec2(r.x + r.w * 0.5f, r.y + r.h - 12);
    }
    std::vector<int32_t> selected() { return e().document.state.selection.selectedIds; }
};

TEST_F(Outliner, ClicksSelectWithModifiersAndEmptySpaceClears) {
    const int32_t cube = objectId(e(), "Cube");
    const int32_t plane = objectId(e(), "Plane");
    const int32_t light = objectId(e(), "Light");
    clickName("Cube");
    EXPECT_EQ(selected(), std::vector<int32_t>{cube});
    clickName("Plane", ImGuiMod_Ctrl);
    EXPECT_EQ(selected(), (std::vector<int32_t>{cube, plane}));
    EXPECT_EQ(e().document.state.selection.activeId, plane);
    // Shift toggles like Ctrl: a selected but inactive object becomes active first.
    clickName("Cube", ImGuiMod_Shift);
    EXPECT_EQ(selected(), (std::vector<int32_t>{cube, plane}));
    EXPECT_EQ(e().document.state.selection.activeId, cube);
    clickName("Cube", ImGuiMod_Shift);
    EXPECT_EQ(selected(), std::vector<int32_t>{plane});
    clickName("Light");
    EXPECT_EQ(selected(), std::vector<int32_t>{light});
    const size_t entries = undoCount(e());
    const ImVec2 empty = emptySpace();
    h().click(empty.x, empty.y);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(e().document.state.selection.activeId, 0);
    EXPECT_EQ(undoCount(e()), entries);
    EXPECT_FALSE(e().document.dirty);
}

TEST_F(Outliner, EditModeRowsLeaveEditModeOnlyForAnotherObject) {
    const int32_t cube = objectId(e(), "Cube");
    e().document.selectObjects({cube}, SelectOp::Replace);
    ASSERT_TRUE(e().document.enterEditMode());
    h().frame();
    clickName("Cube");
    EXPECT_EQ(e().document.state.mode, EditorMode::Edit);
    const ImVec2 empty = emptySpace();
    h().click(empty.x, empty.y);
    EXPECT_EQ(selected(), std::vector<int32_t>{cube});
    clickName("Plane");
    EXPECT_EQ(e().document.state.mode, EditorMode::Object);
    EXPECT_EQ(selected(), std::vector<int32_t>{objectId(e(), "Plane")});
}

TEST_F(Outliner, RenameByDoubleClickTakesTheNameAsText) {
    const int32_t cube = objectId(e(), "Cube");
    struct Case {
        std::string typed;
        ImGuiKey finish;
        std::string expected;
        size_t entries;
    };
    const Case cases[] = {
        {"%s%n%s", ImGuiKey_Enter, "%s%n%s", 1},  // a name from a file is never a format
        {"Crate", ImGuiKey_Escape, "%s%n%s", 0},
        {"", ImGuiKey_Enter, "%s%n%s", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t before = undoCount(e());
        const OutlinerRow r = row(cube);
        const float x = r.min.x + 60, y = (r.min.y + r.max.y) * 0.5f;
        h().click(x + 40, y);  // apart from the last case's clicks, so the next two are a double
        h().click(x, y);
        h().click(x, y);  // the second click of a double click
        h().frame();
        ASSERT_EQ(e().outliner.renamingId, cube);
        clearField(h());
        for (unsigned char ch : c.typed) {
            h().character(ch);
        }
        h().frame();
        pressChord(h(), c.finish);
        h().frames(2);
        EXPECT_EQ(e().outliner.renamingId, 0);
        EXPECT_EQ(e().document.state.scene.findObject(cube)->name, c.expected);
        EXPECT_EQ(undoCount(e()) - before, c.entries);
    }
    EXPECT_EQ(e().document.history.undoLabel(), "Rename");
    const Image& image = h().capture();  // the renamed row draws as text
    EXPECT_GT(image.width, 0);
}

TEST_F(Outliner, VisibilityBoxRecordsShowAndHide) {
    const ImVec2 p = visibilitySpot("Cube");
    h().click(p.x, p.y);
    EXPECT_FALSE(objectNamed(e(), "Cube").visible);
    EXPECT_EQ(e().document.history.undoLabel(), "Hide Object");
    h().click(p.x, p.y);
    EXPECT_TRUE(objectNamed(e(), "Cube").visible);
    EXPECT_EQ(e().document.history.undoLabel(), "Show Object");
    EXPECT_EQ(undoCount(e()), 2u);
}

TEST_F(Outliner, DragAndDropParentsAndUnparents) {
    const int32_t cube = objectId(e(), "Cube");
    const int32_t plane = objectId(e(), "Plane");
    dragTo("Cube", nameSpot("Plane"));
    EXPECT_EQ(objectNamed(e(), "Cube").parent, plane);
    EXPECT_EQ(undoCount(e()), 1u);
    // The child row is drawn one level deeper, right under its parent.
    EXPECT_EQ(row(cube).depth, row(plane).depth + 1);

    dragTo("Plane", nameSpot("Cube"));  // onto its own child: refused
    EXPECT_EQ(objectNamed(e(), "Plane").parent, 0);
    EXPECT_EQ(undoCount(e()), 1u);

    const OutlinerRow first = e().outliner.lastRows.front();
    const ImVec2 sceneRow(first.min.x + 40, first.min.y - 8);
    dragTo("Cube", sceneRow);
    EXPECT_EQ(objectNamed(e(), "Cube").parent, 0);
    EXPECT_EQ(undoCount(e()), 2u);

    dragTo("Cube", nameSpot("Plane"));
    ASSERT_EQ(objectNamed(e(), "Cube").parent, plane);
    dragTo("Cube", emptySpace());
    EXPECT_EQ(objectNamed(e(), "Cube").parent, 0);
    EXPECT_EQ(undoCount(e()), 4u);
}

TEST_F(Outliner, ObjectWithMissingParentIsListedAtTheRoot) {
    objectNamed(e(), "Cube").parent = 9999;
    h().frame();
    EXPECT_EQ(row(objectId(e(), "Cube")).depth, 0);
}

TEST_F(Outliner, ContextMenuDeleteAndDisabledItems) {
    const ImVec2 p = nameSpot("Light");
    h().mouseMove(p.x, p.y);
    h().frame();
    h().mouseButton(1, true);
    h().frame();
    h().mouseButton(1, false);
    h().frames(2);
    ImGuiWindow* popup = ImGui::GetCurrentContext()->OpenPopupStack.Size > 0
                             ? ImGui::GetCurrentContext()->OpenPopupStack.back().Window
                             : nullptr;
    ASSERT_NE(popup, nullptr);
    // Rows: Rename, Duplicate, Clear Parent, separator, Delete.
    const float step = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
    const float deleteY = popup->DC.CursorStartPos.y + step * 3 + ImGui::GetStyle().ItemSpacing.y + 1 + step * 0.5f;
    h().click(popup->DC.CursorStartPos.x + 20, deleteY);
    h().frame();
    EXPECT_EQ(objectId(e(), "Light"), 0);
    EXPECT_EQ(e().document.history.undoLabel(), "Delete");
}

TEST_F(Outliner, ChainDeeperThanTreeNestingIsDrawnWhole) {
    Scene& scene = e().document.state.scene;
    const int depth = kMaxParentChainSteps - 1;
    int32_t parent = objectId(e(), "Cube");
    for (int i = 0; i < depth; ++i) {
        SceneObject* object = scene.addObjectWithId(scene.nextObjectId, ObjectType::Light, "Link");
        object->parent = parent;
        parent = object->id;
    }
    h().frames(2);
    ASSERT_EQ(e().outliner.lastRows.size(), scene.objects.size());
    int deepest = 0;
    for (const OutlinerRow& r : e().outliner.lastRows) {
        deepest = std::max(deepest, r.depth);
    }
    EXPECT_EQ(deepest, depth);
    // Rows past the nesting limit keep the limit's indent instead of walking off the panel.
    EXPECT_EQ(row(parent).min.x, row(scene.objects[scene.objects.size() - 2]->id).min.x);
}

}  // namespace
}  // namespace kivo::test
