// The name fields (the object's Name and the material's Name in Properties, the Outliner's
// rename) through the real editor frame: a field shows its subject's name as it is now whenever
// it does not have the keyboard, also after an undo or a redo, so Enter in an untouched field
// records nothing and what is typed adds to the current name; and the window's close request
// lets a typed name go as a click elsewhere does, so the "Unsaved Changes" prompt asks about it.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "editor/typed_field_support.h"
#include "io/scene_file_reader.h"
#include "scene/scene_compare.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

enum class NameField { Object, Material, OutlinerRename };

const std::pair<NameField, const char*> kNameFields[] = {
    {NameField::Object, "the object's Name"},
    {NameField::Material, "the material's Name"},
    {NameField::OutlinerRename, "the Outliner's rename"},
};

class TypedName : public TypedFieldTest {
  public:
    void TearDown() override {
        closePopups(h());
        e().quitRequested = false;
    }

    int32_t cube = 0;

    // The name the field edits, as the scene holds it now.
    std::string currentName(NameField field) {
        const SceneObject* object = e().document.state.scene.findObject(cube);
        if (object == nullptr) return "(no object)";
        if (field != NameField::Material) return object->name;
        return e().document.state.scene.materials[static_cast<size_t>(object->material)].name;
    }
    // Gives the field the keyboard as a person does: a click into a Properties field, a double
    // click on the Outliner row.
    void openField(NameField field) {
        glm::vec2 at;
        switch (field) {
            case NameField::Object:
                ASSERT_TRUE(propertiesField("##name", 0, 1, &at));
                h().click(at.x, at.y);
                break;
            case NameField::Material:
                ASSERT_TRUE(propertiesField("##matname", 0, 1, &at));
                h().click(at.x, at.y);
                break;
            case NameField::OutlinerRename: {
                const OutlinerPanel& outliner = e().outliner;
                const auto row = std::find_if(outliner.lastRows.begin(), outliner.lastRows.end(),
                                              [this](const OutlinerRow& r) { return r.id == cube; });
                ASSERT_NE(row, outliner.lastRows.end());
                const float x = row->min.x + 60, y = (row->min.y + row->max.y) * 0.5f;
                h().click(x + 40, y);  // apart from any earlier click, so the next two are a double
                h().click(x, y);
                h().click(x, y);
                break;
            }
        }
        // The rename's field takes the keyboard in a frame after the double click.
        for (int i = 0; i < 5 && !ImGui::GetIO().WantTextInput; ++i) h().frame();
        ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the field did not take the keyboard";
    }
    // The text of the field that has the keyboard.
    static std::string fieldText() {
        const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
        return state != nullptr ? std::string(state->TextA.Data, static_cast<size_t>(state->TextLen)) : "(none)";
    }
    // Opens the field, replaces its text with `text` one key a frame, and leaves it typing.
    void typeName(NameField field, const std::string& text) {
        openField(field);
        clearField(h());
        settle();
        typeSlowly(text);
    }
};

TEST_F(TypedName, EveryNameFieldShowsTheCurrentNameAfterUndoAndRedo) {
    for (const auto& [field, fieldName] : kNameFields) {
        for (const bool redo : {false, true}) {
            SCOPED_TRACE(std::string(fieldName) + (redo ? ", undo then redo" : ", undo"));
            resetPanels(h());
            selectCube();
            cube = objectId(e(), "Cube");
            const std::string original = currentName(field);
            typeName(field, "Typed");
            pressChord(h(), ImGuiKey_Enter);
            settle();
            ASSERT_EQ(currentName(field), "Typed");
            ASSERT_EQ(undoCount(e()), 1u);

            // The panel keeps the focus: the keys reach the editor, as no field has the keyboard.
            pressChord(h(), ImGuiMod_Ctrl | ImGuiKey_Z);
            settle();
            if (redo) {
                pressChord(h(), ImGuiMod_Ctrl | ImGuiKey_Y);
                settle();
            }
            const std::string expected = redo ? "Typed" : original;
            ASSERT_EQ(currentName(field), expected);
            if (field == NameField::Object) {
                EXPECT_EQ(e().properties.nameBuffer, expected) << "the field shows another name";
            }
            const size_t undos = undoCount(e());
            const size_t redos = e().document.history.redoStack.size();

            openField(field);
            EXPECT_EQ(fieldText(), expected) << "the field took the keyboard with another name";
            pressChord(h(), ImGuiKey_Enter);
            settle();
            EXPECT_EQ(currentName(field), expected);
            EXPECT_EQ(undoCount(e()), undos) << "Enter in the untouched field recorded an entry";
            EXPECT_EQ(e().document.history.redoStack.size(), redos);

            openField(field);
            pressChord(h(), ImGuiKey_End);
            typeSlowly("x");
            pressChord(h(), ImGuiKey_Enter);
            settle();
            EXPECT_EQ(currentName(field), expected + "x");
            EXPECT_EQ(undoCount(e()), undos + 1);
        }
    }
}

TEST_F(TypedName, ClosingTheWindowWhileANameIsTypedAsksAboutIt) {
    const TempDir folder;
    for (const auto& [field, fieldName] : kNameFields) {
        for (const bool save : {true, false}) {
            SCOPED_TRACE(std::string(fieldName) + (save ? ", Save" : ", Cancel"));
            resetPanels(h());
            const std::string path = folder.file("named.kivo");
            std::string error;
            ASSERT_TRUE(e().document.saveSceneAs(path, &error)) << error;
            selectCube();
            cube = objectId(e(), "Cube");
            h().frames(2);
            ASSERT_EQ(title().find('*'), std::string::npos) << title();
            typeName(field, "Typed");

            // What the window manager's close box sends.
            ASSERT_TRUE(h().requestClose());
            settle();
            ASSERT_EQ(topPopup(), "Unsaved Changes") << "the editor did not ask";
            EXPECT_FALSE(e().quitRequested);
            EXPECT_EQ(currentName(field), "Typed");
            ASSERT_EQ(undoCount(e()), 1u);
            EXPECT_EQ(e().document.history.undoStack.back().label,
                      field == NameField::Material ? "Rename Material" : "Rename");

            if (save) {
                ASSERT_TRUE(clickPopupButton(h(), "Unsaved Changes", "Save", 0, buttonLeft(0)));
                settle();
                EXPECT_TRUE(e().quitRequested);
                SceneFileData saved;
                ASSERT_TRUE(loadSceneFile(path, &saved, &error, nullptr)) << error;
                EXPECT_TRUE(sameScene(saved.scene, e().document.state.scene)) << "the file lacks the typed name";
                e().quitRequested = false;
            } else {
                ASSERT_TRUE(clickPopupButton(h(), "Unsaved Changes", "Cancel", 0, buttonLeft(2)));
                settle();
                EXPECT_FALSE(e().quitRequested);
                EXPECT_EQ(topPopup(), "");
                EXPECT_EQ(currentName(field), "Typed");
                EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "the field is still typing";
                EXPECT_NE(title().find('*'), std::string::npos) << title();
            }
        }
    }
}

}  // namespace
}  // namespace kivo::test
