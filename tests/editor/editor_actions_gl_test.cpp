// The editor's file actions through the real frame: the "Unsaved Changes" prompt in front of
// every action that discards edits, with each answer; files dropped or named on the command
// line, routed by type; the typed-path and project-folder popups; and failing file operations,
// which leave the document, the project and the files on disk as they were.
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <SDL3/SDL_filesystem.h>
#include <gtest/gtest.h>

#include "editor/editor_test_support.h"
#include "io/files.h"
#include "io/scene_file_reader.h"
#include "support/menu_driver.h"

namespace kivo::test {
namespace {

// Counts the objects in the editor's open document, not in any file on disk.
size_t objectCount(Editor& e) { return e.document.state.scene.objects.size(); }

// Objects in a scene file, or -1 when it does not load.
int objectsInFile(const std::string& path) {
    // A separate document loads the file, so the count shows what is on disk and leaves the
    // editor's own document alone.
    EditorDocument probe;
    if (!probe.openScene(path, nullptr, nullptr)) {
        return -1;
    }
    return static_cast<int>(probe.state.scene.objects.size());
}

// A scene file with the default scene and `extraCameras` more objects.
void writeScene(const std::string& path, int extraCameras = 0) {
    // A new document starts with the default scene of 5 objects, so extraCameras = 2 gives a file
    // of 7.
    EditorDocument document;
    for (int i = 0; i < extraCameras; ++i) {
        document.addCamera();
    }
    // In gtest, a failed ASSERT here returns only from this helper; the calling test goes on.
    ASSERT_TRUE(document.saveSceneAs(path, nullptr));
}

// Each test gets a started editor harness and a temporary folder, built fresh in SetUp. Members
// are built in declaration order, so h exists before menus takes a reference to it, and they are
// destroyed in reverse order.
class EditorActions : public ::testing::Test {
  public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(h.start(&error)) << error;
        // Marking the splash done before the first frames means the actions below start from the
        // editor itself and no splash state is left waiting.
        h.editor().splash.done = true;
        h.frames(2);
    }
    Editor& e() { return h.editor(); }
    // Creates a project at root and saves the current document as its Main scene, so
    // document.scenePath points inside the project afterwards.
    void startProject(const std::string& root) {
        ASSERT_TRUE(e().project.create(root, nullptr));
        ASSERT_TRUE(e().document.saveSceneAs(root + "/Scenes/Main.kivo", nullptr));
    }

    NoDialogHelpers helpers;
    TempDir dir;
    EditorHarness h;
    MenuDriver menus{h};
};

TEST_F(EditorActions, UnsavedChangesPromptGuardsEveryDiscardingActionWithEachAnswer) {
    // One action that can discard edits. ran must be false while the prompt is open and true once
    // the action has gone through.
    struct Action {
        const char* name;
        bool needsProject;
        std::function<void(EditorActions&)> trigger;
        std::function<bool(Editor&)> ran;
    };
    // root is removed and rebuilt on each pass; the loose scene is written once and shared by all
    // passes.
    const std::string root = dir.file("project");
    const std::string loose = dir.file("other.kivo");
    writeScene(loose, 2);
    // For "new scene" the project already holds Main and Second, so a third scene proves the
    // action ran.
    const Action actions[] = {
        {"new project", false, [](EditorActions& t) { pressChord(t.h, ImGuiMod_Ctrl | ImGuiKey_N); },
         [](Editor& ed) { return topPopup() == "Project Folder" && ed.prompts.projectFolderMode == 1; }},
        {"open project", false, [](EditorActions& t) { pressChord(t.h, ImGuiMod_Ctrl | ImGuiKey_O); },
         [](Editor& ed) { return topPopup() == "Project Folder" && ed.prompts.projectFolderMode == 2; }},
        {"new scene", true, [](EditorActions& t) { ASSERT_TRUE(t.menus.click({"Scene", "New Scene..."})); },
         [](Editor& ed) { return ed.project.scenes.size() == 3; }},
        {"open a project scene", true, [](EditorActions& t) { ASSERT_TRUE(t.menus.click({"Scene", "Second@1"})); },
         [](Editor& ed) { return fileNameOf(ed.document.scenePath) == "Second.kivo"; }},
        {"open a dropped scene file", false, [&](EditorActions& t) { t.e().handleDroppedFile(loose); },
         [&](Editor& ed) { return ed.document.scenePath == loose; }},
        {"quit", false, [](EditorActions& t) { pressChord(t.h, ImGuiMod_Ctrl | ImGuiKey_Q); },
         [](Editor& ed) { return ed.quitRequested; }},
    };
    // SaveFails is last, so the loop from Save to SaveFails covers all five answers.
    enum Answer { Save, DontSave, Cancel, Escape, SaveFails };
    const char* answerNames[] = {"Save", "Don't Save", "Cancel", "Escape", "a failing Save"};
    for (const Action& action : actions) {
        for (int answer = Save; answer <= SaveFails; ++answer) {
            SCOPED_TRACE(std::string(action.name) + " answered with " + answerNames[answer]);
            // Each action and answer pair starts with no project folder on disk, an empty project
            // and no pending quit.
            std::filesystem::remove_all(root);
            e().project = Project();
            e().quitRequested = false;
            // Actions that need no project work on a loose scene in the temp folder; the others
            // work on the project's Main scene.
            std::string scenePath = dir.file("current.kivo");
            if (action.needsProject) {
                startProject(root);
                std::string second;
                ASSERT_TRUE(e().project.addScene("Second", &second, nullptr));
                writeScene(second);
                scenePath = root + "/Scenes/Main.kivo";
            }
            // The file gets the default 5 objects. The added camera then brings the document to 6
            // and makes it dirty, which is what triggers the prompt.
            ASSERT_TRUE(e().document.saveSceneAs(scenePath, nullptr));
            e().document.addCamera();
            ASSERT_TRUE(e().document.dirty);
            // The document is pointed at a folder that is never created, so the Save answer cannot
            // write. The local scenePath still names the real file, which must keep its 5 objects.
            if (answer == SaveFails) {
                e().document.scenePath = dir.file("missing-folder/current.kivo");
            }
            h.frame();

            // The action asks first: the prompt is on top and the action has not run yet, but it
            // is recorded as pending.
            action.trigger(*this);
            h.frame();
            ASSERT_EQ(topPopup(), "Unsaved Changes");
            EXPECT_FALSE(action.ran(e()));
            EXPECT_EQ(e().pendingAction == PendingAction::None, false);

            switch (answer) {
                case Save:
                case SaveFails:
                    ASSERT_TRUE(clickPopupButton(h, "Unsaved Changes", "Save", 0, buttonLeft(0)));
                    break;
                case DontSave:
                    ASSERT_TRUE(clickPopupButton(h, "Unsaved Changes", "Don't Save", 0, buttonLeft(1)));
                    break;
                case Cancel:
                    ASSERT_TRUE(clickPopupButton(h, "Unsaved Changes", "Cancel", 0, buttonLeft(2)));
                    break;
                case Escape:
                    pressChord(h, ImGuiKey_Escape);
                    break;
            }
            h.frame();
            // Only Save and Don't Save let the action run. A failed save drops the action, so the
            // edits are not lost.
            const bool runs = answer == Save || answer == DontSave;
            EXPECT_EQ(action.ran(e()), runs);
            EXPECT_EQ(e().pendingAction, PendingAction::None);
            // The worked count: Save writes the edited document (5 + 1 camera = 6); every other
            // answer leaves the file at 5.
            if (answer == Save) {
                EXPECT_EQ(objectsInFile(scenePath), 6) << "the edit was saved first";
            } else {
                EXPECT_EQ(objectsInFile(scenePath), 5) << "the file was not touched";
            }
            // With no run, the document keeps its 6 unsaved objects.
            if (answer == Cancel || answer == Escape || answer == SaveFails) {
                EXPECT_TRUE(e().document.dirty);
                EXPECT_EQ(objectCount(e()), 6u);
            }
            if (answer == SaveFails) {
                EXPECT_EQ(e().prompts.errorTitle, "Save failed");
                EXPECT_EQ(topPopup(), "Error##modal");
            }
            // Popups are closed and the document replaced, so the next pass starts from an empty,
            // clean editor.
            closePopups(h);
            e().document = EditorDocument();
        }
    }
}

TEST_F(EditorActions, SaveOfAnUntitledSceneAsksForAPathThenRunsTheWaitingAction) {
    const std::string typed = dir.file("Typed");
    // The default document has no path yet, so a Save must first ask where to write.
    e().document.addCamera();
    pressChord(h, ImGuiMod_Ctrl | ImGuiKey_Q);
    h.frame();
    ASSERT_EQ(topPopup(), "Unsaved Changes");
    ASSERT_TRUE(clickPopupButton(h, "Unsaved Changes", "Save", 0, buttonLeft(0)));
    h.frame();
    // No dialog helper: the typed-path popup stands in, proposing Untitled.kivo in the home or
    // Documents folder, with the keyboard in its field.
    ASSERT_EQ(topPopup(), "Enter File Path");
    EXPECT_EQ(fileNameOf(e().prompts.typedPath), "Untitled.kivo");
    EXPECT_FALSE(e().prompts.typedPathNote.empty());
    EXPECT_FALSE(e().quitRequested);
    // The typed path is tied to a remembered ask that carries both its purpose and the action to
    // run afterwards. That is how the quit waits until the save has happened.
    ASSERT_EQ(e().dialogAsks.count(e().prompts.typedPathAskId), 1u);
    EXPECT_EQ(e().dialogAsks.at(e().prompts.typedPathAskId).purpose, FileDialogPurpose::SaveSceneAs);
    EXPECT_EQ(e().dialogAsks.at(e().prompts.typedPathAskId).afterwards, PendingAction::Quit);
    clearField(h);
    typeLine(h, typed);
    h.frame();
    // The typed name has no extension, so ".kivo" is added. The file then holds 5 default objects
    // plus the camera.
    EXPECT_EQ(objectsInFile(typed + ".kivo"), 6) << "\".kivo\" added to the typed path";
    EXPECT_EQ(e().document.scenePath, typed + ".kivo");
    EXPECT_TRUE(e().quitRequested) << "the quit waited for the save";

    // Cancelling the typed path of a Save As drops the waiting quit.
    e().quitRequested = false;
    // A fresh untitled document is edited again, to walk the same path up to the typed-path popup.
    e().document = EditorDocument();
    e().document.addCamera();
    pressChord(h, ImGuiMod_Ctrl | ImGuiKey_Q);
    h.frame();
    ASSERT_TRUE(clickPopupButton(h, "Unsaved Changes", "Save", 0, buttonLeft(0)));
    h.frame();
    ASSERT_EQ(topPopup(), "Enter File Path");
    ASSERT_TRUE(clickPopupButton(h, "Enter File Path", "Cancel", 0, buttonLeft(1)));
    EXPECT_EQ(e().pendingAction, PendingAction::None);
    // Cancel clears the pending action and also forgets the ask, so no later typed path can revive
    // the quit.
    EXPECT_TRUE(e().dialogAsks.empty()) << "the cancelled ask was kept";
    EXPECT_FALSE(e().quitRequested);
    EXPECT_TRUE(e().document.dirty);

    // Enter on an empty field only closes the popup.
    pressChord(h, ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S);
    h.frame();
    ASSERT_EQ(topPopup(), "Enter File Path");
    // With the field cleared, Enter has nothing to act on. It closes the popup, saves nothing and
    // raises no error.
    clearField(h);
    pressChord(h, ImGuiKey_Enter);
    h.frame();
    EXPECT_EQ(topPopup(), "");
    EXPECT_TRUE(e().document.dirty);
    EXPECT_EQ(e().prompts.errorTitle, "");
}

TEST_F(EditorActions, TypedPathsExportAndImport) {
    // Each case drives a menu to the typed-path popup, types a path and checks the result.
    const struct {
        std::vector<std::string> menu;
        std::string typed;
        std::function<void(EditorActions&)> check;
    } cases[] = {
        {{"File", "Export", "glTF Binary (.glb)", "Entire Scene..."}, dir.file("scene"),
         [&](EditorActions& t) {
             EXPECT_TRUE(fileExists(dir.file("scene.glb")));
             EXPECT_EQ(t.e().statusLine.text, "Exported " + dir.file("scene.glb"));
         }},
        {{"File", "Export", "OBJ (.obj)", "Entire Scene..."}, dir.file("scene.OBJ"),
         [&](EditorActions& t) {
             EXPECT_TRUE(fileExists(dir.file("scene.OBJ")));
             EXPECT_EQ(t.e().statusLine.text, "Exported 2 object(s) to " + dir.file("scene.OBJ"));
         }},
        {{"File", "Import", "Wavefront OBJ (.obj)..."}, fixture("import/shapes.obj"),
         [&](EditorActions& t) {
             EXPECT_GT(objectCount(t.e()), 5u);
             EXPECT_EQ(t.e().statusLine.text.rfind("Imported shapes.obj: ", 0), 0u) << t.e().statusLine.text;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh document per case means exports see the default scene, and the import count
        // starts at 5.
        e().document = EditorDocument();
        ASSERT_TRUE(menus.click(c.menu));
        h.frame();
        ASSERT_EQ(topPopup(), "Enter File Path");
        clearField(h);
        typeLine(h, c.typed);
        h.frame();
        c.check(*this);
    }
}

TEST_F(EditorActions, EnterOnATypedPathWhoseActionFailsLeavesTheErrorBoxOpen) {
    // The folder is never created, so every write below fails.
    const std::string missing = dir.file("no-such-folder");
    const struct {
        const char* name;
        std::function<void(EditorActions&)> ask;
        std::string typed;
    } cases[] = {
        {"Save As", [](EditorActions& t) { pressChord(t.h, ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S); },
         missing + "/Level.kivo"},
        {"GLB export",
         [](EditorActions& t) { ASSERT_TRUE(t.menus.click({"File", "Export", "glTF Binary (.glb)", "Entire Scene..."})); },
         missing + "/scene.glb"},
        {"OBJ export",
         [](EditorActions& t) { ASSERT_TRUE(t.menus.click({"File", "Export", "OBJ (.obj)", "Entire Scene..."})); },
         missing + "/scene.obj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e().document = EditorDocument();
        // Clearing errorTitle stops a title left over from the previous case from passing this
        // one.
        e().prompts.errorTitle.clear();
        c.ask(*this);
        h.frame();
        ASSERT_EQ(topPopup(), "Enter File Path");
        clearField(h);
        typeLine(h, c.typed);  // Enter pressed in one frame, released in the next
        // Two frames cover the press and the release of Enter that typeLine ends with. The error
        // box must survive both.
        h.frames(2);
        EXPECT_FALSE(e().prompts.errorTitle.empty());
        EXPECT_EQ(topPopup(), "Error##modal") << "the error box closed on the Enter that confirmed the path";
        // A later Enter is the user's answer to the box.
        pressChord(h, ImGuiKey_Enter);
        h.frame();
        EXPECT_EQ(topPopup(), "");
    }
}

TEST_F(EditorActions, ProjectFolderPopupCreatesAndOpensProjects) {
    const std::string root = dir.file("Game");
    pressChord(h, ImGuiMod_Ctrl | ImGuiKey_N);
    h.frame();
    ASSERT_EQ(topPopup(), "Project Folder");
    // The field has no focus yet: click it, then type.
    ImGuiWindow* popup = ImGui::FindWindowByName("Project Folder");
    ASSERT_NE(popup, nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The click point is measured up from the popup's bottom edge using the style's padding and
    // spacing, so it follows the popup's size instead of fixed pixels.
    const float fieldY = popup->Pos.y + popup->Size.y - style.WindowPadding.y -
                         2.5f * ImGui::GetFrameHeight() - 2 * style.ItemSpacing.y;
    h.click(popup->Pos.x + popup->Size.x * 0.5f, fieldY);
    typeLine(h, root);
    h.frame();
    // Creating a project also creates and saves its Main scene with the default 5 objects. The
    // document is clean afterwards.
    EXPECT_EQ(e().project.root, root);
    EXPECT_EQ(e().document.scenePath, root + "/Scenes/Main.kivo");
    EXPECT_FALSE(e().document.dirty);
    EXPECT_EQ(objectsInFile(root + "/Scenes/Main.kivo"), 5);
    EXPECT_EQ(e().statusLine.text, "Created project " + root);

    // Open it again from a fresh editor state, through the button this time.
    e().project = Project();
    e().document = EditorDocument();
    pressChord(h, ImGuiMod_Ctrl | ImGuiKey_O);
    h.frame();
    ASSERT_EQ(topPopup(), "Project Folder");
    // The field is set directly to the manifest's path. The checks show it still opens the project
    // at root.
    e().prompts.typedPath = root + "/project.json";
    h.frame();
    ASSERT_TRUE(clickPopupButton(h, "Project Folder", "Open Project", 0, 0, 140));
    EXPECT_EQ(e().project.root, root);
    EXPECT_EQ(e().document.scenePath, root + "/Scenes/Main.kivo");
    EXPECT_EQ(e().statusLine.text, "Opened project " + root);

    // Creating where a project already is fails and changes nothing.
    pressChord(h, ImGuiMod_Ctrl | ImGuiKey_N);
    h.frame();
    e().prompts.typedPath = root;
    h.frame();
    // root already holds a project, so creation fails and project.root stays as it was.
    ASSERT_TRUE(clickPopupButton(h, "Project Folder", "Create Project", 0, 0, 140));
    h.frame();
    EXPECT_EQ(e().prompts.errorTitle, "Could not create project");
    EXPECT_EQ(topPopup(), "Error##modal");
    EXPECT_EQ(e().project.root, root);
}

TEST_F(EditorActions, DroppedFilesAreRoutedByType) {
    const std::string root = dir.file("Level");
    {
        Project project;
        ASSERT_TRUE(project.create(root, nullptr));
        std::string second;
        ASSERT_TRUE(project.addScene("Second", &second, nullptr));
        writeScene(root + "/Scenes/Main.kivo");
        // Second gets one extra camera, 6 objects in all, so opening it can be told apart from
        // Main's 5.
        writeScene(second, 1);
        // Main stays the active scene on disk.
        ASSERT_TRUE(project.setActiveScene(root + "/Scenes/Main.kivo", nullptr));
    }
    const std::string loose = dir.file("Loose.kivo");
    writeScene(loose, 3);
    // A folder named like a scene file, to check that routing does not go by the name alone.
    std::filesystem::create_directory(dir.file("folder.kivo"));
    writeText(dir.file("notes.txt"), "hello");
    // The upper-case extension checks that image detection ignores letter case.
    std::filesystem::copy_file(fixture("import/brick.png"), dir.file("PHOTO.PNG"));

    struct Case {
        const char* name;
        std::function<void(Editor&)> setup;
        std::string path;
        std::function<void(Editor&)> check;
    };
    // Builds a setup that replaces the selection with the objects of that name. If none match,
    // nothing is selected.
    const auto selectOnly = [](const char* name) {
        return [=](Editor& ed) {
            for (const auto& object : ed.document.state.scene.objects) {
                if (object->name == name) {
                    ed.document.selectObjects({object->id}, SelectOp::Replace);
                }
            }
        };
    };
    // Every case starts from a fresh document and an empty project, so cases do not depend on
    // their order.
    const Case cases[] = {
        {"image with a mesh object active", selectOnly("Cube"), dir.file("PHOTO.PNG"),
         [](Editor& ed) {
             const SceneObject* cube = ed.document.activeObject();
             const Material& material = ed.document.state.scene.materials[cube->material];
             EXPECT_GE(material.baseColorTexture, 0);
             EXPECT_EQ(ed.statusLine.text.rfind("Texture PHOTO.PNG (", 0), 0u) << ed.statusLine.text;
         }},
        {"image without a mesh object", selectOnly("Light"), dir.file("PHOTO.PNG"),
         [](Editor& ed) {
             EXPECT_EQ(ed.statusLine.text, "Select a mesh object, then drop the image to use it as its texture");
             // Refusing the image leaves the undo stack empty, so nothing was changed.
             EXPECT_TRUE(ed.document.history.undoStack.empty());
         }},
        {"model", nullptr, fixture("import/shapes.obj"),
         [](Editor& ed) {
             EXPECT_GT(objectCount(ed), 5u);
             EXPECT_EQ(ed.statusLine.text.rfind("Imported shapes.obj: ", 0), 0u);
         }},
        {"fbx model", nullptr, fixture("import/nested.fbx"),
         [](Editor& ed) { EXPECT_EQ(ed.statusLine.text.rfind("Imported nested.fbx: ", 0), 0u) << ed.statusLine.text; }},
        {"loose scene closes the project",
         [&](Editor& ed) { ASSERT_TRUE(ed.project.open(root, nullptr)); }, loose,
         [&](Editor& ed) {
             EXPECT_EQ(ed.document.scenePath, loose);
             // The loose file was written with 3 extra cameras: 5 + 3 = 8.
             EXPECT_EQ(objectCount(ed), 8u);
             EXPECT_TRUE(ed.project.root.empty());
             EXPECT_EQ(ed.statusLine.text, "Opened scene " + loose);
         }},
        {"scene of a project opens the project", nullptr, root + "/Scenes/Second.kivo",
         [&](Editor& ed) {
             EXPECT_EQ(ed.project.root, root);
             // activeScene is kept relative to the project root.
             EXPECT_EQ(ed.project.activeScene, "Scenes/Second.kivo");
             EXPECT_EQ(objectCount(ed), 6u);
             // Opening Second makes it the active scene in the manifest on disk, replacing the
             // Main that was set above.
             EXPECT_NE(readText(root + "/project.json").find("Scenes/Second.kivo"), std::string::npos);
         }},
        {"folder", nullptr, dir.file("folder.kivo"),
         [](Editor& ed) { EXPECT_EQ(ed.prompts.errorTitle, "Could not open project"); }},
        {"anything else", nullptr, dir.file("notes.txt"),
         [](Editor& ed) { EXPECT_EQ(ed.statusLine.text, "Cannot open notes.txt: drop a .fbx, .obj or .kivo file"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closePopups(h);
        e().document = EditorDocument();
        e().project = Project();
        e().prompts.errorTitle.clear();
        if (c.setup) {
            c.setup(e());
        }
        e().handleDroppedFile(c.path);
        h.frame();
        c.check(e());
    }
}

TEST_F(EditorActions, DialogsStartInTheProjectTheScenesFolderOrHome) {
    // No project, no file: the Documents folder, or home where there is none; "Untitled" names a save.
    const char* documents = SDL_GetUserFolder(SDL_FOLDER_DOCUMENTS);
    // Falls back to home only when the Documents folder is unknown.
    const char* userFolder = documents != nullptr ? documents : SDL_GetUserFolder(SDL_FOLDER_HOME);
    ASSERT_NE(userFolder, nullptr);
    e().showFileDialog(true, FileDialogPurpose::ExportGlb);
    h.frame();
    // A save dialog proposes "Untitled" with the extension of its purpose, in the user folder.
    EXPECT_EQ(e().prompts.typedPath, pathToUtf8(utf8ToPath(userFolder) / "Untitled.glb"));
    closePopups(h);
    // A saved loose scene: its folder and its name.
    const std::string scenes = dir.file("scenes");
    std::filesystem::create_directory(scenes);
    ASSERT_TRUE(e().document.saveSceneAs(scenes + "/Level.kivo", nullptr));
    e().showFileDialog(true, FileDialogPurpose::ExportObj);
    h.frame();
    // With a saved scene, an export proposes the scene's folder and name with the export's
    // extension.
    EXPECT_EQ(e().prompts.typedPath, scenes + "/Level.obj");
    closePopups(h);
    e().showFileDialog(false, FileDialogPurpose::ImportFbx);
    h.frame();
    // An open dialog proposes only the folder.
    EXPECT_EQ(e().prompts.typedPath, scenes);
    EXPECT_FALSE(e().prompts.typedPathIsSave);
    EXPECT_EQ(topPopup(), "Enter File Path");
    // Confirming the proposed folder as-is tries to import a directory, which fails.
    ASSERT_TRUE(clickPopupButton(h, "Enter File Path", "Open", 0, buttonLeft(0)));
    EXPECT_EQ(e().prompts.errorTitle, "Import failed") << "the proposed folder is no model";
    closePopups(h);
    // A project: its root, whatever the scene.
    const std::string root = dir.file("Proj");
    // Once a project is open, its root is proposed, whatever scene is open.
    ASSERT_TRUE(e().project.create(root, nullptr));
    e().showFileDialog(false, FileDialogPurpose::LoadTexture);
    h.frame();
    EXPECT_EQ(e().prompts.typedPath, root);
    closePopups(h);
    // Save As with a project open only explains why not.
    e().saveSceneAs(PendingAction::None);
    h.frame();
    EXPECT_EQ(e().prompts.errorTitle, "Save Scene As unavailable");
    EXPECT_EQ(e().prompts.errorDetail, "Use Scene > New Scene to add another scene to this project.");
    EXPECT_FALSE(e().fileDialogs.isBusy());
    closePopups(h);
    // Without a folder chooser, "Browse..." leaves the typed folder to the user and says so.
    pressChord(h, ImGuiMod_Ctrl | ImGuiKey_O);
    h.frame();
    // Width of an ImGui button sized to its label: text width plus frame padding on both sides.
    const float browseWidth = ImGui::CalcTextSize("Browse...").x + ImGui::GetStyle().FramePadding.x * 2;
    ASSERT_TRUE(clickPopupButton(h, "Project Folder", "Browse...", 1, 0, browseWidth));
    h.frame();
    EXPECT_EQ(topPopup(), "Project Folder");
    EXPECT_EQ(e().prompts.typedPath, "");
    EXPECT_EQ(e().statusLine.text.rfind("No folder chooser is available (", 0), 0u) << e().statusLine.text;
}

// The state a failed operation must leave alone.
struct Snapshot {
    // The parts of editor state a failed file operation must not change.
    std::string scenePath, projectRoot, activeScene;
    size_t objects = 0, undo = 0;
    bool dirty = false;
    static Snapshot of(Editor& e) {
        return {e.document.scenePath, e.project.root, e.project.activeScene,
                e.document.state.scene.objects.size(), e.document.history.undoStack.size(), e.document.dirty};
    }
    // The defaulted comparison (C++20) compares every field in declaration order.
    bool operator==(const Snapshot&) const = default;
};

TEST_F(EditorActions, FailedFileOperationsLeaveDocumentProjectAndFilesAsTheyWere) {
    // An open project with a changed scene.
    const std::string root = dir.file("Open");
    // startProject saves 5 objects, so the added camera leaves 6 in the document, unsaved.
    startProject(root);
    e().document.addCamera();
    const std::string goodScene = root + "/Scenes/Main.kivo";
    const std::string goodBytes = readText(goodScene);

    // Another project whose active scene is damaged, one whose scene is of a newer format.
    const std::string damagedRoot = dir.file("Damaged");
    {
        Project other;
        ASSERT_TRUE(other.create(damagedRoot, nullptr));
        // A truncated JSON text, so the scene cannot be parsed.
        writeText(damagedRoot + "/Scenes/Main.kivo", "{\"format\": \"KIVO\", \"objects\": [");
    }
    const std::string newerRoot = dir.file("Newer");
    {
        Project other;
        ASSERT_TRUE(other.create(newerRoot, nullptr));
        writeScene(newerRoot + "/Scenes/Main.kivo");
        std::string text = readText(newerRoot + "/Scenes/Main.kivo");
        // The 10 characters of "major": 1 are replaced by "major": 9, giving a file of a later
        // major format.
        const size_t major = text.find("\"major\": 1");
        ASSERT_NE(major, std::string::npos);
        text.replace(major, 10, "\"major\": 9");
        writeText(newerRoot + "/Scenes/Main.kivo", text);
    }
    // The manifest is read now, to show later that no failed open rewrote it.
    const std::string newerManifest = readText(newerRoot + "/project.json");
    // A folder with a model's extension, for both the import and the export-over-a-folder cases.
    std::filesystem::create_directory(dir.file("dir.obj"));
    writeText(dir.file("bad.png"), "not an image");
    // A line with two coordinates and a face that names vertices the file does not have.
    writeText(dir.file("bad.obj"), "v 1 2\nf 1 9 12\n");

    struct Case {
        const char* name;
        std::function<void(Editor&)> act;
        const char* title;
    };
    // All these failures are expected to report an error through the same modal.
    const Case cases[] = {
        {"scene file of a damaged project", [&](Editor& ed) { ed.openSceneFile(damagedRoot + "/Scenes/Main.kivo"); },
         "Could not open scene"},
        {"scene file of a newer format", [&](Editor& ed) { ed.openSceneFile(newerRoot + "/Scenes/Main.kivo"); },
         "Could not open scene"},
        {"project with a damaged scene", [&](Editor& ed) { ed.openProject(damagedRoot); }, "Could not open scene"},
        {"folder that is no project", [&](Editor& ed) { ed.openProject(dir.path); }, "Could not open project"},
        {"unreadable loose scene", [&](Editor& ed) { ed.openSceneFile(dir.file("dir.obj")); }, "Could not open project"},
        {"import of a folder", [&](Editor& ed) { ed.importModel(dir.file("dir.obj")); }, "Import failed"},
        {"import of a damaged model", [&](Editor& ed) { ed.importModel(dir.file("bad.obj")); }, "Import failed"},
        {"texture that is no image", [&](Editor& ed) { ed.loadTextureForMaterial(0, dir.file("bad.png")); },
         "Could not load the texture"},
        {"glb export into a missing folder",
         [&](Editor& ed) {
             // A remembered ask's id is passed straight to the result handler, as if the dialog
             // had returned this path.
             ed.handleFileDialogResult(ed.rememberDialogAsk(FileDialogPurpose::ExportGlb).id,
                                       dir.file("no/such/x.glb"));
         },
         "GLB export failed"},
        {"obj export over a folder",
         [&](Editor& ed) {
             ed.handleFileDialogResult(ed.rememberDialogAsk(FileDialogPurpose::ExportObj).id, dir.file("dir.obj"));
         },
         "OBJ export failed"},
    };
    // State is not reset between cases. Each case takes its own snapshot, so a change left by any
    // case would show up in that case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before = Snapshot::of(e());
        e().prompts.errorTitle.clear();
        c.act(e());
        h.frame();
        EXPECT_EQ(e().prompts.errorTitle, c.title);
        EXPECT_EQ(topPopup(), "Error##modal");
        // The document, project, undo depth and dirty flag are all exactly as before the failed
        // call.
        EXPECT_TRUE(Snapshot::of(e()) == before);
        closePopups(h);
    }
    EXPECT_EQ(readText(newerRoot + "/project.json"), newerManifest) << "a failed open writes no manifest";

    // Then Save goes to the open project's scene, never into the project that failed to open.
    EXPECT_TRUE(e().saveScene());
    EXPECT_EQ(objectsInFile(goodScene), 6);
    EXPECT_EQ(objectsInFile(damagedRoot + "/Scenes/Main.kivo"), -1);

    // A write that fails part-way (the file size limit stands in for a full disk) leaves the
    // saved file whole and the document unsaved.
    e().document.addCamera();
    // The bytes on disk before the failing save, to compare with afterwards.
    const std::string savedBytes = readText(goodScene);
    rlimit old{};
    // The current limit is kept so it can be put back right after the save.
    getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored, so a write past the size limit fails with an error rather than ending
    // the process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Caps files at 512 bytes for this process, so the write stops part-way.
    small.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = e().saveScene();
    // The limit and handler are restored at once, before any check, so later writes in the process
    // are unaffected.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(e().prompts.errorTitle, "Save failed");
    EXPECT_NE(e().prompts.errorDetail.find("Failed to write file"), std::string::npos) << e().prompts.errorDetail;
    // The earlier file is byte-for-byte intact, and no .tmp file remains beside it.
    EXPECT_EQ(readText(goodScene), savedBytes);
    EXPECT_FALSE(fileExists(goodScene + ".tmp"));
    EXPECT_TRUE(e().document.dirty);
    (void)goodBytes;
}

}  // namespace
}  // namespace kivo::test
