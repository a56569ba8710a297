// A file dialog's answer acts on what it was asked for, through the real editor frame: Save As,
// Export Selected (OBJ and GLB), the texture's "Load..." and Import are asked for from the menus
// and Properties, and answered (by the dialog, or typed into the "Enter File Path" popup that
// stands in for one) after another scene file was dropped on the window and opened. The dropped
// scene stays its file, no file is written under the answered name, the history stays empty and
// the status line says that nothing was done. Answered with no scene opened between, the answer
// acts on the scene, the selection and the material it was asked for. Every way of replacing the
// scene, New Scene and New Project included, makes a scene new to what was asked before.
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/panel_test_support.h"
#include "io/files.h"
#include "io/scene_file_reader.h"
#include "scene/scene_state_text.h"
#include "support/menu_driver.h"
#include "support/pixels.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

// How a case answers: the native dialog after a scene was dropped, the "Enter File Path" popup
// after a scene was dropped, or the native dialog with nothing opened between.
enum class Way { DialogAfterDrop, TypedPathAfterDrop, DialogInPlace };

class DialogAnswer;

struct AskedRow {
    const char* name;  // its part of the test's name
    FileDialogPurpose purpose;
    // Asks through the interface, with the Cube selected; the request runs in the last frame drawn.
    std::function<void(DialogAnswer&)> ask;
    // The path the answer gives.
    std::function<std::string(DialogAnswer&)> path;
    bool writesFile;  // the answer names a file to write
    // With nothing opened between (and the Plane selected after the ask): what the answer did.
    std::function<void(DialogAnswer&, const std::string& path)> acted;
};

class DialogAnswer : public PanelTest {
  public:
    using PanelTest::e;
    using PanelTest::h;
    void TearDown() override { closePopups(h()); }

    // Clicks the menu item without the frame after it: the dialog it shows cannot be shown (no
    // helper program), and its failure waits for the next frame.
    void askFromMenu(const std::vector<std::string>& path) {
        MenuItemSpot spot;
        ASSERT_TRUE(menus.locate(path, &spot));
        ASSERT_FALSE(spot.disabled);
        h().click(spot.x, spot.y);
    }
    void askForTexture() { clickInProperties("Load..."); }
    // A click on a button of Properties, scrolled into view; the request runs in the last frame.
    void clickInProperties(const char* button) {
        const WidgetRect rect = e().properties.widgetRect(button);
        ImGuiWindow* properties = ImGui::FindWindowByName("Properties");
        ASSERT_NE(properties, nullptr);
        if (rect.max.y > properties->InnerClipRect.Max.y) {
            ImGui::SetScrollY(properties, properties->Scroll.y + (rect.max.y - properties->InnerClipRect.Max.y) + 8);
            h().frames(2);
        }
        const WidgetRect shown = e().properties.widgetRect(button);
        ASSERT_GT(shown.max.x, shown.min.x) << "no " << button << " button";
        h().click((shown.min.x + shown.max.x) * 0.5f, (shown.min.y + shown.max.y) * 0.5f);
    }
    // The dialog just asked for stays open (holdDialogOpen); its ask's id is `heldAskId`.
    void holdDialogOpen(FileDialogPurpose purpose) { test::holdDialogOpen(e(), purpose, &heldAskId); }
    // The dialog held open last answers, or the one of `askId`.
    void answer(FileDialogPurpose purpose, const std::string& path, int32_t askId = 0) {
        queueDialogAnswer(e(), purpose, askId != 0 ? askId : heldAskId, path);
        h().frames(2);
    }
    void cancel(FileDialogPurpose purpose, int32_t askId) {
        FileDialogResult result;
        result.requestId = static_cast<int32_t>(purpose);
        result.askId = askId;
        e().fileDialogs.pushResult(std::move(result));
        h().frames(2);
    }
    // The name of the texture of the object's material; "" for none.
    std::string textureOf(const char* object) {
        const Scene& scene = e().document.state.scene;
        const int32_t texture = materialOf(object).baseColorTexture;
        return texture >= 0 && static_cast<size_t>(texture) < scene.textures.size()
                   ? scene.textures[static_cast<size_t>(texture)].name
                   : "";
    }
    // A change the scene's file does not hold, so that what would discard it asks first.
    void makeUnsaved() {
        e().document.addCamera();
        h().frames(2);
    }
    // Types the path into the "Enter File Path" popup, whose field has the keyboard, and Enter.
    void answerInPathPopup(const std::string& path) {
        ASSERT_EQ(topPopup(), "Enter File Path");
        clearField(h());
        typeLine(h(), path);
        h().frames(2);
    }
    // Drops the file on the window; the scene opens at once, nothing being unsaved.
    void dropScene(const std::string& path) {
        ASSERT_TRUE(h().dropFile(path));
        for (int i = 0; i < 20 && e().document.scenePath != path; ++i) h().frame();
        ASSERT_EQ(e().document.scenePath, path) << "the dropped scene did not open";
    }
    // A scene like the default one, its objects and materials named otherwise, saved.
    std::string otherSceneFile() { return saveRenamedDefaultScene(dir.file("other.kivo"), "Far "); }
    Material& materialOf(const char* object) {
        return e().document.state.scene.materials[static_cast<size_t>(objectNamed(e(), object).material)];
    }
    void check(const AskedRow& row, Way way);

    NoDialogHelpers helpers;
    TempDir dir;
    MenuDriver menus{h()};
    int32_t heldAskId = 0;
};

const char* const kNothingDone = "Nothing was done";

const AskedRow kRows[] = {
    {"SaveAs", FileDialogPurpose::SaveSceneAs, [](DialogAnswer& t) { t.askFromMenu({"File", "Save Scene As..."}); },
     [](DialogAnswer& t) { return t.dir.file("mine.kivo"); }, true,
     [](DialogAnswer& t, const std::string& path) {
         SceneFileData file;
         ASSERT_TRUE(loadSceneFile(path, &file, nullptr, nullptr));
         EXPECT_EQ(sceneText(file.scene), sceneText(t.e().document.state.scene));
         EXPECT_EQ(t.e().document.scenePath, path);
     }},
    {"ExportSelectedObj", FileDialogPurpose::ExportObjSelected,
     [](DialogAnswer& t) { t.askFromMenu({"File", "Export", "OBJ (.obj)", "Selected Objects..."}); },
     [](DialogAnswer& t) { return t.dir.file("mine.obj"); }, true,
     [](DialogAnswer&, const std::string& path) {
         const std::string text = readText(path);
         EXPECT_NE(text.find("Cube"), std::string::npos) << "the object selected when asked is missing";
         EXPECT_EQ(text.find("Plane"), std::string::npos) << "the object selected later was written";
     }},
    {"ExportSelectedGlb", FileDialogPurpose::ExportGlbSelected,
     [](DialogAnswer& t) { t.askFromMenu({"File", "Export", "glTF Binary (.glb)", "Selected Objects..."}); },
     [](DialogAnswer& t) { return t.dir.file("mine.glb"); }, true,
     [](DialogAnswer&, const std::string& path) {
         const std::string bytes = readText(path);
         EXPECT_NE(bytes.find("\"Cube\""), std::string::npos) << "the object selected when asked is missing";
         EXPECT_EQ(bytes.find("\"Plane\""), std::string::npos) << "the object selected later was written";
     }},
    {"TextureLoad", FileDialogPurpose::LoadTexture, [](DialogAnswer& t) { t.askForTexture(); },
     [](DialogAnswer&) { return fixture("import/brick.png"); }, false,
     [](DialogAnswer& t, const std::string&) {
         EXPECT_GE(t.materialOf("Cube").baseColorTexture, 0) << "the material asked for has no texture";
         EXPECT_LT(t.materialOf("Plane").baseColorTexture, 0) << "the material shown later got the texture";
         ASSERT_EQ(undoCount(t.e()), 1u);
         EXPECT_EQ(t.e().document.history.undoStack[0].label, "Set Texture");
     }},
    {"ImportObj", FileDialogPurpose::ImportObj,
     [](DialogAnswer& t) { t.askFromMenu({"File", "Import", "Wavefront OBJ (.obj)..."}); },
     [](DialogAnswer&) { return fixture("import/shapes.obj"); }, false,
     [](DialogAnswer& t, const std::string&) {
         ASSERT_EQ(undoCount(t.e()), 1u);
         EXPECT_EQ(t.e().document.history.undoStack[0].label, "Import shapes.obj");
     }},
};

void DialogAnswer::check(const AskedRow& row, Way way) {
    resetPanels(h());
    const std::string other = otherSceneFile();
    e().document.selectObjects({objectId(e(), "Cube")}, SelectOp::Replace);
    h().frames(2);
    e().statusLine.text.clear();
    const std::string path = row.path(*this);

    row.ask(*this);
    if (HasFatalFailure()) return;
    if (way == Way::TypedPathAfterDrop) {
        h().frame();
        ASSERT_EQ(topPopup(), "Enter File Path");
    } else {
        holdDialogOpen(row.purpose);
        if (HasFatalFailure()) return;
    }

    if (way == Way::DialogInPlace) {
        // What is selected or shown after the ask is not what was asked for.
        e().document.selectObjects({objectId(e(), "Plane")}, SelectOp::Replace);
        h().frames(2);
        answer(row.purpose, path);
        EXPECT_FALSE(e().fileDialogs.isBusy());
        EXPECT_EQ(e().statusLine.text.rfind(kNothingDone, 0), std::string::npos) << e().statusLine.text;
        if (row.writesFile) {
            ASSERT_TRUE(std::filesystem::exists(utf8ToPath(path))) << "nothing was written";
        }
        row.acted(*this, path);
        return;
    }

    dropScene(other);
    if (HasFatalFailure()) return;
    if (way == Way::DialogAfterDrop) {
        answer(row.purpose, path);
    } else {
        answerInPathPopup(path);
        if (HasFatalFailure()) return;
    }
    EXPECT_FALSE(e().fileDialogs.isBusy());
    EXPECT_EQ(topPopup(), "") << "a popup opened";
    SceneFileData file;
    ASSERT_TRUE(loadSceneFile(other, &file, nullptr, nullptr));
    EXPECT_EQ(sceneText(e().document.state.scene), sceneText(file.scene)) << "the dropped scene is not its file";
    EXPECT_EQ(e().document.scenePath, other);
    EXPECT_FALSE(e().document.dirty);
    EXPECT_EQ(undoCount(e()), 0u);
    if (row.writesFile) {
        EXPECT_FALSE(std::filesystem::exists(utf8ToPath(path))) << "a file was written under the answered name";
    }
    EXPECT_EQ(e().statusLine.text.rfind(kNothingDone, 0), 0u) << "the status line says: " << e().statusLine.text;
}

// One row of the table answered one way.
struct AnswerCase {
    size_t row;
    Way way;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << kRows[c.row].name << " way " << static_cast<int>(c.way); }

class DialogAnswerTable : public DialogAnswer, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(DialogAnswerTable, ActsOnWhatItWasAskedForAndOnNoSceneOpenedMeanwhile) {
    check(kRows[GetParam().row], GetParam().way);
    if (HasFailure()) {
        writePng(h().capture(), artifactPath("dialog_answer_" + std::to_string(GetParam().row) + "_" +
                                              std::to_string(static_cast<int>(GetParam().way)) + ".png"));
    }
}

std::vector<AnswerCase> allCases() {
    std::vector<AnswerCase> cases;
    for (size_t row = 0; row < std::size(kRows); ++row) {
        for (Way way : {Way::DialogAfterDrop, Way::TypedPathAfterDrop, Way::DialogInPlace}) {
            cases.push_back({row, way});
        }
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<AnswerCase>& info) {
    const char* const ways[] = {"DialogAfterDrop", "TypedPathAfterDrop", "DialogInPlace"};
    return std::string(kRows[info.param.row].name) + "_" + ways[static_cast<int>(info.param.way)];
}

INSTANTIATE_TEST_SUITE_P(Asked, DialogAnswerTable, ::testing::ValuesIn(allCases()), caseName);

// New Scene and New Project replace the document with a fresh one; what was kept for the scene
// before (a dialog's ask, a panel's object) must not take the fresh one for it.
TEST_F(DialogAnswer, NewSceneAndNewProjectMakeANewScene) {
    const uint64_t first = e().document.sceneGeneration;
    ASSERT_TRUE(menus.click({"File", "New Project..."}));
    ASSERT_EQ(topPopup(), "Project Folder");
    const std::string root = dir.file("Made");
    e().prompts.typedPath = root;
    ASSERT_TRUE(clickPopupButton(h(), "Project Folder", "Create Project", 0, 0, 140));
    ASSERT_EQ(e().project.root, root);
    const uint64_t created = e().document.sceneGeneration;
    EXPECT_GT(created, first) << "New Project";

    ASSERT_TRUE(menus.click({"Scene", "New Scene..."}));
    h().frame();
    ASSERT_EQ(e().project.scenes.size(), 2u);
    EXPECT_GT(e().document.sceneGeneration, created) << "New Scene";
}

// Dialogs are windows of their own, so the editor goes on while one is open: each answer acts on
// what its own dialog was asked for, also with two of one purpose open at once.
TEST_F(DialogAnswer, TwoLoadDialogsOpenAtOnceEachTextureTheirOwnMaterial) {
    const std::string second = dir.file("b.png");
    std::filesystem::copy_file(utf8ToPath(fixture("import/brick.png")), utf8ToPath(second));
    e().document.selectObjects({objectId(e(), "Cube")}, SelectOp::Replace);
    h().frames(2);
    askForTexture();
    holdDialogOpen(FileDialogPurpose::LoadTexture);
    const int32_t forCube = heldAskId;
    e().document.selectObjects({objectId(e(), "Plane")}, SelectOp::Replace);
    h().frames(2);
    askForTexture();
    holdDialogOpen(FileDialogPurpose::LoadTexture);
    const int32_t forPlane = heldAskId;
    ASSERT_NE(materialOf("Cube").name, materialOf("Plane").name);

    answer(FileDialogPurpose::LoadTexture, fixture("import/brick.png"), forCube);
    EXPECT_EQ(e().statusLine.text.rfind(kNothingDone, 0), std::string::npos) << e().statusLine.text;
    answer(FileDialogPurpose::LoadTexture, second, forPlane);
    EXPECT_EQ(e().statusLine.text.rfind(kNothingDone, 0), std::string::npos) << e().statusLine.text;
    EXPECT_EQ(textureOf("Cube"), "brick.png");
    EXPECT_EQ(textureOf("Plane"), "b.png");
    EXPECT_FALSE(e().fileDialogs.isBusy());
    EXPECT_TRUE(e().dialogAsks.empty());
}

// What a dialog was asked for may be gone by its answer, though the scene is the same: undo took
// the material or the object away, and a new one took its index or id. The answer reaches
// nothing and the status line says why.
TEST_F(DialogAnswer, AnAnswerWhoseMaterialOrObjectIsGoneReachesNothingAndSaysWhy) {
    struct GoneCase {
        const char* name;
        FileDialogPurpose purpose;
        std::function<void(DialogAnswer&)> ask;  // with what it is asked for shown and selected
        std::function<void(DialogAnswer&)> remake;  // undo, then a new one in its place
        const char* why;
        std::function<void(DialogAnswer&, const std::string& path)> nothingDone;
    };
    const std::string model = fixture("import/shapes.obj");
    const GoneCase cases[] = {
        {"an imported material", FileDialogPurpose::LoadTexture,
         [&](DialogAnswer& t) {
             ASSERT_TRUE(t.e().document.importModel(model, nullptr, nullptr));
             t.h().frames(2);
             t.askForTexture();
         },
         [&](DialogAnswer& t) {
             const int32_t asked = t.e().document.activeObject()->material;
             ASSERT_GE(asked, 0);
             const size_t materials = t.e().document.state.scene.materials.size();
             ASSERT_TRUE(t.e().document.undo());
             ASSERT_TRUE(t.e().document.importModel(model, nullptr, nullptr));
             ASSERT_EQ(t.e().document.state.scene.materials.size(), materials) << "the new ones take the same places";
             ASSERT_EQ(t.e().document.activeObject()->material, asked);
         },
         "the material", [](DialogAnswer&, const std::string&) {}},
        {"an added object", FileDialogPurpose::ExportObjSelected,
         [](DialogAnswer& t) {
             t.e().document.addPrimitive(PrimitiveType::Cube);
             t.h().frames(2);
             t.askFromMenu({"File", "Export", "OBJ (.obj)", "Selected Objects..."});
         },
         [](DialogAnswer& t) {
             const int32_t asked = t.e().document.state.selection.activeId;
             ASSERT_TRUE(t.e().document.undo());
             ASSERT_EQ(t.e().document.addPrimitive(PrimitiveType::Cube)->id, asked) << "the new one takes the same id";
         },
         "an object", [](DialogAnswer&, const std::string& path) {
             EXPECT_FALSE(std::filesystem::exists(utf8ToPath(path))) << "the new object was exported";
         }},
        {"a material made with New", FileDialogPurpose::LoadTexture,
         [](DialogAnswer& t) {
             t.e().document.selectObjects({objectId(t.e(), "Cube")}, SelectOp::Replace);
             t.h().frames(2);
             t.clickInProperties("New");
             t.h().frames(2);
             t.askForTexture();
         },
         [](DialogAnswer& t) {
             const int32_t asked = t.e().document.activeObject()->material;
             ASSERT_TRUE(t.e().document.undo());
             t.h().frames(2);
             t.clickInProperties("New");
             t.h().frames(2);
             ASSERT_EQ(t.e().document.activeObject()->material, asked) << "the new one takes the same place";
         },
         "the material", [](DialogAnswer&, const std::string&) {}},
        {"a duplicate", FileDialogPurpose::ExportObjSelected,
         [](DialogAnswer& t) {
             t.e().document.selectObjects({objectId(t.e(), "Cube")}, SelectOp::Replace);
             ASSERT_EQ(t.e().document.duplicateSelected(), 1);
             t.h().frames(2);
             t.askFromMenu({"File", "Export", "OBJ (.obj)", "Selected Objects..."});
         },
         [](DialogAnswer& t) {
             const int32_t asked = t.e().document.state.selection.activeId;
             ASSERT_TRUE(t.e().document.undo());
             ASSERT_EQ(t.e().document.duplicateSelected(), 1);
             ASSERT_EQ(t.e().document.state.selection.activeId, asked) << "the new one takes the same id";
         },
         "an object", [](DialogAnswer&, const std::string& path) {
             EXPECT_FALSE(std::filesystem::exists(utf8ToPath(path))) << "the new duplicate was exported";
         }},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetPanels(h());
        e().statusLine.text.clear();
        c.ask(*this);
        if (HasFatalFailure()) return;
        holdDialogOpen(c.purpose);
        if (HasFatalFailure()) return;
        c.remake(*this);
        if (HasFatalFailure()) return;
        const size_t entries = undoCount(e());
        const std::string scene = sceneText(e().document.state.scene);
        const std::string path = c.purpose == FileDialogPurpose::LoadTexture ? fixture("import/brick.png") : dir.file("gone.obj");
        answer(c.purpose, path);
        EXPECT_EQ(e().statusLine.text.rfind(std::string(kNothingDone) + ": " + c.why, 0), 0u) << e().statusLine.text;
        EXPECT_EQ(undoCount(e()), entries);
        EXPECT_EQ(sceneText(e().document.state.scene), scene) << "the answer reached the new one";
        c.nothingDone(*this, path);
        EXPECT_FALSE(e().fileDialogs.isBusy());
    }
}

// A greyed menu item greys the item only: its key runs what the key runs. While a dialog waits,
// only Ctrl+O waits with it; Ctrl+S saves a scene that has its file, and a command that cannot
// act says why (a Save As beside the open dialog, Tab with no mesh selected).
TEST_F(DialogAnswer, EachKeyRunsItsCommandWhileItsMenuItemIsGreyed) {
    struct KeyCase {
        const char* name;
        ImGuiKeyChord chord;
        std::vector<std::string> item;  // the greyed menu item
        bool titled;                    // the scene has its file, and a change the file lacks
        bool dialogWaits;               // else the Light is selected, the pointer over the viewport
        std::function<void(DialogAnswer&, const std::string& file)> expect;
    };
    const auto refusedSaveAs = [](DialogAnswer& t, const std::string&) {
        EXPECT_EQ(t.e().statusLine.text, "Nothing was saved: another file dialog is open; answer or cancel it first");
        EXPECT_EQ(t.e().document.scenePath, "");
    };
    const KeyCase cases[] = {
        {"Ctrl+N", ImGuiMod_Ctrl | ImGuiKey_N, {"File", "New Project..."}, false, true,
         [](DialogAnswer&, const std::string&) { EXPECT_EQ(topPopup(), "Project Folder"); }},
        {"Ctrl+O", ImGuiMod_Ctrl | ImGuiKey_O, {"File", "Open Project..."}, false, true,
         [](DialogAnswer&, const std::string&) { EXPECT_EQ(topPopup(), ""); }},
        {"Ctrl+S, no file", ImGuiMod_Ctrl | ImGuiKey_S, {"File", "Save"}, false, true, refusedSaveAs},
        {"Ctrl+Shift+S", ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S, {"File", "Save Scene As..."}, false, true,
         refusedSaveAs},
        {"Ctrl+S, its file", ImGuiMod_Ctrl | ImGuiKey_S, {"File", "Save"}, true, true,
         [](DialogAnswer& t, const std::string& file) {
             EXPECT_FALSE(t.e().document.hasUnsavedChanges());
             EXPECT_EQ(t.e().statusLine.text, "Saved " + file);
             SceneFileData saved;
             std::string error;
             ASSERT_TRUE(loadSceneFile(file, &saved, &error, nullptr)) << error;
             EXPECT_EQ(saved.scene.objects.size(), t.e().document.state.scene.objects.size()) << "the change was not saved";
         }},
        {"Tab, the Light selected", ImGuiKey_Tab, {"Object", "Enter Edit Mode"}, false, false,
         [](DialogAnswer& t, const std::string&) {
             EXPECT_EQ(t.e().statusLine.text, "Select a mesh object to enter Edit Mode");
             EXPECT_EQ(t.e().document.state.mode, EditorMode::Object);
         }},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetPanels(h());
        const std::string file = dir.file("keys.kivo");
        if (c.titled) {
            std::string error;
            ASSERT_TRUE(e().document.saveSceneAs(file, &error)) << error;
            makeUnsaved();
        }
        if (c.dialogWaits) {
            askFromMenu({"File", "Export", "OBJ (.obj)", "Entire Scene..."});
            holdDialogOpen(FileDialogPurpose::ExportObj);
        } else {
            e().document.selectObjects({objectId(e(), "Light")}, SelectOp::Replace);
            h().frames(2);
        }
        MenuItemSpot spot;
        ASSERT_TRUE(menus.locate(c.item, &spot));
        EXPECT_TRUE(spot.disabled) << "the menu item is not greyed";
        closePopups(h());
        if (!c.dialogWaits) {
            const DockRect viewport = e().layoutState.dock.geometry.panels[static_cast<int>(DockPanel::Viewport)];
            h().mouseMove(viewport.x + viewport.w * 0.5f, viewport.y + viewport.h * 0.5f);
            h().frames(2);
        }
        e().statusLine.text.clear();
        pressChord(h(), c.chord);
        h().frames(2);
        c.expect(*this, file);
        EXPECT_EQ(e().dialogAsks.size(), c.dialogWaits ? 1u : 0u) << "another dialog was asked for";
        closePopups(h());
        if (c.dialogWaits) {
            cancel(FileDialogPurpose::ExportObj, heldAskId);
        }
        if (HasFailure()) {
            writePng(h().capture(), artifactPath("key_of_greyed_item.png"));
            return;
        }
    }
}

// Two answers that come before the editor reads either, with a key pressed between them: each
// acts in its own place. The first import, then Ctrl+Z takes it back, then the second import;
// had both acted first, the undo would take back the second and leave a redo.
TEST_F(DialogAnswer, EachAnswerActsInItsPlaceAmongTheKeysBetweenThem) {
    const std::string model = fixture("import/shapes.obj");
    const size_t objects = e().document.state.scene.objects.size();
    const auto queueAnswer = [&] {
        {
            // As a dialog shown for it would count.
            std::lock_guard<std::mutex> lock(e().fileDialogs.queue->mutex);
            ++e().fileDialogs.queue->pending;
        }
        queueDialogAnswer(e(), FileDialogPurpose::ImportObj, e().rememberDialogAsk(FileDialogPurpose::ImportObj).id, model);
    };
    queueAnswer();
    ASSERT_TRUE(h().sendKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, SDL_KMOD_LCTRL, true));
    ASSERT_TRUE(h().sendKey(SDLK_Z, SDL_SCANCODE_Z, SDL_KMOD_LCTRL, true));
    ASSERT_TRUE(h().sendKey(SDLK_Z, SDL_SCANCODE_Z, SDL_KMOD_LCTRL, false));
    ASSERT_TRUE(h().sendKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, SDL_KMOD_NONE, false));
    queueAnswer();
    h().framesUntilRead(fileDialogAnswerEvent());
    h().frames(2);
    EXPECT_EQ(undoCount(e()), 1u);
    EXPECT_TRUE(e().document.history.redoStack.empty()) << "the key undid the second import";
    EXPECT_GT(e().document.state.scene.objects.size(), objects) << "no import is left";
}

// An action that waited behind "Unsaved Changes" and a Save As that cannot be: the status line
// says what did not happen, with the action's name.
TEST_F(DialogAnswer, ASaveAsThatCannotBeSaysWhyAndNamesTheActionThatWaited) {
    const std::string other = otherSceneFile();
    const std::string first = saveRenamedDefaultScene(dir.file("first.kivo"), "First ");
    struct WaitCase {
        const char* name;
        std::function<void(DialogAnswer&)> trigger;  // asks for the action that waits
        const char* word;
    };
    const WaitCase waits[] = {
        {"the close request", [](DialogAnswer& t) { ASSERT_TRUE(t.h().requestClose()); }, "quit"},
        {"a scene dropped", [&](DialogAnswer& t) { ASSERT_TRUE(t.h().dropFile(first)); }, "open"},
    };
    for (const WaitCase& w : waits) {
        SCOPED_TRACE(w.name);
        // Another dialog is open when "Save" is answered: no Save As can start.
        resetPanels(h());
        makeUnsaved();
        askFromMenu({"File", "Export", "OBJ (.obj)", "Entire Scene..."});
        holdDialogOpen(FileDialogPurpose::ExportObj);
        w.trigger(*this);
        ASSERT_EQ(topPopup(), "Unsaved Changes");
        ASSERT_TRUE(clickPopupButton(h(), "Unsaved Changes", "Save", 0, buttonLeft(0)));
        h().frames(2);
        EXPECT_EQ(topPopup(), "");
        EXPECT_EQ(e().statusLine.text.rfind("Nothing was saved: another file dialog is open", 0), 0u) << e().statusLine.text;
        EXPECT_NE(e().statusLine.text.find(std::string("the ") + w.word + " that waited"), std::string::npos)
            << e().statusLine.text;
        EXPECT_TRUE(statusDrawnWhole(e().statusLine.text)) << "the reason is cut short";
        EXPECT_FALSE(e().quitRequested);
        EXPECT_EQ(e().document.scenePath, "");
        cancel(FileDialogPurpose::ExportObj, heldAskId);

        // The Save As is open, and the scene it was asked for is replaced meanwhile.
        e().statusLine.text.clear();
        w.trigger(*this);
        ASSERT_EQ(topPopup(), "Unsaved Changes");
        ASSERT_TRUE(clickPopupButton(h(), "Unsaved Changes", "Save", 0, buttonLeft(0), 120, false));
        holdDialogOpen(FileDialogPurpose::SaveSceneAs);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(h().dropFile(other));
        ASSERT_EQ(topPopup(), "Unsaved Changes");
        ASSERT_TRUE(clickPopupButton(h(), "Unsaved Changes", "Don't Save", 0, buttonLeft(1)));
        ASSERT_EQ(e().document.scenePath, other);
        answer(FileDialogPurpose::SaveSceneAs, dir.file("mine.kivo"));
        EXPECT_FALSE(std::filesystem::exists(utf8ToPath(dir.file("mine.kivo"))));
        EXPECT_EQ(e().statusLine.text.rfind(kNothingDone, 0), 0u) << e().statusLine.text;
        EXPECT_NE(e().statusLine.text.find(std::string("the ") + w.word + " that waited"), std::string::npos)
            << e().statusLine.text;
        EXPECT_FALSE(e().quitRequested);
        EXPECT_EQ(e().document.scenePath, other);
    }
}

// A popup pushed aside by "Unsaved Changes" for a dropped scene follows one rule: answered
// Cancel, the popup is back as it was, with what was typed, and confirms; answered "Don't
// Save", the dropped scene opens, the popup stays gone and the status line says why. Both
// popups that take a typed path: "Enter File Path" standing in for a Save As (no dialog
// program), and "Project Folder" for a new project.
TEST_F(DialogAnswer, APopupPushedAsideComesBackAfterCancelOrSaysWhyItIsGone) {
    struct PopupCase {
        const char* popup;
        std::function<void(DialogAnswer&)> open;  // with the scene unsaved
        const char* typedName;
        bool fieldHasKeyboard;  // the popup opens with its field taking the keys
        std::function<void(DialogAnswer&)> confirm;
        std::function<void(DialogAnswer&, const std::string& typed)> confirmed;
        std::function<void(DialogAnswer&, const std::string& typed)> nothingMade;
    };
    const PopupCase popups[] = {
        {"Enter File Path",
         [](DialogAnswer& t) {
             pressChord(t.h(), ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S);
             t.h().frame();
         },
         "typed.kivo", true, [](DialogAnswer& t) { pressChord(t.h(), ImGuiKey_Enter); },
         [](DialogAnswer& t, const std::string& typed) {
             EXPECT_EQ(t.e().document.scenePath, typed) << t.e().statusLine.text;
             EXPECT_TRUE(std::filesystem::exists(utf8ToPath(typed)));
         },
         [](DialogAnswer& t, const std::string& typed) {
             EXPECT_TRUE(t.e().dialogAsks.empty());
             EXPECT_FALSE(std::filesystem::exists(utf8ToPath(typed)));
         }},
        {"Project Folder",
         [](DialogAnswer& t) {
             ASSERT_TRUE(t.menus.click({"File", "New Project..."}));
             ASSERT_EQ(topPopup(), "Unsaved Changes");
             ASSERT_TRUE(clickPopupButton(t.h(), "Unsaved Changes", "Don't Save", 0, buttonLeft(1)));
             t.h().frame();
         },
         "Typed", false,
         [](DialogAnswer& t) { ASSERT_TRUE(clickPopupButton(t.h(), "Project Folder", "Create Project", 0, 0, 140)); },
         [](DialogAnswer& t, const std::string& typed) { EXPECT_EQ(t.e().project.root, typed); },
         [](DialogAnswer& t, const std::string& typed) {
             EXPECT_EQ(t.e().project.root, "");
             EXPECT_FALSE(std::filesystem::exists(utf8ToPath(typed)));
         }},
    };
    const std::string other = otherSceneFile();
    for (const PopupCase& p : popups) {
        for (const bool cancel : {true, false}) {
            SCOPED_TRACE(std::string(p.popup) + (cancel ? ", Cancel" : ", Don't Save"));
            resetPanels(h());
            makeUnsaved();
            p.open(*this);
            if (HasFatalFailure()) return;
            ASSERT_EQ(topPopup(), p.popup);
            const std::string typed = dir.file(std::string(cancel ? "back-" : "gone-") + p.typedName);
            if (p.fieldHasKeyboard) {
                clearField(h());
                for (unsigned char c : typed) h().character(c);
            } else {
                e().prompts.typedPath = typed;  // as typed into its field
            }
            h().frame();
            e().statusLine.text.clear();
            ASSERT_TRUE(h().dropFile(other));
            ASSERT_EQ(topPopup(), "Unsaved Changes");
            ASSERT_TRUE(clickPopupButton(h(), "Unsaved Changes", cancel ? "Cancel" : "Don't Save", 0,
                                         buttonLeft(cancel ? 2 : 1)));
            h().frames(2);
            if (cancel) {
                ASSERT_EQ(topPopup(), p.popup);
                EXPECT_EQ(e().prompts.typedPath, typed);
                p.confirm(*this);
                h().frame();
                p.confirmed(*this, typed);
            } else {
                EXPECT_EQ(topPopup(), "");
                EXPECT_EQ(e().document.scenePath, other);
                EXPECT_EQ(e().statusLine.text.rfind(kNothingDone, 0), 0u) << e().statusLine.text;
                EXPECT_TRUE(statusDrawnWhole(e().statusLine.text)) << "the reason is cut short";
                p.nothingMade(*this, typed);
            }
            if (HasFailure()) {
                writePng(h().capture(), artifactPath(std::string("pushed_aside_") + p.typedName + (cancel ? "_cancel.png" : "_dont_save.png")));
                return;
            }
        }
    }
}

}  // namespace
}  // namespace kivo::test
