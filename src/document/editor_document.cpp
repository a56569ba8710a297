#include "document/editor_document.h"

#include <utility>

#include "io/files.h"
#include "io/scene_file_reader.h"
#include "io/scene_file_writer.h"
#include "scene/scene_compare.h"

namespace kivo {

namespace {

// Fills an empty scene with the starting content; returns the cube's id.
int32_t addDefaultContent(Scene& scene) {
    scene.ensureDefaultMaterial();
    Material ground;
    ground.name = "Ground";
    ground.baseColor = glm::vec4(0.2f, 0.26f, 0.18f, 1.0f);
    ground.metallic = 0.0f;
    ground.roughness = 0.9f;
    scene.materials.push_back(ground);
    const int32_t groundMaterial = static_cast<int32_t>(scene.materials.size()) - 1;

    SceneObject* plane = scene.addObject(ObjectType::Mesh, "Plane");
    *plane->mesh = makePlane(20.0f);
    plane->material = groundMaterial;

    SceneObject* cube = scene.addObject(ObjectType::Mesh, "Cube");
    *cube->mesh = makeCube(2.0f);
    cube->transform.position = glm::vec3(0.0f, 1.0f, 0.0f);
    cube->material = 0;

    SceneObject* spawn = scene.addObject(ObjectType::SpawnPoint, "Spawn Point");
    spawn->transform.position = glm::vec3(0.0f, 0.0f, 7.0f);

    SceneObject* sceneCamera = scene.addObject(ObjectType::Camera, "Camera");
    sceneCamera->transform = lookAtTransform(glm::vec3(7.36f, 5.96f, 6.93f), glm::vec3(0.0f, 1.0f, 0.0f));

    SceneObject* light = scene.addObject(ObjectType::Light, "Light");
    light->transform.position = glm::vec3(4.08f, 5.9f, -1.0f);
    light->intensity = 80.0f;
    return cube->id;
}

// A freshly opened or created scene: no history, no open drag, nothing unsaved.
void startOver(EditorDocument& document, SceneState state, std::string path) {
    document.state = std::move(state);
    document.history.clear();
    document.scenePath = std::move(path);
    document.dirty = false;
    document.continuousEditOpen = false;
    document.editSnapshot = SceneState();
    document.editLabel.clear();
    document.sceneSavedInEdit.reset();
    ++document.sceneGeneration;
}

// The open edit's change up to the scene `now`, as an entry under the edit's label when there is one.
void recordEditSoFar(EditorDocument& document, const Scene& now) {
    if (sameScene(document.editSnapshot.scene, now)) return;
    const std::string& label = document.editLabel;
    document.history.push(label.empty() ? std::string("Edit") : label, std::move(document.editSnapshot));
    document.dirty = true;
}

}  // namespace

EditorDocument::EditorDocument() { newScene(); }

void EditorDocument::newScene() {
    SceneState fresh;
    fresh.selection.selectOnly(addDefaultContent(fresh.scene));
    startOver(*this, std::move(fresh), std::string());

    camera = OrbitCamera();
    camera.target = glm::vec3(0.0f, 1.0f, 0.0f);
    camera.distance = 16.0f;
    camera.fovDeg = 50.0f;
    camera.orthographic = false;
    camera.setAngles(40.0f, 26.0f);
}

bool EditorDocument::openScene(const std::string& path, std::string* error, std::vector<std::string>* warnings) {
    SceneFileData loaded;
    if (!loadSceneFile(path, &loaded, error, warnings)) return false;
    SceneState opened;
    opened.scene = std::move(loaded.scene);
    startOver(*this, std::move(opened), path);
    camera = loaded.camera;
    return true;
}

void EditorDocument::replaceWith(EditorDocument&& fresh) {
    const uint64_t generation = sceneGeneration;
    const uint64_t commands = commandsInEdit;
    *this = std::move(fresh);
    // A fresh document counts its own scenes from 1; each is one more after this one's.
    sceneGeneration += generation;
    commandsInEdit += commands;
}

bool EditorDocument::saveSceneAs(const std::string& path, std::string* error) {
    if (!saveSceneFile(path, state.scene, camera, error)) return false;
    scenePath = path;
    dirty = false;
    // The edit goes on and may end anywhere, back where it began included; its end needs the
    // scene now in the file to tell whether the document is dirty. Copies share the geometry.
    if (continuousEditOpen) sceneSavedInEdit = state.scene;
    return true;
}

std::string EditorDocument::sceneTitle() const {
    return scenePath.empty() ? std::string("Untitled") : fileNameOf(scenePath);
}

bool EditorDocument::hasUnsavedChanges() const {
    if (dirty) return true;
    if (!continuousEditOpen) return false;
    // Clean before the edit (or at a save in its middle), so the file holds the scene the edit
    // started from (or the one saved).
    return !sameScene(sceneSavedInEdit ? *sceneSavedInEdit : editSnapshot.scene, state.scene);
}

void EditorDocument::pushUndo(const std::string& label) {
    if (!continuousEditOpen) {
        recordUndo(label, state);
        return;
    }
    // Called before the change, so where the change ends is unknown: the edit so far becomes
    // its own entry and the edit starts again from here, taking the change into its next entry
    // rather than recording one without it. The commands record after their change instead.
    recordEditSoFar(*this, state.scene);
    editSnapshot = state;
    ++commandsInEdit;
}

void EditorDocument::recordUndo(const std::string& label, SceneState before) {
    // A command in the middle of an edit (a key pressed during a UV transform): what the edit
    // changed so far comes first, so undo takes the two back in the order they happened, and the
    // edit goes on from the scene the command left, keeping undo refused until it ends.
    if (continuousEditOpen) recordEditSoFar(*this, before.scene);
    history.push(label, std::move(before));
    if (continuousEditOpen) {
        editSnapshot = state;
        ++commandsInEdit;
    }
    dirty = true;
}

bool EditorDocument::undo() {
    if (continuousEditOpen || !history.undo(state)) return false;
    dirty = true;
    return true;
}

bool EditorDocument::redo() {
    if (continuousEditOpen || !history.redo(state)) return false;
    dirty = true;
    return true;
}

void EditorDocument::beginContinuousEdit(const std::string& label) {
    if (continuousEditOpen) return;
    editSnapshot = state;
    editLabel = label;
    continuousEditOpen = true;
}

void EditorDocument::endContinuousEdit(const std::string& label) {
    if (!continuousEditOpen) return;
    continuousEditOpen = false;
    if (!sameScene(editSnapshot.scene, state.scene)) {
        history.push(label, std::move(editSnapshot));
        dirty = true;
    }
    if (sceneSavedInEdit) {
        // Saved in the middle: whether the edit ended where it was saved, went back to its start
        // or elsewhere, the file holds the scene of the save.
        dirty = !sameScene(*sceneSavedInEdit, state.scene);
        sceneSavedInEdit.reset();
    }
    editSnapshot = SceneState();
    editLabel.clear();
}

SceneObject* EditorDocument::activeObject() { return state.scene.findObject(state.selection.activeId); }

bool EditorDocument::hasActiveMesh() {
    const SceneObject* object = activeObject();
    return object && object->type == ObjectType::Mesh && object->mesh;
}

SceneObject* EditorDocument::editedObject() {
    if (state.mode != EditorMode::Edit) return nullptr;
    SceneObject* object = state.scene.findObject(state.edit.objectId);
    return object && object->mesh ? object : nullptr;
}

Mesh* EditorDocument::editMesh() {
    SceneObject* object = editedObject();
    if (!object) return nullptr;
    object->mesh->resizeSelection(state.edit.vertexSelected);
    return object->mesh.get();
}

}  // namespace kivo
