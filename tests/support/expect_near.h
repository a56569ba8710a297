// Near-equality checks for glm vectors and matrices: every component within a tolerance, a
// failure naming the component (and `what`, when given).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <glm/glm.hpp>

namespace kivo::test {

inline constexpr float kNearTolerance = 1e-5f;

template <glm::length_t L>
void expectComponentsNear(const glm::vec<L, float>& actual, const glm::vec<L, float>& expected, float tolerance,
                          const std::string& what) {
    for (glm::length_t i = 0; i < L; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

// One overload per size, so that the expected value can be written in braces.
inline void expectNear(const glm::vec2& actual, const glm::vec2& expected, float tolerance = kNearTolerance,
                       const std::string& what = {}) {
    expectComponentsNear(actual, expected, tolerance, what);
}
inline void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = kNearTolerance,
                       const std::string& what = {}) {
    expectComponentsNear(actual, expected, tolerance, what);
}
inline void expectNear(const glm::vec4& actual, const glm::vec4& expected, float tolerance = kNearTolerance,
                       const std::string& what = {}) {
    expectComponentsNear(actual, expected, tolerance, what);
}

inline void expectNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = kNearTolerance,
                       const std::string& what = {}) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << what << " column " << c << " row " << r;
    }
}

}  // namespace kivo::test
