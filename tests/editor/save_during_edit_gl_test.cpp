// A save or a file action in the middle of an edit, through the real editor frame: a gizmo drag,
// a Properties drag and a UV move, each saved with Ctrl+S while it is open and then ended in
// every way it can end. Afterwards the dirty flag and the window title say whether the scene
// differs from the file, read back from disk; and Exit during an open edit asks exactly when the
// edit has changed the scene, keeping the change recorded when the answer is Cancel.
#include <cmath>
#include <functional>
#include <string>

#include <SDL3/SDL_video.h>
#include <gtest/gtest.h>

#include "editor/panel_test_support.h"
#include "io/scene_file_reader.h"
#include "scene/scene_compare.h"
#include "scene/scene_state_text.h"
#include "support/test_support.h"
#include "viewport/transform_gizmo.h"

namespace kivo::test {
namespace {

class SaveDuringEdit : public PanelTest {
  public:
    using PanelTest::e;
    using PanelTest::h;

    // How one owner of an edit is driven: where the pointer starts, which way it moves the
    // edit, how the edit is opened, committed and (when it can be) cancelled.
    struct Owner {
        const char* name;
        bool uvLayout;  // the owner's panel is the large UV Editor of the UV Editing layout
        std::function<bool(SaveDuringEdit&, glm::vec2* from, glm::vec2* step)> setUp;
        std::function<void(SaveDuringEdit&)> open;
        std::function<void(SaveDuringEdit&)> commit;
        std::function<void(SaveDuringEdit&)> cancel;  // empty: the owner has no cancel
    };

    void moveTo(glm::vec2 p) {
        h().mouseMove(p.x, p.y);
        h().frames(2);
    }
    void press() {
        h().mouseButton(0, true);
        h().frame();
    }
    void release() {
        h().mouseButton(0, false);
        h().frames(2);
    }

    // A fresh default scene saved to its file, clean, in the owner's layout.
    void startClean(const Owner& owner) {
        resetPanels(h());
        if (e().layoutState.uvEditingLayout != owner.uvLayout) {
            e().layoutState.uvEditingLayout = owner.uvLayout;
            e().layoutState.rebuildRequested = true;
            h().frames(6);
        }
        // Presses of consecutive cases land on the same spot; they are not double-clicks.
        ImGui::GetIO().MouseDoubleClickTime = 0.0f;
        ASSERT_TRUE(e().document.saveSceneAs(dir.file("scene.kivo"), nullptr));
        h().frames(2);
        ASSERT_FALSE(e().document.dirty);
    }

    bool differsFromFile() {
        SceneFileData loaded;
        std::string error;
        EXPECT_TRUE(loadSceneFile(e().document.scenePath, &loaded, &error, nullptr)) << error;
        return !sameScene(loaded.scene, e().document.state.scene);
    }
    bool titleMarked() {
        const std::string title = SDL_GetWindowTitle(h().app.window);
        return title.size() >= 2 && title.compare(title.size() - 2, 2, " *") == 0;
    }

    // A point well inside the transform gizmo's X move handle, found with the gizmo's own hit test.
    glm::vec2 moveHandlePoint() {
        ViewportPanel& panel = *e().viewportPanel;
        glm::mat4 matrix;
        if (!panel.currentGizmoMatrix(&matrix)) return glm::vec2(-1.0f);
        GizmoInput input;
        input.rectPos = panel.panelPos;
        input.rectSize = panel.panelSize;
        const OrbitCamera& camera = e().document.camera;
        input.view = camera.viewMatrix();
        input.proj = camera.projection(panel.panelSize.x / panel.panelSize.y);
        input.orthographic = camera.orthographic;
        GizmoLayout layout;
        const ViewportSettings& s = e().viewportSettings;
        if (!computeGizmoLayout(input, matrix, s.gizmoOperation, s.gizmoSpace, panel.gizmo.sizePoints, &layout)) {
            return glm::vec2(-1.0f);
        }
        const glm::vec2 centre = glm::floor(layout.screenOrigin);
        for (float r = 20.0f; r < 120.0f; r += 2.0f) {
            for (float a = 0.0f; a < 6.3f; a += 0.05f) {
                const glm::vec2 p = glm::floor(centre + r * glm::vec2(std::cos(a), std::sin(a)));
                bool inside = true;
                for (const glm::vec2& d : {glm::vec2(0, 0), glm::vec2(3, 0), glm::vec2(-3, 0), glm::vec2(0, 3),
                                          glm::vec2(0, -3)}) {
                    inside = inside && gizmoHandleAt(input, layout, s.gizmoOperation, panel.gizmo.sizePoints,
                                                     p + d) == GizmoHandle::MoveX;
                }
                if (inside) return p;
            }
        }
        return glm::vec2(-1.0f);
    }

    TempDir dir;
};

const SaveDuringEdit::Owner kOwners[] = {
    {"gizmo drag", false,
     [](SaveDuringEdit& t, glm::vec2* from, glm::vec2* step) {
         // Snapping makes a drag back to the start give the start exactly.
         t.e().viewportSettings.snap = true;
         t.h().frames(2);
         *from = t.moveHandlePoint();
         *step = glm::vec2(60.0f, 0.0f);
         return from->x >= 0.0f;
     },
     [](SaveDuringEdit& t) { t.press(); }, [](SaveDuringEdit& t) { t.release(); }, nullptr},
    {"Properties drag", false,
     [](SaveDuringEdit& t, glm::vec2* from, glm::vec2* step) {
         const WidgetRect r = t.e().properties.widgetRect("##location");
         // The middle of the row's first field, Location X.
         *from = glm::floor(glm::vec2(r.min.x + (r.max.x - r.min.x) / 6.0f, (r.min.y + r.max.y) * 0.5f));
         *step = glm::vec2(40.0f, 0.0f);
         return r.max.x > r.min.x;
     },
     [](SaveDuringEdit& t) { t.press(); }, [](SaveDuringEdit& t) { t.release(); }, nullptr},
    {"UV move", true,
     [](SaveDuringEdit& t, glm::vec2* from, glm::vec2* step) {
         if (!t.e().document.enterEditMode()) return false;
         t.h().frames(3);
         const UvEditorPanel& uv = t.e().uvEditor;
         *from = glm::floor(uv.canvasPos + uv.canvasSize * 0.5f);
         *step = glm::vec2(50.0f, -30.0f);
         return uv.canvasSize.x > 100.0f;
     },
     [](SaveDuringEdit& t) {
         pressChord(t.h(), ImGuiKey_A);
         pressChord(t.h(), ImGuiKey_G);
     },
     [](SaveDuringEdit& t) {
         t.h().click(t.h().mouseX, t.h().mouseY);  // a left click commits the move
         t.h().frames(2);
     },
     [](SaveDuringEdit& t) {
         pressChord(t.h(), ImGuiKey_Escape);
         t.h().frames(2);
     }},
};

// A drag of selected UV points with the mouse: its release commits it.
const SaveDuringEdit::Owner kUvDragMove = {
    "UV drag-move", true,
    [](SaveDuringEdit& t, glm::vec2* from, glm::vec2* step) {
        if (!t.e().document.enterEditMode()) return false;
        t.h().frames(3);
        const UvEditorPanel& uv = t.e().uvEditor;
        t.moveTo(glm::floor(uv.canvasPos + uv.canvasSize * 0.5f));
        pressChord(t.h(), ImGuiKey_A);
        const Mesh* mesh = t.e().document.editMesh();
        if (mesh == nullptr || mesh->faces.empty() || t.e().uvEditor.selection.points.empty()) return false;
        *from = glm::floor(uv.uvToScreenPos(mesh->faces[0].uvs[0]));
        *step = glm::vec2(50.0f, -30.0f);
        return uv.canvasSize.x > 100.0f;
    },
    [](SaveDuringEdit& t) { t.press(); }, [](SaveDuringEdit& t) { t.release(); }, nullptr};

TEST_F(SaveDuringEdit, DirtyAndTitleTellWhetherTheFileHoldsTheSceneHoweverTheEditEnds) {
    enum Ending { Elsewhere, Cancelled, BackToStart, WhereSaved };
    const char* endingNames[] = {"committed elsewhere", "cancelled", "back at its start", "released where saved"};
    for (const Owner& owner : kOwners) {
        for (int ending = Elsewhere; ending <= WhereSaved; ++ending) {
            if (ending == Cancelled && !owner.cancel) continue;
            SCOPED_TRACE(std::string(owner.name) + ", " + endingNames[ending]);
            ASSERT_NO_FATAL_FAILURE(startClean(owner));
            glm::vec2 from, step;
            ASSERT_TRUE(owner.setUp(*this, &from, &step));
            const std::string start = sceneText(e().document.state.scene);
            moveTo(from);
            owner.open(*this);
            moveTo(from + step * 0.5f);
            moveTo(from + step);
            ASSERT_TRUE(e().document.continuousEditOpen);
            ASSERT_TRUE(sceneText(e().document.state.scene) != start) << "the edit did not follow the pointer";
            EXPECT_TRUE(titleMarked()) << "the open edit's change is not marked";

            pressChord(h(), ImGuiMod_Ctrl | ImGuiKey_S);
            ASSERT_TRUE(e().document.continuousEditOpen) << "the save ended the edit";
            EXPECT_FALSE(differsFromFile());
            EXPECT_FALSE(titleMarked());

            switch (ending) {
                case Elsewhere:
                    moveTo(from + step * 2.0f);
                    owner.commit(*this);
                    break;
                case Cancelled:
                    owner.cancel(*this);
                    break;
                case BackToStart:
                    moveTo(from + step * 0.5f);
                    moveTo(from);
                    owner.commit(*this);
                    break;
                case WhereSaved:
                    owner.commit(*this);
                    break;
            }
            ASSERT_FALSE(e().document.continuousEditOpen);
            if (ending == Cancelled || ending == BackToStart) {
                EXPECT_TRUE(sceneText(e().document.state.scene) == start) << "the edit did not go back to its start";
            }
            const bool differs = differsFromFile();
            EXPECT_EQ(e().document.dirty, differs);
            EXPECT_EQ(titleMarked(), differs);
            // Whatever the file holds, the edit's change is one entry that undo takes back.
            const bool changed = sceneText(e().document.state.scene) != start;
            ASSERT_EQ(undoCount(e()), changed ? 1u : 0u);
            if (changed) {
                ASSERT_TRUE(e().document.undo());
                EXPECT_TRUE(sceneText(e().document.state.scene) == start);
                EXPECT_TRUE(e().document.dirty);
            }
        }
    }
}

TEST_F(SaveDuringEdit, ExitDuringAnOpenEditAsksExactlyWhenTheEditHasChangedTheScene) {
    for (const Owner& owner : kOwners) {
        for (const bool moved : {true, false}) {
            SCOPED_TRACE(std::string(owner.name) + (moved ? ", moved" : ", not moved yet"));
            ASSERT_NO_FATAL_FAILURE(startClean(owner));
            e().quitRequested = false;
            glm::vec2 from, step;
            ASSERT_TRUE(owner.setUp(*this, &from, &step));
            const std::string start = sceneText(e().document.state.scene);
            moveTo(from);
            owner.open(*this);
            if (moved) moveTo(from + step);
            ASSERT_TRUE(e().document.continuousEditOpen);
            ASSERT_EQ(sceneText(e().document.state.scene) != start, moved);

            pressChord(h(), ImGuiMod_Ctrl | ImGuiKey_Q);
            if (!moved) {
                EXPECT_TRUE(e().quitRequested) << "a clean scene asked before quitting";
                EXPECT_EQ(topPopup(), "");
                e().quitRequested = false;
                owner.commit(*this);
                continue;
            }
            EXPECT_FALSE(e().quitRequested) << "quit without asking, dropping the open edit's change";
            ASSERT_EQ(topPopup(), "Unsaved Changes");
            pressChord(h(), ImGuiKey_Escape);  // Cancel
            EXPECT_EQ(topPopup(), "");
            EXPECT_FALSE(e().quitRequested);
            owner.commit(*this);
            h().frames(2);
            EXPECT_FALSE(e().document.continuousEditOpen);
            // The change survived the prompt and is one entry.
            ASSERT_TRUE(sceneText(e().document.state.scene) != start);
            EXPECT_EQ(undoCount(e()), 1u);
            EXPECT_TRUE(e().document.dirty);
            EXPECT_TRUE(titleMarked());
        }
    }
}

TEST_F(SaveDuringEdit, AnEditUnderTheExitPromptWaitsAndADragEndsWithItsRelease) {
    // Drags held by the mouse, and the UV move started by G, which waits until the prompt is
    // answered and then goes on.
    const Owner* owners[] = {&kOwners[0], &kOwners[1], &kUvDragMove, &kOwners[2]};
    for (const Owner* owner : owners) {
        const bool byKey = owner == &kOwners[2];
        for (const bool save : {false, true}) {
            SCOPED_TRACE(std::string(owner->name) + (save ? ", answered Save" : ", answered Cancel"));
            ASSERT_NO_FATAL_FAILURE(startClean(*owner));
            e().quitRequested = false;
            glm::vec2 from, step;
            ASSERT_TRUE(owner->setUp(*this, &from, &step));
            const std::string start = sceneText(e().document.state.scene);
            moveTo(from);
            owner->open(*this);
            moveTo(from + step * 0.5f);
            moveTo(from + step);
            ASSERT_TRUE(e().document.continuousEditOpen);
            ASSERT_TRUE(sceneText(e().document.state.scene) != start) << "the edit did not follow the pointer";

            // Ctrl snaps a UV move: the scene the prompt asks about is the one with Ctrl down.
            pressChord(h(), ImGuiMod_Ctrl | ImGuiKey_Q);
            ASSERT_EQ(topPopup(), "Unsaved Changes");
            const Scene atPrompt = e().document.state.scene;
            const std::string atPromptText = sceneText(atPrompt);
            moveTo(from + step * 2.0f);
            moveTo(from + step * 3.0f);
            EXPECT_TRUE(sceneText(e().document.state.scene) == atPromptText) << "the edit followed the pointer under the prompt";
            if (!byKey) {
                release();
                EXPECT_FALSE(e().document.continuousEditOpen) << "the release under the prompt did not end the drag";
                moveTo(from + step * 4.0f);
                EXPECT_TRUE(sceneText(e().document.state.scene) == atPromptText) << "the scene changed under the prompt";
            }
            ASSERT_TRUE(clickPopupButton(h(), "Unsaved Changes", save ? "Save" : "Cancel", 0, buttonLeft(save ? 0 : 2)));
            h().frames(2);
            EXPECT_EQ(topPopup(), "");
            if (save) {
                EXPECT_TRUE(e().quitRequested);
                e().quitRequested = false;
                SceneFileData loaded;
                std::string error;
                ASSERT_TRUE(loadSceneFile(e().document.scenePath, &loaded, &error, nullptr)) << error;
                EXPECT_TRUE(sameScene(loaded.scene, atPrompt)) << "the file does not hold the scene the prompt asked about";
            }
            moveTo(from + step * 5.0f);
            moveTo(from + step * 6.0f);
            if (byKey) {
                // Answered, the prompt gives the move back: it follows the pointer again.
                EXPECT_TRUE(e().document.continuousEditOpen);
                EXPECT_TRUE(sceneText(e().document.state.scene) != atPromptText) << "the G move did not go on after the prompt";
                owner->commit(*this);
            } else {
                EXPECT_TRUE(sceneText(e().document.state.scene) == atPromptText) << "the scene followed the pointer after the prompt";
            }
            ASSERT_FALSE(e().document.continuousEditOpen);
            // The edit is one entry that undo takes back.
            ASSERT_EQ(undoCount(e()), 1u);
            ASSERT_TRUE(e().document.undo());
            EXPECT_TRUE(sceneText(e().document.state.scene) == start);
        }
    }
}

}  // namespace
}  // namespace kivo::test
