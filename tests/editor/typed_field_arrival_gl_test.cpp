// A model that arrives while a field has the keyboard, through the real editor frame: dropped on
// the window (an SDL drop event) or the answer of a File > Import dialog opened earlier. The
// import makes the model the object shown; the field, opened for the object shown before, lets
// go: the first object keeps what was typed, as one entry, nothing typed reaches the models that
// arrived, and an Escape afterwards changes nothing. The last key typed may come in the frame of
// the arrival (a slow frame), also of the window's close request: it is part of what was typed.
#include <functional>
#include <set>
#include <string>

#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include "editor/file_dialogs.h"
#include "editor/typed_field_support.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

// What one case types into, and what the first object must keep.
struct ArrivalCase {
    const char* name;
    bool uvLayout;
    bool nameField;  // a text field: a click gives it the keyboard, not a Ctrl+click
    const char* typed;
    const char* label;  // the typed value's entry
    std::function<bool(TypedFieldTest&, glm::vec2* at)> setUp;
    std::function<void(TypedFieldTest&)> expectKept;
};

glm::vec3 cubeVertexMean(Editor& e) {
    glm::vec3 sum(0.0f);
    const Mesh& mesh = *objectNamed(e, "Cube").mesh;
    for (const glm::vec3& p : mesh.positions) sum += p;
    return sum / static_cast<float>(mesh.positions.size());
}

class TypedFieldArrival : public TypedFieldTest {
  public:
    void TearDown() override { useLayout(false); }
    void arriveWhileTyping(const ArrivalCase& c, bool dropped, const std::string& model, const std::string& clean);
    // The answer of an Import (OBJ) dialog asked for now, queued.
    void answerImport(const std::string& model) {
        queueDialogAnswer(e(), FileDialogPurpose::ImportObj, e().rememberDialogAsk(FileDialogPurpose::ImportObj).id, model);
    }
};

// What comes in the frame of a value's last key. The last: the key is typed at the X server
// just before a dialog's answer comes, and waits in the window's connection while the answer is
// already in SDL's queue.
enum class Arrival { ModelDropped, ImportAnswered, CloseRequested, ImportAnsweredBeforeTheKeyWasRead };

const ArrivalCase kCases[] = {
    {"Location X", false, false, "5", "Edit Location",
     [](TypedFieldTest& t, glm::vec2* at) {
         t.selectCube();
         objectNamed(t.e(), "Cube").transform.position.x = 1.23456f;
         return t.propertiesField("##location", 0, 3, at);
     },
     [](TypedFieldTest& t) { EXPECT_EQ(objectNamed(t.e(), "Cube").transform.position.x, 5.0f); }},
    {"the material's Metallic", false, false, "0.5", "Edit Metallic",
     [](TypedFieldTest& t, glm::vec2* at) {
         t.selectCube();
         t.cubeMaterial().metallic = 0.123456f;
         return t.propertiesField("##metallic", 0, 1, at);
     },
     [](TypedFieldTest& t) { EXPECT_EQ(t.cubeMaterial().metallic, 0.5f); }},
    {"the Median's X", false, false, "5", "Move Vertices",
     [](TypedFieldTest& t, glm::vec2* at) {
         return t.editCubeWithAllSelected() && t.propertiesField("##median", 0, 3, at);
     },
     [](TypedFieldTest& t) { EXPECT_NEAR(cubeVertexMean(t.e()).x, 5.0f, 1e-5f); }},
    {"Selection U", true, false, "2", "Move UVs",
     [](TypedFieldTest& t, glm::vec2* at) {
         if (!t.selectAllCubeUvs()) return false;
         *at = t.uvCenterField(0);
         return true;
     },
     [](TypedFieldTest& t) {
         UvSelection all;
         const Mesh& mesh = *objectNamed(t.e(), "Cube").mesh;
         all.points = allUvPoints(mesh, uvCandidateFaces(mesh, {}));
         EXPECT_NEAR(uvSelectionCenter(mesh, all).x, 2.0f, 1e-5f);
     }},
    {"the object's Name", false, true, "Typed", "Rename",
     [](TypedFieldTest& t, glm::vec2* at) {
         t.selectCube();
         return t.propertiesField("##name", 0, 1, at);
     },
     [](TypedFieldTest& t) { EXPECT_NE(objectId(t.e(), "Typed"), 0) << "the Cube lost its typed name"; }},
    {"the material's Name", false, true, "Typed", "Rename Material",
     [](TypedFieldTest& t, glm::vec2* at) {
         t.selectCube();
         return t.propertiesField("##matname", 0, 1, at);
     },
     [](TypedFieldTest& t) { EXPECT_EQ(t.cubeMaterial().name, "Typed"); }},
};

// Types into the case's field, lets the model arrive while the field has the keyboard and checks
// what must hold; `clean` is what the import makes of the model in an untouched document.
void TypedFieldArrival::arriveWhileTyping(const ArrivalCase& c, bool dropped, const std::string& model,
                                          const std::string& clean) {
    resetPanels(h());
    useLayout(c.uvLayout);
    glm::vec2 at;
    ASSERT_TRUE(c.setUp(*this, &at));
    h().frames(2);
    const std::string before = sceneText(e().document.state.scene);

    ASSERT_TRUE(clickAndType(at, c.nameField, c.typed)) << "no text field took the keyboard";

    const int32_t first = e().document.state.scene.nextObjectId;
    if (dropped) {
        ASSERT_TRUE(h().dropFile(model));
    } else {
        answerImport(model);
    }
    for (int i = 0; i < 20 && e().document.state.scene.nextObjectId == first; ++i) h().frame();
    settle();
    ASSERT_GT(e().document.state.scene.nextObjectId, first) << "the model did not arrive";
    EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "the field kept the keyboard";
    EXPECT_EQ(objectsTextFrom(e().document.state.scene, first), clean) << "the typed value reached the model";
    c.expectKept(*this);
    EXPECT_FALSE(e().document.continuousEditOpen);
    // The typed value and the import: one entry each, which undo takes back.
    ASSERT_EQ(undoCount(e()), 2u);
    const std::set<std::string> labels{e().document.history.undoStack[0].label,
                                       e().document.history.undoStack[1].label};
    EXPECT_EQ(labels, (std::set<std::string>{c.label, "Import shapes.obj"}));

    const std::string arrived = state();
    pressChord(h(), ImGuiKey_Escape);
    settle();
    EXPECT_TRUE(state() == arrived) << "Escape afterwards changed the scene";
    EXPECT_EQ(undoCount(e()), 2u);
    ASSERT_TRUE(e().document.undo());
    ASSERT_TRUE(e().document.undo());
    EXPECT_EQ(sceneText(e().document.state.scene), before);
}

TEST_F(TypedFieldArrival, AModelArrivingTakesNothingTypedAndTheFirstObjectKeepsItAsOneEntry) {
    const std::string model = fixture("import/shapes.obj");
    // What the import makes of the model in an untouched document.
    EditorDocument reference;
    const int32_t referenceFirst = reference.state.scene.nextObjectId;
    ASSERT_TRUE(reference.importModel(model, nullptr, nullptr));
    const std::string clean = objectsTextFrom(reference.state.scene, referenceFirst);
    ASSERT_FALSE(clean.empty());

    for (const ArrivalCase& c : kCases) {
        for (const bool dropped : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (dropped ? ", a model dropped" : ", an import dialog answered"));
            arriveWhileTyping(c, dropped, model, clean);
        }
    }
}

// The last key of a name or a number comes in the same batch of events as the arrival, behind it
// in SDL's queue: the field reads it before it lets go.
TEST_F(TypedFieldArrival, TheLastKeyTypedInTheFrameOfAnArrivalIsPartOfTheValue) {
    struct LastKeyCase {
        const ArrivalCase& field;
        const char* typed;
        std::function<void(TypedFieldTest&)> expectKept;
    };
    const LastKeyCase cases[] = {
        {kCases[4], "Typed",
         [](TypedFieldTest& t) { EXPECT_NE(objectId(t.e(), "Typed"), 0) << "the name lost its last key"; }},
        {kCases[0], "0.25",
         [](TypedFieldTest& t) {
             EXPECT_EQ(objectNamed(t.e(), "Cube").transform.position.x, 0.25f) << "the number lost its last key";
         }},
    };
    const std::string model = fixture("import/shapes.obj");
    for (const LastKeyCase& c : cases) {
        for (const Arrival arrival : {Arrival::ModelDropped, Arrival::ImportAnswered, Arrival::CloseRequested,
                                      Arrival::ImportAnsweredBeforeTheKeyWasRead}) {
            SCOPED_TRACE(std::string(c.field.name) + ", arrival " + std::to_string(static_cast<int>(arrival)));
            resetPanels(h());
            useLayout(false);
            glm::vec2 at;
            ASSERT_TRUE(c.field.setUp(*this, &at));
            h().frames(2);
            const std::string typed = c.typed;
            ASSERT_TRUE(clickAndType(at, c.field.nameField, typed.substr(0, typed.size() - 1)))
                << "no text field took the keyboard";
            const int32_t first = e().document.state.scene.nextObjectId;
            if (arrival == Arrival::ImportAnsweredBeforeTheKeyWasRead) {
                ASSERT_TRUE(h().typeThroughWindowSystem(typed.substr(typed.size() - 1)))
                    << "xdotool could not type into the window";
            } else {
                ASSERT_TRUE(h().sendText(typed.substr(typed.size() - 1)));
            }
            switch (arrival) {
                case Arrival::ModelDropped:
                    ASSERT_TRUE(h().queueDrop(model));
                    h().framesUntilRead(SDL_EVENT_DROP_FILE);
                    break;
                case Arrival::ImportAnswered:
                case Arrival::ImportAnsweredBeforeTheKeyWasRead:
                    answerImport(model);
                    h().framesUntilRead(fileDialogAnswerEvent());
                    break;
                case Arrival::CloseRequested:
                    ASSERT_TRUE(h().queueClose());
                    h().framesUntilRead(SDL_EVENT_WINDOW_CLOSE_REQUESTED);
                    break;
            }
            settle();
            EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "the field kept the keyboard";
            if (arrival == Arrival::CloseRequested) {
                EXPECT_EQ(topPopup(), "Unsaved Changes");
                closePopups(h());
                EXPECT_FALSE(e().quitRequested);
            } else {
                EXPECT_GT(e().document.state.scene.nextObjectId, first) << "the model did not arrive";
            }
            c.expectKept(*this);
            ASSERT_GE(undoCount(e()), 1u);
            EXPECT_EQ(e().document.history.undoStack[0].label, c.field.label);
            if (HasFailure()) {
                writePng(h().capture(), artifactPath("last_key_at_arrival.png"));
                return;
            }
        }
    }
}

}  // namespace
}  // namespace kivo::test
