/*
 * ObjectSelection keeps its ids free of duplicates by checking before each append, and moves the
 * active id to another selected id or to 0 when the active one is removed. selectedObjects turns
 * selected ids into object pointers, and leaveEditMode resets the Edit Mode fields.
 */
#include "scene/scene_state.h"

#include <algorithm>
#include <unordered_map>

namespace kivo {

void ObjectSelection::selectOnly(int32_t id) {
    selectedIds.assign(1, id);
    activeId = id;
}

void ObjectSelection::deselect(int32_t id) {
    std::erase(selectedIds, id);
    // Example: with {4, 7, 9} and 7 active, deselect(7) leaves {4, 9} and makes 9 active.
    if (activeId == id) activeId = selectedIds.empty() ? 0 : selectedIds.back();
}

bool ObjectSelection::isSelected(int32_t id) const {
    return std::find(selectedIds.begin(), selectedIds.end(), id) != selectedIds.end();
}

void ObjectSelection::addActive(int32_t id) {
    if (!isSelected(id)) selectedIds.push_back(id);
    activeId = id;
}

void ObjectSelection::clear() {
    selectedIds.clear();
    activeId = 0;
}

std::vector<SceneObject*> selectedObjects(SceneState& state) {
    std::vector<SceneObject*> result;
    if (state.selection.selectedIds.empty()) return result;
    std::unordered_map<int32_t, SceneObject*> byId;
    byId.reserve(state.scene.objects.size());
    // The first object with an id wins, as in Scene::findObject.
    for (const auto& object : state.scene.objects) byId.emplace(object->id, object.get());
    result.reserve(state.selection.selectedIds.size());
    for (int32_t id : state.selection.selectedIds) {
        // Ids that name no object are skipped, so the result can be shorter than the selection.
        if (auto it = byId.find(id); it != byId.end()) result.push_back(it->second);
    }
    return result;
}

void leaveEditMode(SceneState& state) {
    if (state.mode != EditorMode::Edit) return;
    state.mode = EditorMode::Object;
    // Clearing the id and the vertex bytes together keeps the edit selection from naming an object
    // or a vertex count out of Edit Mode.
    state.edit.objectId = 0;
    state.edit.vertexSelected.clear();
}

}  // namespace kivo
