// Every menu item and every shortcut of the editor, driven through the real frame with real
// input: one table of rows (keys or a menu path, then what changed), the enabled states of the
// menus, and the keys' scopes.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "editor/editor_test_support.h"
#include "io/files.h"
#include "support/menu_driver.h"

namespace kivo::test {
namespace {

// Scans the scene's objects in order and returns the id of the first one whose name matches
// exactly, or 0 when none does. Rows treat 0 as "absent": after a delete, idOf(e, "Cube") == 0 is
// the proof the cube is gone.
int32_t idOf(Editor& e, const std::string& name) {
    for (const auto& object : e.document.state.scene.objects) {
        if (object->name == name) {
            return object->id;
        }
    }
    return 0;
}

// Replaces the whole selection with the given ids. An empty vector clears it, which is how the
// enabled-state cases get "no selection".
void select(Editor& e, std::vector<int32_t> ids) { e.document.selectObjects(ids, SelectOp::Replace); }

void selectCube(Editor& e) { select(e, {idOf(e, "Cube")}); }

// Selects the Cube, then enters Edit Mode on it. The ASSERT returns only from this helper, so the
// row test checks HasFatalFailure after setup and skips its input when entering Edit Mode failed.
void editCube(Editor& e) {
    selectCube(e);
    ASSERT_TRUE(e.document.enterEditMode());
}

// Counts every object in the scene. The checks expect five for the fresh document, so one added
// object reads 6 and one deleted object reads 4.
size_t objectCount(Editor& e) { return e.document.state.scene.objects.size(); }

// The harness and its editor are shared by every test in the suite, so each test puts back the
// state a row may have changed. The game server and the file dialog queue are left alone here; the
// rows that start a server stop it in their checks, and the enabled-state loop zeroes the queue's
// pending count itself.
void resetEditor(Editor& e) {
    e.document = EditorDocument();
    e.project = Project();
    e.viewportSettings = ViewportSettings();
    e.pendingAction = PendingAction::None;
    e.prompts.pendingPath.clear();
    e.quitRequested = false;
    // Every panel starts shown, so the "hide" rows and the Tool Settings Panel row expect their
    // flag to read false after one click.
    e.layoutState.showOutliner = e.layoutState.showProperties = e.layoutState.showTools = e.layoutState.showUvEditor = e.layoutState.showExplorer = true;
    e.helpWindows.showControlsHelp = false;
    e.helpWindows.openAboutRequest = false;
    e.allowLan = false;
    e.layoutState.uvEditingLayout = false;
    e.layoutState.rebuildRequested = false;
    e.prompts.projectFolderMode = 0;
    e.prompts.typedPathPurpose = FileDialogPurpose::None;
    e.prompts.typedPathAskId = 0;
    e.dialogAsks.clear();
    e.prompts.typedPath.clear();
    e.statusLine.text.clear();
}

// One entry of the table. When chord is nonzero the row is driven by keys and its menu path is
// ignored. Otherwise the menu path is clicked.
struct Row {
    std::string name;
    std::function<void(Editor&)> setup;
    ImGuiKeyChord chord = 0;        // pressed with the pointer over the viewport, or
    std::vector<std::string> menu;  // the menu path clicked
    std::function<void(Editor&)> check;
};

// Collects rows in the order they are added. A row's index in this vector becomes its test
// parameter and the prefix of its test name.
struct Suite {
    std::vector<Row> rows;
    // One row for the key and one for the menu item, with the same setup and check.
    void both(const std::string& name, std::function<void(Editor&)> setup, ImGuiKeyChord chord,
              std::vector<std::string> menu, std::function<void(Editor&)> check) {
        // The same setup and check are copied into both rows. The key row gets an empty menu path,
        // and the menu row gets chord 0, so act() takes the menu branch for it.
        rows.push_back({name + " (keys)", setup, chord, {}, check});
        rows.push_back({name + " (menu)", setup, 0, std::move(menu), check});
    }
    void key(const std::string& name, std::function<void(Editor&)> setup, ImGuiKeyChord chord,
             std::function<void(Editor&)> check) {
        rows.push_back({name, setup, chord, {}, check});
    }
    void menu(const std::string& name, std::function<void(Editor&)> setup, std::vector<std::string> path,
              std::function<void(Editor&)> check) {
        rows.push_back({name, setup, 0, std::move(path), check});
    }
};

void expectPopup(const char* name) { EXPECT_EQ(topPopup(), name); }

// Checks that the typed-path prompt is on top with the given purpose and save flag, and that the
// proposed path ends with `ending`. The min keeps substr in range: a typed path "ab" against
// "/Untitled.kivo" compares "ab" and fails plainly. An empty ending compares two empty strings, so
// the import rows check only purpose and save flag.
void expectTypedPath(Editor& e, FileDialogPurpose purpose, bool save, const std::string& ending) {
    expectPopup("Enter File Path");
    EXPECT_EQ(e.prompts.typedPathPurpose, purpose);
    EXPECT_EQ(e.prompts.typedPathIsSave, save);
    EXPECT_GE(e.prompts.typedPath.size(), ending.size());
    const std::string& typed = e.prompts.typedPath;
    EXPECT_EQ(typed.substr(typed.size() - std::min(typed.size(), ending.size())), ending);
}

// Setup for rows that need nothing prepared beyond the reset in SetUp.
void nothing(Editor&) {}

// Fixture for the whole suite. The harness, the menu driver and the dialog helpers are static and
// built once. Per-test state comes from SetUp, which the enabled-state test also calls by hand
// before each of its cases.
class EditorCommands : public ::testing::Test {
  protected:
    // The helpers object is made before the harness starts. The splash is marked done and a few
    // frames run before the MenuDriver, which wraps the harness, is built.
    static void SetUpTestSuite() {
        helpers = new NoDialogHelpers;
        harness = new EditorHarness;
        std::string error;
        // A failure here returns early, leaving the menu driver null for every test that follows.
        ASSERT_TRUE(harness->start(&error)) << error;
        harness->editor().splash.done = true;
        harness->frames(3);
        menus = new MenuDriver(*harness);
    }
    // Deletes in the reverse of the order they were created.
    static void TearDownTestSuite() {
        delete menus;
        delete harness;
        delete helpers;
    }
    // Leftover popups and menus are closed first, because an open popup or menu swallows every
    // key. The reset comes next, and then one frame so the reset state is drawn before a row's
    // setup runs.
    void SetUp() override {
        closePopups(*harness);
        menus->closeMenus();
        resetEditor(harness->editor());
        harness->frame();
    }
    // Viewport keys act only while the pointer is over the viewport. This moves it to the center
    // of the viewport panel's rectangle and runs a frame so the hover is seen before any key is
    // pressed.
    static void overViewport() {
        const DockRect r = harness->editor().layoutState.dock.geometry.panels[static_cast<int>(DockPanel::Viewport)];
        harness->mouseMove(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
        harness->frame();
    }
    // Runs the row's input; false when its menu item could not be clicked.
    static bool act(const Row& row) {
        // Key rows press the chord over the viewport and always report success. The frame after
        // the press lets the command's effects show before the check.
        if (row.chord != 0) {
            overViewport();
            pressChord(*harness, row.chord);
            harness->frame();
            return true;
        }
        // Menu rows report whatever the driver reports, so a missing or disabled item fails the
        // row instead of passing silently.
        return menus->click(row.menu);
    }

    static NoDialogHelpers* helpers;
    static EditorHarness* harness;
    static MenuDriver* menus;
    // A fresh folder for each test. The enabled-state test puts its project folder inside it.
    TempDir dir;
};

NoDialogHelpers* EditorCommands::helpers = nullptr;
EditorHarness* EditorCommands::harness = nullptr;
MenuDriver* EditorCommands::menus = nullptr;

// Every row of the table; the files the rows write go under `folder`.
Suite buildCommandTable(const std::string& folder) {
    // Path written by the Save row. That row's check removes the file so it never carries into
    // other rows.
    const std::string savedScene = folder + "/saved.kivo";
    Suite s;
    // The modifiers are OR-ed with a key to form a chord, as in ctrl | shift | ImGuiKey_S.
    const ImGuiKeyChord ctrl = ImGuiMod_Ctrl, shift = ImGuiMod_Shift, alt = ImGuiMod_Alt;

    // ---- File ----
    s.both("new project", nothing, ctrl | ImGuiKey_N, {"File", "New Project..."}, [](Editor& e) {
        // The Project Folder prompt shows, with mode 1 for New Project and mode 2 for Open
        // Project.
        expectPopup("Project Folder");
        EXPECT_EQ(e.prompts.projectFolderMode, 1);
    });
    s.both("open project", nothing, ctrl | ImGuiKey_O, {"File", "Open Project..."}, [](Editor& e) {
        expectPopup("Project Folder");
        EXPECT_EQ(e.prompts.projectFolderMode, 2);
    });
    // The setup gives the document a path and adds a camera so it is dirty. The check then sees
    // the dirty flag cleared, the file on disk and the status naming the path.
    s.both(
        "save", [=](Editor& e) { e.document.scenePath = savedScene; e.document.addCamera(); }, ctrl | ImGuiKey_S,
        {"File", "Save"}, [=](Editor& e) {
            EXPECT_FALSE(e.document.dirty);
            EXPECT_TRUE(fileExists(savedScene));
            EXPECT_EQ(e.statusLine.text, "Saved " + savedScene);
            std::remove(savedScene.c_str());
        });
    // An untitled document proposes a path ending in "/Untitled.kivo" for Save As. The export rows
    // likewise expect "/Untitled.obj" or "/Untitled.glb".
    s.both("save as", nothing, ctrl | shift | ImGuiKey_S, {"File", "Save Scene As..."}, [](Editor& e) {
        expectTypedPath(e, FileDialogPurpose::SaveSceneAs, true, "/Untitled.kivo");
    });
    s.both("exit", nothing, ctrl | ImGuiKey_Q, {"File", "Exit"}, [](Editor& e) { EXPECT_TRUE(e.quitRequested); });
    s.menu("import fbx", nothing, {"File", "Import", "FBX (.fbx)..."},
           [](Editor& e) { expectTypedPath(e, FileDialogPurpose::ImportFbx, false, ""); });
    s.menu("import obj", nothing, {"File", "Import", "Wavefront OBJ (.obj)..."},
           [](Editor& e) { expectTypedPath(e, FileDialogPurpose::ImportObj, false, ""); });
    s.menu("export obj", nothing, {"File", "Export", "OBJ (.obj)", "Entire Scene..."},
           [](Editor& e) { expectTypedPath(e, FileDialogPurpose::ExportObj, true, "/Untitled.obj"); });
    s.menu("export obj selected", selectCube, {"File", "Export", "OBJ (.obj)", "Selected Objects..."},
           [](Editor& e) { expectTypedPath(e, FileDialogPurpose::ExportObjSelected, true, "/Untitled.obj"); });
    s.menu("export glb", nothing, {"File", "Export", "glTF Binary (.glb)", "Entire Scene..."},
           [](Editor& e) { expectTypedPath(e, FileDialogPurpose::ExportGlb, true, "/Untitled.glb"); });
    s.menu("export glb selected", selectCube, {"File", "Export", "glTF Binary (.glb)", "Selected Objects..."},
           [](Editor& e) { expectTypedPath(e, FileDialogPurpose::ExportGlbSelected, true, "/Untitled.glb"); });

    // ---- Scene ----
    s.menu("new scene without a project", nothing, {"Scene", "New Scene..."}, [](Editor& e) {
        EXPECT_EQ(e.prompts.errorTitle, "No project is open");
        EXPECT_EQ(e.prompts.errorDetail, "Create or open a KIVO project before adding a scene.");
        expectPopup("Error##modal");
    });
    // Shared by the next two rows. Each check removes the folder at its end so the next
    // project.create starts from nothing.
    const std::string projectDir = folder + "/project";
    s.menu(
        "new scene in a project",
        [=](Editor& e) {
            ASSERT_TRUE(e.project.create(projectDir, nullptr));
            ASSERT_TRUE(e.document.saveSceneAs(projectDir + "/Scenes/Main.kivo", nullptr));
        },
        {"Scene", "New Scene..."},
        [=](Editor& e) {
            // The project lists two scenes afterwards. The new one is named Scene 2.kivo, becomes
            // the active scene and the open document, is written to disk, and is not dirty.
            EXPECT_EQ(e.project.scenes.size(), 2u);
            EXPECT_EQ(e.project.activeScene, "Scenes/Scene 2.kivo");
            EXPECT_EQ(e.document.scenePath, projectDir + "/Scenes/Scene 2.kivo");
            EXPECT_TRUE(fileExists(e.document.scenePath));
            EXPECT_FALSE(e.document.dirty);
            EXPECT_EQ(e.statusLine.text, "Created scene Scene 2.kivo");
            std::filesystem::remove_all(projectDir);
        });
    s.menu(
        "scene list entry",
        [=](Editor& e) {
            ASSERT_TRUE(e.project.create(projectDir, nullptr));
            std::string second;
            ASSERT_TRUE(e.project.addScene("Second", &second, nullptr));
            // The second scene is saved from a fresh document plus one camera, so it holds 6
            // objects while Main holds 5. The 6u in the check shows the menu entry really loaded
            // Second.
            EditorDocument other;
            other.addCamera();
            ASSERT_TRUE(other.saveSceneAs(second, nullptr));
            ASSERT_TRUE(e.document.saveSceneAs(projectDir + "/Scenes/Main.kivo", nullptr));
        },
        {"Scene", "Second@1"},
        [=](Editor& e) {
            EXPECT_EQ(e.document.scenePath, projectDir + "/Scenes/Second.kivo");
            EXPECT_EQ(e.project.activeScene, "Scenes/Second.kivo");
            EXPECT_EQ(objectCount(e), 6u);
            std::filesystem::remove_all(projectDir);
        });

    // ---- Edit ----
    s.both(
        "undo", [](Editor& e) { e.document.addCamera(); }, ctrl | ImGuiKey_Z, {"Edit", "Undo Add Camera"},
        [](Editor& e) {
            EXPECT_EQ(objectCount(e), 5u);
            EXPECT_EQ(e.document.history.redoStack.size(), 1u);
        });
    // Leaves exactly one entry on the redo stack, so each redo route must bring the count back to
    // 6.
    const auto undone = [](Editor& e) {
        e.document.addCamera();
        e.document.undo();
    };
    s.both("redo", undone, ctrl | shift | ImGuiKey_Z, {"Edit", "Redo Add Camera"},
           [](Editor& e) { EXPECT_EQ(objectCount(e), 6u); });
    s.key("redo with ctrl+y", undone, ctrl | ImGuiKey_Y, [](Editor& e) { EXPECT_EQ(objectCount(e), 6u); });
    // Select All acts on objects in Object Mode, so all five objects end up selected. In Edit Mode
    // it acts on vertices, so all 8 of the cube's vertices end up selected.
    s.both(
        "select all objects", selectCube, ImGuiKey_A, {"Edit", "Select All"},
        [](Editor& e) { EXPECT_EQ(e.document.state.selection.selectedIds.size(), 5u); });
    s.both(
        "select all vertices", editCube, ImGuiKey_A, {"Edit", "Select All"},
        [](Editor& e) { EXPECT_EQ(e.document.selectedVertexCount(), 8u); });
    s.both(
        "deselect all objects", selectCube, alt | ImGuiKey_A, {"Edit", "Deselect All"}, [](Editor& e) {
            EXPECT_TRUE(e.document.state.selection.selectedIds.empty());
            EXPECT_EQ(e.document.state.selection.activeId, 0);
            EXPECT_FALSE(e.document.dirty);
            EXPECT_TRUE(e.document.history.undoStack.empty());
        });
    s.both(
        "deselect all vertices", [](Editor& e) { editCube(e); e.document.setAllVerticesSelected(true); },
        alt | ImGuiKey_A, {"Edit", "Deselect All"},
        [](Editor& e) { EXPECT_EQ(e.document.selectedVertexCount(), 0u); });
    // Two of the cube's 8 vertices are selected, so inverting leaves 8 - 2 = 6 selected.
    s.both(
        "invert selection", [](Editor& e) { editCube(e); e.document.selectVertices({0, 1}, SelectOp::Replace); },
        ctrl | ImGuiKey_I, {"Edit", "Invert Selection"},
        [](Editor& e) { EXPECT_EQ(e.document.selectedVertexCount(), 6u); });
    // Shared by Shift+D, Edit > Duplicate and Object > Duplicate: one more object, 5 + 1 = 6.
    const auto duplicated = [](Editor& e) {
        EXPECT_EQ(objectCount(e), 6u);
        EXPECT_EQ(e.statusLine.text, "Duplicated 1 object(s)");
    };
    s.both("duplicate", selectCube, shift | ImGuiKey_D, {"Edit", "Duplicate"}, duplicated);
    s.menu("object duplicate", selectCube, {"Object", "Duplicate"}, duplicated);
    // Shared by X, Delete, Edit > Delete and Object > Delete: 5 - 1 = 4 objects, and no object is
    // still named Cube.
    const auto deletedOne = [](Editor& e) {
        EXPECT_EQ(objectCount(e), 4u);
        EXPECT_EQ(idOf(e, "Cube"), 0);
        EXPECT_EQ(e.statusLine.text, "Deleted 1 object(s)");
    };
    s.both("delete objects", selectCube, ImGuiKey_X, {"Edit", "Delete"}, deletedOne);
    s.key("delete objects with Delete", selectCube, ImGuiKey_Delete, deletedOne);
    s.menu("object delete", selectCube, {"Object", "Delete"}, deletedOne);

    // ---- Object ----
    const char* primitives[] = {"Cube", "Plane", "Sphere", "Cylinder", "Cone"};
    for (const char* primitive : primitives) {
        // The lambda copies the pointer to a string literal, which lives for the whole program.
        // The check tests the name with a prefix match (rfind at position 0), not equality,
        // because the scene already holds an object named Cube.
        s.menu(std::string("add ") + primitive, nothing, {"Object", "Add", "Mesh", primitive}, [=](Editor& e) {
            EXPECT_EQ(objectCount(e), 6u);
            const SceneObject* added = e.document.activeObject();
            ASSERT_NE(added, nullptr);
            EXPECT_EQ(added->type, ObjectType::Mesh);
            EXPECT_EQ(added->name.rfind(primitive, 0), 0u) << added->name;
        });
    }
    // Makes a check for any object type: one object added, and it is the active object with that
    // type.
    const auto addedOfType = [](ObjectType type) {
        return [=](Editor& e) {
            EXPECT_EQ(objectCount(e), 6u);
            ASSERT_NE(e.document.activeObject(), nullptr);
            EXPECT_EQ(e.document.activeObject()->type, type);
        };
    };
    s.menu("add camera", nothing, {"Object", "Add", "Camera"}, addedOfType(ObjectType::Camera));
    s.menu("add spawn point", nothing, {"Object", "Add", "Spawn Point"}, addedOfType(ObjectType::SpawnPoint));
    s.menu("game add spawn point", nothing, {"Game", "Add Spawn Point"}, addedOfType(ObjectType::SpawnPoint));
    const char* lights[] = {"Point", "Directional", "Spot"};
    // Each light's index is compared with its lightType cast to int. The rows therefore rely on
    // the enum order matching Point, Directional, Spot as 0, 1, 2.
    for (int i = 0; i < 3; ++i) {
        s.menu(std::string("add light ") + lights[i], nothing, {"Object", "Add", "Light", lights[i]}, [=](Editor& e) {
            addedOfType(ObjectType::Light)(e);
            EXPECT_EQ(static_cast<int>(e.document.activeObject()->lightType), i);
        });
    }
    s.menu(
        "set parent to active",
        [](Editor& e) {
            // Cube is listed last, and the check expects it to be the parent of the other two. The
            // check thus treats the last id passed to select as the active object.
            select(e, {idOf(e, "Plane"), idOf(e, "Light"), idOf(e, "Cube")});
        },
        {"Object", "Parent", "Set Parent to Active"},
        [](Editor& e) {
            const Scene& scene = e.document.state.scene;
            EXPECT_EQ(scene.findObject(idOf(e, "Plane"))->parent, idOf(e, "Cube"));
            EXPECT_EQ(scene.findObject(idOf(e, "Light"))->parent, idOf(e, "Cube"));
            EXPECT_EQ(e.statusLine.text, "Parented 2 object(s)");
        });
    s.menu(
        "set parent to active refuses a cycle",
        [](Editor& e) {
            // Cube is already a child of Plane, so making Plane a child of Cube would close a
            // loop. The check expects Plane to stay at root (parent 0) and only Light to be
            // counted: "Parented 1 object(s)".
            ASSERT_TRUE(e.document.setParent(idOf(e, "Cube"), idOf(e, "Plane")));
            select(e, {idOf(e, "Plane"), idOf(e, "Light"), idOf(e, "Cube")});
        },
        {"Object", "Parent", "Set Parent to Active"},
        [](Editor& e) {
            EXPECT_EQ(e.document.state.scene.findObject(idOf(e, "Plane"))->parent, 0);
            EXPECT_EQ(e.statusLine.text, "Parented 1 object(s)");
        });
    s.menu(
        "clear parent",
        [](Editor& e) {
            ASSERT_TRUE(e.document.setParent(idOf(e, "Light"), idOf(e, "Cube")));
            select(e, {idOf(e, "Light")});
        },
        {"Object", "Parent", "Clear Parent"},
        [](Editor& e) { EXPECT_EQ(e.document.state.scene.findObject(idOf(e, "Light"))->parent, 0); });
    // Returns a reference into the scene, so setups can write the transform directly with no undo
    // entry.
    const auto cubeTransform = [](Editor& e) -> Transform& {
        return e.document.state.scene.findObject(idOf(e, "Cube"))->transform;
    };
    // The rotation and scale are written directly, not through a command. The undo stack's last
    // entry can therefore only come from the Clear command, and "Clear Location" must leave the
    // scale of (2, 3, 4) alone.
    const auto turnedCube = [=](Editor& e) {
        selectCube(e);
        cubeTransform(e).rotationEulerDeg = glm::vec3(10, 20, 30);
        cubeTransform(e).scale = glm::vec3(2, 3, 4);
    };
    s.menu("clear location", turnedCube, {"Object", "Clear Transform", "Location"}, [=](Editor& e) {
        EXPECT_EQ(cubeTransform(e).position, glm::vec3(0));
        EXPECT_EQ(cubeTransform(e).scale, glm::vec3(2, 3, 4));
        EXPECT_EQ(e.document.history.undoStack.back().label, "Clear Location");
        EXPECT_TRUE(e.document.dirty);
    });
    s.menu("clear rotation", turnedCube, {"Object", "Clear Transform", "Rotation"}, [=](Editor& e) {
        EXPECT_EQ(cubeTransform(e).rotationEulerDeg, glm::vec3(0));
        EXPECT_EQ(e.document.history.undoStack.back().label, "Clear Rotation");
    });
    s.menu("clear scale", turnedCube, {"Object", "Clear Transform", "Scale"}, [=](Editor& e) {
        EXPECT_EQ(cubeTransform(e).scale, glm::vec3(1));
        EXPECT_EQ(e.document.history.undoStack.back().label, "Clear Scale");
    });
    // Reads the smooth flag of the cube mesh's first face only.
    const auto cubeSmooth = [](Editor& e) {
        const Mesh& mesh = *e.document.state.scene.findObject(idOf(e, "Cube"))->mesh;
        return mesh.faces.front().smooth;
    };
    s.menu("object shade smooth", selectCube, {"Object", "Shade Smooth"},
           [=](Editor& e) { EXPECT_TRUE(cubeSmooth(e)); });
    const auto smoothCube = [](Editor& e) {
        selectCube(e);
        e.document.setShadeSmooth(true);
    };
    s.menu("object shade flat", smoothCube, {"Object", "Shade Flat"}, [=](Editor& e) { EXPECT_FALSE(cubeSmooth(e)); });
    const auto inEditMode = [](Editor& e) {
        EXPECT_EQ(e.document.state.mode, EditorMode::Edit);
        EXPECT_EQ(e.statusLine.text, "Edit Mode: click vertices to select them, drag the gizmo to move them");
    };
    // Tab toggles Edit Mode. The same key brings the editor back to Object Mode in the exit row
    // below.
    s.both("enter edit mode", selectCube, ImGuiKey_Tab, {"Object", "Enter Edit Mode"}, inEditMode);
    s.menu("mesh enter edit mode", selectCube, {"Mesh", "Enter Edit Mode"}, inEditMode);
    s.both("exit edit mode", editCube, ImGuiKey_Tab, {"Mesh", "Exit Edit Mode"}, [](Editor& e) {
        EXPECT_EQ(e.document.state.mode, EditorMode::Object);
        EXPECT_EQ(e.statusLine.text, "Object Mode");
    });

    // ---- Mesh ----
    const std::pair<const char*, ElementSelectMode> selectModes[] = {
        {"Vertex Select", ElementSelectMode::Vertex}, {"Edge Select", ElementSelectMode::Edge},
        {"Face Select", ElementSelectMode::Face}};
    const ImGuiKey digits[] = {ImGuiKey_1, ImGuiKey_2, ImGuiKey_3};
    for (int i = 0; i < 3; ++i) {
        const ElementSelectMode mode = selectModes[i].second;
        // Starts from a mode other than the target: Face for Vertex and Edge, Vertex for Face. A
        // command that did nothing would leave the wrong mode and fail the check.
        const auto otherMode = [=](Editor& e) {
            editCube(e);
            e.document.setElementSelectMode(i == 2 ? ElementSelectMode::Vertex : ElementSelectMode::Face);
        };
        s.both(selectModes[i].first, otherMode, digits[i], {"Mesh", selectModes[i].first},
               [=](Editor& e) { EXPECT_EQ(e.document.state.edit.selectMode, mode); });
    }
    // Selects every cube vertex with y > 0. The counts below fit four such vertices out of 8:
    // extrude 8 + 4 = 12, merge 8 - 4 + 1 = 5, delete 8 - 4 = 4.
    const auto topFaceSelected = [](Editor& e) {
        editCube(e);
        std::vector<uint32_t> top;
        const Mesh& mesh = *e.document.editMesh();
        for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
            if (mesh.positions[i].y > 0) {
                top.push_back(i);
            }
        }
        e.document.selectVertices(top, SelectOp::Replace);
    };
    s.both("extrude", topFaceSelected, ImGuiKey_E, {"Mesh", "Extrude"}, [](Editor& e) {
        EXPECT_EQ(e.statusLine.text, "Extruded");
        EXPECT_EQ(e.document.editMesh()->positions.size(), 12u);
    });
    // With only editCube as setup, extrude reports something other than success and records no
    // undo entry.
    s.key("extrude refused", editCube, ImGuiKey_E, [](Editor& e) {
        EXPECT_NE(e.statusLine.text, "Extruded");
        EXPECT_FALSE(e.statusLine.text.empty());
        EXPECT_TRUE(e.document.history.undoStack.empty());
    });
    s.both("merge at center", topFaceSelected, ImGuiKey_M, {"Mesh", "Merge", "At Center"}, [](Editor& e) {
        EXPECT_EQ(e.statusLine.text, "Merged vertices at center");
        EXPECT_EQ(e.document.editMesh()->positions.size(), 5u);
    });
    s.menu("merge by distance", topFaceSelected, {"Mesh", "Merge", "By Distance"}, [](Editor& e) {
        EXPECT_FALSE(e.statusLine.text.empty());
    });
    s.menu("split edges", topFaceSelected, {"Mesh", "Split Edges"}, [](Editor& e) {
        EXPECT_FALSE(e.statusLine.text.empty());
    });
    s.menu("flip normals", topFaceSelected, {"Mesh", "Flip Normals"}, [](Editor& e) {
        EXPECT_EQ(e.statusLine.text, "Flipped normals");
        // Exactly one undo entry shows that entering Edit Mode and selecting vertices in the setup
        // recorded none; only the flip did.
        EXPECT_EQ(e.document.history.undoStack.size(), 1u);
    });
    s.both("delete vertices", topFaceSelected, ImGuiKey_X, {"Mesh", "Delete Vertices"}, [](Editor& e) {
        EXPECT_EQ(e.statusLine.text, "Deleted");
        EXPECT_EQ(e.document.editMesh()->positions.size(), 4u);
    });
    // The same top vertices are selected, but the select mode is switched before the click. Each
    // delete command then runs on edges or faces.
    s.menu("delete edges by the select mode",
           [=](Editor& e) { topFaceSelected(e); e.document.setElementSelectMode(ElementSelectMode::Edge); },
           {"Mesh", "Delete Edges"}, [](Editor& e) { EXPECT_EQ(e.statusLine.text, "Deleted"); });
    s.menu("delete faces by the select mode",
           [=](Editor& e) { topFaceSelected(e); e.document.setElementSelectMode(ElementSelectMode::Face); },
           {"Mesh", "Delete Faces"}, [](Editor& e) { EXPECT_EQ(e.statusLine.text, "Deleted"); });
    s.menu("mesh shade smooth", editCube, {"Mesh", "Shade Smooth"}, [=](Editor& e) { EXPECT_TRUE(cubeSmooth(e)); });
    s.menu("mesh shade flat", [=](Editor& e) { smoothCube(e); editCube(e); }, {"Mesh", "Shade Flat"},
           [=](Editor& e) { EXPECT_FALSE(cubeSmooth(e)); });
    // The last label is spelled out in bytes. It must match the menu's label byte for byte for the
    // driver to find the item.
    const char* uvItems[] = {"Box Projection",      "Planar: Top (Y)",   "Planar: Front (Z)",
                             "Planar: Side (X)",    "Cylinder Projection", "Sphere Projection",
                             "Reset: Whole Texture per Face", "Fit to 0-1", "Flip U", "Flip V",
                             "Rotate 90\xC2\xB0"};
    for (const char* item : uvItems) {
        // Every UV item works in Object Mode on the selected cube. Each gives the same status and
        // adds a single undo entry.
        s.menu(std::string("uv ") + item, selectCube, {"Mesh", "UV Mapping", item}, [](Editor& e) {
            EXPECT_EQ(e.statusLine.text, "UVs updated");
            EXPECT_EQ(e.document.history.undoStack.size(), 1u);
        });
    }

    // ---- View ----
    const auto movedCube = [](Editor& e) {
        selectCube(e);
        e.document.state.scene.findObject(idOf(e, "Cube"))->transform.position = glm::vec3(30, 1, 0);
    };
    const auto framedCube = [](Editor& e) {
        // Frame Selected puts the orbit target on the cube (x within 0.001 of 30) and pulls the
        // camera closer than distance 12.
        EXPECT_NEAR(e.document.camera.target.x, 30, 1e-3);
        EXPECT_LT(e.document.camera.distance, 12);
    };
    s.both("frame selected", movedCube, ImGuiKey_F, {"View", "Frame Selected"}, framedCube);
    s.key("frame selected with the keypad", movedCube, ImGuiKey_KeypadDecimal, framedCube);
    s.both("frame all", movedCube, ImGuiKey_Home, {"View", "Frame All"}, [](Editor& e) {
        // Frame All leaves the target strictly between x = 1 and x = 29. It is thus neither on the
        // cube at 30 nor near the origin.
        EXPECT_GT(e.document.camera.target.x, 1);
        EXPECT_LT(e.document.camera.target.x, 29);
    });
    // Each view's key and expected angles. Ctrl with the same keypad key gives the opposite view.
    // The angles are compared with exact float equality, so the editor must set these values
    // exactly.
    const struct {
        const char* name;
        ImGuiKeyChord chord;
        float yaw, pitch;
    } views[] = {{"Front", ImGuiKey_Keypad1, 0, 0},         {"Back", ctrl | ImGuiKey_Keypad1, 180, 0},
                 {"Right", ImGuiKey_Keypad3, 90, 0},        {"Left", ctrl | ImGuiKey_Keypad3, -90, 0},
                 {"Top", ImGuiKey_Keypad7, 0, 89.5f},       {"Bottom", ctrl | ImGuiKey_Keypad7, 0, -89.5f}};
    for (const auto& view : views) {
        const float yaw = view.yaw, pitch = view.pitch;
        s.both(std::string("view ") + view.name, nothing, view.chord, {"View", "Viewpoint", view.name}, [=](Editor& e) {
            EXPECT_EQ(e.document.camera.yawDeg, yaw);
            EXPECT_EQ(e.document.camera.pitchDeg, pitch);
        });
    }
    s.both("orthographic", nothing, ImGuiKey_Keypad5, {"View", "Orthographic"},
           [](Editor& e) { EXPECT_TRUE(e.document.camera.orthographic); });
    s.menu("grid", nothing, {"View", "Grid"}, [](Editor& e) { EXPECT_FALSE(e.viewportSettings.showGrid); });
    // Z alone toggles the wireframe overlay. Ctrl+Z stays undo because modifiers must match
    // exactly.
    s.both("wireframe", nothing, ImGuiKey_Z, {"View", "Wireframe Overlay"},
           [](Editor& e) { EXPECT_TRUE(e.viewportSettings.wireframe); });
    s.both("x-ray", nothing, alt | ImGuiKey_Z, {"View", "X-Ray"}, [](Editor& e) {
        // X-Ray turns on and leaves the wireframe overlay off.
        EXPECT_TRUE(e.viewportSettings.xray);
        EXPECT_FALSE(e.viewportSettings.wireframe);
    });
    // Each entry holds a pointer to a bool member of EditorLayout. Clicking a panel's View item
    // turns its flag, set true by the reset, to false.
    const struct {
        const char* name;
        bool EditorLayout::*flag;
    } panels[] = {{"Outliner", &EditorLayout::showOutliner},
                  {"Properties", &EditorLayout::showProperties},
                  {"Tools", &EditorLayout::showTools},
                  {"UV Editor", &EditorLayout::showUvEditor},
                  {"Explorer", &EditorLayout::showExplorer}};
    for (const auto& panel : panels) {
        // Copied to a local so the check lambda captures the member pointer by value.
        bool EditorLayout::*flag = panel.flag;
        s.menu(std::string("hide ") + panel.name, nothing, {"View", panel.name},
               [=](Editor& e) { EXPECT_FALSE(e.layoutState.*flag); });
    }
    s.menu("uv editing layout", nothing, {"View", "UV Editing Layout"}, [](Editor& e) {
        EXPECT_TRUE(e.layoutState.uvEditingLayout);
        EXPECT_EQ(e.statusLine.text, "UV Editing layout: View > Reset Layout (or Small View) goes back");
    });
    s.menu(
        "reset layout", [](Editor& e) { e.layoutState.uvEditingLayout = true; e.layoutState.showTools = false; }, {"View", "Reset Layout"},
        [](Editor& e) {
            EXPECT_FALSE(e.layoutState.uvEditingLayout);
            EXPECT_TRUE(e.layoutState.showTools);
        });

    // ---- Tools ----
    const struct {
        const char* name;
        ImGuiKey key;
        GizmoOperation operation;
    } operations[] = {{"Rotate", ImGuiKey_R, GizmoOperation::Rotate},
                      {"Scale", ImGuiKey_S, GizmoOperation::Scale},
                      {"Move", ImGuiKey_G, GizmoOperation::Move}};
    for (const auto& op : operations) {
        const GizmoOperation operation = op.operation;
        // Move starts from Scale and the others start from Move. Each key or menu item therefore
        // has a different operation to change.
        const auto otherOperation = [=](Editor& e) {
            e.viewportSettings.gizmoOperation =
                operation == GizmoOperation::Move ? GizmoOperation::Scale : GizmoOperation::Move;
        };
        s.both(std::string("gizmo ") + op.name, otherOperation, op.key, {"Tools", op.name},
               [=](Editor& e) { EXPECT_EQ(e.viewportSettings.gizmoOperation, operation); });
    }
    s.menu("local orientation", nothing, {"Tools", "Local Orientation"},
           [](Editor& e) { EXPECT_EQ(e.viewportSettings.gizmoSpace, GizmoSpace::Local); });
    s.menu(
        "global orientation", [](Editor& e) { e.viewportSettings.gizmoSpace = GizmoSpace::Local; },
        {"Tools", "Global Orientation"},
        [](Editor& e) { EXPECT_EQ(e.viewportSettings.gizmoSpace, GizmoSpace::World); });
    s.menu("snap", nothing, {"Tools", "Snap"}, [](Editor& e) { EXPECT_TRUE(e.viewportSettings.snap); });
    s.menu("tool settings panel", nothing, {"Tools", "Tool Settings Panel"},
           [](Editor& e) { EXPECT_FALSE(e.layoutState.showTools); });

    // ---- Game and Help ----
    const auto gameServed = [](Editor& e) {
        EXPECT_EQ(e.statusLine.text.rfind("Game running at http://127.0.0.1:", 0), 0u) << e.statusLine.text;
        EXPECT_TRUE(e.gameServer.isRunning());
        e.gameServer.stop();
    };
    s.both("build and run", nothing, ImGuiKey_F5, {"Game", "Build and Run (Web)"}, gameServed);
    s.menu("build only", nothing, {"Game", "Build Only (Web)"}, [](Editor& e) {
        EXPECT_EQ(e.statusLine.text.rfind("Built web game in ", 0), 0u) << e.statusLine.text;
        EXPECT_FALSE(e.gameServer.isRunning()) << "Build Only never serves";
    });
    const auto serving = [](Editor& e) {
        // Starts the server directly on the web build folder, so the items that need a running
        // server are enabled when clicked.
        ASSERT_TRUE(e.gameServer.start(e.webBuildDirectory(), false, kGameServerFirstPort, nullptr));
    };
    s.menu("open game in browser", serving, {"Game", "Open Game in Browser"}, [](Editor& e) {
        EXPECT_TRUE(e.gameServer.isRunning());
        e.gameServer.stop();
    });
    s.menu("stop game server", serving, {"Game", "Stop Game Server"}, [](Editor& e) {
        EXPECT_FALSE(e.gameServer.isRunning());
        EXPECT_EQ(e.statusLine.text, "Game server stopped");
    });
    s.menu("allow phones", nothing, {"Game", "Allow Phones on My Network"}, [](Editor& e) {
        EXPECT_TRUE(e.allowLan);
        // With no server running, allowing the LAN leaves the status line empty.
        EXPECT_TRUE(e.statusLine.text.empty()) << "no server runs, so nothing is rebuilt";
    });
    s.menu("controls help", nothing, {"Help", "Keyboard & Mouse Controls"},
           [](Editor& e) { EXPECT_TRUE(e.helpWindows.showControlsHelp); });
    s.menu("about", nothing, {"Help", "About KIVO 3D Studio"}, [](Editor&) {
        EXPECT_EQ(topPopup(), "About KIVO 3D Studio");  // the request is taken in the same frame
    });

    return s;
}

// Built once per process; its folder lives as long as the process.
const Suite& commandTable() {
    // Function-local statics: built on the first call, which the test instantiation below makes
    // while setting up its range. The folder must outlive every row that writes into it.
    static const TempDir folder;
    static const Suite table = buildCommandTable(folder.path);
    return table;
}

// Each row is a test of its own, so that sharding spreads the table over processes and a slow
// machine meets no time limit sized for all of it in one.
class EditorCommandRow : public EditorCommands, public ::testing::WithParamInterface<size_t> {};

// Runs one row: its setup, a frame so the editor draws that state, its input, then its check. A
// fatal failure in setup stops the row before any input.
TEST_P(EditorCommandRow, ReachesItsCommand) {
    const Row& row = commandTable().rows[GetParam()];
    SCOPED_TRACE(row.name);
    Editor& e = harness->editor();
    row.setup(e);
    if (HasFatalFailure()) {
        return;
    }
    harness->frame();
    ASSERT_TRUE(act(row)) << "menu item not found or disabled";
    row.check(e);
}

// Builds test names like "12_redo_with_ctrl_y". Characters other than ASCII letters and digits
// become '_' because test names allow only those and underscores. The index prefix keeps names
// distinct even if two rows sanitize to the same text.
std::string rowTestName(const ::testing::TestParamInfo<size_t>& info) {
    std::string name = std::to_string(info.param) + "_";
    for (const char c : commandTable().rows[info.param].name) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// One test per row index, from 0 up to the row count.
INSTANTIATE_TEST_SUITE_P(EveryMenuItemAndShortcut, EditorCommandRow,
                         ::testing::Range<size_t>(0, commandTable().rows.size()), rowTestName);

TEST_F(EditorCommands, ViewportKeysNeedThePointerOverTheViewportAndNoHeldButton) {
    Editor& e = harness->editor();
    // Over the Outliner's area the viewport keys do nothing, the global ones still work.
    const DockRect outliner = e.layoutState.dock.geometry.panels[static_cast<int>(DockPanel::Properties)];
    // Puts the pointer 40 by 60 pixels inside the Properties panel's rectangle, away from the
    // viewport.
    harness->mouseMove(outliner.x + 40, outliner.y + 60);
    harness->frame();
    selectCube(e);
    pressChord(*harness, ImGuiKey_G | 0);
    pressChord(*harness, ImGuiKey_R);
    pressChord(*harness, ImGuiKey_X);
    pressChord(*harness, ImGuiKey_Keypad5);
    // None of G, R, X or Keypad 5 acted: the operation is still Move, all five objects remain, and
    // the camera stays perspective.
    EXPECT_EQ(e.viewportSettings.gizmoOperation, GizmoOperation::Move);
    EXPECT_EQ(objectCount(e), 5u);
    EXPECT_FALSE(e.document.camera.orthographic);
    // The added camera makes 6 objects. Ctrl+Z from outside the viewport still brings the count
    // back to 5.
    e.document.addCamera();
    pressChord(*harness, ImGuiMod_Ctrl | ImGuiKey_Z);
    EXPECT_EQ(objectCount(e), 5u) << "Ctrl+Z works anywhere";

    // A held left button (a drag in the viewport) turns the viewport keys off.
    overViewport();
    // The left button stays down through the frame in which R is pressed. It is released only
    // afterwards, so R lands during the drag.
    harness->mouseButton(0, true);
    harness->frame();
    pressChord(*harness, ImGuiKey_R);
    harness->mouseButton(0, false);
    harness->frame();
    EXPECT_EQ(e.viewportSettings.gizmoOperation, GizmoOperation::Move);

    // Modifiers must match exactly: Shift+G is not G, Ctrl+Shift+Z redoes without undoing.
    pressChord(*harness, ImGuiMod_Shift | ImGuiKey_G);
    pressChord(*harness, ImGuiKey_R);
    EXPECT_EQ(e.viewportSettings.gizmoOperation, GizmoOperation::Rotate);
    pressChord(*harness, ImGuiMod_Shift | ImGuiKey_G);
    EXPECT_EQ(e.viewportSettings.gizmoOperation, GizmoOperation::Rotate);
    // Ctrl+Shift+Z redoes the camera undone above: 5 becomes 6 and the redo stack empties. Plain
    // Ctrl+Z is not also run for the same press.
    pressChord(*harness, ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_Z);
    EXPECT_EQ(objectCount(e), 6u);
    EXPECT_TRUE(e.document.history.redoStack.empty());

    // Tab and 2 in one frame from Object Mode: Edit Mode, select mode unchanged (the mode is
    // read once, before any key acts).
    selectCube(e);
    // Both keys go down before one frame and come up before the next, so the editor sees them in
    // the same frame. Because 2 is judged in Object Mode, the select mode stays Vertex.
    harness->key(ImGuiKey_Tab, true);
    harness->key(ImGuiKey_2, true);
    harness->frame();
    harness->key(ImGuiKey_Tab, false);
    harness->key(ImGuiKey_2, false);
    harness->frame();
    EXPECT_EQ(e.document.state.mode, EditorMode::Edit);
    EXPECT_EQ(e.document.state.edit.selectMode, ElementSelectMode::Vertex);

    // An open popup or menu swallows every key.
    e.showError("Title", "Detail");
    harness->frame();
    pressChord(*harness, ImGuiKey_G);
    pressChord(*harness, ImGuiMod_Ctrl | ImGuiKey_Q);
    EXPECT_EQ(e.viewportSettings.gizmoOperation, GizmoOperation::Rotate);
    EXPECT_FALSE(e.quitRequested);
    closePopups(*harness);
    MenuItemSpot spot;
    // Locating the item opens the File menu and leaves it open. Ctrl+Q then lands while a menu is
    // open and must not quit. closeMenus shuts the menu afterwards.
    ASSERT_TRUE(menus->locate({"File", "Save"}, &spot));
    pressChord(*harness, ImGuiMod_Ctrl | ImGuiKey_Q);
    EXPECT_FALSE(e.quitRequested);
    menus->closeMenus();
}

// Each case resets the editor, applies its setup, opens the menu path and compares the item's
// enabled state with the expected one.
TEST_F(EditorCommands, MenuItemsAreDisabledExactlyWhenTheirConditionFails) {
    Editor& e = harness->editor();
    struct Case {
        const char* name;
        std::function<void(Editor&)> setup;
        std::vector<std::string> path;
        bool enabled;
    };
    const auto noSelection = [](Editor& ed) { select(ed, {}); };
    // Raising the file dialog queue's pending count makes the editor act as if a file dialog were
    // open. The loop sets it back to 0 after each case because the reset leaves it alone.
    const auto dialogOpen = [](Editor& ed) { ++ed.fileDialogs.queue->pending; };
    const std::string projectDir = dir.file("p");
    // Captures projectDir by reference. This is safe only because the lambda is used inside this
    // test while projectDir is alive.
    const auto withProject = [&](Editor& ed) { ASSERT_TRUE(ed.project.create(projectDir, nullptr)); };
    const Case cases[] = {
        {"undo without history", nothing, {"Edit", "Undo"}, false},
        {"redo without history", nothing, {"Edit", "Redo"}, false},
        {"invert in object mode", nothing, {"Edit", "Invert Selection"}, false},
        {"invert in edit mode", editCube, {"Edit", "Invert Selection"}, true},
        {"duplicate without selection", noSelection, {"Edit", "Duplicate"}, false},
        {"duplicate in edit mode", editCube, {"Object", "Duplicate"}, false},
        {"duplicate with selection", selectCube, {"Object", "Duplicate"}, true},
        {"parent without selection", noSelection, {"Object", "Parent"}, false},
        {"parent to active with one selected", selectCube, {"Object", "Parent", "Set Parent to Active"}, false},
        {"clear transform without selection", noSelection, {"Object", "Clear Transform"}, false},
        {"shade smooth without selection", noSelection, {"Object", "Shade Smooth"}, false},
        // Object > Delete removes objects only; in Edit Mode the Mesh menu deletes elements.
        {"object delete without selection", noSelection, {"Object", "Delete"}, false},
        {"object delete in edit mode", editCube, {"Object", "Delete"}, false},
        {"object delete with selection", selectCube, {"Object", "Delete"}, true},
        {"edit delete in edit mode", editCube, {"Edit", "Delete"}, true},
        {"edit delete without selection", noSelection, {"Edit", "Delete"}, true},
        {"mesh delete in object mode", selectCube, {"Mesh", "Delete Vertices"}, false},
        {"mesh delete in edit mode", editCube, {"Mesh", "Delete Vertices"}, true},
        {"edit mode without a mesh", [](Editor& ed) { select(ed, {idOf(ed, "Light")}); }, {"Object", "Enter Edit Mode"}, false},
        {"edit mode with a mesh", selectCube, {"Mesh", "Enter Edit Mode"}, true},
        {"mesh tools in object mode", selectCube, {"Mesh", "Extrude"}, false},
        {"mesh select mode in object mode", selectCube, {"Mesh", "Vertex Select"}, false},
        {"uv mapping in object mode", selectCube, {"Mesh", "UV Mapping", "Box Projection"}, true},
        {"mesh tools in edit mode", editCube, {"Mesh", "Flip Normals"}, true},
        {"export selected without selection", noSelection, {"File", "Export", "OBJ (.obj)", "Selected Objects..."}, false},
        {"export glb selected without selection", noSelection, {"File", "Export", "glTF Binary (.glb)", "Selected Objects..."}, false},
        {"open game without server", nothing, {"Game", "Open Game in Browser"}, false},
        {"stop server without server", nothing, {"Game", "Stop Game Server"}, false},
        {"new project while a dialog is open", dialogOpen, {"File", "New Project..."}, false},
        {"open project while a dialog is open", dialogOpen, {"File", "Open Project..."}, false},
        {"save while a dialog is open", dialogOpen, {"File", "Save"}, false},
        {"save as while a dialog is open", dialogOpen, {"File", "Save Scene As..."}, false},
        {"import while a dialog is open", dialogOpen, {"File", "Import"}, false},
        {"export while a dialog is open", dialogOpen, {"File", "Export"}, false},
        {"new scene while a dialog is open", dialogOpen, {"Scene", "New Scene..."}, false},
        {"scene entry while a dialog is open", [&](Editor& ed) { withProject(ed); dialogOpen(ed); }, {"Scene", "Main@0"}, false},
        {"exit while a dialog is open", dialogOpen, {"File", "Exit"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the editor as before a fresh test, so no case inherits another's selection, mode
        // or project.
        SetUp();
        c.setup(e);
        harness->frame();
        MenuItemSpot spot;
        EXPECT_TRUE(menus->locate(c.path, &spot));
        // The driver reports "disabled", and the case states "enabled", so one side is negated
        // before comparing.
        EXPECT_EQ(!spot.disabled, c.enabled);
        menus->closeMenus();
        e.fileDialogs.queue->pending = 0;
        // Removes the project so the next case's withProject creates it anew.
        std::filesystem::remove_all(projectDir);
    }

    // "Save Scene As..." is there only without a project, with its shortcut text.
    SetUp();
    // Without a project, File > Save Scene As... exists. Once a project is created it is gone, and
    // the Scene menu lists the project's Main scene as an entry.
    EXPECT_TRUE(menus->exists({"File", "Save Scene As..."}));
    withProject(e);
    harness->frame();
    EXPECT_FALSE(menus->exists({"File", "Save Scene As..."}));
    EXPECT_TRUE(menus->exists({"Scene", "Main@0"}));
}

}  // namespace
}  // namespace kivo::test
