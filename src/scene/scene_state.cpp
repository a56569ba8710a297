#include "scene/scene_state.h"

#include <algorithm>

namespace kivo {

void ObjectSelection::selectOnly(int32_t id) {
    selectedIds.assign(1, id);
    activeId = id;
}

void ObjectSelection::deselect(int32_t id) {
    std::erase(selectedIds, id);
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

void leaveEditMode(SceneState& state) {
    if (state.mode != EditorMode::Edit) return;
    state.mode = EditorMode::Object;
    state.edit.objectId = 0;
    state.edit.vertexSelected.clear();
}

}  // namespace kivo
