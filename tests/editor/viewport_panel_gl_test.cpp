// The viewport window in the real editor frame: camera moves, view presets, selection, the
// toolbar and transform gizmo drags, fed through Dear ImGui's input events frame by frame.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "scene/primitives.h"
#include "scene/scene_compare.h"
#include "support/editor_harness.h"
#include "viewport/navigation_gizmo.h"

namespace kivo::test {
namespace {

// A point 2 points away each way: a pointer there still finds what the point itself finds.
const glm::vec2 kNeighbours[4] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};

struct Viewport : ::testing::Test {
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(harness.start(&error)) << error;
        harness.frames(3);
        resetScene();
    }
    void TearDown() override {
        if (HasFailure() && harness.image.width > 0) {
            writePng(harness.image, artifactPath(std::string("viewport_") +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png"));
        }
    }

    Editor& editor() { return harness.editor(); }
    EditorDocument& doc() { return harness.editor().document; }
    ViewportPanel& panel() { return *harness.editor().viewportPanel; }

    // Two unit cubes at x = -2 (A) and x = 2 (B); the camera looks straight down -Z from 10 away.
    void resetScene() {
        doc().state = SceneState{};
        doc().history = UndoHistory{};
        SceneObject* a = doc().state.scene.addObject(ObjectType::Mesh, "A");
        *a->mesh = makeCube(1.0f);
        a->transform.position = glm::vec3(-2, 0, 0);
        SceneObject* b = doc().state.scene.addObject(ObjectType::Mesh, "B");
        *b->mesh = makeCube(1.0f);
        b->transform.position = glm::vec3(2, 0, 0);
        idA = a->id;
        idB = b->id;
        OrbitCamera& camera = doc().camera;
        camera = OrbitCamera{};
        camera.target = glm::vec3(0.0f);
        camera.distance = 10.0f;
        camera.setAngles(0.0f, 0.0f);
        harness.mouseMove(emptySpot().x, emptySpot().y);
        harness.frames(2);
    }

    glm::vec2 screenOf(const glm::vec3& world) {
        glm::vec2 s(0.0f);
        EXPECT_TRUE(panel().cameraMatrices().projectToScreen(world, &s));
        return panel().panelPos + s;
    }
    // Lower left of the image: no object, toolbar or axis gizmo there.
    glm::vec2 emptySpot() { return panel().panelPos + glm::vec2(60.0f, panel().panelSize.y - 60.0f); }

    void modifiers(int mods, bool down) {
        if (mods & ImGuiMod_Shift) harness.key(ImGuiMod_Shift, down);
        if (mods & ImGuiMod_Ctrl) harness.key(ImGuiMod_Ctrl, down);
        if (mods & ImGuiMod_Alt) harness.key(ImGuiMod_Alt, down);
    }
    // Button pressed at `from`, moved to `to` in a few frames, released there, with modifiers held.
    void dragWith(int button, int mods, glm::vec2 from, glm::vec2 to, int steps = 4) {
        harness.mouseMove(from.x, from.y);
        modifiers(mods, true);
        harness.frame();
        harness.mouseButton(button, true);
        harness.frame();
        for (int i = 1; i <= steps; ++i) {
            const glm::vec2 p = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
            harness.mouseMove(p.x, p.y);
            harness.frame();
        }
        harness.mouseButton(button, false);
        harness.frame();
        modifiers(mods, false);
        harness.frame();
    }
    void clickWith(int mods, glm::vec2 at) { dragWith(0, mods, at, at, 0); }

    std::vector<int32_t> selection() { return doc().state.selection.selectedIds; }

    // The transform gizmo's hit test as the panel sees it this frame; false when there is no gizmo.
    bool gizmoHitTest(GizmoInput* input, GizmoLayout* layout) {
        glm::mat4 matrix;
        if (!panel().currentGizmoMatrix(&matrix)) return false;
        input->rectPos = panel().panelPos;
        input->rectSize = panel().panelSize;
        input->view = doc().camera.viewMatrix();
        input->proj = doc().camera.projection(panel().panelSize.x / panel().panelSize.y);
        input->orthographic = doc().camera.orthographic;
        const ViewportSettings& s = editor().viewportSettings;
        return computeGizmoLayout(*input, matrix, s.gizmoOperation, s.gizmoSpace, panel().gizmo.sizePoints, layout);
    }
    // The handle the gizmo answers at p and at its four neighbours 2 points away, None when they
    // differ: a point well inside the handle, whichever way Dear ImGui rounds the mouse.
    GizmoHandle handleAround(const GizmoInput& input, const GizmoLayout& layout, glm::vec2 p) {
        const ViewportSettings& s = editor().viewportSettings;
        const GizmoHandle handle = gizmoHandleAt(input, layout, s.gizmoOperation, panel().gizmo.sizePoints, p);
        for (const glm::vec2& d : kNeighbours) {
            if (gizmoHandleAt(input, layout, s.gizmoOperation, panel().gizmo.sizePoints, p + d) != handle)
                return GizmoHandle::None;
        }
        return handle;
    }

    // The point of the image where the transform gizmo answers with `handle`, found by asking the
    // gizmo's own hit test over a grid around its centre; (-1, -1) when there is none.
    glm::vec2 handlePoint(GizmoHandle handle) {
        GizmoInput input;
        GizmoLayout layout;
        if (!gizmoHitTest(&input, &layout)) return glm::vec2(-1.0f);
        // Whole points (Dear ImGui floors the mouse position), well inside the handle; of those,
        // one three quarters of the way out.
        const glm::vec2 centre = glm::floor(layout.screenOrigin);
        std::vector<glm::vec2> inside;
        float farthest = 0.0f;
        for (float y = -120; y <= 120; y += 3) {
            for (float x = -120; x <= 120; x += 3) {
                const glm::vec2 p = centre + glm::vec2(x, y);
                if (handleAround(input, layout, p) == handle) {
                    inside.push_back(p);
                    farthest = std::max(farthest, glm::length(p - centre));
                }
            }
        }
        glm::vec2 best(-1.0f);
        float bestDistance = 1e9f;
        for (const glm::vec2& p : inside) {
            const float d = std::fabs(glm::length(p - centre) - 0.75f * farthest);
            if (d < bestDistance) {
                bestDistance = d;
                best = p;
            }
        }
        return best;
    }

    // Widens Tools until the viewport is about 200 points wide, narrower than the right-hand
    // group of toolbar buttons alone.
    void narrowViewport() {
        const DockGeometry& geometry = editor().layoutState.dock.geometry;
        const DockSplitter* left = nullptr;
        for (int i = 0; i < geometry.splitterCount; ++i) {
            if (geometry.splitters[i].split == DockSplit::Left) left = &geometry.splitters[i];
        }
        ASSERT_NE(left, nullptr);
        // The viewport keeps its share of what Tools leaves.
        const float share = 1.0f - editor().layoutState.dock.layout.ratios[static_cast<int>(DockSplit::Right)];
        const float barX = left->bar.x + left->bar.w * 0.5f, barY = left->bar.y + left->bar.h * 0.5f;
        harness.drag(barX, barY, left->parent.x + left->parent.w - 200.0f / share, barY);
        harness.mouseMove(emptySpot().x, emptySpot().y);
        harness.frames(2);
        ASSERT_LT(panel().panelSize.x, 230.0f);
        ASSERT_GT(panel().panelSize.x, 150.0f);
    }

    // Top of toolbar row `row` (0 first); each row is one frame height tall.
    float toolbarRowTop(int row) {
        return panel().panelPos.y + 8.0f + static_cast<float>(row) * (ImGui::GetFrameHeight() + 4.0f);
    }
    // Where each toolbar item answers the pointer: its row and the leftmost and rightmost points
    // along the row's middle at which Dear ImGui reports it hovered, swept row by row until a
    // row finds nothing.
    struct ToolbarSpan {
        int row = 0;
        float left = 0.0f, right = 0.0f;
    };
    std::map<ImGuiID, ToolbarSpan> sweepToolbar() {
        const float x0 = panel().panelPos.x, x1 = panel().panelPos.x + panel().panelSize.x;
        std::map<ImGuiID, ToolbarSpan> spans;
        for (int row = 0; row < 8; ++row) {
            const float y = toolbarRowTop(row) + ImGui::GetFrameHeight() * 0.5f;
            bool found = false;
            for (float x = x0 + 1.0f; x < x1; x += 4.0f) {
                harness.mouseMove(x, y);
                harness.frame();
                const ImGuiID id = ImGui::GetCurrentContext()->HoveredId;
                if (id == 0) continue;
                found = true;
                auto [it, added] = spans.emplace(id, ToolbarSpan{row, x, x});
                it->second.left = std::min(it->second.left, x);
                it->second.right = std::max(it->second.right, x);
            }
            if (!found) break;
        }
        harness.mouseMove(emptySpot().x, emptySpot().y);
        harness.frame();
        return spans;
    }

    EditorHarness harness;
    int32_t idA = 0, idB = 0;
};

bool finiteTransform(const Transform& t) {
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(t.position[i]) || !std::isfinite(t.rotationEulerDeg[i]) || !std::isfinite(t.scale[i]))
            return false;
    }
    return true;
}

// ---- Camera ----------------------------------------------------------------------------------

TEST_F(Viewport, MouseDragsOrbitPanAndDollyTheCamera) {
    struct Row {
        const char* name;
        int button;
        int mods;
        bool orbits, pans, dollies;
    };
    const Row rows[] = {
        {"middle orbits", 2, 0, true, false, false},
        {"alt+left orbits", 0, ImGuiMod_Alt, true, false, false},
        {"shift+middle pans", 2, ImGuiMod_Shift, false, true, false},
        {"right pans", 1, 0, false, true, false},
        {"ctrl+middle dollies", 2, ImGuiMod_Ctrl, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetScene();
        const glm::vec2 from = emptySpot();
        dragWith(row.button, row.mods, from, from + glm::vec2(40.0f, -20.0f));
        const OrbitCamera& camera = doc().camera;
        if (row.orbits) {
            EXPECT_NEAR(camera.yawDeg, -16.0f, 0.01f);   // -dx × 0.4
            EXPECT_NEAR(camera.pitchDeg, -8.0f, 0.01f);  // dy × 0.4
        } else {
            EXPECT_EQ(camera.yawDeg, 0.0f);
            EXPECT_EQ(camera.pitchDeg, 0.0f);
        }
        EXPECT_EQ(glm::length(camera.target) > 0.01f, row.pans);
        if (row.dollies) {
            EXPECT_NEAR(camera.distance, 10.0f * std::pow(0.88f, 0.6f), 1e-3f);  // zoom(-dy × 0.03)
        } else {
            EXPECT_EQ(camera.distance, 10.0f);
        }
        EXPECT_EQ(panel().navMode, NavigationMode::None);
        EXPECT_TRUE(selection().empty()) << "no camera drag selects";
    }
}

TEST_F(Viewport, WheelZoomsAndNumpadKeysSetTheViews) {
    harness.queued.push_back([](ImGuiIO& io) { io.AddMouseWheelEvent(0.0f, 2.0f); });
    harness.frames(2);
    EXPECT_NEAR(doc().camera.distance, 10.0f * 0.88f * 0.88f, 1e-3f);

    struct Row {
        ImGuiKey key;
        bool ctrl;
        float yaw, pitch;
    };
    const Row rows[] = {{ImGuiKey_Keypad1, false, 0, 0},   {ImGuiKey_Keypad1, true, 180, 0},
                        {ImGuiKey_Keypad3, false, 90, 0},  {ImGuiKey_Keypad3, true, -90, 0},
                        {ImGuiKey_Keypad7, false, 0, 89.5f}, {ImGuiKey_Keypad7, true, 0, -89.5f}};
    for (const Row& row : rows) {
        doc().camera.setAngles(33.0f, 12.0f);
        if (row.ctrl) harness.key(ImGuiMod_Ctrl, true);
        harness.key(row.key, true);
        harness.frame();
        harness.key(row.key, false);
        if (row.ctrl) harness.key(ImGuiMod_Ctrl, false);
        harness.frame();
        EXPECT_EQ(doc().camera.yawDeg, row.yaw) << static_cast<int>(row.key) << " ctrl " << row.ctrl;
        EXPECT_EQ(doc().camera.pitchDeg, row.pitch);
    }
    harness.key(ImGuiKey_Keypad5, true);
    harness.frame();
    harness.key(ImGuiKey_Keypad5, false);
    harness.frame();
    EXPECT_TRUE(doc().camera.orthographic);
}

TEST_F(Viewport, ClickingAnAxisOfTheNavigationGizmoTurnsTheView) {
    struct Row {
        int axis;
        float yaw, pitch;
    };
    // From yaw 30: +X, +Y (keeps the heading), +Z, -X, -Y, -Z.
    const Row rows[] = {{0, 90, 0}, {1, 30, 89.5f}, {2, 0, 0}, {3, -90, 0}, {4, 30, -89.5f}, {5, 180, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.axis);
        doc().camera.setAngles(30.0f, 0.0f);
        harness.frame();
        const glm::vec2 centre = navigationGizmoCentre(panel().panelPos, panel().panelSize);
        glm::vec2 dot(0.0f);
        for (const NavigationDot& d : navigationDots(doc().camera.viewMatrix(), centre)) {
            if (d.axis == row.axis) dot = d.position;
        }
        clickWith(0, dot);
        EXPECT_FLOAT_EQ(doc().camera.yawDeg, row.yaw);
        EXPECT_FLOAT_EQ(doc().camera.pitchDeg, row.pitch);
        EXPECT_TRUE(selection().empty()) << "a click on the axis gizmo selects nothing";
    }
}

// ---- Selection -------------------------------------------------------------------------------

TEST_F(Viewport, ClickAndBoxSelectObjectsWithModifiers) {
    enum Target { A, B, Empty, BoxA, BoxB, BoxBoth };
    struct Row {
        const char* name;
        std::vector<int> before;  // 0 = A, 1 = B
        Target target;
        int mods;
        std::vector<int> after;
    };
    const Row rows[] = {
        {"click selects", {}, A, 0, {0}},
        {"click replaces", {0}, B, 0, {1}},
        {"shift+click adds", {0}, B, ImGuiMod_Shift, {0, 1}},
        {"shift+click toggles the active one off", {0, 1}, B, ImGuiMod_Shift, {0}},
        {"ctrl+click subtracts", {0, 1}, A, ImGuiMod_Ctrl, {1}},
        {"click on nothing clears", {0}, Empty, 0, {}},
        {"shift+click on nothing keeps", {0}, Empty, ImGuiMod_Shift, {0}},
        {"ctrl+click on nothing keeps", {0}, Empty, ImGuiMod_Ctrl, {0}},
        {"box replaces", {0}, BoxB, 0, {1}},
        {"box takes both", {}, BoxBoth, 0, {0, 1}},
        {"shift+box adds", {0}, BoxB, ImGuiMod_Shift, {0, 1}},
        {"shift+box never toggles off", {0, 1}, BoxA, ImGuiMod_Shift, {0, 1}},
        {"ctrl+box subtracts", {0, 1}, BoxA, ImGuiMod_Ctrl, {1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetScene();
        const int32_t ids[2] = {idA, idB};
        for (int i : row.before) doc().state.selection.addActive(ids[i]);
        // Clicks land on the lower left of a cube's front, clear of the move gizmo's handles.
        const glm::vec2 a = screenOf(glm::vec3(-2.35f, -0.35f, 0.5f)), b = screenOf(glm::vec3(1.65f, -0.35f, 0.5f));
        const glm::vec2 margin(60.0f, 60.0f);
        switch (row.target) {
        case A: clickWith(row.mods, a); break;
        case B: clickWith(row.mods, b); break;
        case Empty: clickWith(row.mods, (a + b) * 0.5f + glm::vec2(0, 150)); break;
        case BoxA: dragWith(0, row.mods, a - margin, a + margin); break;
        case BoxB: dragWith(0, row.mods, b - margin, b + margin); break;
        case BoxBoth: dragWith(0, row.mods, a - margin, b + margin); break;
        }
        std::vector<int32_t> expected;
        for (int i : row.after) expected.push_back(ids[i]);
        std::vector<int32_t> got = selection();
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(doc().history.undoStack.empty()) << "selection records no undo entry";
    }
}

TEST_F(Viewport, EditModeClicksPickVerticesEdgesAndFacesAndTheBoxTakesVertices) {
    // One cube at the origin, seen from above the front-right corner so all front elements show.
    doc().state = SceneState{};
    SceneObject* cube = doc().state.scene.addObject(ObjectType::Mesh, "Cube");
    *cube->mesh = makeCube(2.0f);
    doc().state.selection.selectOnly(cube->id);
    ASSERT_TRUE(doc().enterEditMode());
    doc().camera.setAngles(35.0f, 25.0f);
    doc().camera.distance = 5.0f;  // large on screen, so elements lie clear of the gizmo's handles
    editor().viewportSettings.gizmoOperation = GizmoOperation::Move;
    harness.frames(2);
    const Mesh& mesh = *cube->mesh;
    const glm::vec3 eye = doc().camera.eyePosition();
    // The vertex nearest the eye, one of its faces facing the eye, and an edge of that face.
    uint32_t nearest = 0;
    for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
        if (glm::distance(mesh.positions[i], eye) < glm::distance(mesh.positions[nearest], eye)) nearest = i;
    }
    uint32_t face = 0;
    float bestFacing = -2.0f;
    for (uint32_t f = 0; f < mesh.faces.size(); ++f) {
        glm::vec3 centre(0.0f);
        for (uint32_t c : mesh.faces[f].corners) centre += mesh.positions[c];
        centre /= static_cast<float>(mesh.faces[f].corners.size());
        const float facing = glm::dot(glm::normalize(centre), glm::normalize(eye - centre));
        if (facing > bestFacing) {
            bestFacing = facing;
            face = f;
        }
    }
    const std::vector<uint32_t> corners(mesh.faces[face].corners.begin(), mesh.faces[face].corners.end());
    glm::vec3 faceCentre(0.0f);
    for (uint32_t c : corners) faceCentre += mesh.positions[c];
    faceCentre /= static_cast<float>(corners.size());
    const uint32_t e0 = corners[0], e1 = corners[1];

    auto selected = [&] {
        std::vector<uint32_t> out;
        const VertexSelection& bytes = doc().state.edit.vertexSelected;
        for (uint32_t i = 0; i < bytes.size(); ++i)
            if (bytes[i]) out.push_back(i);
        return out;
    };
    auto sorted = [](std::vector<uint32_t> v) {
        std::sort(v.begin(), v.end());
        return v;
    };

    doc().setElementSelectMode(ElementSelectMode::Vertex);
    clickWith(0, screenOf(mesh.positions[nearest]));
    EXPECT_EQ(selected(), std::vector<uint32_t>{nearest});
    clickWith(ImGuiMod_Shift, screenOf(mesh.positions[e1 == nearest ? e0 : e1]));
    EXPECT_EQ(selected().size(), 2u) << "shift adds";
    clickWith(ImGuiMod_Ctrl, screenOf(mesh.positions[nearest]));
    EXPECT_EQ(selected().size(), 1u) << "ctrl subtracts";
    clickWith(0, emptySpot());
    EXPECT_TRUE(selected().empty()) << "a click on nothing deselects";

    doc().setElementSelectMode(ElementSelectMode::Edge);
    clickWith(0, (screenOf(mesh.positions[e0]) + screenOf(mesh.positions[e1])) * 0.5f);
    EXPECT_EQ(selected(), sorted({e0, e1}));

    doc().setElementSelectMode(ElementSelectMode::Face);
    doc().setAllVerticesSelected(false);  // no gizmo over the face
    harness.frame();
    clickWith(0, screenOf(faceCentre));
    EXPECT_EQ(selected(), sorted(corners));

    // A rectangle round the nearest vertex selects that vertex alone, even in Face mode.
    const glm::vec2 v = screenOf(mesh.positions[nearest]);
    doc().setAllVerticesSelected(false);
    harness.frame();
    dragWith(0, 0, v - glm::vec2(10.0f), v + glm::vec2(10.0f));
    EXPECT_EQ(selected(), std::vector<uint32_t>{nearest});
    EXPECT_EQ(doc().state.mode, EditorMode::Edit);
}

TEST_F(Viewport, ClicksGoThroughOnePickCacheThatNeverAnswersFromAStaleEntry) {
    const PickCache& cache = panel().pickCache;
    // Lower left of the front of whatever cube stands at x = -2, clear of the move gizmo.
    const glm::vec2 spot = screenOf(glm::vec3(-2.35f, -0.35f, 0.5f));
    auto clickSpot = [&] {
        // Undo and redo bring back the mode of their snapshot, which was taken in Edit Mode.
        doc().exitEditMode();
        clickWith(0, spot);
        return selection();
    };
    auto cached = [&](uint64_t meshId) { return cache.meshes.count(meshId) != 0; };

    EXPECT_EQ(clickSpot(), std::vector<int32_t>{idA});
    const uint64_t firstBuilds = cache.builds;
    EXPECT_EQ(firstBuilds, 2u) << "each mesh is triangulated once";
    EXPECT_EQ(clickSpot(), std::vector<int32_t>{idA});
    EXPECT_EQ(cache.builds, firstBuilds) << "a second pick re-triangulates nothing";

    // A moves away and B takes its place.
    SceneObject* a = doc().state.scene.findObject(idA);
    SceneObject* b = doc().state.scene.findObject(idB);
    a->transform.position = glm::vec3(6, 0, 0);
    b->transform.position = glm::vec3(-2, 0, 0);
    EXPECT_EQ(clickSpot(), std::vector<int32_t>{idB});
    a->transform.position = glm::vec3(-2, 0, 0);
    b->transform.position = glm::vec3(2, 0, 0);
    EXPECT_EQ(clickSpot(), std::vector<int32_t>{idA});

    // An Edit Mode command empties A's mesh in place: same mesh id, a new revision.
    const uint64_t meshId = a->mesh->id, revision = a->mesh->revision;
    ASSERT_TRUE(doc().enterEditMode());
    doc().setAllVerticesSelected(true);
    ASSERT_TRUE(doc().deleteSelectedElements(nullptr));
    doc().exitEditMode();
    ASSERT_EQ(a->mesh->id, meshId);
    ASSERT_NE(a->mesh->revision, revision);
    const uint64_t beforeEdit = cache.builds;
    EXPECT_EQ(clickSpot(), std::vector<int32_t>{}) << "the emptied mesh is hit nowhere";
    EXPECT_EQ(cache.builds, beforeEdit + 1) << "only the edited mesh is rebuilt";

    ASSERT_TRUE(doc().undo());
    EXPECT_EQ(clickSpot(), std::vector<int32_t>{idA}) << "undo brings the cube back";
    ASSERT_TRUE(doc().redo());
    EXPECT_EQ(clickSpot(), std::vector<int32_t>{});
    ASSERT_TRUE(doc().undo());
    EXPECT_EQ(clickSpot(), std::vector<int32_t>{idA});

    // Deleting B drops its entry at the next frame.
    const uint64_t meshB = doc().state.scene.findObject(idB)->mesh->id;
    ASSERT_TRUE(cached(meshB));
    doc().selectObjects({idB}, SelectOp::Replace);
    ASSERT_EQ(doc().deleteSelectedObjects(), 1);
    harness.frame();
    EXPECT_FALSE(cached(meshB));

    // A new scene reuses the object ids with the two cubes swapped; nothing of the old one stays.
    const uint64_t oldMesh = doc().state.scene.findObject(idA)->mesh->id;
    doc().state = SceneState{};
    SceneObject* a2 = doc().state.scene.addObject(ObjectType::Mesh, "A");
    *a2->mesh = makeCube(1.0f);
    a2->transform.position = glm::vec3(2, 0, 0);
    SceneObject* b2 = doc().state.scene.addObject(ObjectType::Mesh, "B");
    *b2->mesh = makeCube(1.0f);
    b2->transform.position = glm::vec3(-2, 0, 0);
    ASSERT_EQ(a2->id, idA);
    ASSERT_EQ(b2->id, idB);
    harness.frame();
    EXPECT_FALSE(cached(oldMesh));
    EXPECT_EQ(clickSpot(), std::vector<int32_t>{idB});

    // Edit Mode picks and box selections use the same cache.
    doc().selectObjects({idB}, SelectOp::Replace);
    ASSERT_TRUE(doc().enterEditMode());
    harness.frame();
    const glm::vec2 centre = screenOf(glm::vec3(-2, 0, 0.5f));
    dragWith(0, 0, centre - glm::vec2(120.0f), centre + glm::vec2(120.0f));
    const VertexSelection firstBox = doc().state.edit.vertexSelected;
    // The camera on the axis x = 0 sees the front and the right side: only the back left corners hide.
    ASSERT_EQ(firstBox.size(), b2->mesh->positions.size());
    for (size_t i = 0; i < firstBox.size(); ++i) {
        const glm::vec3& p = b2->mesh->positions[i];
        EXPECT_EQ(firstBox[i] != 0, !(p.x < 0.0f && p.z < 0.0f)) << "vertex " << i;
    }
    const uint64_t boxBuilds = cache.builds;
    doc().setAllVerticesSelected(false);
    harness.frame();
    dragWith(0, 0, centre - glm::vec2(120.0f), centre + glm::vec2(120.0f));
    EXPECT_EQ(doc().state.edit.vertexSelected, firstBox);
    EXPECT_EQ(cache.builds, boxBuilds);
}

// ---- Toolbar ---------------------------------------------------------------------------------

TEST_F(Viewport, ToolbarButtonsChangeWhatTheyName) {
    // Find each button by sweeping the pointer along the toolbar row until Dear ImGui reports the
    // button's id hovered.
    ImGuiWindow* window = ImGui::FindWindowByName("Viewport");
    ASSERT_NE(window, nullptr);
    const float rowY = panel().panelPos.y + 8.0f + ImGui::GetFrameHeight() * 0.5f;
    // One sweep records every item the pointer finds; a label not seen yet sweeps again (the
    // space and projection buttons change their labels, and Edit Mode adds buttons).
    std::map<ImGuiID, glm::vec2> seen;
    auto sweep = [&] {
        seen.clear();
        for (float x = panel().panelPos.x + 4.0f; x < panel().panelPos.x + panel().panelSize.x; x += 5.0f) {
            harness.mouseMove(x, rowY);
            harness.frame();
            seen.emplace(ImGui::GetCurrentContext()->HoveredId, glm::vec2(x, rowY));
        }
    };
    auto find = [&](const char* label) {
        const ImGuiID id = window->GetID(label);
        if (!seen.count(id)) sweep();
        if (!seen.count(id)) {
            ADD_FAILURE() << "no button " << label;
            return glm::vec2(-1.0f);
        }
        return seen[id];
    };
    ViewportSettings& s = editor().viewportSettings;
    struct Row {
        const char* label;
        std::function<bool()> changed;
    };
    const std::vector<Row> rows = {
        {"Rotate", [&] { return s.gizmoOperation == GizmoOperation::Rotate; }},
        {"Scale", [&] { return s.gizmoOperation == GizmoOperation::Scale; }},
        {"Move", [&] { return s.gizmoOperation == GizmoOperation::Move; }},
        {"World", [&] { return s.gizmoSpace == GizmoSpace::Local; }},
        {"Local", [&] { return s.gizmoSpace == GizmoSpace::World; }},
        {"Snap", [&] { return s.snap; }},
        {"Grid", [&] { return !s.showGrid; }},
        {"Wireframe", [&] { return s.wireframe; }},
        {"X-Ray", [&] { return s.xray; }},
        {"Perspective", [&] { return doc().camera.orthographic; }},
        {"Orthographic", [&] { return !doc().camera.orthographic; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const glm::vec2 at = find(row.label);
        clickWith(0, at);
        EXPECT_TRUE(row.changed());
        EXPECT_TRUE(selection().empty()) << "a toolbar click selects nothing";
    }

    // Edit Mode shows the element buttons.
    doc().state.selection.selectOnly(idA);
    ASSERT_TRUE(doc().enterEditMode());
    harness.frame();
    for (const auto& [label, mode] : {std::pair{"Edge", ElementSelectMode::Edge},
                                      std::pair{"Face", ElementSelectMode::Face},
                                      std::pair{"Vertex", ElementSelectMode::Vertex}}) {
        clickWith(0, find(label));
        EXPECT_EQ(doc().state.edit.selectMode, mode) << label;
    }
}

TEST_F(Viewport, NarrowViewportWrapsEveryToolbarButtonInsideIt) {
    ASSERT_NO_FATAL_FAILURE(narrowViewport());
    const float x0 = panel().panelPos.x, x1 = panel().panelPos.x + panel().panelSize.x;
    const float groupWidth = [] {
        float sum = 12.0f;
        for (const char* label : {"Grid", "Wireframe", "X-Ray", "Perspective"})
            sum += ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x;
        return sum;
    }();
    ASSERT_GT(groupWidth, x1 - x0 - 16.0f) << "the group must not fit on one row";

    ImGuiWindow* window = ImGui::FindWindowByName("Viewport");
    ASSERT_NE(window, nullptr);
    const std::map<ImGuiID, ToolbarSpan> spans = sweepToolbar();
    harness.capture();
    // A button running off the edge answers up to the viewport's edge; one laid out inside ends
    // at the toolbar's right limit, 8 points in.
    for (const char* label :
         {"##mode", "Move", "Rotate", "Scale", "World", "Snap", "Grid", "Wireframe", "X-Ray", "Perspective"}) {
        SCOPED_TRACE(label);
        const auto span = spans.find(window->GetID(label));
        ASSERT_NE(span, spans.end()) << "not found on any row";
        EXPECT_GE(span->second.left, x0);
        EXPECT_LT(span->second.right, x1 - 8.0f);
    }
}

// Whether the axis gizmo's white hover ring shows around the dot at `dot`: along most
// directions a near-white pixel at the ring's radius (a button's label under it covers a few).
bool hoverRingAround(const Image& image, glm::vec2 dot) {
    int white = 0;
    for (int i = 0; i < 16; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 16.0f;
        bool found = false;
        for (const float r : {8.5f, 9.0f, 9.5f, 10.0f}) {
            const Rgb c = image.at(static_cast<int>(std::floor(dot.x + r * std::cos(a))),
                                   static_cast<int>(std::floor(dot.y + r * std::sin(a))));
            found = found || (c.r > 170 && c.g > 170 && c.b > 170);
        }
        white += found;
    }
    return white >= 12;
}

TEST_F(Viewport, ToolbarClickChangesOnlyItsButtonWhereverThePointerComesFrom) {
    // At the default width and in a narrow viewport, where the toolbar's rows run under the axis
    // gizmo; the selected object is put under them too, so the transform gizmo's handles lie
    // there as well. Every toolbar item is pressed: in the frame the pointer arrives on it from
    // the empty canvas, from an axis dot and from a transform handle, and, where it lies over a
    // gizmo, also after the pointer rested there a frame. Only its own setting may change.
    ImGuiWindow* window = ImGui::FindWindowByName("Viewport");
    ASSERT_NE(window, nullptr);
    ViewportSettings& s = editor().viewportSettings;
    OrbitCamera& camera = doc().camera;
    auto setUpScene = [&](bool editMode) {
        resetScene();
        s = ViewportSettings{};
        camera.setAngles(30.0f, 20.0f);
        // The gizmo's centre a little below the toolbar's first row, near its left end.
        const glm::vec2 under(48.0f, toolbarRowTop(1) + 6.0f - panel().panelPos.y);
        const Ray ray = panel().cameraMatrices().screenRay(under);
        SceneObject* a = doc().state.scene.findObject(idA);
        a->transform.position = ray.origin + ray.direction * 8.0f;
        doc().state.selection.selectOnly(idA);
        if (editMode) {
            ASSERT_TRUE(doc().enterEditMode());
            doc().setAllVerticesSelected(true);
        }
        harness.frames(2);
    };

    struct Row {
        const char* label;
        // The one change the click makes: to the settings, the projection or the select mode.
        std::function<void(ViewportSettings&, bool& orthographic, ElementSelectMode&)> change;
    };
    using M = ElementSelectMode;
    const std::vector<Row> rows = {
        {"##mode", [](ViewportSettings&, bool&, M&) {}},  // only opens its list
        {"Vertex", [](ViewportSettings&, bool&, M& m) { m = M::Vertex; }},
        {"Edge", [](ViewportSettings&, bool&, M& m) { m = M::Edge; }},
        {"Face", [](ViewportSettings&, bool&, M& m) { m = M::Face; }},
        {"Move", [](ViewportSettings& v, bool&, M&) { v.gizmoOperation = GizmoOperation::Move; }},
        {"Rotate", [](ViewportSettings& v, bool&, M&) { v.gizmoOperation = GizmoOperation::Rotate; }},
        {"Scale", [](ViewportSettings& v, bool&, M&) { v.gizmoOperation = GizmoOperation::Scale; }},
        {"World", [](ViewportSettings& v, bool&, M&) { v.gizmoSpace = GizmoSpace::Local; }},
        {"Snap", [](ViewportSettings& v, bool&, M&) { v.snap = true; }},
        {"Grid", [](ViewportSettings& v, bool&, M&) { v.showGrid = false; }},
        {"Wireframe", [](ViewportSettings& v, bool&, M&) { v.wireframe = true; }},
        {"X-Ray", [](ViewportSettings& v, bool&, M&) { v.xray = true; }},
        {"Perspective", [](ViewportSettings&, bool& orthographic, M&) { orthographic = true; }},
    };
    auto sameSettings = [](const ViewportSettings& a, const ViewportSettings& b) {
        return std::tie(a.showGrid, a.wireframe, a.xray, a.gizmoOperation, a.gizmoSpace, a.snap, a.moveStep,
                        a.rotateStep, a.scaleStep) == std::tie(b.showGrid, b.wireframe, b.xray, b.gizmoOperation,
                                                               b.gizmoSpace, b.snap, b.moveStep, b.rotateStep,
                                                               b.scaleStep);
    };
    // Presses at `at` and checks that only the row's setting changed. With `from`, the pointer
    // rests there first and the move onto `at` comes in the same frame as the press.
    auto pressOnlyChanges = [&](const Row& row, glm::vec2 at, const glm::vec2* from) {
        ViewportSettings wantSettings = s;
        bool wantOrthographic = camera.orthographic;
        ElementSelectMode wantSelectMode = doc().state.edit.selectMode;
        row.change(wantSettings, wantOrthographic, wantSelectMode);
        const OrbitCamera cameraBefore = camera;
        const SceneState stateBefore = doc().state;

        if (from != nullptr) {
            harness.mouseMove(from->x, from->y);
            harness.frames(2);
        } else {
            harness.mouseMove(at.x, at.y);
            harness.frame();
        }
        harness.mouseMove(at.x, at.y);
        harness.mouseButton(0, true);
        harness.frame();
        EXPECT_FALSE(isGizmoUsing(panel().gizmo)) << "the press went to the transform gizmo";
        EXPECT_EQ(panel().navMode, NavigationMode::None) << "the press started a camera move or selection";
        harness.mouseButton(0, false);
        harness.frame();

        EXPECT_TRUE(sameSettings(s, wantSettings));
        EXPECT_EQ(camera.orthographic, wantOrthographic);
        EXPECT_EQ(camera.yawDeg, cameraBefore.yawDeg);
        EXPECT_EQ(camera.pitchDeg, cameraBefore.pitchDeg);
        EXPECT_EQ(camera.distance, cameraBefore.distance);
        EXPECT_EQ(camera.target, cameraBefore.target);
        const SceneState& state = doc().state;
        EXPECT_EQ(state.mode, stateBefore.mode);
        EXPECT_EQ(state.edit.selectMode, wantSelectMode);
        EXPECT_EQ(state.selection.selectedIds, stateBefore.selection.selectedIds);
        EXPECT_EQ(state.selection.activeId, stateBefore.selection.activeId);
        EXPECT_EQ(state.edit.vertexSelected, stateBefore.edit.vertexSelected);
        EXPECT_TRUE(sameScene(state.scene, stateBefore.scene));
        EXPECT_TRUE(doc().history.undoStack.empty());
        EXPECT_FALSE(panel().gizmoDragActive);
        if (std::string(row.label) == "##mode") {
            EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) << "the mode list is open";
            harness.click(at.x, at.y);  // a second click on the combo closes the list
            EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
            EXPECT_EQ(doc().state.mode, stateBefore.mode);
        }
    };

    int overDot = 0, overHandle = 0;
    for (const bool narrow : {false, true}) {
        if (narrow) {
            ASSERT_NO_FATAL_FAILURE(narrowViewport());
        }
        for (const bool editMode : {false, true}) {
            const std::string where = std::string(narrow ? "narrow" : "default width") +
                                      (editMode ? ", Edit Mode" : ", Object Mode");
            SCOPED_TRACE(where);
            ASSERT_NO_FATAL_FAILURE(setUpScene(editMode));
            const std::map<ImGuiID, ToolbarSpan> spans = sweepToolbar();
            // Every row starts from the same scene, so the gizmos stand where they stand now.
            const glm::vec2 centre = navigationGizmoCentre(panel().panelPos, panel().panelSize);
            const std::array<NavigationDot, 6> dots = navigationDots(camera.viewMatrix(), centre);
            auto dotAround = [&](glm::vec2 p) {
                const int axis = navigationAxisAt(dots, p);
                for (const glm::vec2& d : kNeighbours)
                    if (navigationAxisAt(dots, p + d) != axis) return -1;
                return axis;
            };
            GizmoInput input;
            GizmoLayout layout;
            ASSERT_TRUE(gizmoHitTest(&input, &layout));

            // Where the pointer comes from: points clear of the toolbar's items (with the sweep's
            // step to spare) on the empty canvas, on an axis dot and on a transform handle.
            auto nearToolbar = [&](glm::vec2 p) {
                for (const auto& [id, span] : spans) {
                    const float top = toolbarRowTop(span.row);
                    if (p.y > top - 4.0f && p.y < top + ImGui::GetFrameHeight() + 4.0f && p.x > span.left - 8.0f &&
                        p.x < span.right + 8.0f)
                        return true;
                }
                return false;
            };
            glm::vec2 onDot(-1.0f), onHandle(-1.0f);
            // Inside the image by a few points: its edge is the dock's splitter's.
            const glm::vec2 lo = panel().panelPos + 4.0f, hi = panel().panelPos + panel().panelSize - 4.0f;
            for (float y = lo.y; y < lo.y + 200.0f; y += 1.0f) {
                for (float x = lo.x; x < hi.x; x += 1.0f) {
                    const glm::vec2 p(x, y);
                    if (nearToolbar(p)) continue;
                    if (onDot.x < 0.0f && dotAround(p) >= 0) onDot = p;
                    if (onHandle.x < 0.0f && !navigationDiscHovered(p, centre) &&
                        handleAround(input, layout, p) != GizmoHandle::None)
                        onHandle = p;
                }
            }
            ASSERT_GE(onDot.x, 0.0f);
            ASSERT_GE(onHandle.x, 0.0f);
            const glm::vec2 onCanvas = emptySpot();
            const std::pair<const char*, const glm::vec2*> starts[] = {
                {"the empty canvas", &onCanvas}, {"an axis dot", &onDot}, {"a transform handle", &onHandle}};

            for (const Row& row : rows) {
                const auto span = spans.find(window->GetID(row.label));
                if (span == spans.end()) {
                    EXPECT_FALSE(editMode) << row.label << " is missing from the Edit Mode toolbar";
                    continue;  // the select-mode buttons show in Edit Mode only
                }
                SCOPED_TRACE(row.label);
                // A point of the item where a gizmo answers: an axis dot first, then a transform
                // handle, then anywhere on the axis gizmo's disc; else the item's middle.
                enum Over { None, Disc, Handle, Dot };
                Over over = None;
                const float top = toolbarRowTop(span->second.row);
                glm::vec2 at(std::floor((span->second.left + span->second.right) * 0.5f),
                             std::floor(top + ImGui::GetFrameHeight() * 0.5f));
                for (float y = std::ceil(top) + 3.0f; y <= top + ImGui::GetFrameHeight() - 3.0f; y += 1.0f) {
                    for (float x = span->second.left; x <= span->second.right; x += 1.0f) {
                        const glm::vec2 p(x, y);
                        Over here = None;
                        if (dotAround(p) >= 0) here = Dot;
                        else if (handleAround(input, layout, p) != GizmoHandle::None) here = Handle;
                        else if (navigationDiscHovered(p, centre)) here = Disc;
                        if (here > over) {
                            over = here;
                            at = p;
                        }
                    }
                }
                overDot += over == Dot;
                overHandle += over == Handle;
                if (over != None) {
                    SCOPED_TRACE("pressed after resting on it");
                    ASSERT_NO_FATAL_FAILURE(setUpScene(editMode));
                    pressOnlyChanges(row, at, nullptr);
                }
                if (over == Dot) {
                    // Resting on the item over a dot: no hover ring around that dot.
                    ASSERT_NO_FATAL_FAILURE(setUpScene(editMode));
                    harness.mouseMove(at.x, at.y);
                    harness.frame();
                    const int axis = dotAround(at);
                    for (const NavigationDot& dot : dots) {
                        if (dot.axis == axis) {
                            EXPECT_FALSE(hoverRingAround(harness.capture(), dot.position));
                        }
                    }
                }
                for (const auto& [name, from] : starts) {
                    SCOPED_TRACE(std::string("pressed in the frame it came from ") + name);
                    ASSERT_NO_FATAL_FAILURE(setUpScene(editMode));
                    pressOnlyChanges(row, at, from);
                }
            }

            // Clear of the toolbar's items, both gizmos still take the click, and the ring
            // shows around a dot under the pointer.
            SCOPED_TRACE("clear of the toolbar");
            ASSERT_NO_FATAL_FAILURE(setUpScene(editMode));
            harness.mouseMove(onDot.x, onDot.y);
            harness.frame();
            for (const NavigationDot& dot : dots) {
                if (dot.axis == dotAround(onDot)) {
                    EXPECT_TRUE(hoverRingAround(harness.capture(), dot.position));
                }
            }
            float yaw = 0.0f, pitch = 0.0f;
            navigationAxisView(dotAround(onDot), camera.yawDeg, &yaw, &pitch);
            clickWith(0, onDot);
            EXPECT_EQ(camera.yawDeg, yaw);
            EXPECT_EQ(camera.pitchDeg, pitch);
            ASSERT_NO_FATAL_FAILURE(setUpScene(editMode));
            harness.mouseMove(onHandle.x, onHandle.y);
            harness.frame();
            harness.mouseButton(0, true);
            harness.frame();
            EXPECT_TRUE(isGizmoUsing(panel().gizmo));
            harness.mouseButton(0, false);
            harness.frame();
        }
    }
    EXPECT_GT(overDot, 0) << "no toolbar item lies over an axis dot";
    EXPECT_GT(overHandle, 0) << "no toolbar item lies over a transform handle";
}

// ---- Transform gizmo -------------------------------------------------------------------------

TEST_F(Viewport, GizmoDragsMoveTurnAndScaleByTheSnappedStepAsOneUndoEntry) {
    struct Row {
        const char* name;
        GizmoOperation operation;
        GizmoSpace space;
        GizmoHandle handle;
        glm::vec3 drag;  // world direction the pointer moves in, from the handle
        const char* label;
    };
    const Row rows[] = {
        {"move world x", GizmoOperation::Move, GizmoSpace::World, GizmoHandle::MoveX, {1, 0, 0}, "Move"},
        {"move local x", GizmoOperation::Move, GizmoSpace::Local, GizmoHandle::MoveX, {0, 1, 0}, "Move"},
        {"rotate world z", GizmoOperation::Rotate, GizmoSpace::World, GizmoHandle::RotateZ, {0, 1, 0}, "Rotate"},
        {"rotate local x", GizmoOperation::Rotate, GizmoSpace::Local, GizmoHandle::RotateX, {0, 1, 0}, "Rotate"},
        {"scale world x", GizmoOperation::Scale, GizmoSpace::World, GizmoHandle::ScaleX, {0, 1, 0}, "Scale"},
        {"scale local x", GizmoOperation::Scale, GizmoSpace::Local, GizmoHandle::ScaleX, {0, 1, 0}, "Scale"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetScene();
        // A is turned 90 degrees about Z: its local X points along world Y.
        SceneObject* a = doc().state.scene.findObject(idA);
        a->transform.rotationEulerDeg = glm::vec3(0, 0, 90);
        doc().camera.setAngles(20.0f, 20.0f);
        doc().camera.target = glm::vec3(-2, 0, 0);
        doc().state.selection.selectOnly(idA);
        ViewportSettings& s = editor().viewportSettings;
        s.gizmoOperation = row.operation;
        s.gizmoSpace = row.space;
        s.snap = true;
        harness.frame();
        const glm::vec2 from = handlePoint(row.handle);
        ASSERT_GE(from.x, 0.0f);
        const glm::vec2 origin = screenOf(glm::vec3(-2, 0, 0));
        glm::vec2 direction = screenOf(glm::vec3(-2, 0, 0) + row.drag) - origin;
        direction = glm::normalize(direction);
        const Transform before = a->transform;
        dragWith(0, 0, from, from + direction * 45.0f, 6);
        const Transform after = doc().state.scene.findObject(idA)->transform;
        ASSERT_EQ(doc().history.undoStack.size(), 1u);
        EXPECT_EQ(doc().history.undoLabel(), row.label);
        if (row.operation == GizmoOperation::Move) {
            const glm::vec3 moved = after.position - before.position;
            const glm::vec3 along = row.space == GizmoSpace::World ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
            const float distance = glm::dot(moved, along);
            EXPECT_GT(std::fabs(distance), 0.2f);
            EXPECT_NEAR(distance / 0.25f, std::round(distance / 0.25f), 1e-3f) << distance;
            EXPECT_NEAR(glm::length(moved - along * distance), 0.0f, 1e-4f) << "moves along the one axis";
            EXPECT_EQ(after.rotationEulerDeg, before.rotationEulerDeg);
        } else if (row.operation == GizmoOperation::Rotate) {
            const glm::mat3 turn = glm::mat3(doc().state.scene.worldMatrix(idA)) * glm::inverse(glm::mat3(before.matrix()));
            const float angle = std::acos(std::clamp((turn[0][0] + turn[1][1] + turn[2][2] - 1.0f) * 0.5f, -1.0f, 1.0f));
            const float degrees = glm::degrees(angle);
            EXPECT_GT(degrees, 10.0f);
            EXPECT_NEAR(degrees / 15.0f, std::round(degrees / 15.0f), 2e-3f) << degrees;
            EXPECT_NEAR(glm::distance(after.position, before.position), 0.0f, 1e-4f);
        } else {
            // Scale handles follow the object's own axes in either space.
            EXPECT_GT(std::fabs(after.scale.x - 1.0f), 0.05f);
            EXPECT_NEAR((after.scale.x - 1.0f) / 0.1f, std::round((after.scale.x - 1.0f) / 0.1f), 1e-3f)
                << after.scale.x;
            EXPECT_FLOAT_EQ(after.scale.y, 1.0f);
            EXPECT_FLOAT_EQ(after.scale.z, 1.0f);
        }
        EXPECT_FALSE(panel().gizmoDragActive);
        EXPECT_EQ(selection(), std::vector<int32_t>{idA}) << "a gizmo drag selects nothing";
        ASSERT_TRUE(doc().undo());
        const Transform undone = doc().state.scene.findObject(idA)->transform;
        EXPECT_EQ(undone.position, before.position);
        EXPECT_EQ(undone.scale, before.scale);
    }
}

TEST_F(Viewport, GizmoReleaseOffTheHandleKeepsTheResultAndAStillPressRecordsNothing) {
    doc().state.selection.selectOnly(idA);
    doc().camera.target = glm::vec3(-2, 0, 0);
    harness.frame();
    const glm::vec2 from = handlePoint(GizmoHandle::MoveX);
    ASSERT_GE(from.x, 0.0f);
    clickWith(0, from);
    EXPECT_TRUE(doc().history.undoStack.empty()) << "a press and release without moving records nothing";
    EXPECT_EQ(selection(), std::vector<int32_t>{idA}) << "the press went to the gizmo, not a selection";

    // Drag far off the handle (downwards and right) and release there: the drag ends there and keeps its move.
    dragWith(0, 0, from, from + glm::vec2(120.0f, 90.0f), 6);
    EXPECT_EQ(doc().history.undoStack.size(), 1u);
    EXPECT_GT(doc().state.scene.findObject(idA)->transform.position.x, -1.9f);
    EXPECT_FALSE(panel().gizmoDragActive);
    EXPECT_EQ(selection(), std::vector<int32_t>{idA});
}

TEST_F(Viewport, EditModeGizmoMovesTheSelectedVerticesAndOneUndoRestoresThem) {
    doc().state.selection.selectOnly(idA);
    ASSERT_TRUE(doc().enterEditMode());
    doc().selectVertices({0, 1}, SelectOp::Replace);
    doc().camera.target = glm::vec3(-2, 0, 0);
    editor().viewportSettings.snap = true;
    harness.frame();
    const Mesh before = *doc().editMesh();
    const glm::vec2 from = handlePoint(GizmoHandle::MoveY);
    ASSERT_GE(from.x, 0.0f);
    dragWith(0, 0, from, from + glm::vec2(0.0f, -50.0f), 5);
    const Mesh& after = *doc().editMesh();
    ASSERT_EQ(doc().history.undoStack.size(), 1u);
    const float dy = after.positions[0].y - before.positions[0].y;
    EXPECT_GT(dy, 0.2f);
    EXPECT_NEAR(dy / 0.25f, std::round(dy / 0.25f), 1e-3f);
    EXPECT_FLOAT_EQ(after.positions[1].y - before.positions[1].y, dy);
    for (size_t i = 2; i < after.positions.size(); ++i) EXPECT_EQ(after.positions[i], before.positions[i]) << i;
    ASSERT_TRUE(doc().undo());
    EXPECT_EQ(doc().editMesh()->positions, before.positions);
}

TEST_F(Viewport, GizmoUnderASquashedParentOrWithNonFiniteStepsWritesOnlyFiniteTransforms) {
    struct Row {
        const char* name;
        GizmoOperation operation;
        GizmoHandle handle;
        bool squashedParent;
        float step;
        bool squashedSelf = false;
    };
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const Row rows[] = {
        {"move under zero scale", GizmoOperation::Move, GizmoHandle::MoveX, true, 0.25f},
        {"rotate under zero scale", GizmoOperation::Rotate, GizmoHandle::RotateZ, true, 15.0f},
        {"scale under zero scale", GizmoOperation::Scale, GizmoHandle::ScaleUniform, true, 0.1f},
        {"move with a NaN step", GizmoOperation::Move, GizmoHandle::MoveX, false, nan},
        {"rotate with an infinite step", GizmoOperation::Rotate, GizmoHandle::RotateZ, false, inf},
        {"scale with a NaN step", GizmoOperation::Scale, GizmoHandle::ScaleX, false, nan},
        {"move a zero-scale object", GizmoOperation::Move, GizmoHandle::MoveX, false, 0.25f, true},
        {"rotate a zero-scale object", GizmoOperation::Rotate, GizmoHandle::RotateZ, false, 15.0f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetScene();
        SceneObject* parent = doc().state.scene.findObject(idB);
        if (row.squashedParent) {
            parent->transform.scale = glm::vec3(0.0f);
            ASSERT_TRUE(doc().setParent(idA, idB));
            doc().state.scene.findObject(idA)->transform.position = glm::vec3(-4, 0, 0);
        }
        if (row.squashedSelf) doc().state.scene.findObject(idA)->transform.scale = glm::vec3(0.0f);
        doc().state.selection.selectOnly(idA);
        doc().camera.setAngles(20.0f, 20.0f);
        doc().camera.target = glm::vec3(doc().state.scene.worldMatrix(idA)[3]);
        const glm::vec3 startPosition = doc().state.scene.findObject(idA)->transform.position;
        ViewportSettings& s = editor().viewportSettings;
        s.gizmoOperation = row.operation;
        s.snap = true;
        s.moveStep = s.rotateStep = s.scaleStep = row.step;
        harness.frame();
        const glm::vec2 from = handlePoint(row.handle);
        if (from.x < 0.0f) continue;  // a squashed gizmo may have no handle to take
        dragWith(0, 0, from, from + glm::vec2(50.0f, 35.0f), 5);
        EXPECT_TRUE(finiteTransform(doc().state.scene.findObject(idA)->transform));
        if (row.squashedSelf && row.operation == GizmoOperation::Move) {
            EXPECT_GT(doc().state.scene.findObject(idA)->transform.position.x, startPosition.x + 0.2f)
                << "a squashed object still moves";
        }
        EXPECT_TRUE(finiteTransform(doc().state.scene.findObject(idB)->transform));
        const glm::mat4 world = doc().state.scene.worldMatrix(idA);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(world[c][r]));
        EXPECT_FALSE(panel().gizmoDragActive);
    }
}

TEST_F(Viewport, MoveGizmoShowsItsAxisColoursOverTheSelectedObject) {
    editor().viewportSettings.showGrid = false;  // the grid's own axis lines share the colours
    doc().state.selection.selectOnly(idA);
    doc().camera.setAngles(20.0f, 20.0f);
    doc().camera.target = glm::vec3(-2, 0, 0);
    harness.mouseMove(emptySpot().x, emptySpot().y);
    harness.frame();
    const Image& image = harness.capture();
    const glm::vec2 origin = screenOf(glm::vec3(-2, 0, 0));
    // Axis colours: red-ish X, green-ish Y, blue-ish Z, found along each axis's screen direction.
    struct Axis {
        glm::vec3 direction;
        const char* name;
        int channel;  // 0 r, 1 g, 2 b dominant
    };
    const Axis axes[] = {{{1, 0, 0}, "X", 0}, {{0, 1, 0}, "Y", 1}, {{0, 0, 1}, "Z", 2}};
    for (const Axis& axis : axes) {
        const glm::vec2 dir = glm::normalize(screenOf(glm::vec3(-2, 0, 0) + axis.direction) - origin);
        int hits = 0;
        for (float t = 30.0f; t <= 70.0f; t += 2.0f) {
            for (float side = -2.0f; side <= 2.0f; side += 1.0f) {
                const glm::vec2 p = origin + dir * t + glm::vec2(-dir.y, dir.x) * side;
                const Rgb c = image.at(static_cast<int>(p.x), static_cast<int>(p.y));
                const double v[3] = {c.r, c.g, c.b};
                const double other = std::max(v[(axis.channel + 1) % 3], v[(axis.channel + 2) % 3]);
                hits += v[axis.channel] > 150 && v[axis.channel] > other + 60 ? 1 : 0;
            }
        }
        EXPECT_GT(hits, 10) << axis.name << " axis colour along its handle";
    }
}

}  // namespace
}  // namespace kivo::test
