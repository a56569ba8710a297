// World matrices of every object of a scene and a lookup from object id to scene index, rebuilt
// once per rendered frame into storage that is kept between frames, so an unchanged scene costs
// no allocation and no per-object linear search. Same arithmetic as Scene::worldMatrix.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace kivo {

class Scene;

struct WorldMatrixTable {
    std::vector<std::pair<int32_t, uint32_t>> indexById;  // sorted by id, then scene index
    std::vector<glm::mat4> worlds;                        // one per object, in scene order

    void rebuild(const Scene& scene);
    // Scene index of the first object with the id, or -1.
    int64_t indexOf(int32_t id) const;
};

}  // namespace kivo
