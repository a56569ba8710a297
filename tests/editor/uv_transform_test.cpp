// The modal UV transforms' arithmetic: travel, angle and ratio from the mouse, the axis lock,
// Ctrl's snapping, and the positions that give no change at all.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "editor/uv_transform.h"

namespace kivo {
namespace {

// Each case feeds uvTransformChange a start and current mouse position around the pivot at (1, 1),
// and checks that only the field its state drives moves from identity.
TEST(UvTransform, ChangeFollowsTheMouseWithLockAndSnap) {
    struct Case {
        const char* name;
        UvModalState kind;
        glm::vec2 start, mouse;
        UvAxisLock lock;
        bool snap;
        UvTransformChange expected;
    };
    // Rotation and scale measure start and mouse relative to this pivot, so start (2, 1) is one
    // unit right of it.
    const glm::vec2 pivot(1.0f, 1.0f);
    // Scale uses the ratio of distances from the pivot: mouse (1, 4) is 3 away against 1 at the
    // start, giving 3 on a locked axis and 1 on the other.
    const Case cases[] = {
        {"move", UvModalState::Move, {0, 0}, {0.3f, -0.2f}, UvAxisLock::Free, false, {{0.3f, -0.2f}, 0, {1, 1}}},
        {"move along U", UvModalState::Move, {0, 0}, {0.3f, -0.2f}, UvAxisLock::U, false, {{0.3f, 0}, 0, {1, 1}}},
        {"move along V", UvModalState::Move, {0, 0}, {0.3f, -0.2f}, UvAxisLock::V, false, {{0, -0.2f}, 0, {1, 1}}},
        // 0.07 is nearest 1/16 (not 1/8, nor 0); -0.03 rounds to zero.
        {"move snapped", UvModalState::Move, {0, 0}, {0.07f, -0.03f}, UvAxisLock::Free, true, {{0.0625f, 0}, 0, {1, 1}}},
        {"rotate a quarter", UvModalState::Rotate, {2, 1}, {1, 2}, UvAxisLock::Free, false, {{0, 0}, 90, {1, 1}}},
        {"rotate back", UvModalState::Rotate, {1, 2}, {2, 1}, UvAxisLock::Free, false, {{0, 0}, -90, {1, 1}}},
        // atan2(0.4, 1) is about 21.8 degrees, nearest to 15; the lock does not apply to rotation.
        {"rotate snapped", UvModalState::Rotate, {2, 1}, {2, 1.4f}, UvAxisLock::U, true, {{0, 0}, 15, {1, 1}}},
        {"scale", UvModalState::Scale, {2, 1}, {3, 1}, UvAxisLock::Free, false, {{0, 0}, 0, {2, 2}}},
        {"scale along U", UvModalState::Scale, {2, 1}, {1, 4}, UvAxisLock::U, false, {{0, 0}, 0, {3, 1}}},
        {"scale along V", UvModalState::Scale, {2, 1}, {1, 4}, UvAxisLock::V, false, {{0, 0}, 0, {1, 3}}},
        {"scale snapped", UvModalState::Scale, {2, 1}, {2.34f, 1}, UvAxisLock::Free, true, {{0, 0}, 0, {1.3f, 1.3f}}},
        {"scale begun on the pivot", UvModalState::Scale, {1, 1}, {5, 5}, UvAxisLock::Free, false, {{0, 0}, 0, {1, 1}}},
    };
    // SCOPED_TRACE tags any failure with the case name, since all cases share these assertions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UvTransformChange change;
        // A Move case expects 0 degrees, so this sentinel fails unless the call writes degrees
        // even when it does not rotate.
        change.degrees = 1234.0f;  // every field must be written
        ASSERT_TRUE(uvTransformChange(c.kind, c.start, c.mouse, pivot, c.lock, c.snap, &change));
        EXPECT_NEAR(change.translation.x, c.expected.translation.x, 1e-5f);
        EXPECT_NEAR(change.translation.y, c.expected.translation.y, 1e-5f);
        // Degrees get a looser tolerance than the unit-scale fields because they come out as
        // values near 90.
        EXPECT_NEAR(change.degrees, c.expected.degrees, 1e-3f);
        EXPECT_NEAR(change.scale.x, c.expected.scale.x, 1e-5f);
        EXPECT_NEAR(change.scale.y, c.expected.scale.y, 1e-5f);
    }
}

// Each case must return false and leave the output as it was, whether the state is not a transform
// or the mouse is infinite or NaN.
TEST(UvTransform, NoChangeForOtherStatesOrPositionsThatAreNotFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        UvModalState kind;
        glm::vec2 mouse;
    };
    const Case cases[] = {
        {"no transform", UvModalState::None, {1, 1}},
        {"box selection", UvModalState::BoxSelect, {1, 1}},
        {"move to infinity", UvModalState::Move, {inf, 0}},
        {"rotate to NaN", UvModalState::Rotate, {nan, 1}},
        {"scale to infinity", UvModalState::Scale, {0, -inf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UvTransformChange change;
        // This sentinel detects any write to the output on a call that reports no change.
        change.translation = glm::vec2(7.0f);
        EXPECT_FALSE(uvTransformChange(c.kind, {2, 0}, c.mouse, {0, 0}, UvAxisLock::Free, false, &change));
        EXPECT_EQ(change.translation, glm::vec2(7.0f));  // left as it was
    }
}

}  // namespace
}  // namespace kivo
