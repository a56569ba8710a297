// What a typed field does when something arrives that it did not start, through the real editor
// frame: a command run while a Properties field is typed makes the typed value its own entry
// first; a Tools setting lets go of the keyboard when a file is dropped, while the field of a
// modal dialog keeps it; the UV Editor's typed move is one entry even when the command hides the
// editor; an open that waits behind Save As opens its own file, not one dropped meanwhile; and
// the Median row of a typed Edit Mode selection allocates nothing in an idle frame.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "editor/typed_field_support.h"
#include "io/files.h"
#include "io/scene_file_reader.h"
#include "support/counted_new.h"
#include "support/menu_driver.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

class LetGoPins : public TypedFieldTest {
  public:
    void TearDown() override {
        if (HasFailure()) {
            const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            writePng(h().capture(), artifactPath("let_go_" + name + ".png"));
        }
        closePopups(h());
        useLayout(false);
    }
    // Frames until `done`, at most `limit`; whether it came.
    bool framesUntil(const std::function<bool()>& done, int limit = 50) {
        for (int i = 0; i < limit && !done(); ++i) h().frame();
        return done();
    }
    std::string undoLabels() {
        std::string labels;
        for (const auto& entry : e().document.history.undoStack) labels += entry.label + ";";
        return labels;
    }
    TempDir dir;
};

// A command that reaches the action table while a Properties field is typed (as a key's would,
// were the field not taking the keys) first ends the typing: the typed value is an entry before
// the command's, the field lets go, and Escape afterwards changes nothing.
TEST_F(LetGoPins, ACommandEndsTheTypingOfAPropertiesFieldBeforeItRuns) {
    struct CommandCase {
        Case field;
        bool textField;  // a click gives it the keyboard, not a Ctrl+click
        const char* typed;
        const char* typedLabel;
        EditorCommand command;
        const char* commandLabel;
        std::function<void(LetGoPins&)> expectTyped;  // the typed value is in place
    };
    const auto noChange = [](TypedFieldTest&) {};
    const CommandCase cases[] = {
        {cubeRow("the object's Name", "##name", 0, 1, noChange), true, "Typed", "Rename", EditorCommand::ShadeSmooth,
         "Shade Smooth",
         [](LetGoPins& t) { EXPECT_NE(objectId(t.e(), "Typed"), 0) << "the Cube lost its typed name"; }},
        {cubeRow("Location X", "##location", 0, 3,
                 [](TypedFieldTest& t) { objectNamed(t.e(), "Cube").transform.position.x = 1.23456f; }),
         false, "0.5", "Edit Location", EditorCommand::ClearLocation, "Clear Location",
         [](LetGoPins& t) { EXPECT_EQ(objectNamed(t.e(), "Cube").transform.position.x, 0.5f); }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.field.name);
        glm::vec2 at;
        ASSERT_TRUE(prepare(c.field, &at));
        const std::string before = sceneText(e().document.state.scene);
        ASSERT_TRUE(clickAndType(at, c.textField, c.typed)) << "no text field took the keyboard";
        e().requestCommand(c.command);
        settle();
        EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "the field kept the keyboard";
        EXPECT_FALSE(e().document.continuousEditOpen);
        const std::string ran = state();
        pressChord(h(), ImGuiKey_Escape);
        settle();
        EXPECT_TRUE(state() == ran) << "Escape afterwards changed the scene";

        ASSERT_EQ(undoLabels(), std::string(c.typedLabel) + ";" + c.commandLabel + ";");
        ASSERT_TRUE(e().document.undo());
        c.expectTyped(*this);
        ASSERT_TRUE(e().document.undo());
        EXPECT_EQ(sceneText(e().document.state.scene), before);
    }
}

// A Tools setting holds no scene value: a file dropped while it is typed only takes the keyboard
// from it, and the typed value stays (Escape afterwards no longer puts the old one back).
TEST_F(LetGoPins, AToolSettingLetsGoOfTheKeyboardWhenAFileIsDropped) {
    struct ToolCase {
        const char* name;
        const char* id;
        bool editMode;  // the setting is offered in Edit Mode only
        const char* file;
        float ToolSettings::*setting;
    };
    const ToolCase cases[] = {
        {"Tile size, a model dropped", "##uvtile", false, "import/shapes.obj", &ToolSettings::uvTileSize},
        {"Extrude distance, an image dropped", "##extrude", true, "import/brick.png", &ToolSettings::extrudeDistance},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetPanels(h());
        useLayout(false);
        selectCube();
        if (c.editMode) {
            ASSERT_TRUE(e().document.enterEditMode());
            h().frames(2);
        }
        float& setting = e().toolSettings.*c.setting;
        const float own = setting;
        setting = 1.0f;
        glm::vec2 at;
        ASSERT_TRUE(toolsField(c.id, &at));
        ASSERT_TRUE(ctrlClickAndType(at, "0.25"));
        ASSERT_EQ(setting, 0.25f) << "the typed value did not reach the setting";
        ASSERT_TRUE(h().dropFile(fixture(c.file)));
        ASSERT_TRUE(framesUntil([this] { return undoCount(e()) > 0; })) << "the file did not arrive";
        settle();
        EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "the setting kept the keyboard";
        pressChord(h(), ImGuiKey_Escape);
        settle();
        EXPECT_EQ(setting, 0.25f) << "the typed value did not stay";
        setting = own;
    }
}

// The field of a modal dialog keeps the keyboard and its text when a file is dropped under it:
// nothing beneath the dialog has the keyboard to lose.
TEST_F(LetGoPins, AModalDialogsFieldKeepsTheKeyboardWhenAFileIsDropped) {
    NoDialogHelpers helpers;
    MenuDriver menus{h()};
    selectCube();
    // No dialog helper: the "Enter File Path" popup stands in, its field with the keyboard.
    ASSERT_TRUE(menus.click({"File", "Export", "OBJ (.obj)", "Selected Objects..."}));
    ASSERT_TRUE(framesUntil([] { return topPopup() == "Enter File Path"; }, 5)) << topPopup();
    ASSERT_TRUE(framesUntil([] { return ImGui::GetIO().WantTextInput; }, 5)) << "the dialog's field has no keyboard";
    const std::string path = dir.file("typed.obj");
    clearField(h());
    settle();
    typeSlowly(path);
    ASSERT_EQ(e().prompts.typedPath, path);

    ASSERT_TRUE(h().dropFile(fixture("import/brick.png")));
    ASSERT_TRUE(framesUntil([this] { return undoCount(e()) > 0; })) << "the image did not arrive";
    settle();
    EXPECT_EQ(topPopup(), "Enter File Path");
    EXPECT_TRUE(ImGui::GetIO().WantTextInput) << "the dialog's field lost the keyboard";
    EXPECT_EQ(e().prompts.typedPath, path);
    // Enter still answers the dialog with the typed path.
    pressChord(h(), ImGuiKey_Enter);
    h().frames(2);
    EXPECT_EQ(topPopup(), "");
    EXPECT_TRUE(std::filesystem::exists(utf8ToPath(path))) << "nothing was exported to the typed path";
}

// The UV Editor's "Selection U/V", typed, lets go with its move as one entry when a command
// arrives, even one that takes the UV Editor off the screen (the move's field is not drawn again
// to end it): no edit stays open to refuse undo.
TEST_F(LetGoPins, TheTypedUvMoveIsOneEntryWhenACommandHidesTheUvEditor) {
    glm::vec2 at;
    ASSERT_TRUE(prepare(selectionU("Selection U"), &at));
    const std::string before = sceneText(e().document.state.scene);
    ASSERT_TRUE(ctrlClickAndType(at, "0.5"));
    e().requestCommand(EditorCommand::ToggleUvEditingLayout);
    settle();
    h().frames(4);  // the layout is rebuilt
    ASSERT_FALSE(e().layoutState.uvEditingLayout);
    EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "the field kept the keyboard";
    EXPECT_FALSE(e().document.continuousEditOpen) << "the move stayed open";
    const auto centre = [this] { return uvSelectionCenter(*objectNamed(e(), "Cube").mesh, e().uvEditor.selection); };
    EXPECT_NEAR(centre().x, 0.5f, 1e-5f) << "the typed move was lost";
    const std::string moved = state();
    pressChord(h(), ImGuiKey_Escape);
    settle();
    EXPECT_TRUE(state() == moved) << "Escape afterwards changed the scene";

    ASSERT_EQ(undoLabels(), "Move UVs;");
    ASSERT_TRUE(e().document.undo()) << "undo was refused";
    EXPECT_EQ(sceneText(e().document.state.scene), before);
}

// An untitled scene with changes; a scene file dropped asks first, and "Save" asks where through
// Save As, the open waiting for the answer. Another scene dropped while the dialog is open, its
// own question cancelled, must not take the place of the first: once saved, the first opens.
TEST_F(LetGoPins, TheOpenWaitingBehindSaveAsOpensItsOwnFile) {
    NoDialogHelpers helpers;
    const std::string first = saveRenamedDefaultScene(dir.file("first.kivo"), "First ");
    const std::string second = saveRenamedDefaultScene(dir.file("second.kivo"), "Second ");
    e().document.addCamera();
    h().frame();
    const std::string unsaved = sceneText(e().document.state.scene);

    ASSERT_TRUE(h().dropFile(first));
    ASSERT_TRUE(framesUntil([] { return topPopup() == "Unsaved Changes"; }, 5)) << topPopup();
    // "Save", without the frame that would take the dialog's failure.
    ImVec2 save;
    ASSERT_TRUE(pointAtPopupButton(h(), "Unsaved Changes", "Save", 0, buttonLeft(0), &save));
    h().click(save.x, save.y);
    int32_t askId = 0;
    holdDialogOpen(e(), FileDialogPurpose::SaveSceneAs, &askId);
    if (HasFatalFailure()) return;
    h().frames(2);
    ASSERT_EQ(topPopup(), "");

    ASSERT_TRUE(h().dropFile(second));
    ASSERT_TRUE(framesUntil([] { return topPopup() == "Unsaved Changes"; }, 5)) << topPopup();
    ASSERT_TRUE(clickPopupButton(h(), "Unsaved Changes", "Cancel", 0, buttonLeft(2)));
    ASSERT_EQ(topPopup(), "");
    ASSERT_TRUE(e().fileDialogs.isBusy()) << "the Save As dialog is no longer open";

    const std::string saved = dir.file("saved.kivo");
    queueDialogAnswer(e(), FileDialogPurpose::SaveSceneAs, askId, saved);
    const auto opened = [this, saved] { return !e().document.scenePath.empty() && e().document.scenePath != saved; };
    ASSERT_TRUE(framesUntil(opened, 10)) << "no scene opened after the save";
    SceneFileData file;
    ASSERT_TRUE(loadSceneFile(saved, &file, nullptr, nullptr)) << "the scene was not saved";
    EXPECT_EQ(sceneText(file.scene), unsaved);
    EXPECT_EQ(e().document.scenePath, first) << "the scene dropped while the dialog was open opened";
    ASSERT_TRUE(loadSceneFile(first, &file, nullptr, nullptr));
    EXPECT_TRUE(sceneText(e().document.state.scene) == sceneText(file.scene)) << "the opened scene is not its file";
    EXPECT_EQ(topPopup(), "");
}

// The Median row of an Edit Mode selection of many vertices, its X field typed into and nothing
// typed since: an idle frame of the editor moves no vertex and allocates nothing more than one
// without the field (every C++ allocation of this program is counted; the interface time of a
// test frame is fixed, so both stretches do the same work but for the field).
TEST_F(LetGoPins, TheTypedMedianAllocatesNothingInAnIdleFrame) {
    const SceneObject* sphere = e().document.addPrimitive(PrimitiveType::Sphere);
    ASSERT_NE(sphere, nullptr);
    const int32_t id = sphere->id;
    ASSERT_GT(sphere->mesh->positions.size(), 100u);
    // The mesh as the scene holds it now (an edit may give the object a copy of its own).
    const auto revision = [this, id] { return e().document.state.scene.findObject(id)->mesh->revision; };
    e().document.selectObjects({id}, SelectOp::Replace);
    ASSERT_TRUE(e().document.enterEditMode());
    e().document.setAllVerticesSelected(true);
    h().frames(2);
    constexpr int kFrames = 8;
    const auto allocationsOfIdleFrames = [this] {
        h().mouseMove(1, 1);
        h().frames(4);  // what the last input left to do
        const long long before = allocationsMade();
        h().frames(kFrames);
        return allocationsMade() - before;
    };
    const long long untyped = allocationsOfIdleFrames();
    glm::vec2 at;
    ASSERT_TRUE(propertiesField("##median", 0, 3, &at));
    ASSERT_TRUE(ctrlClickAndType(at, "0.5"));
    const uint64_t typedRevision = revision();
    const long long typed = allocationsOfIdleFrames();
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the field let go";
    EXPECT_EQ(revision(), typedRevision) << "idle frames moved the vertices";
    EXPECT_EQ(typed, untyped) << "the typed Median allocated " << static_cast<double>(typed - untyped) / kFrames
                              << " times a frame";
}

}  // namespace
}  // namespace kivo::test
