// The Explorer through the real editor frame: the listing, entering folders, opening and
// renaming scenes, and folders that change or vanish between frames.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "editor/panel_test_support.h"
#include "io/files.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

class Explorer : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        std::string error;
        ASSERT_TRUE(e().project.create(dir.file("Game"), &error)) << error;
        root = e().project.root;
        std::string second;
        ASSERT_TRUE(e().project.addScene("Level", &second, &error)) << error;
        for (const std::string& scene : e().project.scenes) {
            ASSERT_TRUE(EditorDocument().saveSceneAs(root + "/" + scene, &error)) << error;
        }
        std::ofstream(root + "/Scenes/Loose.kivo") << "{}";  // not in the manifest
        std::ofstream(root + "/%s%n%s.txt") << "x";
        e().explorer.root.clear();
        h().frames(2);
    }
    void TearDown() override { e().project = Project(); }
    std::vector<std::string> listed() {
        std::vector<std::string> result;
        for (const auto& row : e().explorer.rows) {
            result.push_back(fileNameOf(row.first));
        }
        return result;
    }
    ImVec2 rowSpot(const std::string& name) {
        for (const auto& row : e().explorer.rows) {
            if (fileNameOf(row.first) == name) {
                return ImVec2(row.second.min.x + 40, (row.second.min.y + row.second.max.y) * 0.5f);
            }
        }
        ADD_FAILURE() << name << " not listed";
        return ImVec2(0, 0);
    }
    void doubleClick(const std::string& name) {
        const ImVec2 p = rowSpot(name);
        h().click(p.x + 30, p.y + 200);  // elsewhere first, so the next two clicks are a double
        h().click(p.x, p.y);
        h().click(p.x, p.y);
        h().frames(2);
    }
    TempDir dir;
    std::string root;
};

TEST_F(Explorer, ListsTheProjectFolderAndEntersFolders) {
    EXPECT_EQ(listed(), (std::vector<std::string>{"Assets", "Scenes", "%s%n%s.txt", "project.json"}));
    doubleClick("Scenes");
    EXPECT_EQ(e().explorer.folder, root + "/Scenes");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Level.kivo", "Loose.kivo", "Main.kivo"}));

    // The folder vanishing from outside sends the panel back to the root.
    fs::remove_all(root + "/Scenes");
    h().frames(2);
    EXPECT_EQ(e().explorer.folder, root);
    EXPECT_EQ(listed().size(), 3u);
}

TEST_F(Explorer, DoubleClickOpensProjectScenesOnly) {
    doubleClick("Scenes");
    doubleClick("Loose.kivo");  // not part of the project: a plain file
    EXPECT_TRUE(e().document.scenePath.empty());
    doubleClick("Level.kivo");
    EXPECT_EQ(fileNameOf(e().document.scenePath), "Level.kivo");

    // With unsaved changes the prompt comes first.
    e().document.dirty = true;
    doubleClick("Main.kivo");
    EXPECT_EQ(fileNameOf(e().document.scenePath), "Level.kivo");
    EXPECT_EQ(e().pendingAction, PendingAction::OpenProjectScene);
    h().frames(2);
    EXPECT_EQ(topPopup(), "Unsaved Changes");
    closePopups(h());
    e().pendingAction = PendingAction::None;
}

TEST_F(Explorer, F2RenamesTheSceneAndRefusesWhatTheProjectRefuses) {
    doubleClick("Scenes");
    doubleClick("Level.kivo");
    ASSERT_EQ(fileNameOf(e().document.scenePath), "Level.kivo");
    const ImVec2 level = rowSpot("Level.kivo");
    h().click(level.x, level.y);
    pressChord(h(), ImGuiKey_F2);
    ASSERT_TRUE(e().explorer.renaming);
    EXPECT_EQ(e().explorer.renameText, "Level");

    // An existing name: the error box, and the field stays.
    h().click(level.x, level.y);
    clearField(h());
    typeLine(h(), "Main");
    h().frame();
    EXPECT_EQ(e().prompts.errorTitle, "Could not rename scene");
    EXPECT_TRUE(e().explorer.renaming);
    EXPECT_TRUE(fs::exists(root + "/Scenes/Level.kivo"));
    closePopups(h());

    h().click(level.x, level.y);
    clearField(h());
    typeLine(h(), "Castle");
    h().frame();
    EXPECT_FALSE(e().explorer.renaming);
    EXPECT_TRUE(fs::exists(root + "/Scenes/Castle.kivo"));
    EXPECT_FALSE(fs::exists(root + "/Scenes/Level.kivo"));
    EXPECT_EQ(fileNameOf(e().document.scenePath), "Castle.kivo");
    EXPECT_EQ(e().statusLine.text, "Renamed scene to Castle.kivo");

    // F2 on a file the manifest does not list does nothing.
    const ImVec2 loose = rowSpot("Loose.kivo");
    h().click(loose.x, loose.y);
    pressChord(h(), ImGuiKey_F2);
    EXPECT_FALSE(e().explorer.renaming);
}

TEST_F(Explorer, WithoutAProjectOnlyTheHintIsShown) {
    e().project = Project();
    h().frames(2);
    EXPECT_TRUE(e().explorer.rows.empty());
}

}  // namespace
}  // namespace kivo::test
