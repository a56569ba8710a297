/*
 * Turns the mouse's travel since a UV move, rotation or scale began into one change that the panel
 * applies about the pivot. Each kind reads only the start and current mouse, the pivot, the lock
 * and snapping. When it returns false, `*change` is left as it was.
 */
#include "editor/uv_transform.h"

#include <cmath>

namespace kivo {

namespace {

// Nearest multiple of `step`, halves away from zero.
float snapTo(float value, float step) { return std::round(value / step) * step; }

bool finite2(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

bool isUvTransform(UvModalState state) {
    return state == UvModalState::Move || state == UvModalState::Rotate || state == UvModalState::Scale;
}

bool uvTransformChange(UvModalState kind, const glm::vec2& startMouse, const glm::vec2& mouse, const glm::vec2& pivot,
                       UvAxisLock lock, bool snap, UvTransformChange* change) {
    UvTransformChange result;
    if (kind == UvModalState::Move) {
        glm::vec2 d = mouse - startMouse;
        if (snap) {
            // Each axis is rounded on its own, e.g. a travel of 0.1 becomes 0.125 (1.6 sixteenths
            // rounds to 2).
            d = {snapTo(d.x, 1.0f / 16.0f), snapTo(d.y, 1.0f / 16.0f)};
        }
        if (lock == UvAxisLock::U) {
            d.y = 0.0f;
        } else if (lock == UvAxisLock::V) {
            d.x = 0.0f;
        }
        result.translation = d;
    } else if (kind == UvModalState::Rotate) {
        const glm::vec2 a = mouse - pivot, b = startMouse - pivot;
        // The difference is not wrapped, so turning from 170 to -170 degrees gives -340.
        result.degrees = (std::atan2(a.y, a.x) - std::atan2(b.y, b.x)) * 57.29578f;
        if (snap) {
            result.degrees = snapTo(result.degrees, 15.0f);
        }
    } else if (kind == UvModalState::Scale) {
        const float d0 = glm::length(startMouse - pivot);
        // A start 0.2 from the pivot and a mouse now 0.3 away give 1.5.
        float s = d0 > 0.000001f ? glm::length(mouse - pivot) / d0 : 1.0f;
        if (snap) {
            s = snapTo(s, 0.1f);
        }
        result.scale = lock == UvAxisLock::U ? glm::vec2(s, 1.0f) : lock == UvAxisLock::V ? glm::vec2(1.0f, s) : glm::vec2(s);
    } else {
        return false;
    }
    // This runs after snapping, so a NaN or infinite result is refused.
    if (!finite2(result.translation) || !std::isfinite(result.degrees) || !finite2(result.scale)) {
        return false;
    }
    *change = result;
    return true;
}

}  // namespace kivo
