// The UV Editor's modal transforms as arithmetic: what a move, rotation or scale driven by the
// mouse amounts to, with the axis lock and Ctrl's snapping. No window and no mesh: the panel
// feeds it the mouse in UV space and applies the result to the captured points.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace kivo {

enum class UvModalState : int32_t { None = 0, Move = 1, Rotate = 2, Scale = 3, BoxSelect = 4 };

bool isUvTransform(UvModalState state);

// Which axes a move or scale acts on.
enum class UvAxisLock : int32_t { Free = -1, U = 0, V = 1 };

// A change to apply about the pivot: scale, then rotation, then translation.
struct UvTransformChange {
    glm::vec2 translation = glm::vec2(0.0f);
    float degrees = 0.0f;
    glm::vec2 scale = glm::vec2(1.0f);
};

// The change of a transform of `kind` begun with the mouse at `startMouse` and now at `mouse`
// (both UV): a move by the mouse's travel, a rotation by the angle it turned about `pivot`, a
// scale by the ratio of its distances from `pivot` (1 when it started on the pivot). With
// `snap` the travel is rounded to 1/16, the angle to 15 degrees, the ratio to 0.1. False when
// `kind` is no transform or the change is not finite (a degenerate mouse position); nothing
// should be applied then.
bool uvTransformChange(UvModalState kind, const glm::vec2& startMouse, const glm::vec2& mouse, const glm::vec2& pivot,
                       UvAxisLock lock, bool snap, UvTransformChange* change);

}  // namespace kivo
