// Object and vertex selection, Edit Mode entry and exit. None of these records an undo entry
// or touches the dirty flag; the selections still travel with every snapshot.
#include <algorithm>

#include "scene/editor_document.h"

namespace kivo {

// With Replace the selection is cleared first, even when ids is empty, and every listed id is then
// added as with Add, so the last listed id that names an object ends up active. Ids that name no
// object are skipped for every op.
void EditorDocument::selectObjects(const std::vector<int32_t>& ids, SelectOp op) {
    ObjectSelection& selection = state.selection;
    if (op == SelectOp::Replace) selection.clear();
    for (int32_t id : ids) {
        if (!state.scene.findObject(id)) continue;
        switch (op) {
        case SelectOp::Replace:
        case SelectOp::Add:
            selection.addActive(id);
            break;
        case SelectOp::Toggle:
            // A click on a selected but inactive object makes it active instead of dropping it.
            if (selection.isSelected(id) && selection.activeId == id) {
                // Example: with {1, 2} selected and 2 active, toggling 1 makes it active; toggling
                // 1 again deselects it and makes 2 active again.
                selection.deselect(id);
            } else {
                selection.addActive(id);
            }
            break;
        case SelectOp::Subtract:
            selection.deselect(id);
            break;
        }
    }
}

void EditorDocument::selectAllObjects() {
    ObjectSelection& selection = state.selection;
    const int32_t previousActive = selection.activeId;
    selection.clear();
    for (const auto& object : state.scene.objects) selection.addActive(object->id);
    // The earlier active object stays active when it still exists; otherwise the last object in
    // scene order is active, as the loop leaves it.
    if (previousActive != 0 && selection.isSelected(previousActive)) selection.activeId = previousActive;
}

bool EditorDocument::enterEditMode() {
    // Already in Edit Mode, this returns true and keeps the current edited object, even when
    // another object has become active since.
    if (state.mode == EditorMode::Edit) return true;
    const SceneObject* object = activeObject();
    if (!object || object->type != ObjectType::Mesh || !object->mesh) return false;
    state.mode = EditorMode::Edit;
    state.edit.objectId = object->id;
    // One zero byte per position of the mesh, so the edit starts with no vertex selected.
    state.edit.vertexSelected.assign(object->mesh->positions.size(), 0);
    // The object selection is narrowed to the edited object.
    state.selection.selectOnly(object->id);
    return true;
}

void EditorDocument::exitEditMode() { leaveEditMode(state); }

void EditorDocument::setElementSelectMode(ElementSelectMode mode) { state.edit.selectMode = mode; }

void EditorDocument::selectVertices(const std::vector<uint32_t>& indices, SelectOp op) {
    const Mesh* mesh = editMesh();
    if (!mesh) return;
    VertexSelection& bytes = state.edit.vertexSelected;
    const size_t count = bytes.size();
    auto setListed = [&](uint8_t value) {
        for (uint32_t index : indices) {
            // Indices at or past the byte count are ignored.
            if (index < count) bytes[index] = value;
        }
    };
    switch (op) {
    case SelectOp::Replace:
        std::fill(bytes.begin(), bytes.end(), uint8_t{0});
        setListed(1);
        break;
    case SelectOp::Subtract:
        setListed(0);
        break;
    case SelectOp::Toggle: {
        // An empty list under Toggle changes nothing, where Replace with an empty list clears
        // every byte.
        if (indices.empty()) return;
        // A group toggle: deselect all only when every listed vertex is selected already.
        const bool allSelected = std::all_of(indices.begin(), indices.end(),
                                             [&](uint32_t index) { return index < count && bytes[index] != 0; });
        setListed(allSelected ? 0 : 1);
        break;
    }
    case SelectOp::Add:
    default:
        setListed(1);
        break;
    }
}

void EditorDocument::setAllVerticesSelected(bool selected) {
    if (!editMesh()) return;
    std::fill(state.edit.vertexSelected.begin(), state.edit.vertexSelected.end(), static_cast<uint8_t>(selected ? 1 : 0));
}

void EditorDocument::invertVertexSelection() {
    if (!editMesh()) return;
    for (uint8_t& byte : state.edit.vertexSelected) byte = byte == 0 ? 1 : 0;
}

size_t EditorDocument::selectedVertexCount() const {
    // Outside Edit Mode leaveEditMode has cleared the bytes, so this gives 0.
    return static_cast<size_t>(std::count_if(state.edit.vertexSelected.begin(), state.edit.vertexSelected.end(),
                                             [](uint8_t byte) { return byte != 0; }));
}

std::vector<uint32_t> EditorDocument::selectedFacesOf(const SceneObject& object) const {
    // Faces come only for the object under edit in Edit Mode; any other object gets an empty list.
    if (state.mode != EditorMode::Edit || object.id != state.edit.objectId || !object.mesh) return {};
    return object.mesh->selectedFaces(state.edit.vertexSelected);
}

}  // namespace kivo
