// The UV Editor panel driven through the real editor frame with real input: picking in each
// select mode, box selection, modal move / rotate / scale with their keys and snapping, typed
// values, cancel, weld, the view's fit, zoom and pan, one undo entry per change, and meshes
// edited elsewhere or holding absurd UVs.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "editor/editor_test_support.h"
#include "support/test_support.h"

namespace kivo::test {
namespace {

// Two quads side by side in space; their UVs are split along the shared edge (a seam): the
// left quad covers (0, 0)-(0.4, 0.4), the right one (0.6, 0)-(1, 0.4).
Mesh seamFixture() {
    Mesh mesh;
    // Vertices 0-3 make the left quad and 0, 1, 4, 5, 2... rather 1, 4, 5, 2 the right one, so the
    // two quads share vertices 1 and 2 (the edge at x = 1) in space.
    for (const glm::vec3& p : {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(1, 0, 1), glm::vec3(0, 0, 1),
                               glm::vec3(2, 0, 0), glm::vec3(2, 0, 1)}) {
        mesh.addVertex(p);
    }
    // Face 0 gives vertex 1 the UV (0.4, 0) and vertex 2 (0.4, 0.4), while face 1 gives them (0.6,
    // 0) and (0.6, 0.4): those two vertices are the split points that Weld joins at their
    // midpoints.
    mesh.addFace({0, 1, 2, 3}, {{0.0f, 0.0f}, {0.4f, 0.0f}, {0.4f, 0.4f}, {0.0f, 0.4f}});
    mesh.addFace({1, 4, 5, 2}, {{0.6f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.4f}, {0.6f, 0.4f}});
    return mesh;
}

// All four corners of a quad in corner order; the tests compare whole selection vectors, so a face
// selection is expected to hold its corners in exactly this order.
std::vector<UvPoint> facePoints(uint32_t face) { return {{face, 0}, {face, 1}, {face, 2}, {face, 3}}; }

// One harness and editor serve every test of the suite; SetUp puts a fresh document with the
// fixture in place before each test, and the loops that run several cases call SetUp again per
// case.
class UvEditorPanelTest : public ::testing::Test {
  protected:
    // Runs once per suite: the layout rebuild is only requested here, so the few frames let it
    // take effect before any test measures the canvas.
    static void SetUpTestSuite() {
        harness = new EditorHarness;
        std::string error;
        ASSERT_TRUE(harness->start(&error)) << error;
        Editor& e = harness->editor();
        e.splash.done = true;
        // The large UV Editor of the UV Editing layout.
        e.layoutState.uvEditingLayout = true;
        e.layoutState.rebuildRequested = true;
        harness->frames(4);
    }
    static void TearDownTestSuite() { delete harness; }

    // The running transform is cancelled before the document is replaced, so the panel never
    // carries a modal state over to a new mesh.
    void SetUp() override {
        Editor& e = editor();
        e.uvEditor.cancelTransform();
        e.document = EditorDocument();
        for (auto& object : e.document.state.scene.objects) {
            if (object->name == "Plane") {
                *object->mesh = seamFixture();
                e.document.selectObjects({object->id}, SelectOp::Replace);
            }
        }
        ASSERT_TRUE(e.document.enterEditMode());
        // Cleared after entering Edit Mode, so every test's undo counts start at zero.
        e.document.history.clear();
        e.statusLine.text.clear();
        e.uvEditor.selection.points.clear();
        // Makes the next frame fit the view to the unit square, which
        // EnteringEditModeFitsTheLayoutAndTheUnitSquare checks.
        e.uvEditor.refitPending = true;
        // Clicks of consecutive steps land on the same spot; they are not double-clicks here.
        ImGui::GetIO().MouseDoubleClickTime = 0.0f;
        // The corner of the window, away from the canvas, so no hover from an earlier test
        // lingers.
        harness->mouseMove(1, 1);
        harness->frames(2);
        ASSERT_FALSE(panel().selection.points.size());
        // The canvas must have room for the UV spots the tests click, which are a few hundredths
        // of a unit apart.
        ASSERT_GT(panel().canvasSize.x, 200.0f);
    }

    static Editor& editor() { return harness->editor(); }
    static UvEditorPanel& panel() { return harness->editor().uvEditor; }
    static Mesh& mesh() { return *editor().document.editMesh(); }
    static glm::vec2 uv(uint32_t face, uint32_t corner) { return mesh().faces[face].uvs[corner]; }
    // UV to screen pixels through the panel's current view; the result changes after any zoom, pan
    // or refit, so it is computed after the view is set.
    static glm::vec2 at(float u, float v) { return panel().uvToScreenPos({u, v}); }
    // The frame lets the panel see the new hover position before the next key or click.
    static void moveTo(glm::vec2 p) {
        harness->mouseMove(p.x, p.y);
        harness->frame();
    }
    static void clickAt(glm::vec2 p) { harness->click(p.x, p.y); }
    static void press(ImGuiKeyChord chord) { pressChord(*harness, chord); }
    static void setMode(ElementSelectMode mode) {
        editor().document.setElementSelectMode(mode);
        harness->frame();
    }
    // (0.5, 0.8) is empty UV space above both quads (they span v from 0 to 0.4), so A reaches the
    // canvas without the mouse picking anything.
    static void selectAll() {
        moveTo(at(0.5f, 0.8f));
        press(ImGuiKey_A);
    }
    // The toolbar buttons' centres, found once by pointing over the toolbar (they do not move
    // while the window keeps its size and the editor stays in Edit Mode).
    static glm::vec2 buttonCentre(const char* label) {
        // Kept for the whole test program, so the slow scan runs once; if the window is missing
        // the map stays empty and the next call scans again.
        static std::map<std::string, glm::vec2> found;
        if (found.empty()) {
            const char* labels[] = {"Point", "Edge", "Face", "Island", "All", "Frame", "Rotate -90", "Rotate +90",
                                    "Flip U", "Flip V", "Fit 0-1", "Weld"};
            ImGuiWindow* window = ImGui::FindWindowByName("UV Editor");
            if (window == nullptr) {
                return glm::vec2(-1.0f);
            }
            // The IDs the window gives these labels, so the hovered ID of each frame can be mapped
            // back to a label.
            std::map<ImGuiID, std::string> ids;
            for (const char* l : labels) {
                ids[window->GetID(l)] = l;
            }
            // The band from the window top to 30 px above the canvas, in 8 by 12 pixel steps with
            // a frame each; the first spot that hovers a button is kept, moved 3 px inward from
            // where it was found.
            for (float y = window->Pos.y + 4.0f; y < panel().canvasPos.y - 30.0f; y += 8.0f) {
                for (float x = window->Pos.x + 6.0f; x < window->Pos.x + window->Size.x; x += 12.0f) {
                    harness->mouseMove(x, y);
                    harness->frame();
                    auto it = ids.find(ImGui::GetCurrentContext()->HoveredId);
                    if (it != ids.end() && !found.count(it->second)) {
                        found[it->second] = {x + 3.0f, y + 3.0f};
                    }
                }
            }
        }
        auto it = found.find(label);
        // A label never hovered gives (-1, -1), which clickButton asserts against.
        return it == found.end() ? glm::vec2(-1.0f) : it->second;
    }
    static void clickButton(const char* label) {
        const glm::vec2 p = buttonCentre(label);
        // A failed ASSERT in this void helper ends only the helper; the calling test goes on.
        ASSERT_GE(p.x, 0.0f) << label;
        clickAt(p);
    }
    // The first component of the "Selection U/V" field: the row right above the canvas.
    static glm::vec2 centreField() {
        const ImGuiStyle& style = ImGui::GetStyle();
        // From the canvas's left edge past the label and one item gap, 20 px into the field;
        // vertically the middle of the row whose bottom sits one item gap above the canvas.
        return {panel().canvasPos.x + ImGui::CalcTextSize("Selection U/V").x + style.ItemSpacing.x + 20.0f,
                panel().canvasPos.y - style.ItemSpacing.y - ImGui::GetFrameHeight() * 0.5f};
    }
    static size_t undoCount() { return editor().document.history.undoStack.size(); }

    static EditorHarness* harness;
};

EditorHarness* UvEditorPanelTest::harness = nullptr;

// Zoom is pixels per UV unit: the fitted unit square takes 90% of the smaller canvas side, e.g.
// 540 px on a 600 px canvas.
TEST_F(UvEditorPanelTest, EnteringEditModeFitsTheLayoutAndTheUnitSquare) {
    const UvEditorPanel& p = panel();
    EXPECT_NEAR(p.viewCenter.x, 0.5f, 1e-5f);
    EXPECT_NEAR(p.viewCenter.y, 0.5f, 1e-5f);
    EXPECT_NEAR(p.zoom, 0.9f * std::min(p.canvasSize.x, p.canvasSize.y), 1e-2f);
}

TEST_F(UvEditorPanelTest, ClickSelectsByMode) {
    struct Case {
        const char* name;
        ElementSelectMode mode;
        glm::vec2 where;
        std::vector<UvPoint> expected;
    };
    // (0.41, 0.4) is nearer face 0's corner 2 at (0.4, 0.4) than face 1's corner 3 at (0.6, 0.4);
    // (0.2, 0) is the middle of face 0's edge from corner 0 to corner 1.
    const Case cases[] = {
        {"point", ElementSelectMode::Vertex, {0.0f, 0.0f}, {{0, 0}}},
        // The shared vertex is split by the seam: only the corner on the clicked side.
        {"point at the seam", ElementSelectMode::Vertex, {0.41f, 0.4f}, {{0, 2}}},
        {"edge", ElementSelectMode::Edge, {0.2f, 0.0f}, {{0, 0}, {0, 1}}},
        {"face", ElementSelectMode::Face, {0.8f, 0.2f}, facePoints(1)},
        {"empty space clears", ElementSelectMode::Face, {0.5f, 0.8f}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A point every case's click must drop, so each case shows the click replaces the
        // selection rather than adding to it.
        panel().selection.points = {{1, 1}};
        setMode(c.mode);
        clickAt(at(c.where.x, c.where.y));
        EXPECT_EQ(panel().selection.points, c.expected);
    }
    EXPECT_EQ(undoCount(), 0u);  // selecting records nothing
}

TEST_F(UvEditorPanelTest, ModifierClicksToggleAndSubtract) {
    setMode(ElementSelectMode::Face);
    // Shift adds face 1's four points to face 0's four; Ctrl on face 0 then takes its four away,
    // leaving face 1 alone.
    clickAt(at(0.2f, 0.2f));
    harness->key(ImGuiMod_Shift, true);
    clickAt(at(0.8f, 0.2f));
    harness->key(ImGuiMod_Shift, false);
    EXPECT_EQ(panel().selection.points.size(), 8u);
    harness->key(ImGuiMod_Ctrl, true);
    clickAt(at(0.2f, 0.2f));
    harness->key(ImGuiMod_Ctrl, false);
    EXPECT_EQ(panel().selection.points, facePoints(1));
}

TEST_F(UvEditorPanelTest, BoxSelection) {
    struct Case {
        const char* name;
        ElementSelectMode mode;
        ImGuiKey modifier;  // ImGuiKey_None for none
        std::vector<UvPoint> before;
        glm::vec2 from, to;
        std::vector<UvPoint> expected;
    };
    // Each box starts at (-0.03, -0.03) so the corners at 0 lie inside it. The face box to (0.8,
    // 0.5) holds all of face 0 but half of face 1; the Ctrl box to (0.5, 0.1) holds face 0's
    // corners 0 and 1, not face 1's corner 0 at x = 0.6.
    const Case cases[] = {
        {"points in the box", ElementSelectMode::Vertex, ImGuiKey_None, {{1, 0}}, {-0.03f, -0.03f}, {0.5f, 0.5f},
         facePoints(0)},
        {"half a face selects nothing of it", ElementSelectMode::Face, ImGuiKey_None, {}, {-0.03f, -0.03f},
         {0.8f, 0.5f}, facePoints(0)},
        {"shift adds, it does not toggle", ElementSelectMode::Vertex, ImGuiMod_Shift, {{0, 0}, {1, 0}},
         {-0.03f, -0.03f}, {0.1f, 0.1f}, {{0, 0}, {1, 0}}},
        {"ctrl subtracts", ElementSelectMode::Vertex, ImGuiMod_Ctrl, {{0, 0}, {0, 1}, {1, 0}}, {-0.03f, -0.03f},
         {0.5f, 0.1f}, {{1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMode(c.mode);
        // Set after the mode, so a mode change cannot alter the starting selection.
        panel().selection.points = c.before;
        const glm::vec2 a = at(c.from.x, c.from.y), b = at(c.to.x, c.to.y);
        if (c.modifier != ImGuiKey_None) {
            harness->key(c.modifier, true);
        }
        harness->drag(a.x, a.y, b.x, b.y);
        if (c.modifier != ImGuiKey_None) {
            harness->key(c.modifier, false);
        }
        harness->frame();
        // A box drag starts no transform.
        EXPECT_EQ(panel().modal, UvModalState::None);
        EXPECT_EQ(panel().selection.points, c.expected);
    }
}

// Three pixels stay under the drag threshold: the face is selected and its UVs do not move at all.
TEST_F(UvEditorPanelTest, ADragOfThreePixelsIsAClick) {
    setMode(ElementSelectMode::Face);
    const glm::vec2 p = at(0.8f, 0.2f);
    harness->drag(p.x, p.y, p.x + 3.0f, p.y);
    EXPECT_EQ(panel().selection.points, facePoints(1));
    EXPECT_EQ(panel().modal, UvModalState::None);
    EXPECT_EQ(uv(1, 0), glm::vec2(0.6f, 0.0f));
}

TEST_F(UvEditorPanelTest, DraggingAnUnselectedFaceSelectsAndMovesItAsOneUndoEntry) {
    setMode(ElementSelectMode::Face);
    const glm::vec2 from = at(0.8f, 0.2f), to = at(0.8f, 0.7f);
    // The mouse goes from v 0.2 to 0.7, so corner 0 moves from (0.6, 0) to about (0.6, 0.5); the
    // looser v tolerance allows for the mouse landing on whole pixels.
    harness->drag(from.x, from.y, to.x, to.y, 6);
    EXPECT_EQ(panel().selection.points, facePoints(1));
    EXPECT_NEAR(uv(1, 0).x, 0.6f, 1e-4f);
    EXPECT_NEAR(uv(1, 0).y, 0.5f, 2e-3f);
    EXPECT_EQ(uv(0, 1), glm::vec2(0.4f, 0.0f));  // the other face stays
    ASSERT_EQ(undoCount(), 1u);
    EXPECT_EQ(editor().document.history.undoLabel(), "Move UVs");
}

// G / R / S with Ctrl held snap to whole steps, so the results are exact.
TEST_F(UvEditorPanelTest, ModalTransformsWithSnapping) {
    struct Case {
        const char* name;
        ImGuiKey key;
        glm::vec2 mouseFrom, mouseTo;  // UV
        const char* label;
        glm::vec2 corner0;  // face 1, corner 0 afterwards (its start is (0.6, 0))
    };
    // Face 1's pivot is (0.8, 0.2).
    const Case cases[] = {
        {"move by 0.5 in U", ImGuiKey_G, {0.5f, 0.5f}, {1.0f, 0.52f}, "Move UVs", {1.1f, 0.0f}},
        {"rotate 90 degrees", ImGuiKey_R, {1.0f, 0.2f}, {0.81f, 0.4f}, "Rotate UVs", {1.0f, 0.0f}},
        {"scale by 2", ImGuiKey_S, {1.0f, 0.2f}, {1.205f, 0.2f}, "Scale UVs", {0.4f, -0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        panel().selection.points = facePoints(1);
        moveTo(at(c.mouseFrom.x, c.mouseFrom.y));
        press(c.key);
        ASSERT_NE(panel().modal, UvModalState::None);
        harness->key(ImGuiMod_Ctrl, true);
        moveTo(at(c.mouseTo.x, c.mouseTo.y));
        harness->key(ImGuiMod_Ctrl, false);
        harness->frame();
        // Without Ctrl the value follows the mouse; Ctrl again for the committing click.
        harness->key(ImGuiMod_Ctrl, true);
        harness->frame();
        // The press with Ctrl held commits the snapped value, not the unsnapped one the mouse gave
        // in the frame without Ctrl.
        harness->mouseButton(0, true);
        harness->frame();
        harness->key(ImGuiMod_Ctrl, false);
        harness->mouseButton(0, false);
        harness->frame();
        EXPECT_EQ(panel().modal, UvModalState::None);
        EXPECT_NEAR(uv(1, 0).x, c.corner0.x, 1e-5f);
        EXPECT_NEAR(uv(1, 0).y, c.corner0.y, 1e-5f);
        // Face 0 is not selected and must stay where it was.
        EXPECT_EQ(uv(0, 0), glm::vec2(0.0f));
        ASSERT_EQ(undoCount(), 1u);
        EXPECT_EQ(editor().document.history.undoLabel(), c.label);
    }
}

TEST_F(UvEditorPanelTest, AxisLockKeys) {
    panel().selection.points = facePoints(0);
    moveTo(at(0.5f, 0.5f));
    press(ImGuiKey_G);
    // Mouse delta is (0.2, 0.3): locked to X, corner 0 of face 0 moves to (0.2, 0); pressing X
    // again frees both axes; Y keeps only the 0.3.
    press(ImGuiKey_X);
    moveTo(at(0.7f, 0.8f));
    EXPECT_NEAR(uv(0, 0).x, 0.2f, 2e-3f);
    EXPECT_EQ(uv(0, 0).y, 0.0f);
    press(ImGuiKey_X);  // free again
    EXPECT_NEAR(uv(0, 0).y, 0.3f, 2e-3f);
    press(ImGuiKey_Y);
    EXPECT_EQ(uv(0, 0).x, 0.0f);
    EXPECT_NEAR(uv(0, 0).y, 0.3f, 2e-3f);
    // Enter confirms the move as one entry, without a click.
    press(ImGuiKey_Enter);
    EXPECT_EQ(panel().modal, UvModalState::None);
    EXPECT_EQ(undoCount(), 1u);
}

TEST_F(UvEditorPanelTest, CancelRestoresEveryUvExactlyAndRecordsNothing) {
    struct Case {
        const char* name;
        ImGuiKey key;
        std::function<void()> cancel;
    };
    const Case cases[] = {
        {"escape during a scale", ImGuiKey_S, [] { press(ImGuiKey_Escape); }},
        {"right click during a rotate", ImGuiKey_R,
         [] {
             harness->mouseButton(1, true);
             harness->frame();
             harness->mouseButton(1, false);
             harness->frame();
         }},
        {"ctrl+z during a move", ImGuiKey_G, [] { press(ImGuiMod_Ctrl | ImGuiKey_Z); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A full copy, so every face's UVs can be compared exactly after the cancel.
        const Mesh before = mesh();
        selectAll();
        moveTo(at(0.3f, 0.3f));
        press(c.key);
        moveTo(at(0.9f, 0.77f));
        // Makes sure the transform really changed a UV, so an unchanged result afterwards shows a
        // restore.
        ASSERT_NE(uv(0, 0), before.faces[0].uvs[0]);
        c.cancel();
        EXPECT_EQ(panel().modal, UvModalState::None);
        EXPECT_FALSE(editor().document.continuousEditOpen);
        for (size_t f = 0; f < before.faces.size(); ++f) {
            EXPECT_EQ(mesh().faces[f].uvs, before.faces[f].uvs);
        }
        EXPECT_EQ(undoCount(), 0u);
    }
}

TEST_F(UvEditorPanelTest, UndoKeyDuringAMoveCancelsItThenUndoesTheLastChange) {
    panel().selection.points = facePoints(0);
    moveTo(at(0.3f, 0.3f));
    press(ImGuiKey_G);
    moveTo(at(0.3f, 0.6f));
    // The first move is committed with Enter and recorded; the second is left running for Ctrl+Z.
    press(ImGuiKey_Enter);
    ASSERT_EQ(undoCount(), 1u);
    press(ImGuiKey_G);
    moveTo(at(0.9f, 0.9f));
    press(ImGuiMod_Ctrl | ImGuiKey_Z);
    EXPECT_EQ(panel().modal, UvModalState::None);
    EXPECT_EQ(undoCount(), 0u);
    // Ctrl+Z both cancelled the running move and undid the first one, bringing face 0's corner 0
    // back to the origin.
    EXPECT_EQ(uv(0, 0), glm::vec2(0.0f));
}

TEST_F(UvEditorPanelTest, TypedSelectionCentreMovesTheSelectionAsOneEntry) {
    panel().selection.points = facePoints(0);  // centre (0.2, 0.2)
    harness->frame();
    const glm::vec2 field = centreField();
    // A Ctrl-click puts the number field into text editing instead of dragging its value.
    harness->key(ImGuiMod_Ctrl, true);
    clickAt(field);
    harness->key(ImGuiMod_Ctrl, false);
    harness->frame();
    // All three characters arrive before one frame, then Enter commits 0.7 for U: a move of 0.5
    // along U only.
    for (char ch : std::string("0.7")) {
        harness->character(static_cast<unsigned>(ch));
    }
    harness->frame();
    press(ImGuiKey_Enter);
    harness->frame();
    const glm::vec2 centre = uvSelectionCenter(mesh(), panel().selection);
    EXPECT_NEAR(centre.x, 0.7f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.2f, 1e-5f);
    EXPECT_NEAR(uv(0, 2).x - uv(0, 0).x, 0.4f, 1e-5f);  // moved, not scaled
    EXPECT_EQ(undoCount(), 1u);
    EXPECT_EQ(editor().document.history.undoLabel(), "Move UVs");
}

TEST_F(UvEditorPanelTest, WeldJoinsSplitPointsOnce) {
    clickButton("Weld");
    EXPECT_EQ(editor().statusLine.text, "Select the UV points to weld first.");
    EXPECT_EQ(undoCount(), 0u);

    // Face 0's corners 0 and 3 are vertices 0 and 3, which only face 0 uses, so neither has a
    // second UV to join.
    panel().selection.points = {{0, 0}, {0, 3}};  // two vertices, nothing split
    harness->frame();
    clickButton("Weld");
    EXPECT_EQ(editor().statusLine.text, "Nothing to weld: the selected points are not split.");
    EXPECT_EQ(undoCount(), 0u);

    selectAll();
    clickButton("Weld");
    // Vertices 1 and 2 are the two split points; each pair meets at its midpoint, e.g. (0.4, 0)
    // and (0.6, 0) at (0.5, 0).
    EXPECT_EQ(editor().statusLine.text, "Welded 2 UV point(s)");
    EXPECT_EQ(uv(0, 1), glm::vec2(0.5f, 0.0f));
    EXPECT_EQ(uv(1, 0), glm::vec2(0.5f, 0.0f));
    EXPECT_EQ(uv(0, 2), glm::vec2(0.5f, 0.4f));
    EXPECT_EQ(uv(1, 3), glm::vec2(0.5f, 0.4f));
    ASSERT_EQ(undoCount(), 1u);
    EXPECT_EQ(editor().document.history.undoLabel(), "Weld UVs");
}

TEST_F(UvEditorPanelTest, ButtonsActOnEveryShownUvWhenNothingIsSelected) {
    // Fit 0-1 records an entry even though the shown UVs already span u from 0 to 1.
    clickButton("Fit 0-1");  // spans 1 by 0.4: already the unit width from (0, 0)
    EXPECT_EQ(undoCount(), 1u);
    // Flipped about u = 0.5: face 0's (0, 0) becomes (1, 0) and face 1's (1, 0) becomes (0, 0).
    clickButton("Flip U");
    EXPECT_NEAR(uv(0, 0).x, 1.0f, 1e-5f);
    EXPECT_NEAR(uv(1, 1).x, 0.0f, 1e-5f);
    clickButton("Rotate +90");
    EXPECT_EQ(undoCount(), 3u);
    EXPECT_EQ(editor().document.history.undoLabel(), "Rotate UVs");
    // 90 degrees counter-clockwise about the centre (0.5, 0.2): (1, 0) goes to (0.7, 0.7).
    EXPECT_NEAR(uv(0, 0).x, 0.7f, 1e-5f);
    EXPECT_NEAR(uv(0, 0).y, 0.7f, 1e-5f);
    EXPECT_TRUE(panel().selection.points.empty());
}

TEST_F(UvEditorPanelTest, IslandKeyAndDoubleClick) {
    setMode(ElementSelectMode::Vertex);
    moveTo(at(0.7f, 0.1f));
    // The seam splits the quads into two islands, so L over face 1 selects its four corners only.
    press(ImGuiKey_L);
    EXPECT_EQ(panel().selection.points, facePoints(1));
    // Restores a double-click window so the two clicks below count as a double click; SetUp sets
    // it back to zero.
    ImGui::GetIO().MouseDoubleClickTime = 0.30f;
    const glm::vec2 p = at(0.2f, 0.1f);
    // Shift with the double click adds face 0's island to face 1's, giving all eight corners.
    harness->key(ImGuiMod_Shift, true);
    clickAt(p);
    harness->mouseButton(0, true);
    harness->frame();
    harness->mouseButton(0, false);
    harness->frame();
    harness->key(ImGuiMod_Shift, false);
    EXPECT_EQ(panel().selection.points.size(), 8u);
    moveTo(at(0.5f, 0.8f));
    press(ImGuiKey_L);
    EXPECT_EQ(editor().statusLine.text, "No UV island under the mouse.");
}

TEST_F(UvEditorPanelTest, ViewZoomPanAndHome) {
    const glm::vec2 mouse = at(0.8f, 0.2f);
    const float zoom = panel().zoom;
    harness->mouseMove(mouse.x, mouse.y);
    // Two wheel notches zoom by 1.2 per notch, 1.44 in all; the second frame lets the queued event
    // be applied and the view updated.
    harness->queued.push_back([](ImGuiIO& io) { io.AddMouseWheelEvent(0.0f, 2.0f); });
    harness->frame();
    harness->frame();
    EXPECT_NEAR(panel().zoom, zoom * 1.44f, zoom * 1e-4f);
    // The UV under the mouse stays where it was before the zoom.
    const glm::vec2 under = panel().screenToUvPos(mouse);
    // Within a pixel: the mouse sits on whole pixels.
    EXPECT_NEAR(under.x, 0.8f, 1.0f / panel().zoom);
    EXPECT_NEAR(under.y, 0.2f, 1.0f / panel().zoom);

    const glm::vec2 centre = panel().viewCenter;
    harness->mouseButton(1, true);
    harness->frame();
    // A right-button drag of 40 px to the right pans the view: its centre moves 40 / zoom UV units
    // left and not at all in v.
    for (int i = 1; i <= 4; ++i) {
        moveTo(mouse + glm::vec2(10.0f * float(i), 0.0f));
    }
    harness->mouseButton(1, false);
    harness->frame();
    EXPECT_NEAR(panel().viewCenter.x, centre.x - 40.0f / panel().zoom, 1e-4f);
    EXPECT_NEAR(panel().viewCenter.y, centre.y, 1e-5f);
    EXPECT_TRUE(panel().selection.points.empty());  // a pan selects nothing

    // Home refits the view to the same centre and zoom as the fit on entering Edit Mode.
    press(ImGuiKey_Home);
    EXPECT_NEAR(panel().viewCenter.x, 0.5f, 1e-5f);
    EXPECT_NEAR(panel().zoom, zoom, 1e-2f);
}

// With vertices selected in the viewport only their whole faces are shown, and the shown faces
// follow the vertex selection from frame to frame.
TEST_F(UvEditorPanelTest, OnlyFacesOfTheViewportSelectionAreShown) {
    setMode(ElementSelectMode::Face);
    // Vertices 0-3 are face 0's only, so face 1 is hidden and a click on its spot selects nothing.
    editor().document.selectVertices({0, 1, 2, 3}, SelectOp::Replace);
    harness->frame();
    clickAt(at(0.8f, 0.2f));
    EXPECT_TRUE(panel().selection.points.empty());
    clickAt(at(0.2f, 0.2f));
    EXPECT_EQ(panel().selection.points, facePoints(0));
    // Face 1's vertices; after one frame face 1 is shown and clickable.
    editor().document.selectVertices({1, 4, 5, 2}, SelectOp::Replace);
    harness->frame();
    clickAt(at(0.8f, 0.2f));
    EXPECT_EQ(panel().selection.points, facePoints(1));
}

TEST_F(UvEditorPanelTest, ObjectModeIsAPreview) {
    // In Object Mode clicks and G change nothing, while the wheel still zooms: one notch down
    // divides by 1.2.
    editor().document.exitEditMode();
    harness->frame();
    panel().selection.points.clear();
    clickAt(at(0.8f, 0.2f));
    EXPECT_TRUE(panel().selection.points.empty());
    press(ImGuiKey_G);
    EXPECT_EQ(panel().modal, UvModalState::None);
    const float zoom = panel().zoom;
    harness->queued.push_back([](ImGuiIO& io) { io.AddMouseWheelEvent(0.0f, -1.0f); });
    harness->frames(2);
    EXPECT_NEAR(panel().zoom, zoom / 1.2f, zoom * 1e-4f);
}

TEST_F(UvEditorPanelTest, SelectedFaceIsDrawnInTheSelectionColour) {
    setMode(ElementSelectMode::Face);
    clickAt(at(0.8f, 0.2f));
    // The mouse moves to empty space above the quads before the capture.
    moveTo(at(0.5f, 0.9f));
    const Image& image = harness->capture();
    // A pixel on face 1's bottom edge and one on face 0's; the picture is written out only when
    // the selected colour is off, for inspection.
    const glm::vec2 edge = at(0.8f, 0.0f);
    const Rgb selected = image.at(int(edge.x), int(std::round(edge.y)));
    const glm::vec2 other = at(0.2f, 0.0f);
    const Rgb plain = image.at(int(other.x), int(std::round(other.y)));
    if (!(selected.r > 200 && selected.g > 110 && selected.g < 190 && selected.b < 90)) {
        writePng(image, artifactPath("uv_editor_selected_face.png"));
    }
    EXPECT_GT(selected.r, 200);
    EXPECT_LT(selected.b, 90);
    EXPECT_GT(plain.b, 150);  // unselected edges are pale grey
}

// A mesh edited in place (same id, new revision) must never leave the panel reading points
// that no longer exist, nor let a running move write to corners it never captured.
TEST_F(UvEditorPanelTest, MeshEditedElsewhereDropsStalePoints) {
    selectAll();
    ASSERT_EQ(panel().selection.points.size(), 8u);
    Mesh smaller = seamFixture();
    // Face 1 goes and face 0 loses its last corner, leaving a triangle; the eight selected points
    // shrink to face 0's three remaining corners.
    smaller.faces.edit().pop_back();
    smaller.faces.edit()[0].corners.pop_back();
    smaller.faces.edit()[0].uvs.pop_back();
    mesh() = smaller;  // as a delete in the viewport does
    harness->frames(2);
    EXPECT_EQ(panel().selection.points, (std::vector<UvPoint>{{0, 0}, {0, 1}, {0, 2}}));

    // During a move: the move stops there, and the change made while it was open is one entry.
    const SmallVector<glm::vec2, 4> beforeMove = mesh().faces[0].uvs;
    moveTo(at(0.2f, 0.1f));
    press(ImGuiKey_G);
    moveTo(at(0.6f, 0.6f));
    ASSERT_EQ(panel().modal, UvModalState::Move);
    Mesh fresh = seamFixture();
    // The mesh changes again while G is running; face 1 of the fresh mesh must keep the UVs it
    // came with.
    mesh() = fresh;
    harness->frames(2);
    EXPECT_EQ(panel().modal, UvModalState::None);
    EXPECT_FALSE(editor().document.continuousEditOpen);
    EXPECT_EQ(mesh().faces[1].uvs, fresh.faces[1].uvs);
    ASSERT_EQ(undoCount(), 1u);
    // The one entry is the move so far; undo brings back face 0 as it was before the move.
    ASSERT_TRUE(editor().document.undo());
    EXPECT_EQ(mesh().faces[0].uvs, beforeMove);
    ASSERT_TRUE(editor().document.redo());

    // Undo restores a copy of the mesh under a new id; the selection is pruned against it.
    selectAll();
    clickButton("Rotate +90");
    // Whatever this returns, the undo below must leave only selection points that exist in the
    // restored mesh.
    editor().document.deleteSelectedElements(nullptr);  // may refuse; either way no stale read
    press(ImGuiMod_Ctrl | ImGuiKey_Z);
    harness->frames(2);
    for (const UvPoint& p : panel().selection.points) {
        EXPECT_TRUE(isValidUvPoint(mesh(), p));
    }
}

TEST_F(UvEditorPanelTest, CommandDuringAMoveComesAfterTheMoveInTheHistory) {
    // A delete reached while a move is running (X over the viewport): the move so far is one
    // entry and the delete another, and undo takes them back in that order.
    const Mesh start = mesh();
    selectAll();
    // Only vertex 0 stays selected in the viewport, so the Delete below has something to act on
    // while every UV point is selected.
    editor().document.setAllVerticesSelected(false);
    editor().document.selectVertices({0}, SelectOp::Replace);
    moveTo(at(0.2f, 0.1f));
    press(ImGuiKey_G);
    moveTo(at(0.6f, 0.6f));
    ASSERT_EQ(panel().modal, UvModalState::Move);
    // The UVs with the move applied, which the undone delete must bring back unchanged.
    const SmallVector<glm::vec2, 4> moved = mesh().faces[0].uvs;
    ASSERT_NE(moved, start.faces[0].uvs);
    editor().runCommand(EditorCommand::Delete, EditorMode::Edit);
    harness->frames(2);
    EXPECT_EQ(panel().modal, UvModalState::None);
    EXPECT_FALSE(editor().document.continuousEditOpen);
    ASSERT_EQ(undoCount(), 2u);
    EXPECT_EQ(editor().document.history.undoLabel(), "Delete");
    // The first undo reverses the delete only; the second reverses the move.
    ASSERT_TRUE(editor().document.undo());
    EXPECT_EQ(mesh().faces.size(), start.faces.size());
    EXPECT_EQ(mesh().faces[0].uvs, moved) << "undoing the delete keeps the move";
    ASSERT_TRUE(editor().document.undo());
    EXPECT_EQ(mesh().faces[0].uvs, start.faces[0].uvs);
}

// UVs of any size never hang the grid or crash the canvas, in either mode, with the mouse over
// it and the view zoomed either way.
TEST_F(UvEditorPanelTest, AbsurdUvValuesNeverHangOrCrash) {
    // Values past the float range, at its ends, NaN, infinity, and 2e7, where adjacent floats are
    // 2 apart.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const glm::vec2 values[] = {{1e30f, 1e30f}, {-1e30f, 3.0f}, {3e38f, -3e38f}, {nan, 0.5f}, {inf, -inf},
                                {2e7f, 2e7f}};
    for (const glm::vec2& bad : values) {
        SCOPED_TRACE(::testing::Message() << bad.x << ", " << bad.y);
        SetUp();
        Mesh changed = seamFixture();
        // One corner of face 1 takes the value; the refit then has to cope with it in the bounds.
        changed.faces.edit()[1].uvs[2] = bad;
        mesh() = changed;
        panel().refitPending = true;
        harness->frame();
        EXPECT_TRUE(std::isfinite(panel().zoom));
        EXPECT_TRUE(std::isfinite(panel().viewCenter.x) && std::isfinite(panel().viewCenter.y));
        const glm::vec2 mid = panel().canvasPos + panel().canvasSize * 0.5f;
        moveTo(mid);
        // Two notches in and three out, with the mouse at the canvas centre.
        for (float wheel : {10.0f, 10.0f, -30.0f}) {
            harness->queued.push_back([wheel](ImGuiIO& io) { io.AddMouseWheelEvent(0.0f, wheel); });
            harness->frame();
        }
        selectAll();
        // S starts a scale on everything, Escape cancels it, then Fit 0-1 and a box drag run on
        // the same UVs before leaving Edit Mode.
        press(ImGuiKey_S);
        moveTo(mid + glm::vec2(30.0f, 10.0f));
        press(ImGuiKey_Escape);
        clickButton("Fit 0-1");
        harness->drag(mid.x - 50.0f, mid.y - 50.0f, mid.x + 50.0f, mid.y + 50.0f);
        editor().document.exitEditMode();
        const Image& image = harness->capture();
        // A pixel 3 px inside the canvas's bottom-left corner; a dark value there shows the canvas
        // background was drawn.
        const Rgb background = image.at(int(panel().canvasPos.x) + 3, int(panel().canvasPos.y + panel().canvasSize.y) - 3);
        EXPECT_LT(background.r, 120);  // the canvas is still drawn
    }
}

}  // namespace
}  // namespace kivo::test
