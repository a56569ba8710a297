// The unit of undo: the scene together with the object selection, the editor mode and the
// Edit Mode vertex selection. Copying a state copies the scene deeply (new mesh ids); the
// selection types here carry only the small rules of adding and removing ids.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/mesh.h"
#include "scene/scene.h"

namespace kivo {

enum class EditorMode : int32_t { Object = 0, Edit = 1 };

// How a set of objects or vertices changes the selection.
enum class SelectOp : int32_t { Replace = 0, Add = 1, Toggle = 2, Subtract = 3 };

// Which mesh elements Edit Mode picks and shows; the selection itself is always per vertex.
enum class ElementSelectMode : int32_t { Vertex = 0, Edge = 1, Face = 2 };

struct ObjectSelection {
    std::vector<int32_t> selectedIds;  // no duplicates, in the order they were selected
    int32_t activeId = 0;              // 0 for none

    // The selection becomes {id}, with id active.
    void selectOnly(int32_t id);
    // Removes the id; when it was active, the last remaining id (or 0) becomes active.
    void deselect(int32_t id);
    bool isSelected(int32_t id) const;
    // Appends the id unless it is already selected, and makes it active.
    void addActive(int32_t id);
    void clear();
};

struct EditSelection {
    int32_t objectId = 0;            // the object being edited, 0 outside Edit Mode
    VertexSelection vertexSelected;  // one byte per vertex of the edited mesh
    ElementSelectMode selectMode = ElementSelectMode::Vertex;
};

struct SceneState {
    Scene scene;
    ObjectSelection selection;
    EditorMode mode = EditorMode::Object;
    EditSelection edit;
};

// The selected objects that exist, in selection order, found with one pass over the scene so
// large selections stay linear.
std::vector<SceneObject*> selectedObjects(SceneState& state);

// Back to Object Mode: no edited object, no vertex bytes; the object selection and the element
// select mode stay. Nothing happens outside Edit Mode.
void leaveEditMode(SceneState& state);

}  // namespace kivo
