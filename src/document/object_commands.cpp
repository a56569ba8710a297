// Commands that add, remove, copy and re-parent objects and change materials, textures and
// shading. Each copies the live state first, applies the change and records the copy under its
// label only once the change is made, so a refusal leaves no entry behind and a drag still open
// keeps its own change apart from the command's.
#include <string>
#include <utility>

#include "document/editor_document.h"

#include "io/files.h"
#include "io/model_import.h"

namespace kivo {

namespace {

// Leaves Edit Mode, adds an object, lets `setup` fill it and selects it alone, all under one
// undo entry whose snapshot is already in Object Mode. Null (nothing changed) when the scene
// has no id left.
template <typename Setup>
SceneObject* addObjectCommand(EditorDocument& document, const std::string& label, ObjectType type,
                              const std::string& name, Setup setup) {
    SceneState before = document.state;
    leaveEditMode(before);
    SceneObject* object = document.state.scene.addObject(type, name);
    if (!object) return nullptr;
    leaveEditMode(document.state);
    setup(*object);
    document.state.selection.selectOnly(object->id);
    document.recordUndo(label, std::move(before));
    return object;
}

}  // namespace

SceneObject* EditorDocument::addPrimitive(PrimitiveType type) {
    const std::string name = primitiveName(type);
    return addObjectCommand(*this, "Add " + name, ObjectType::Mesh, name, [&](SceneObject& object) {
        *object.mesh = makePrimitive(type);
        object.material = state.scene.ensureDefaultMaterial();
    });
}

SceneObject* EditorDocument::addCamera() {
    return addObjectCommand(*this, "Add Camera", ObjectType::Camera, "Camera", [&](SceneObject& object) {
        // The new camera sees what the viewport sees.
        object.transform = lookAtTransform(camera.eyePosition(), camera.target);
    });
}

SceneObject* EditorDocument::addLight(LightType type) {
    const std::string label = std::string("Add ") + lightTypeName(type) + " Light";
    return addObjectCommand(*this, label, ObjectType::Light, "Light", [&](SceneObject& object) {
        object.lightType = type;
        switch (type) {
        case LightType::Directional:
            object.transform = lookAtTransform(glm::vec3(3.0f, 6.0f, 2.0f), glm::vec3(0.0f));
            object.intensity = 3.0f;
            break;
        case LightType::Spot:
            object.transform = lookAtTransform(glm::vec3(3.0f, 5.0f, 3.0f), glm::vec3(0.0f));
            object.intensity = 100.0f;
            break;
        default:
            object.transform.position = glm::vec3(0.0f, 3.0f, 0.0f);
            break;
        }
    });
}

SceneObject* EditorDocument::addSpawnPoint() {
    return addObjectCommand(*this, "Add Spawn Point", ObjectType::SpawnPoint, "Spawn Point", [&](SceneObject& object) {
        // On the ground below the point the viewport orbits, facing the way the view does.
        object.transform.position = glm::vec3(camera.target.x, 0.0f, camera.target.z);
        object.transform.rotationEulerDeg = glm::vec3(0.0f, camera.yawDeg, 0.0f);
    });
}

int32_t EditorDocument::deleteSelectedObjects() {
    if (state.mode == EditorMode::Edit || state.selection.selectedIds.empty()) return 0;
    SceneState before = state;
    const int32_t removed = state.scene.removeObjects(state.selection.selectedIds);
    // Only ids that name no object: nothing changed, so nothing is recorded.
    if (removed == 0) return 0;
    state.selection.clear();
    recordUndo("Delete", std::move(before));
    return removed;
}

int32_t EditorDocument::duplicateSelected() {
    if (state.mode == EditorMode::Edit || state.selection.selectedIds.empty()) return 0;
    SceneState before = state;
    std::vector<int32_t> copies;
    int32_t activeCopy = 0;
    const std::vector<int32_t> copyIds = state.scene.duplicateObjects(state.selection.selectedIds);
    for (size_t i = 0; i < copyIds.size(); ++i) {
        // Every copy takes an id no object has, so the list holds no id twice.
        if (copyIds[i] == 0) continue;
        copies.push_back(copyIds[i]);
        if (state.selection.selectedIds[i] == state.selection.activeId) activeCopy = copyIds[i];
    }
    if (copies.empty()) return 0;
    // The copy of the active object stays active, so the Properties panel keeps showing the
    // same kind of object; without one the last copy becomes active.
    state.selection.selectedIds = copies;
    state.selection.activeId = activeCopy != 0 ? activeCopy : copies.back();
    recordUndo("Duplicate", std::move(before));
    return static_cast<int32_t>(copies.size());
}

bool EditorDocument::renameObject(int32_t objectId, const std::string& name) {
    SceneObject* object = state.scene.findObject(objectId);
    if (object == nullptr || name.empty() || name == object->name) {
        return false;
    }
    SceneState before = state;
    object->name = name;
    recordUndo("Rename", std::move(before));
    return true;
}

bool EditorDocument::setParent(int32_t objectId, int32_t parentId) {
    const SceneObject* object = state.scene.findObject(objectId);
    if (!object || parentId == object->parent || parentId == objectId) return false;
    if (parentId != 0 && (!state.scene.findObject(parentId) || state.scene.isAncestor(objectId, parentId))) {
        return false;
    }
    SceneState before = state;
    if (!state.scene.setParent(objectId, parentId, true)) return false;
    recordUndo(parentId != 0 ? "Set Parent" : "Clear Parent", std::move(before));
    return true;
}

bool EditorDocument::clearTransform(TransformPart part) {
    const char* label = part == TransformPart::Location   ? "Clear Location"
                        : part == TransformPart::Rotation ? "Clear Rotation"
                        : part == TransformPart::Scale    ? "Clear Scale"
                                                          : nullptr;
    if (label == nullptr || state.mode == EditorMode::Edit) return false;
    const std::vector<SceneObject*> targets = selectedObjects(state);
    if (targets.empty()) return false;
    SceneState before = state;
    for (SceneObject* object : targets) {
        Transform& transform = object->transform;
        if (part == TransformPart::Location) transform.position = glm::vec3(0.0f);
        if (part == TransformPart::Rotation) transform.rotationEulerDeg = glm::vec3(0.0f);
        if (part == TransformPart::Scale) transform.scale = glm::vec3(1.0f);
    }
    recordUndo(label, std::move(before));
    return true;
}

int32_t EditorDocument::ensureActiveMaterial(bool create) {
    SceneObject* object = activeObject();
    if (!object || object->type != ObjectType::Mesh) return -1;
    const auto materialCount = static_cast<int32_t>(state.scene.materials.size());
    if (object->material >= 0 && object->material < materialCount) return object->material;
    if (!create) return -1;
    SceneState before = state;
    Material material;
    material.name = object->name + " Material";
    state.scene.materials.push_back(material);
    object->material = materialCount;
    recordUndo("New Material", std::move(before));
    return object->material;
}

bool EditorDocument::setMaterialTexture(int32_t materialIndex, std::shared_ptr<const TextureData> data,
                                        const std::string& name) {
    if (materialIndex < 0 || materialIndex >= static_cast<int32_t>(state.scene.materials.size())) return false;
    SceneState before = state;
    if (!data) {
        state.scene.materials[static_cast<size_t>(materialIndex)].baseColorTexture = -1;
        recordUndo("Remove Texture", std::move(before));
        return true;
    }
    const int32_t textureIndex = state.scene.addTexture(Texture{name, std::move(data), std::string()});
    state.scene.materials[static_cast<size_t>(materialIndex)].baseColorTexture = textureIndex;
    // Meshes without texture coordinates would show one texel; give them box UVs at once.
    for (const auto& object : state.scene.objects) {
        Mesh* mesh = object->mesh.get();
        if (object->material != materialIndex || !mesh || mesh->faces.empty() || mesh->hasUVs()) continue;
        uvBoxProject(*mesh, {}, 1.0f, object->transform.scale);
    }
    recordUndo("Set Texture", std::move(before));
    return true;
}

bool EditorDocument::setShadeSmooth(bool smooth) {
    std::vector<Mesh*> targets;
    if (state.mode == EditorMode::Edit) {
        if (SceneObject* object = editedObject()) targets.push_back(object->mesh.get());
    } else {
        for (SceneObject* object : selectedObjects(state)) {
            if (object->mesh) targets.push_back(object->mesh.get());
        }
    }
    if (targets.empty()) return false;
    SceneState before = state;
    for (Mesh* mesh : targets) mesh->setSmooth(smooth);
    recordUndo(smooth ? "Shade Smooth" : "Shade Flat", std::move(before));
    return true;
}

bool EditorDocument::importModel(const std::string& path, ImportResult* result, std::string* error) {
    // The snapshot is taken in Object Mode so undoing the import does not return to Edit Mode.
    // The live state leaves Edit Mode only once the import succeeded: a failed import changes
    // nothing at all.
    SceneState before = state;
    leaveEditMode(before);
    ImportResult imported;
    if (!kivo::importModel(state.scene, path, &imported, error)) return false;
    leaveEditMode(state);
    selectObjects(imported.objectIds, SelectOp::Replace);
    recordUndo("Import " + fileNameOf(path), std::move(before));
    if (result) *result = std::move(imported);
    return true;
}

}  // namespace kivo
