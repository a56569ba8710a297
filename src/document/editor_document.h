// The open scene as the editor sees it: the live scene state, the viewport camera, the undo
// history, the scene file path and the dirty flag, plus every command that changes the scene.
// Main thread only; nothing here throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/undo_history.h"
#include "scene/orbit_camera.h"
#include "scene/primitives.h"
#include "scene/scene.h"
#include "scene/scene_state.h"
#include "scene/uv_mapping.h"

namespace kivo {

struct ImportResult;  // io/model_import.h

// The part of a transform that Clear Transform resets.
enum class TransformPart : int32_t { Location, Rotation, Scale };

// A command either refuses (false, 0, -1 or null; nothing recorded, nothing changed) or records
// exactly one undo entry under its label and applies its change, which marks the document dirty.
// Selection changes and entering or leaving Edit Mode record nothing.
struct EditorDocument {
    OrbitCamera camera;   // not part of the undo state
    SceneState state;     // the live state the viewport shows and the panels edit
    UndoHistory history;  // at most 100 entries
    std::string scenePath;  // UTF-8; empty for a scene never saved
    bool dirty = false;     // the live state differs from the saved file
    bool continuousEditOpen = false;
    SceneState editSnapshot;  // the state when the open continuous edit began
    std::string editLabel;    // the open edit's label, for when a command records in its middle
    // The scene as written by a save while the edit was open: the file the edit's end compares with.
    std::optional<Scene> sceneSavedInEdit;
    // Counts the scenes opened or created: object ids start over in each, so what a panel kept
    // by id belongs to the scene of its count only.
    uint64_t sceneGeneration = 0;
    // Counts the commands recorded while a continuous edit was open: the edit goes on from the
    // state they left, so a panel whose field is being typed sees that its edit was split.
    uint64_t commandsInEdit = 0;

    // Starts with the default scene (newScene).
    EditorDocument();

    // ---- Document lifecycle (editor_document.cpp) ----

    // A fresh default scene: plane, cube, spawn point, camera and light; empty history, no path,
    // not dirty, camera reset.
    void newScene();
    // Loads the file; on failure the document is unchanged and `error` holds the reason. Warnings
    // of the loader are appended to `warnings` (may be null) either way.
    bool openScene(const std::string& path, std::string* error, std::vector<std::string>* warnings);
    // Takes `fresh` whole (scene, camera, history, path) in place of this document. The counters
    // go on rising from this document's, so the replacement is a new scene to everything that
    // kept the old one's count.
    void replaceWith(EditorDocument&& fresh);
    // Writes the live scene and the camera; on success the path is taken and the document is
    // clean. The history survives either way.
    bool saveSceneAs(const std::string& path, std::string* error);
    // File name of the scene path, or "Untitled".
    std::string sceneTitle() const;
    // Whether the live scene differs from the file: `dirty`, or the change an open edit has made
    // so far (the edit records and marks the document only when it ends). The window title and
    // the unsaved-changes prompt ask this.
    bool hasUnsavedChanges() const;

    // Records the live state under the label and marks the document dirty; call before a change.
    // With a continuous edit open it records the edit so far instead, and the change joins the
    // edit's next entry (see recordUndo for a change recorded as its own entry).
    void pushUndo(const std::string& label);
    // Records `before`, a copy of the live state taken before a change already applied, and
    // marks the document dirty. Lets a command try its change and record only when it succeeded.
    // With a continuous edit open, its change so far is recorded first as its own entry, and the
    // edit stays open from the state the command left.
    void recordUndo(const std::string& label, SceneState before);
    // False while a continuous edit is open or when there is nothing to undo (or redo).
    bool undo();
    bool redo();
    // One undo entry for a whole drag: begin snapshots the state (a second begin keeps the
    // first snapshot); end records it under the label exactly when the scene differs from the
    // snapshot, so a widget that misreports whether it edited can neither lose an edit nor
    // record an empty one. The label given to begin names the entry when a command records
    // while the edit is open. After a save in the middle of the edit, end leaves the document
    // dirty exactly when the scene differs from the one saved.
    void beginContinuousEdit(const std::string& label = std::string());
    void endContinuousEdit(const std::string& label);

    // The object with the active id, of any type, or null.
    SceneObject* activeObject();
    bool hasActiveMesh();
    // In Edit Mode, the edited object when it exists and has a mesh; else null.
    SceneObject* editedObject();
    // The edited object's mesh with the vertex selection resized to it; null outside Edit Mode.
    Mesh* editMesh();

    // ---- Selection (selection_commands.cpp); these record nothing ----

    void selectObjects(const std::vector<int32_t>& ids, SelectOp op);
    // Every object, in scene order; the active object is kept (the last one when there was none).
    void selectAllObjects();
    // False when the active object is not a mesh object with a mesh; true (unchanged) when
    // already in Edit Mode. Starts with no vertex selected and the object selected alone.
    bool enterEditMode();
    void exitEditMode();
    void setElementSelectMode(ElementSelectMode mode);
    // Edit Mode only; indices beyond the mesh are ignored.
    void selectVertices(const std::vector<uint32_t>& indices, SelectOp op);
    void setAllVerticesSelected(bool selected);
    void invertVertexSelection();
    size_t selectedVertexCount() const;
    // Fully selected faces of the object when it is the edited object in Edit Mode; else empty.
    std::vector<uint32_t> selectedFacesOf(const SceneObject& object) const;

    // ---- Object commands (object_commands.cpp) ----

    // The add commands leave Edit Mode first and select only the new object. Null when the scene
    // has no object id left.
    SceneObject* addPrimitive(PrimitiveType type);
    SceneObject* addCamera();
    SceneObject* addLight(LightType type);
    SceneObject* addSpawnPoint();
    // Refused (0) in Edit Mode or when no selected id names an object; returns the count.
    int32_t deleteSelectedObjects();
    int32_t duplicateSelected();
    // Names the object `name` under one entry "Rename". Refused for an unknown object, an empty
    // name or the name it has.
    bool renameObject(int32_t objectId, const std::string& name);
    // Parent 0 clears. Refused for an unknown object or parent, the current parent, the object
    // itself or one of its descendants. The object keeps its world transform.
    bool setParent(int32_t objectId, int32_t parentId);
    // Object Mode: every selected object gets position 0, rotation 0 or scale 1 under one entry
    // "Clear Location", "Clear Rotation" or "Clear Scale". Refused in Edit Mode or when no
    // selected id names an object.
    bool clearTransform(TransformPart part);
    // Material index of the active mesh object; with `create` one is made when it has none.
    int32_t ensureActiveMaterial(bool create);
    // Empty data removes the material's texture; otherwise the texture is set and meshes using
    // the material that have no UVs get box-projected ones.
    bool setMaterialTexture(int32_t materialIndex, std::shared_ptr<const TextureData> data, const std::string& name);
    // Edit Mode: the edited mesh; Object Mode: every selected mesh. False without a target.
    bool setShadeSmooth(bool smooth);
    // Leaves Edit Mode and imports the model file into the scene; the imported objects become
    // the selection, the last one active. On failure nothing changes and `error` holds the
    // importer's message. `result` and `error` may be null.
    bool importModel(const std::string& path, ImportResult* result, std::string* error);

    // ---- Edit Mode commands (edit_commands.cpp) ----
    // Each refuses with "Not in Edit Mode." outside Edit Mode (or without an edited mesh) and
    // with its own message when its mesh operation changes nothing; `error` may be null.

    // By element select mode: the selected vertices, edges or faces.
    bool deleteSelectedElements(std::string* error);
    bool extrudeSelection(float distance, std::string* error);
    bool flipSelectedNormals(std::string* error);
    bool mergeAtCenter(std::string* error);
    bool mergeByDistance(float distance, std::string* error);
    bool splitSelectedEdges(std::string* error);

    // Edit Mode: the fully selected faces of the edited mesh (all faces when none is); Object
    // Mode: every face of each selected mesh with faces. One entry for all targets.
    bool applyUvMapping(UvMappingOp op, float tileSize, std::string* error);
};

}  // namespace kivo
