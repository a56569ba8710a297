// The axis-aligned boxes that meshes measure, the orbit camera frames and UV operations fit.
// A plain value type with no dependency beyond glm, so any layer can hold one.
#pragma once

#include <glm/glm.hpp>

namespace kivo {

// Axis-aligned box in 3D (Bounds3) or in UV space (Bounds2). A default-constructed box is the
// empty box (min 1e30, max -1e30).
template <typename Vec>
struct Bounds {
    Vec min = Vec(1e30f);
    Vec max = Vec(-1e30f);

    // Component-wise minimum of `min` and the point into `min`, maximum into `max`.
    void extend(const Vec& point) {
        min = glm::min(min, point);
        max = glm::max(max, point);
    }
};

using Bounds3 = Bounds<glm::vec3>;
using Bounds2 = Bounds<glm::vec2>;

}  // namespace kivo
