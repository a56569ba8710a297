// Angle constants in single precision and the rule for non-finite numbers: where a value must be
// usable (written to a file, turned into geometry), a NaN or infinity gives way to a fallback.
#pragma once

#include <cmath>

#include <glm/glm.hpp>

namespace kivo {

inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;

// The value when finite, else the fallback.
inline float finiteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

// True when every component is finite.
inline bool isFinite(const glm::vec3& value) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

}  // namespace kivo
