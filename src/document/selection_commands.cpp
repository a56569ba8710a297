// Object and vertex selection, Edit Mode entry and exit. None of these records an undo entry
// or touches the dirty flag; the selections still travel with every snapshot.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "document/editor_document.h"

namespace kivo {

namespace {

// Edits an object selection in bulk with the rules of ObjectSelection (append unless selected
// and make active; on removal of the active id the last remaining id becomes active), but in
// time linear in the ids: membership comes from a hash map, and a removed id leaves a 0 in its
// slot (0 names no object) until finish() squeezes the holes out.
struct BulkSelection {
    explicit BulkSelection(ObjectSelection& selection) : list_(selection.selectedIds), active_(selection.activeId) {
        slots_.reserve(list_.size());
        for (size_t i = 0; i < list_.size(); ++i) slots_.emplace(list_[i], i);
    }

    bool isSelected(int32_t id) const { return slots_.count(id) != 0; }

    void addActive(int32_t id) {
        if (slots_.emplace(id, list_.size()).second) list_.push_back(id);
        active_ = id;
    }

    void deselect(int32_t id) {
        if (auto it = slots_.find(id); it != slots_.end()) {
            list_[it->second] = 0;
            slots_.erase(it);
        }
        if (active_ != id) return;
        while (!list_.empty() && list_.back() == 0) list_.pop_back();
        active_ = list_.empty() ? 0 : list_.back();
    }

    void finish() { std::erase(list_, 0); }

    std::vector<int32_t>& list_;
    int32_t& active_;
    std::unordered_map<int32_t, size_t> slots_;
};

}  // namespace

void EditorDocument::selectObjects(const std::vector<int32_t>& ids, SelectOp op) {
    ObjectSelection& selection = state.selection;
    if (op == SelectOp::Replace) selection.clear();
    if (ids.empty()) return;
    std::unordered_set<int32_t> existing;
    existing.reserve(state.scene.objects.size());
    for (const auto& object : state.scene.objects) existing.insert(object->id);

    BulkSelection bulk(selection);
    for (int32_t id : ids) {
        if (id == 0 || !existing.count(id)) continue;
        switch (op) {
        case SelectOp::Replace:
        case SelectOp::Add:
            bulk.addActive(id);
            break;
        case SelectOp::Toggle:
            // A click on a selected but inactive object makes it active instead of dropping it.
            if (bulk.isSelected(id) && selection.activeId == id) {
                bulk.deselect(id);
            } else {
                bulk.addActive(id);
            }
            break;
        case SelectOp::Subtract:
            bulk.deselect(id);
            break;
        }
    }
    bulk.finish();
}

void EditorDocument::selectAllObjects() {
    ObjectSelection& selection = state.selection;
    const int32_t previousActive = selection.activeId;
    selection.clear();
    BulkSelection bulk(selection);
    for (const auto& object : state.scene.objects) bulk.addActive(object->id);
    if (previousActive != 0 && bulk.isSelected(previousActive)) selection.activeId = previousActive;
}

bool EditorDocument::enterEditMode() {
    if (state.mode == EditorMode::Edit) return true;
    const SceneObject* object = activeObject();
    if (!object || object->type != ObjectType::Mesh || !object->mesh) return false;
    state.mode = EditorMode::Edit;
    state.edit.objectId = object->id;
    state.edit.vertexSelected.assign(object->mesh->positions.size(), 0);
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
    return static_cast<size_t>(std::count_if(state.edit.vertexSelected.begin(), state.edit.vertexSelected.end(),
                                             [](uint8_t byte) { return byte != 0; }));
}

std::vector<uint32_t> EditorDocument::selectedFacesOf(const SceneObject& object) const {
    if (state.mode != EditorMode::Edit || object.id != state.edit.objectId || !object.mesh) return {};
    return object.mesh->selectedFaces(state.edit.vertexSelected);
}

}  // namespace kivo
