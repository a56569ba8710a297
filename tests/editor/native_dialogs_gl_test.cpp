// Real native dialogs: SDL shows them through the zenity helper on the test's display, and real
// X key presses (xdotool) answer them. Needs zenity and xdotool; each test runs with a private
// HOME so the dialog helper's settings land in a temporary folder.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "editor/editor_test_support.h"
#include "io/files.h"

namespace kivo::test {
namespace {

bool onPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The first visible dialog window of the helper, waited for up to 2 minutes; 0 when none came.
unsigned long waitForDialogWindow() {
    FILE* pipe = popen("timeout 120 xdotool search --sync --onlyvisible --class zenity 2>/dev/null | head -1", "r");
    if (pipe == nullptr) {
        return 0;
    }
    unsigned long window = 0;
    if (std::fscanf(pipe, "%lu", &window) != 1) {
        window = 0;
    }
    pclose(pipe);
    return window;
}

void xdotool(const std::string& arguments) {
    const int status = std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(status, 0) << arguments;
}

// Focuses the dialog, presses `before`, types the text; `keys` follow, each pressed alone.
void answerDialog(unsigned long window, const std::string& before, const std::string& text,
                  const std::vector<std::string>& keys) {
    xdotool("windowfocus --sync " + std::to_string(window));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (!before.empty()) {
        xdotool("key " + before);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (!text.empty()) {
        xdotool("type --delay 15 '" + text + "'");
    }
    for (const std::string& key : keys) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        xdotool("key " + key);
    }
}

class NativeDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!onPath("zenity") || !onPath("xdotool")) {
            GTEST_SKIP() << "zenity and xdotool are needed";
        }
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", home.path.c_str(), 1);
    }
    void TearDown() override {
        if (!savedHome.empty()) {
            setenv("HOME", savedHome.c_str(), 1);
        }
    }
    // Draws frames until `done` holds, for at most 2 minutes.
    static bool frameUntil(EditorHarness& h, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            h.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    TempDir home;
    TempDir dir;
    std::string savedHome;
};

TEST_F(NativeDialogs, SaveAndOpenThroughRealDialogsAnsweredWithKeyPresses) {
    EditorHarness h;
    std::string error;
    ASSERT_TRUE(h.start(&error)) << error;
    Editor& e = h.editor();
    e.splash.done = true;
    h.frames(2);

    // Save As: the dialog proposes Untitled.kivo; the typed path replaces it.
    e.document.addCamera();
    const std::string saved = dir.file("FromDialog.kivo");
    pressChord(h, ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S);
    EXPECT_TRUE(e.fileDialogs.isBusy());
    const unsigned long saveWindow = waitForDialogWindow();
    ASSERT_NE(saveWindow, 0u) << "no dialog window appeared";
    answerDialog(saveWindow, "ctrl+a", saved, {"Return"});
    ASSERT_TRUE(frameUntil(h, [&] { return !e.fileDialogs.isBusy(); }));
    h.frame();
    EXPECT_EQ(e.document.scenePath, saved);
    EXPECT_FALSE(e.document.dirty);
    EditorDocument reread;
    ASSERT_TRUE(reread.openScene(saved, nullptr, nullptr));
    EXPECT_EQ(reread.state.scene.objects.size(), 6u);

    // Open a project: the folder chooser behind "Browse..." fills the path, which then opens.
    const std::string root = dir.file("Chosen");
    {
        Project project;
        ASSERT_TRUE(project.create(root, nullptr));
        EditorDocument scene;
        scene.addCamera();
        scene.addCamera();
        ASSERT_TRUE(scene.saveSceneAs(root + "/Scenes/Main.kivo", nullptr));
    }
    pressChord(h, ImGuiMod_Ctrl | ImGuiKey_O);
    h.frame();
    ASSERT_EQ(topPopup(), "Project Folder");
    const float browseWidth = ImGui::CalcTextSize("Browse...").x + ImGui::GetStyle().FramePadding.x * 2;
    ASSERT_TRUE(clickPopupButton(h, "Project Folder", "Browse...", 1, 0, browseWidth));
    const unsigned long folderWindow = waitForDialogWindow();
    ASSERT_NE(folderWindow, 0u);
    // A leading slash opens the location field; the rest is typed once it is there.
    answerDialog(folderWindow, "slash", root.substr(1) + "/", {"Return", "Return"});
    ASSERT_TRUE(frameUntil(h, [&] { return !e.fileDialogs.isBusy(); }));
    h.frame();
    EXPECT_EQ(e.prompts.typedPath, root);
    ASSERT_TRUE(clickPopupButton(h, "Project Folder", "Open Project", 0, 0, 140));
    EXPECT_EQ(e.project.root, root);
    EXPECT_EQ(e.document.scenePath, root + "/Scenes/Main.kivo");
    EXPECT_EQ(e.document.state.scene.objects.size(), 7u);

    // A cancelled dialog changes nothing and opens no popup.
    e.project = Project();
    e.document = EditorDocument();
    const std::string path = e.document.scenePath;
    pressChord(h, ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S);
    const unsigned long cancelWindow = waitForDialogWindow();
    ASSERT_NE(cancelWindow, 0u);
    answerDialog(cancelWindow, "", "", {"Escape"});
    ASSERT_TRUE(frameUntil(h, [&] { return !e.fileDialogs.isBusy(); }));
    h.frame();
    EXPECT_EQ(topPopup(), "");
    EXPECT_EQ(e.document.scenePath, path);
}

TEST_F(NativeDialogs, AnAnswerAfterTheDialogsAreGoneTouchesOnlyLiveMemory) {
    EditorHarness h;
    std::string error;
    ASSERT_TRUE(h.start(&error)) << error;
    auto dialogs = std::make_unique<FileDialogs>();
    dialogs->window = h.app.window;
    dialogs->show(false, static_cast<int32_t>(FileDialogPurpose::ImportObj), 1,
                  fileDialogFilters(FileDialogPurpose::ImportObj), dir.path);
    const std::weak_ptr<FileDialogQueue> queue = dialogs->queue;
    const unsigned long window = waitForDialogWindow();
    ASSERT_NE(window, 0u);
    // The owner goes away while the dialog is still open; its answer must land in the queue the
    // request still holds (AddressSanitizer reports any touch of freed memory).
    dialogs.reset();
    EXPECT_FALSE(queue.expired());
    answerDialog(window, "", "", {"Escape"});
    ASSERT_TRUE(frameUntil(h, [&] { return queue.expired(); })) << "the request was never answered";
}

}  // namespace
}  // namespace kivo::test
