// A value typed into Properties belongs to the object or material its field was opened for,
// however the field loses the keyboard, through the real editor frame: a click on another
// object's Outliner row with the pointer resting on it first (the row then takes the press in the
// frame it comes), a click on another object in the viewport, a click on empty Outliner space, a
// model arriving from an import dialog, or another scene file dropped on the window. The first
// object keeps what was typed as one entry, the object shown next and its material keep theirs,
// and a scene that opens is its file. The colour picker closes when another material is shown
// without a click, and a command that arrives while a field is typed ends the typing first.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/typed_field_support.h"
#include "io/scene_file_reader.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

enum class FieldKind { Name, MaterialName, LocationX, PickerR };
enum class Away { RowResting, ViewportClick, EmptyOutliner, ModelArrives, SceneDropped };

struct OwnerField {
    const char* name;
    FieldKind kind;
    const char* typed;
    const char* label;  // the typed value's entry
};

const OwnerField kFields[] = {
    {"the object's Name", FieldKind::Name, "Typed", "Rename"},
    {"the material's Name", FieldKind::MaterialName, "Typed", "Rename Material"},
    {"Location X", FieldKind::LocationX, "5", "Edit Location"},
    {"the colour picker's R", FieldKind::PickerR, "0.25", "Edit Base Color"},
};

const std::pair<Away, const char*> kWays[] = {
    {Away::RowResting, "a click on the Plane's Outliner row, the pointer resting there first"},
    {Away::ViewportClick, "a click on the Plane in the viewport"},
    {Away::EmptyOutliner, "a click on empty Outliner space"},
    {Away::ModelArrives, "a model arriving from an import dialog"},
    {Away::SceneDropped, "a scene file dropped on the window"},
};

class TypedFieldOwner : public TypedFieldTest {
  public:
    void TearDown() override { closePopups(h()); }

    // The material of an object, by the object's name.
    Material& materialOf(const char* object) {
        return e().document.state.scene.materials[static_cast<size_t>(objectNamed(e(), object).material)];
    }
    // What the object and its material hold, as text; empty when no object has that name.
    std::string objectAndMaterial(const char* object) {
        Scene part = e().document.state.scene;
        const int32_t id = objectId(e(), object);
        std::erase_if(part.objects, [id](const ValuePtr<SceneObject>& o) { return o->id != id; });
        return objectsTextFrom(part, 0);
    }
    // Clicks into the field, empties it and types the value, one key a frame.
    void typeInto(const OwnerField& f) {
        glm::vec2 at;
        switch (f.kind) {
            case FieldKind::Name:
                ASSERT_TRUE(propertiesField("##name", 0, 1, &at));
                h().click(at.x, at.y);
                h().frame();
                break;
            case FieldKind::MaterialName:
                ASSERT_TRUE(propertiesField("##matname", 0, 1, &at));
                h().click(at.x, at.y);
                h().frame();
                break;
            case FieldKind::LocationX:
                ASSERT_TRUE(propertiesField("##location", 0, 3, &at));
                ctrlClick(at);
                break;
            case FieldKind::PickerR:
                ASSERT_TRUE(openPickerAndFindR(&at));
                ctrlClick(at);
                break;
        }
        ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "no text field took the keyboard";
        clearField(h());
        settle();
        typeSlowly(f.typed);
    }
    // Left press and release where the pointer has rested for a few frames. A click outside the
    // colour picker may only close it; then once more, when it should have selected `select`.
    void restAndClick(const glm::vec2& at, int32_t select = 0) {
        const bool pickerOpen = topPopup() != "";
        restAndClickOnce(at);
        if (pickerOpen && select != 0 && e().document.state.selection.activeId != select) {
            h().frames(30);  // not a double click, which would rename in the Outliner
            restAndClickOnce(at);
        }
    }
    void restAndClickOnce(const glm::vec2& at) {
        h().mouseMove(at.x, at.y);
        h().frames(4);
        h().mouseButton(0, true);
        h().frame();
        h().mouseButton(0, false);
        h().frame();
    }
    glm::vec2 outlinerRowOf(int32_t id) {
        for (const OutlinerRow& row : e().outliner.lastRows) {
            if (row.id == id) return glm::floor(glm::vec2(row.min.x + 40.0f, (row.min.y + row.max.y) * 0.5f));
        }
        ADD_FAILURE() << "no Outliner row for object " << id;
        return glm::vec2(0.0f);
    }
    glm::vec2 emptyOutlinerSpace() {
        ImGuiWindow* outliner = ImGui::FindWindowByName("Outliner");
        float bottom = 0.0f;
        for (const OutlinerRow& row : e().outliner.lastRows) bottom = std::max(bottom, row.max.y);
        EXPECT_LT(bottom + 30.0f, outliner->InnerClipRect.Max.y) << "no empty space under the rows";
        return glm::floor(glm::vec2(outliner->InnerClipRect.Min.x + 40.0f, bottom + 20.0f));
    }
    // A point of the ground Plane in the viewport, away from the Cube and its gizmo.
    glm::vec2 planeInViewport() {
        glm::vec2 s(0.0f);
        EXPECT_TRUE(e().viewportPanel->cameraMatrices().projectToScreen(glm::vec3(-6.0f, 0.0f, 5.0f), &s));
        return glm::floor(e().viewportPanel->panelPos + s);
    }
    void dropFile(const std::string& path) { ASSERT_TRUE(h().dropFile(path)); }
    // A scene like the default one, its objects and materials named otherwise, saved.
    std::string otherSceneFile() { return saveRenamedDefaultScene(dir.file("other.kivo"), "Far "); }
    void goAway(Away way, const std::string& otherScene);
    void check(const OwnerField& f, Away way);
    TempDir dir;
};

void TypedFieldOwner::goAway(Away way, const std::string& otherScene) {
    switch (way) {
        case Away::RowResting:
            restAndClick(outlinerRowOf(objectId(e(), "Plane")), objectId(e(), "Plane"));
            break;
        case Away::ViewportClick:
            restAndClick(planeInViewport(), objectId(e(), "Plane"));
            break;
        case Away::EmptyOutliner:
            restAndClick(emptyOutlinerSpace());
            break;
        case Away::ModelArrives: {
            const int32_t first = e().document.state.scene.nextObjectId;
            queueDialogAnswer(e(), FileDialogPurpose::ImportObj, e().rememberDialogAsk(FileDialogPurpose::ImportObj).id,
                              fixture("import/shapes.obj"));
            for (int i = 0; i < 20 && e().document.state.scene.nextObjectId == first; ++i) h().frame();
            ASSERT_GT(e().document.state.scene.nextObjectId, first) << "the model did not arrive";
            break;
        }
        case Away::SceneDropped:
            dropFile(otherScene);
            h().frames(2);
            // A typed number or material name has changed the scene: the drop asks first.
            if (topPopup() == "Unsaved Changes") {
                ASSERT_TRUE(clickPopupButton(h(), "Unsaved Changes", "Don't Save", 0, buttonLeft(1)));
            }
            for (int i = 0; i < 20 && e().document.scenePath != otherScene; ++i) h().frame();
            ASSERT_EQ(e().document.scenePath, otherScene) << "the scene did not open";
            break;
    }
    settle();
}

void TypedFieldOwner::check(const OwnerField& f, Away way) {
    resetPanels(h());
    const std::string otherScene = otherSceneFile();
    selectCube();
    const std::string before = sceneText(e().document.state.scene);
    const std::string plane = objectAndMaterial("Plane");
    typeInto(f);
    if (HasFatalFailure()) return;
    goAway(way, otherScene);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "the field kept the keyboard";
    EXPECT_FALSE(e().document.continuousEditOpen);
    EXPECT_EQ(topPopup(), "") << "a popup stayed open";

    if (way == Away::SceneDropped) {
        SceneFileData file;
        ASSERT_TRUE(loadSceneFile(otherScene, &file, nullptr, nullptr));
        EXPECT_EQ(sceneText(e().document.state.scene), sceneText(file.scene)) << "the opened scene is not its file";
        EXPECT_EQ(undoCount(e()), 0u);
        return;
    }
    // The Cube keeps the typed value, the Plane and its material theirs.
    switch (f.kind) {
        case FieldKind::Name:
            EXPECT_NE(objectId(e(), "Typed"), 0) << "the Cube lost its typed name";
            EXPECT_EQ(objectNamed(e(), "Typed").id, 2);
            break;
        case FieldKind::MaterialName:
            EXPECT_EQ(materialOf("Cube").name, "Typed");
            break;
        case FieldKind::LocationX:
            EXPECT_EQ(objectNamed(e(), "Cube").transform.position.x, 5.0f);
            break;
        case FieldKind::PickerR:
            EXPECT_EQ(materialOf("Cube").baseColor.r, 0.25f);
            break;
    }
    EXPECT_EQ(objectAndMaterial("Plane"), plane) << "the typed value reached the Plane";
    if (way == Away::RowResting || way == Away::ViewportClick) {
        EXPECT_EQ(e().document.state.selection.activeId, objectId(e(), "Plane")) << "the click did not show the Plane";
        // The field shown next starts from the Plane's own name.
        if (f.kind == FieldKind::Name) {
            EXPECT_EQ(e().properties.nameBuffer, "Plane");
        }
    }
    // One entry for the typed value (and the import's), which undo takes back exactly.
    const size_t entries = way == Away::ModelArrives ? 2u : 1u;
    ASSERT_EQ(undoCount(e()), entries);
    for (const auto& entry : e().document.history.undoStack) {
        if (entry.label != "Import shapes.obj") {
            EXPECT_EQ(entry.label, f.label);
        }
    }
    for (size_t i = 0; i < entries; ++i) ASSERT_TRUE(e().document.undo());
    EXPECT_EQ(sceneText(e().document.state.scene), before);
}

TEST_F(TypedFieldOwner, ATypedValueStaysWithTheObjectItWasTypedForHoweverTheFieldLetsGo) {
    for (const OwnerField& f : kFields) {
        for (const auto& [way, wayName] : kWays) {
            SCOPED_TRACE(std::string(f.name) + ", then " + wayName);
            check(f, way);
        }
    }
}

// The Outliner's rename field and a row's context menu belong to an object id, and ids start over
// in a scene that opens.
TEST_F(TypedFieldOwner, AnOutlinerRenameReachesNoSceneThatReplacesItsOwn) {
    const std::string otherScene = otherSceneFile();
    // A double click on the Cube's row, apart from earlier clicks.
    const glm::vec2 row = outlinerRowOf(objectId(e(), "Cube"));
    h().click(row.x + 40.0f, row.y);
    h().click(row.x, row.y);
    h().click(row.x, row.y);
    h().frame();
    ASSERT_EQ(e().outliner.renamingId, objectId(e(), "Cube"));
    h().frames(2);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the rename field did not take the keyboard";
    clearField(h());
    settle();
    typeSlowly("Typed");
    goAway(Away::SceneDropped, otherScene);
    pressChord(h(), ImGuiKey_Enter);
    settle();
    SceneFileData file;
    ASSERT_TRUE(loadSceneFile(otherScene, &file, nullptr, nullptr));
    EXPECT_EQ(sceneText(e().document.state.scene), sceneText(file.scene)) << "the opened scene is not its file";
    EXPECT_EQ(undoCount(e()), 0u);
    EXPECT_EQ(e().outliner.renamingId, 0);

    // A row's context menu (Rename, Duplicate, Delete) closes with the scene it was opened in.
    resetPanels(h());
    const glm::vec2 plane = outlinerRowOf(objectId(e(), "Plane"));
    h().mouseMove(plane.x, plane.y);
    h().frames(2);
    h().mouseButton(1, true);
    h().frame();
    h().mouseButton(1, false);
    h().frames(2);
    ASSERT_NE(topPopup(), "") << "the context menu did not open";
    goAway(Away::SceneDropped, otherScene);
    EXPECT_EQ(topPopup(), "") << "the context menu of the replaced scene's row stayed open";
}

// The picker's "Original" swatch: the second swatch under the "Current" one, right of the bars.
bool findOriginalSwatch(EditorHarness& h, glm::vec2* at) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.Size == 0 || g.OpenPopupStack.back().Window == nullptr) return false;
    ImGuiWindow* picker = g.OpenPopupStack.back().Window;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frameHeight = ImGui::GetFrameHeight();
    const float x = picker->Pos.x + picker->Size.x - style.WindowPadding.x - frameHeight * 1.5f;
    ImGuiID current = 0;  // the "Current" swatch, the first item met going down
    for (float y = picker->Pos.y + style.WindowPadding.y; y < picker->Pos.y + picker->Size.y; y += 2.0f) {
        h.mouseMove(x, y);
        h.frame();
        if (g.HoveredId == 0 || g.HoveredWindow != picker || g.HoveredId == current) continue;
        if (current == 0) {
            current = g.HoveredId;
            continue;
        }
        *at = glm::vec2(x, y + frameHeight * 0.5f);
        return true;
    }
    return false;
}

TEST_F(TypedFieldOwner, ThePickerClosesWhenAModelArrivesSoItsOriginalColourReachesNothing) {
    selectCube();
    glm::vec2 original, r;
    ASSERT_TRUE(openPickerAndFindR(&r));
    ASSERT_TRUE(findOriginalSwatch(h(), &original));
    const glm::vec4 cubeColour = materialOf("Cube").baseColor;
    ctrlClick(r);
    clearField(h());
    settle();
    typeSlowly("0.9");
    goAway(Away::ModelArrives, "");
    const int32_t arrivedMaterial = e().document.activeObject()->material;
    const Material arrived = e().document.state.scene.materials[static_cast<size_t>(arrivedMaterial)];
    EXPECT_EQ(materialOf("Cube").baseColor.r, 0.9f);
    EXPECT_EQ(topPopup(), "") << "the picker stayed open over the model that arrived";
    if (topPopup() != "") {
        // What a person then sees: "Original" still holds the Cube's colour, and a click writes it.
        h().click(original.x, original.y);
        h().frames(2);
    }
    const Material& now = e().document.state.scene.materials[static_cast<size_t>(arrivedMaterial)];
    EXPECT_EQ(now.baseColor, arrived.baseColor) << "the Cube's colour " << cubeColour.r << " reached the new material";
}

// A command that arrives while a field is typed (an image dropped on the window, or the answer
// of a texture dialog opened earlier) ends the typing as a click elsewhere does: the typed value
// is one entry before the command's, and Escape afterwards changes nothing.
TEST_F(TypedFieldOwner, ACommandThatArrivesWhileAFieldIsTypedEndsTheTypingFirst) {
    struct CommandCase {
        Case field;
        bool textField;  // a click gives it the keyboard, not a Ctrl+click
        const char* typed;
        const char* label;
        std::function<void(TypedFieldOwner&)> expectTyped;  // the typed value is in place
    };
    const auto noChange = [](TypedFieldTest&) {};
    const CommandCase cases[] = {
        {cubeRow("the object's Name", "##name", 0, 1, noChange), true, "Typed", "Rename",
         [](TypedFieldOwner& t) { EXPECT_NE(objectId(t.e(), "Typed"), 0) << "the Cube lost its typed name"; }},
        {cubeRow("the material's Name", "##matname", 0, 1, noChange), true, "Typed", "Rename Material",
         [](TypedFieldOwner& t) { EXPECT_EQ(t.materialOf("Cube").name, "Typed"); }},
        {cubeRow("Location X", "##location", 0, 3,
                 [](TypedFieldTest& t) { objectNamed(t.e(), "Cube").transform.position.x = 1.23456f; }),
         false, "0.5", "Edit Location",
         [](TypedFieldOwner& t) { EXPECT_EQ(objectNamed(t.e(), "Cube").transform.position.x, 0.5f); }},
        {medianField("the Median's X", 0), false, "0.5", "Move Vertices",
         [](TypedFieldOwner& t) {
             double sum = 0.0;
             const Mesh& mesh = *objectNamed(t.e(), "Cube").mesh;
             for (const glm::vec3& p : mesh.positions) sum += static_cast<double>(p.x);
             EXPECT_NEAR(sum / static_cast<double>(mesh.positions.size()), 0.5, 1e-5);
         }},
        {selectionU("Selection U"), false, "0.5", "Move UVs",
         [](TypedFieldOwner& t) {
             EXPECT_NEAR(uvSelectionCenter(*objectNamed(t.e(), "Cube").mesh, t.e().uvEditor.selection).x, 0.5f, 1e-5f);
         }},
    };
    const std::string image = fixture("import/brick.png");
    for (const CommandCase& c : cases) {
        for (const bool dropped : {true, false}) {
            SCOPED_TRACE(std::string(c.field.name) + (dropped ? ", an image dropped" : ", a texture dialog answered"));
            glm::vec2 at;
            ASSERT_TRUE(prepare(c.field, &at));
            const std::string before = sceneText(e().document.state.scene);
            ASSERT_TRUE(clickAndType(at, c.textField, c.typed)) << "no text field took the keyboard";
            if (dropped) {
                dropFile(image);
            } else {
                // "Load..." asked for the Cube's material; its answer comes while the field is
                // typed (a typed object name is not the Cube's yet).
                FileDialogResult answer;
                answer.askId = e().rememberDialogAsk(FileDialogPurpose::LoadTexture, objectNamed(e(), "Cube").material).id;
                answer.requestId = static_cast<int32_t>(FileDialogPurpose::LoadTexture);
                answer.accepted = true;
                answer.path = image;
                e().fileDialogs.pushResult(std::move(answer));
            }
            const auto texture = [this] {
                const Scene& scene = e().document.state.scene;
                for (const auto& object : scene.objects) {
                    if (object->type == ObjectType::Mesh && object->name != "Plane") {
                        return scene.materials[static_cast<size_t>(object->material)].baseColorTexture;
                    }
                }
                return -1;
            };
            for (int i = 0; i < 50 && texture() < 0; ++i) h().frame();
            ASSERT_GE(texture(), 0) << "the image did not arrive";
            settle();
            EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "the field kept the keyboard";
            c.expectTyped(*this);
            const std::string arrived = state();
            pressChord(h(), ImGuiKey_Escape);
            settle();
            EXPECT_TRUE(state() == arrived) << "Escape afterwards changed the scene";
            c.expectTyped(*this);

            // The typed value, then the texture; undo takes them back one by one, and no step of
            // the history holds anything but these.
            ASSERT_EQ(undoCount(e()), 2u);
            EXPECT_EQ(e().document.history.undoStack[0].label, c.label);
            EXPECT_EQ(e().document.history.undoStack[1].label, "Set Texture");
            ASSERT_TRUE(e().document.undo());
            EXPECT_LT(texture(), 0);
            c.expectTyped(*this);
            ASSERT_TRUE(e().document.undo());
            EXPECT_EQ(sceneText(e().document.state.scene), before);
            useLayout(false);
        }
    }
}

}  // namespace
}  // namespace kivo::test
