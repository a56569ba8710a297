// View commands of the menus and keys, on the document camera. The viewport panel takes these
// over when it joins; until then they frame world-space boxes of the objects here.
#include <algorithm>

#include "editor/editor.h"

namespace kivo {

namespace {

// World-space box of the objects that pass `take`: mesh vertices, or the origin of other objects.
template <typename Take>
Bounds3 objectBounds(const Scene& scene, Take take) {
    Bounds3 box;
    const std::vector<glm::mat4> worlds = scene.worldMatrices();
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject& object = *scene.objects[i];
        if (!take(object)) {
            continue;
        }
        if (object.mesh && !object.mesh->positions.empty()) {
            for (const glm::vec3& p : object.mesh->positions) {
                box.extend(glm::vec3(worlds[i] * glm::vec4(p, 1.0f)));
            }
        } else {
            box.extend(glm::vec3(worlds[i][3]));
        }
    }
    return box;
}

bool isEmpty(const Bounds3& box) { return box.min.x > box.max.x; }

}  // namespace

void Editor::frameAll() {
    document.camera.frame(objectBounds(document.state.scene, [](const SceneObject&) { return true; }));
}

void Editor::frameSelected() {
    const std::vector<int32_t>& ids = document.state.selection.selectedIds;
    const Bounds3 box = objectBounds(document.state.scene, [&](const SceneObject& object) {
        return std::find(ids.begin(), ids.end(), object.id) != ids.end();
    });
    if (isEmpty(box)) {
        frameAll();
    } else {
        document.camera.frame(box);
    }
}

void Editor::setView(float yawDeg, float pitchDeg) { document.camera.setAngles(yawDeg, pitchDeg); }

}  // namespace kivo
