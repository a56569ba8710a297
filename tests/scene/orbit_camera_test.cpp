/*
 * Tests for the orbit camera cover its defaults, how yaw, pitch and distance place the eye and
 * orient the view, and the limits that orbit, setAngles and zoom enforce. They also cover framing
 * a box, perspective and orthographic projection, and panning. Helper functions read the near and
 * far planes back out of OpenGL-style projection matrices and project world points to pixels.
 * Results are therefore compared with numbers worked out independently rather than with the
 * camera's own formulas.
 */
#include "scene/orbit_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "support/expect_near.h"

namespace kivo {
namespace {

using test::expectNear;

// Near and far planes read back from an OpenGL projection matrix.
float perspectiveNear(const glm::mat4& m) { return m[3][2] / (m[2][2] - 1.0f); }
// In an orthographic matrix m[2][2] = -2/(f-n) and m[3][2] = -(f+n)/(f-n). Adding one to m[3][2]
// leaves -2n/(f-n), so the division gives n; subtracting one instead gives f in orthoFar.
float orthoNear(const glm::mat4& m) { return (m[3][2] + 1.0f) / m[2][2]; }
float orthoFar(const glm::mat4& m) { return (m[3][2] - 1.0f) / m[2][2]; }

// Pixel position of a world point in a width × height viewport, y growing downwards.
glm::vec2 toPixels(const OrbitCamera& camera, const glm::vec3& point, float width, float height) {
    // Takes the point through view and projection with the aspect ratio of the viewport, then
    // divides by w to reach normalized device coordinates.
    const glm::vec4 clip = camera.projection(width / height) * camera.viewMatrix() * glm::vec4(point, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // NDC -1..1 maps to 0..width, and y is flipped so that +1 is the top row; for example, NDC
    // (0,0) lands at (400,300) in an 800×600 view.
    return {(ndc.x * 0.5f + 0.5f) * width, (0.5f - ndc.y * 0.5f) * height};
}

// Pins the defaults that later tests depend on, such as distance 12 in the pan and zoom checks and
// the 50° field of view in the framing and projection checks.
TEST(OrbitCamera, DefaultsOfACameraMadeWithoutValues) {
    const OrbitCamera camera;
    EXPECT_EQ(camera.target, glm::vec3(0.0f));
    EXPECT_EQ(camera.distance, 12.0f);
    EXPECT_EQ(camera.yawDeg, 45.0f);
    EXPECT_EQ(camera.pitchDeg, 28.0f);
    EXPECT_EQ(camera.fovDeg, 50.0f);
    EXPECT_FALSE(camera.orthographic);
}

// Yaw 0 puts the eye on the +Z side of the target and yaw 90 on the +X side. Positive pitch raises
// the eye and tips up toward -Z, keeping it perpendicular to the view. For example, at pitch 45
// the eye offset is (0, √½, √½) times the distance 4.
TEST(OrbitCamera, EyeAndUpFollowYawAndPitch) {
    struct Case {
        float yaw, pitch;
        glm::vec3 eyeOffset;
        glm::vec3 up;
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {0, 0, {0, 0, 1}, {0, 1, 0}},
        {90, 0, {1, 0, 0}, {0, 1, 0}},
        {180, 0, {0, 0, -1}, {0, 1, 0}},
        {0, 45, {0, s, s}, {0, s, -s}},
        {0, -45, {0, -s, s}, {0, s, s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        OrbitCamera camera;
        camera.target = {1, 2, 3};
        camera.distance = 4;
        camera.setAngles(c.yaw, c.pitch);
        expectNear(camera.eyePosition(), camera.target + 4.0f * c.eyeOffset, 1e-5f);
        expectNear(camera.upVector(), c.up, 1e-5f);
    }
}

// Following OpenGL's convention of looking down -Z, the view matrix must map the target to
// (0,0,-distance), the eye to the origin, right to +X and up to +Y. This is checked both unpitched
// and at 60° of pitch.
TEST(OrbitCamera, ViewMatrixPutsTheTargetStraightAheadWithRightAndUpOnScreenAxes) {
    for (bool pitched : {false, true}) {
        OrbitCamera camera;
        camera.target = {2, -1, 5};
        camera.distance = 7;
        camera.setAngles(120, pitched ? 60.0f : 0.0f);
        const glm::mat4 view = camera.viewMatrix();
        expectNear(glm::vec3(view * glm::vec4(camera.target, 1)), {0, 0, -7}, 1e-4f);
        expectNear(glm::vec3(view * glm::vec4(camera.eyePosition(), 1)), {0, 0, 0}, 1e-4f);
        expectNear(glm::vec3(view * glm::vec4(camera.rightVector(), 0)), {1, 0, 0}, 1e-5f);
        expectNear(glm::vec3(view * glm::vec4(camera.upVector(), 0)), {0, 1, 0}, 1e-5f);
    }
}

// orbit adds both deltas, wraps yaw by 360 while keeping its sign (350+20 gives 10, -350-20 gives
// -10, 0+720 gives 0), and clamps pitch to ±89.5.
TEST(OrbitCamera, OrbitWrapsYawKeepingItsSignAndClampsPitch) {
    struct Case {
        float yaw, pitch, dYaw, dPitch, yawAfter, pitchAfter;
    };
    const Case cases[] = {
        {350, 0, 20, 0, 10, 0},
        {-350, 0, -20, 0, -10, 0},
        {10, 80, 0, 20, 10, 89.5f},
        {10, -80, 0, -20, 10, -89.5f},
        {100, 10, 30, -5, 130, 5},
        {0, 0, 720, 0, 0, 0},
    };
    for (const Case& c : cases) {
        OrbitCamera camera;
        camera.yawDeg = c.yaw;
        camera.pitchDeg = c.pitch;
        camera.orbit(c.dYaw, c.dPitch);
        EXPECT_FLOAT_EQ(camera.yawDeg, c.yawAfter);
        EXPECT_FLOAT_EQ(camera.pitchDeg, c.pitchAfter);
    }
}

// setAngles stores yaw unwrapped, so 400 stays 400, but clamps pitch to the same ±89.5 as orbit.
TEST(OrbitCamera, SetAnglesKeepsYawAndClampsPitch) {
    OrbitCamera camera;
    camera.setAngles(0, -95);
    EXPECT_EQ(camera.pitchDeg, -89.5f);
    camera.setAngles(400, 95);
    EXPECT_EQ(camera.yawDeg, 400.0f);
    EXPECT_EQ(camera.pitchDeg, 89.5f);
    camera.setAngles(-30, 12);
    EXPECT_EQ(camera.yawDeg, -30.0f);
    EXPECT_EQ(camera.pitchDeg, 12.0f);
}

// Each zoom step multiplies the distance by 0.88, and fractional or negative steps act as powers:
// one step takes 12 to 10.56, -1 gives 12/0.88, and half a step gives 12·√0.88. The distance is
// held between 0.01 and 100000.
TEST(OrbitCamera, ZoomScalesDistanceWithinLimits) {
    struct Case {
        float distance, steps, expected;
    };
    const Case cases[] = {
        {12, 1, 10.56f},
        {12, -1, 12 / 0.88f},
        {12, 2, 12 * 0.88f * 0.88f},
        {12, 0.5f, 12 * std::sqrt(0.88f)},
        {100000, -1, 100000},
        {0.011f, 1, 0.01f},
        {0.01f, 50, 0.01f},
    };
    for (const Case& c : cases) {
        OrbitCamera camera;
        camera.distance = c.distance;
        camera.zoom(c.steps);
        EXPECT_FLOAT_EQ(camera.distance, c.expected) << c.distance << " by " << c.steps;
    }
}

// frame moves the target to the box centre and sets distance to the bounding radius divided by
// sin(fov/2), times a 1.1 margin, leaving the angles, fov and projection mode as they were. For
// the ±1 cube the radius is √3, so √3 / sin25° × 1.1 ≈ 4.508.
TEST(OrbitCamera, FrameCentresOnTheBoxAndBacksOffUntilItFits) {
    OrbitCamera camera;
    camera.setAngles(30, 20);
    camera.orthographic = true;
    Bounds3 box;
    box.min = {-1, -1, -1};
    box.max = {1, 1, 1};
    camera.frame(box);
    expectNear(camera.target, {0, 0, 0}, 1e-5f);
    EXPECT_NEAR(camera.distance, std::sqrt(3.0f) / std::sin(25.0f * 3.14159265f / 180.0f) * 1.1f, 1e-4f);
    EXPECT_NEAR(camera.distance, 4.508f, 1e-3f);
    EXPECT_EQ(camera.yawDeg, 30.0f);
    EXPECT_EQ(camera.pitchDeg, 20.0f);
    EXPECT_EQ(camera.fovDeg, 50.0f);
    EXPECT_TRUE(camera.orthographic);

    box.min = {2, 0, 4};
    box.max = {6, 2, 8};
    camera.fovDeg = 60;
    camera.frame(box);
    expectNear(camera.target, {4, 1, 6}, 1e-5f);
    // Half-extents (2,1,2) give radius 3, and a 60° field of view gives sin30° = 0.5, so 3 / 0.5 ×
    // 1.1 = 6.6.
    EXPECT_NEAR(camera.distance, 3.0f / 0.5f * 1.1f, 1e-4f);
}

TEST(OrbitCamera, FramingAPointUsesTheSmallestRadius) {
    OrbitCamera camera;
    Bounds3 box;
    box.extend({3, 4, 5});
    camera.frame(box);
    expectNear(camera.target, {3, 4, 5}, 1e-5f);
    EXPECT_NEAR(camera.distance, 0.005f / std::sin(25.0f * 3.14159265f / 180.0f) * 1.1f, 1e-6f);
}

// A default Bounds3 and a box whose min is above its max on one axis both count as empty, leaving
// target and distance untouched.
TEST(OrbitCamera, FramingAnEmptyBoxChangesNothing) {
    OrbitCamera camera;
    camera.target = {1, 2, 3};
    camera.frame(Bounds3{});
    Bounds3 flatButInverted;
    flatButInverted.min = {0, 1, 0};
    flatButInverted.max = {1, 0, 1};
    camera.frame(flatButInverted);
    EXPECT_EQ(camera.target, glm::vec3(1, 2, 3));
    EXPECT_EQ(camera.distance, 12.0f);
}

TEST(OrbitCamera, PerspectiveNearAndFarFollowTheDistance) {
    struct Case {
        float distance, nearPlane, farPlane;
    };
    const Case cases[] = {{12, 0.06f, 1200}, {2, 0.01f, 1000}, {0.1f, 0.001f, 1000}};
    for (const Case& c : cases) {
        OrbitCamera camera;
        camera.distance = c.distance;
        const glm::mat4 m = camera.projection(1.5f);
        EXPECT_NEAR(perspectiveNear(m), c.nearPlane, c.nearPlane * 1e-3f) << c.distance;
        // Far is ill-conditioned to read back in single precision: compare the whole matrix.
        const glm::mat4 expected = glm::perspective(50.0f * 0.017453292f, 1.5f, c.nearPlane, c.farPlane);
        for (int col = 0; col < 4; ++col) {
            for (int row = 0; row < 4; ++row) EXPECT_FLOAT_EQ(m[col][row], expected[col][row]) << c.distance;
        }
        // m[1][1] is 1/tan(fov/2), m[0][0] divides that by the aspect, and m[2][3] = -1 copies -z
        // into w for the perspective divide.
        const float h = std::tan(25.0f * 0.017453292f);
        EXPECT_FLOAT_EQ(m[1][1], 1.0f / h);
        EXPECT_FLOAT_EQ(m[0][0], 1.0f / (1.5f * h));
        EXPECT_EQ(m[2][3], -1.0f);
    }
}

TEST(OrbitCamera, OrthographicSizeMatchesTheFieldOfViewAtTheTarget) {
    OrbitCamera camera;
    camera.orthographic = true;
    camera.distance = 10;
    const glm::mat4 m = camera.projection(2.0f);
    // A half-height of tan(25°)·10 makes the orthographic view as tall at the target as the
    // perspective view would be; the half-width is that times the aspect of 2.
    const float halfHeight = std::tan(25.0f * 0.017453292f) * 10.0f;
    EXPECT_FLOAT_EQ(m[1][1], 1.0f / halfHeight);
    EXPECT_FLOAT_EQ(m[0][0], 1.0f / (2.0f * halfHeight));
    // Near and far read back as -500 and 500, so the orthographic box reaches behind the eye as
    // well as in front of it.
    EXPECT_NEAR(orthoNear(m), -500.0f, 1e-2f);
    EXPECT_NEAR(orthoFar(m), 500.0f, 1e-2f);
    // A zero here keeps w at 1, so there is no perspective divide.
    EXPECT_EQ(m[2][3], 0.0f);
    // Geometry between the eye and the target is not clipped.
    const glm::vec4 clip = m * camera.viewMatrix() * glm::vec4(camera.eyePosition(), 1.0f);
    EXPECT_GT(clip.z, -clip.w);
}

// An aspect of 0 or below gives the same matrix as 0.001, which keeps m[0][0] finite in both
// projection modes.
TEST(OrbitCamera, AspectBelowTheMinimumCountsAsTheMinimum) {
    for (bool orthographic : {false, true}) {
        OrbitCamera camera;
        camera.orthographic = orthographic;
        const glm::mat4 expected = camera.projection(0.001f);
        EXPECT_EQ(camera.projection(0.0f), expected);
        EXPECT_EQ(camera.projection(-3.0f), expected);
        EXPECT_TRUE(std::isfinite(expected[0][0]));
    }
}

// Dragging by (dx, dy) pixels moves the point under the target by the same pixels on screen.
TEST(OrbitCamera, PanMovesTheSceneWithTheMouse) {
    // In each mode the old target is projected to pixels before and after the pan and must move by
    // exactly (40,-25); pan takes the viewport height to turn pixels into world units, and
    // distance and pitch stay unchanged.
    for (bool orthographic : {false, true}) {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        OrbitCamera camera;
        camera.orthographic = orthographic;
        camera.target = {1, 2, -3};
        camera.setAngles(70, 35);
        const glm::vec3 oldTarget = camera.target;
        const float width = 800, height = 600;
        const glm::vec2 before = toPixels(camera, oldTarget, width, height);
        camera.pan(40, -25, height);
        const glm::vec2 after = toPixels(camera, oldTarget, width, height);
        EXPECT_NEAR(after.x - before.x, 40.0f, 0.01f);
        EXPECT_NEAR(after.y - before.y, -25.0f, 0.01f);
        EXPECT_EQ(camera.distance, 12.0f);
        EXPECT_EQ(camera.pitchDeg, 35.0f);
    }
}

// A height of 0 counts as one pixel. At yaw 0 and pitch 0, right is +X, so one pixel moves the
// target by -tan(25°)·2·12, the whole visible height at distance 12.
TEST(OrbitCamera, PanOnAZeroHeightViewportCountsOnePixel) {
    OrbitCamera camera;
    camera.setAngles(0, 0);
    camera.pan(1, 0, 0);
    const float k = std::tan(25.0f * 0.017453292f) * 2.0f * 12.0f;
    expectNear(camera.target, {-k, 0, 0}, 1e-5f);
}

// With the eye on the target, up and forward still come out finite from the angles, every view
// entry stays finite, and zooming in raises the distance to the 0.01 minimum.
TEST(OrbitCamera, ZeroDistanceKeepsFiniteDirections) {
    OrbitCamera camera;
    camera.distance = 0;
    camera.setAngles(0, 0);
    expectNear(camera.upVector(), {0, 1, 0}, 1e-5f);
    expectNear(camera.forwardVector(), {0, 0, -1}, 1e-5f);
    const glm::mat4 view = camera.viewMatrix();
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) EXPECT_TRUE(std::isfinite(view[col][row]));
    }
    camera.zoom(1);
    EXPECT_EQ(camera.distance, 0.01f);
}

}  // namespace
}  // namespace kivo
