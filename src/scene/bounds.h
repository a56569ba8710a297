// The axis-aligned box that meshes measure and the orbit camera frames.
// A plain value type with no dependency beyond glm, so any layer can hold one.
#pragma once

#include <glm/glm.hpp>

namespace kivo {

// Axis-aligned box. A default-constructed box is the empty box (min 1e30, max -1e30).
struct Bounds3 {
    glm::vec3 min = glm::vec3(1e30f);
    glm::vec3 max = glm::vec3(-1e30f);

    // Component-wise minimum of `min` and the point into `min`, maximum into `max`.
    void extend(const glm::vec3& point) {
        min = glm::min(min, point);
        max = glm::max(max, point);
    }
};

}  // namespace kivo
