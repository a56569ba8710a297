/*
 * Rebuilds, once per frame, a sorted id-to-index table and each object's world matrix for a scene.
 * rebuild first sorts the (id, scene index) pairs, because the parent walk that follows resolves
 * parents through indexOf's binary search. Both vectors are refilled in place, so their storage is
 * reused from frame to frame.
 */
#include "viewport/world_matrix_table.h"

#include <algorithm>

#include "scene/scene.h"

namespace kivo {

void WorldMatrixTable::rebuild(const Scene& scene) {
    const size_t count = scene.objects.size();
    indexById.clear();
    for (size_t i = 0; i < count; ++i) indexById.emplace_back(scene.objects[i]->id, static_cast<uint32_t>(i));
    // Pairs sort by id and then by index, so the lowest scene index comes first among objects
    // sharing an id, and indexOf's lower_bound finds it.
    std::sort(indexById.begin(), indexById.end());

    worlds.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // Walks the chain exactly as Scene::worldMatrix does, so both give the same floats.
        glm::mat4 accumulated(1.0f);
        const SceneObject* object = scene.objects[i].get();
        // The step cap ends the walk on a parent cycle, so such an object gets the product of that
        // many transforms.
        for (int step = 0; object && step < kMaxParentChainSteps; ++step) {
            // Each ancestor multiplies on the left, so the result reads root × … × parent × self.
            accumulated = object->transform.matrix() * accumulated;
            // A parent id of 0 means no parent; an id that matches no object also ends the chain,
            // leaving the product gathered so far.
            const int64_t parent = object->parent == 0 ? -1 : indexOf(object->parent);
            object = parent < 0 ? nullptr : scene.objects[static_cast<size_t>(parent)].get();
        }
        worlds[i] = accumulated;
    }
}

int64_t WorldMatrixTable::indexOf(int32_t id) const {
    // Searching with index 0 lands on the first pair with this id, or on the next larger id when
    // none exists.
    const auto found = std::lower_bound(indexById.begin(), indexById.end(), std::make_pair(id, uint32_t{0}));
    if (found == indexById.end() || found->first != id) return -1;
    return found->second;
}

}  // namespace kivo
