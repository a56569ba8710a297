/*
 * Tests the transform gizmo in four layers: the geometric helpers, then the screen layout and hit
 * testing, then the press, drag and release cycle, then drawing into a Dear ImGui draw list. The
 * helper tests are pure functions checked against hand-worked cases. The drag tests go through
 * `Rig`, which owns one `GizmoInput`, one `TransformGizmo`, one `ViewportSettings` and the edited
 * matrix, and runs each frame as `beginGizmoFrame` followed by `gizmoManipulate`. A drag needs a
 * press frame, then move frames with the button held, then a release frame, and the gizmo keeps
 * its active handle and accumulated angle between them. The drawing test runs headless ImGui
 * frames and counts vertex colours.
 */
#include "viewport/transform_gizmo.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace kivo {
namespace {

// Single-precision pi, used to write the expected angles of the ring and wrap cases.
constexpr float kPi = 3.14159265358979f;
// Screen position of the viewport rectangle: projected points carry this offset, so the camera
// target lands at (500, 350), not at the rectangle's own centre (400, 300).
const glm::vec2 kRectPos(100.0f, 50.0f);
const glm::vec2 kRectSize(800.0f, 600.0f);

// Builds the camera for the tests: a 50 degree vertical perspective with the 800 by 600
// rectangle's aspect, or an orthographic box 6 units tall, which over 600 points gives 0.01 world
// units per point. `target` always projects to the middle of the rectangle.
GizmoInput cameraInput(const glm::vec3& eye, const glm::vec3& target, bool ortho = false) {
    GizmoInput in;
    in.rectPos = kRectPos;
    in.rectSize = kRectSize;
    in.view = glm::lookAt(eye, target, glm::vec3(0, 1, 0));
    // Near plane 0.1 and far plane 1000 in both cases, so the depths used below (down to -300)
    // stay inside the view volume.
    in.proj = ortho ? glm::ortho(-4.0f, 4.0f, -3.0f, 3.0f, 0.1f, 1000.0f)
                    : glm::perspective(glm::radians(50.0f), kRectSize.x / kRectSize.y, 0.1f, 1000.0f);
    in.orthographic = ortho;
    return in;
}

// Compares column by column and reports the failing column and row. With `eps` of 0 it requires
// exact equality, which is how later tests check that a frame left the matrix untouched.
void expectMatrixNear(const glm::mat4& actual, const glm::mat4& expected, float eps = 1e-3f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], eps) << "column " << c << " row " << r;
}

// Used to show that degenerate drags never write NaN or infinity into the edited matrix.
bool allFinite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// ---- Maths -----------------------------------------------------------------------------------

TEST(GizmoMaths, ClosestLineParameter) {
    // `s` is the expected parameter along the line of its point closest to the ray. In the first
    // case the ray drops from (2, 3, 0) straight down and meets the X axis at x = 2. In the
    // slanted case the ray leaves (0, 0, 5) along (1, 0, -1) and reaches z = 0 at x = 5.
    struct Case {
        glm::vec3 rayOrigin, rayDirection, lineOrigin, lineDirection;
        bool found;
        float s;
    } cases[] = {
        {{2, 3, 0}, {0, -1, 0}, {0, 0, 0}, {1, 0, 0}, true, 2.0f},       // ray crosses the line
        {{1, 1, 5}, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}, true, 1.0f},       // skew: passes above it
        {{3, 0, -1}, {-1, 0, 0}, {0, 2, 0}, {0, 1, 0}, true, -2.0f},     // behind the line origin
        {{0, 0, 5}, glm::normalize(glm::vec3(1, 0, -1)), {0, 0, 0}, {1, 0, 0}, true, 5.0f},  // slanted
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, false, 0.0f},       // parallel
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, false, 0.0f},      // antiparallel
    };
    for (const Case& c : cases) {
        // Seeded with 123 so that a miss can be shown to leave the output alone.
        float s = 123.0f;
        EXPECT_EQ(closestLineParameter(Ray{c.rayOrigin, c.rayDirection}, c.lineOrigin, c.lineDirection, &s), c.found);
        if (c.found) EXPECT_NEAR(s, c.s, 1e-4f);
        else EXPECT_EQ(s, 123.0f);
    }
}

// A hit is at the ray parameter where the ray meets the plane. The third case leaves the origin
// along the diagonal of X and Y and reaches the plane x = 3 at (3, 3, 0). A plane behind the ray
// counts as a miss, just like a parallel one.
TEST(GizmoMaths, RayPlaneIntersection) {
    struct Case {
        glm::vec3 rayOrigin, rayDirection, planePoint, normal;
        bool found;
        glm::vec3 hit;
    } cases[] = {
        {{1, 2, 5}, {0, 0, -1}, {0, 0, 1}, {0, 0, 1}, true, {1, 2, 1}},
        {{1, 2, 5}, {0, 0, -1}, {0, 0, 1}, {0, 0, -1}, true, {1, 2, 1}},  // normal's sign does not matter
        {{0, 0, 0}, glm::normalize(glm::vec3(1, 1, 0)), {3, 0, 0}, {1, 0, 0}, true, {3, 3, 0}},
        {{1, 2, 5}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}, false, {}},          // parallel
        {{1, 2, 5}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, false, {}},          // plane behind the ray
    };
    for (const Case& c : cases) {
        // Seeded with 7 so that a miss can be shown to leave the output alone.
        glm::vec3 hit(7.0f);
        EXPECT_EQ(rayPlaneIntersection(Ray{c.rayOrigin, c.rayDirection}, c.planePoint, c.normal, &hit), c.found);
        if (c.found) {
            EXPECT_NEAR(glm::distance(hit, c.hit), 0.0f, 1e-5f);
        } else {
            EXPECT_EQ(hit, glm::vec3(7.0f));
        }
    }
}

// `ringAngle` measures the signed angle of `point` about `axis` from `reference`, after both are
// flattened onto the ring's plane. Flipping the axis flips the sign. A reference lying along the
// axis, or a point at the centre, gives 0.
TEST(GizmoMaths, RingAngleAndWrap) {
    const glm::vec3 c(1, 1, 1), z(0, 0, 1);
    struct Case {
        glm::vec3 axis, reference, point;
        float angle;
    } cases[] = {
        {z, {1, 0, 0}, c + glm::vec3(0, 2, 0), kPi / 2},
        {z, {1, 0, 0}, c + glm::vec3(0, -2, 0), -kPi / 2},
        {-z, {1, 0, 0}, c + glm::vec3(0, 2, 0), -kPi / 2},  // seen from the other side
        {z, {1, 0, 0}, c + glm::vec3(-3, 0, 0), kPi},
        {z, {1, 0, 7}, c + glm::vec3(1, 1, 5), kPi / 4},    // components along the axis are ignored
        {z, {0, 0, 1}, c + glm::vec3(1, 0, 0), 0.0f},       // reference along the axis: no angle
        {z, {1, 0, 0}, c, 0.0f},                            // point at the centre
    };
    // The difference is wrapped before comparing, because the half-turn case may come back as
    // either pi or -pi.
    for (const Case& k : cases)  // pi and -pi are the same answer
        EXPECT_NEAR(wrapAngle(ringAngle(c, k.axis, k.reference, k.point) - k.angle), 0.0f, 1e-5f);
    // Each pair is an input and its wrapped value in the range from -pi to pi. For example 4.5 pi
    // minus two whole turns is 0.5 pi.
    const float wraps[][2] = {{0.1f, 0.1f}, {1.5f * kPi, -0.5f * kPi}, {-1.5f * kPi, 0.5f * kPi}, {4.5f * kPi, 0.5f * kPi}};
    for (const auto& w : wraps) EXPECT_NEAR(wrapAngle(w[0]), w[1], 1e-5f) << w[0];
    // NaN wraps to 0 rather than passing through.
    EXPECT_EQ(wrapAngle(NAN), 0.0f);
}

// `snapToStep` rounds to the nearest multiple of the step. For example 0.38 / 0.25 = 1.52 rounds
// to 2, giving 0.5, and -200 / 15 = -13.3 rounds to -13, giving -195. A step that is zero,
// negative, NaN or infinite returns the value unchanged.
TEST(GizmoMaths, SnapTheChange) {
    struct Case {
        float value, step, snapped;
    } cases[] = {
        {0.3f, 0.25f, 0.25f}, {0.38f, 0.25f, 0.5f}, {-0.13f, 0.25f, -0.25f}, {0.1f, 0.25f, 0.0f},
        {7.4f, 15.0f, 0.0f},  {22.6f, 15.0f, 30.0f}, {-200.0f, 15.0f, -195.0f},
        {0.3f, 0.0f, 0.3f},   {0.3f, -1.0f, 0.3f},   {0.3f, NAN, 0.3f}, {0.3f, INFINITY, 0.3f},  // no usable step
    };
    for (const Case& c : cases) EXPECT_NEAR(snapToStep(c.value, c.step), c.snapped, 1e-5f) << c.value << " by " << c.step;
    // `snapScaleFactor` snaps the distance from 1, not the factor itself. For example 1.16 - 1 =
    // 0.16, and 0.16 / 0.3 rounds to 1, giving 1.3. Factors below `kGizmoMinScaleFactor`,
    // including negative ones, clamp to that minimum.
    struct ScaleCase {
        float factor, step, snapped;
    } scales[] = {
        {1.23f, 0.1f, 1.2f}, {0.96f, 0.1f, 1.0f}, {1.16f, 0.3f, 1.3f},  // the change from 1 is snapped
        {0.04f, 0.1f, kGizmoMinScaleFactor}, {-3.0f, 0.1f, kGizmoMinScaleFactor}, {1.23f, 0.0f, 1.23f},
    };
    for (const ScaleCase& c : scales) EXPECT_NEAR(snapScaleFactor(c.factor, c.step), c.snapped, 1e-5f) << c.factor;
}

// Round trip from projection to ray, in both projections: the ray built through a point's screen
// position must be of unit length and pass through the point itself.
TEST(GizmoMaths, ScreenRayProjectionAndScale) {
    for (bool ortho : {false, true}) {
        const GizmoInput in = cameraInput({3, 4, 9}, {0.5f, 0, 0}, ortho);
        for (const glm::vec3& p : {glm::vec3(0.5f, 0, 0), glm::vec3(2, -1, 1), glm::vec3(-1, 1.5f, -2)}) {
            glm::vec2 s;
            ASSERT_TRUE(gizmoProjectPoint(in, p, &s));
            Ray ray;
            ASSERT_TRUE(gizmoScreenRay(in, s, &ray));
            EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
            // The ray through a point's projection passes through the point.
            const glm::vec3 toPoint = p - ray.origin;
            // Perpendicular distance from the point to the ray: `toPoint` with its part along the
            // ray direction removed.
            EXPECT_NEAR(glm::length(toPoint - ray.direction * glm::dot(toPoint, ray.direction)), 0.0f, 2e-3f);
        }
        glm::vec2 centre;
        ASSERT_TRUE(gizmoProjectPoint(in, {0.5f, 0, 0}, &centre));
        EXPECT_NEAR(centre.x, kRectPos.x + kRectSize.x / 2, 1e-2f);  // the target sits mid-image
        EXPECT_NEAR(centre.y, kRectPos.y + kRectSize.y / 2, 1e-2f);
    }
    // World units per point: grows with the distance in perspective, constant in orthographic.
    const GizmoInput persp = cameraInput({0, 0, 10}, {0, 0, 0});
    const GizmoInput ortho = cameraInput({0, 0, 10}, {0, 0, 0}, true);
    for (float depth : {0.0f, -40.0f}) {
        float units = 0;
        ASSERT_TRUE(gizmoWorldPerPoint(persp, {1, 1, depth}, &units));
        // In perspective the visible height at distance d is 2 d tan(25 degrees), spread over 600
        // points. At depth -40 the distance from the eye at z = 10 is 50.
        EXPECT_NEAR(units, 2.0f * (10.0f - depth) * std::tan(glm::radians(25.0f)) / kRectSize.y, 1e-5f);
        ASSERT_TRUE(gizmoWorldPerPoint(ortho, {1, 1, depth}, &units));
        // In the orthographic box the 6 unit height over 600 points gives 0.01 at every depth.
        EXPECT_NEAR(units, 6.0f / kRectSize.y, 1e-6f);
    }
    // Seeded with 5 so that failed calls can be shown not to write it.
    float untouched = 5.0f;
    EXPECT_FALSE(gizmoWorldPerPoint(persp, {0, 0, 10}, &untouched));  // at the eye
    EXPECT_FALSE(gizmoWorldPerPoint(persp, {0, 0, 12}, &untouched));  // behind it
    EXPECT_EQ(untouched, 5.0f);
    glm::vec2 s;
    EXPECT_FALSE(gizmoProjectPoint(persp, {0, 0, 12}, &s));
    // A zero-sized rectangle gives no ray, and an all-zero projection, which has no inverse, gives
    // no ray either.
    GizmoInput empty = persp;
    empty.rectSize = glm::vec2(0.0f);
    Ray ray;
    EXPECT_FALSE(gizmoScreenRay(empty, {0, 0}, &ray));
    GizmoInput singular = persp;
    singular.proj = glm::mat4(0.0f);
    EXPECT_FALSE(gizmoScreenRay(singular, {10, 10}, &ray));
}

// A trapezoid whose right edge runs from (10, 0) to (12, 10). At y = 5 that edge is at x = 11, so
// (11, 5) lies on the edge and counts as inside. At y = 2 it is at x = 10.4, so (11.5, 2) is
// outside. The left edge is at x = -1.8 at y = 9, so (-1.5, 9) is inside.
TEST(GizmoMaths, PointInQuad) {
    const glm::vec2 q[4] = {{0, 0}, {10, 0}, {12, 10}, {-2, 10}};
    struct Case {
        glm::vec2 p;
        bool inside;
    } cases[] = {
        {{5, 5}, true}, {{11, 5}, true}, {{11.5f, 2}, false}, {{5, -0.1f}, false}, {{-1.5f, 9}, true},
        {{10, 0}, true}, {{5, 0}, true},  // corners and edges count as inside
        {{20, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pointInQuad(c.p, q[0], q[1], q[2], q[3]), c.inside) << c.p.x << ", " << c.p.y;
        // The same quad with the opposite winding must give the same answers.
        EXPECT_EQ(pointInQuad(c.p, q[3], q[2], q[1], q[0]), c.inside) << c.p.x << ", " << c.p.y;  // other winding
    }
}

// ---- Layout and hit testing -------------------------------------------------------------------

TEST(GizmoLayout, ConstantScreenSizeAndAxes) {
    // Turned 30 degrees about Z and stretched 3 times along local X. The local X axis must come
    // back as a unit vector, with the stretch removed.
    const glm::mat4 turned = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -20)) *
                             glm::rotate(glm::mat4(1.0f), glm::radians(30.0f), glm::vec3(0, 0, 1)) *
                             glm::scale(glm::mat4(1.0f), glm::vec3(3, 1, 1));
    for (bool ortho : {false, true}) {
        const GizmoInput in = cameraInput({0, 0, 10}, {0, 0, 0}, ortho);
        // The same screen length near and far.
        for (float z : {0.0f, -20.0f, -300.0f}) {
            GizmoLayout l;
            ASSERT_TRUE(computeGizmoLayout(in, glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, z)),
                                           GizmoOperation::Move, GizmoSpace::World, 80.0f, &l));
            // The arrows keep 80 points on screen at every depth, because the world length of a
            // handle is scaled with the units per point at the gizmo.
            EXPECT_NEAR(glm::length(l.axisEnds[0] - l.screenOrigin), 80.0f, 0.5f) << z;
            EXPECT_NEAR(glm::length(l.axisEnds[1] - l.screenOrigin), 80.0f, 0.5f) << z;
            EXPECT_TRUE(l.axisVisible[0] && l.axisVisible[1]);
            // The camera looks down -Z, so the Z arrow collapses to a point and the XY plane
            // handle faces the viewer. The YZ and ZX planes are seen edge-on and are hidden.
            EXPECT_FALSE(l.axisVisible[2]);  // Z points at the viewer
            EXPECT_TRUE(l.planeVisible[2]);  // XY faces it
            EXPECT_FALSE(l.planeVisible[0] || l.planeVisible[1]);  // seen edge-on
        }
        const glm::vec3 localX(std::cos(glm::radians(30.0f)), std::sin(glm::radians(30.0f)), 0.0f);
        struct Case {
            GizmoOperation op;
            GizmoSpace space;
            bool local;
        } cases[] = {
            {GizmoOperation::Move, GizmoSpace::World, false}, {GizmoOperation::Move, GizmoSpace::Local, true},
            {GizmoOperation::Rotate, GizmoSpace::World, false}, {GizmoOperation::Rotate, GizmoSpace::Local, true},
            {GizmoOperation::Scale, GizmoSpace::World, true},  // scale always works in local axes
            {GizmoOperation::Scale, GizmoSpace::Local, true},   {GizmoOperation(7), GizmoSpace::Local, true},
        };
        // Move and rotate follow the chosen space. Scale, and the out-of-range operation value 7,
        // are expected to use the local axes in either space.
        for (const Case& c : cases) {
            GizmoLayout l;
            ASSERT_TRUE(computeGizmoLayout(in, turned, c.op, c.space, 80.0f, &l));
            const glm::vec3 expected = c.local ? localX : glm::vec3(1, 0, 0);
            EXPECT_NEAR(glm::distance(l.axes[0], expected), 0.0f, 1e-5f) << int(c.op) << " " << int(c.space);
            EXPECT_NEAR(glm::length(l.axes[1]), 1.0f, 1e-5f);
        }
    }
    // Nothing to show: the gizmo at or behind the eye, or a matrix that is not finite.
    const GizmoInput in = cameraInput({0, 0, 10}, {0, 0, 0});
    GizmoLayout l;
    EXPECT_FALSE(computeGizmoLayout(in, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 10)), GizmoOperation::Move,
                                    GizmoSpace::World, 80.0f, &l));
    EXPECT_FALSE(computeGizmoLayout(in, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 15)), GizmoOperation::Move,
                                    GizmoSpace::World, 80.0f, &l));
    glm::mat4 bad(1.0f);
    bad[3][0] = NAN;
    EXPECT_FALSE(computeGizmoLayout(in, bad, GizmoOperation::Move, GizmoSpace::World, 80.0f, &l));
    // A zero-length local axis falls back to the world axis.
    ASSERT_TRUE(computeGizmoLayout(in, glm::scale(glm::mat4(1.0f), glm::vec3(0, 1, 1)), GizmoOperation::Move,
                                   GizmoSpace::Local, 80.0f, &l));
    EXPECT_EQ(l.axes[0], glm::vec3(1, 0, 0));
}

// Projects a point that must be in view. On failure the test fails and (0, 0) is returned.
glm::vec2 screenOf(const GizmoInput& in, const glm::vec3& p) {
    glm::vec2 s(0.0f);
    EXPECT_TRUE(gizmoProjectPoint(in, p, &s));
    return s;
}

// Each case puts the mouse at a known spot and expects the handle found there. Arrows are hit near
// 0.7 L along their axis, plane squares at 0.4 L along two axes, and ring points at radius L. The
// screen ring is hit 96 points above the centre, which is 1.2 times the 80 point size. Points 30
// points off an arrow, or 3 L past its tip, hit nothing.
TEST(GizmoLayout, HandleUnderTheMouse) {
    const glm::vec3 o(1, 2, 3);
    // The camera sits at (5, 4, 8) from the gizmo, so all three axes and all three planes are seen
    // at an angle and each can be hit.
    const GizmoInput in = cameraInput(o + glm::vec3(5, 4, 8), o);
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), o);
    GizmoLayout move, rotate, scale;
    ASSERT_TRUE(computeGizmoLayout(in, m, GizmoOperation::Move, GizmoSpace::World, 80.0f, &move));
    ASSERT_TRUE(computeGizmoLayout(in, m, GizmoOperation::Rotate, GizmoSpace::World, 80.0f, &rotate));
    ASSERT_TRUE(computeGizmoLayout(in, m, GizmoOperation::Scale, GizmoSpace::World, 80.0f, &scale));
    // World length of a handle at this distance, shared by the three operations because they use
    // the same size and position.
    const float L = move.worldLength;
    const glm::vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    const float c30 = std::cos(glm::radians(30.0f)), s30 = std::sin(glm::radians(30.0f));
    struct Case {
        GizmoOperation op;
        glm::vec2 mouse;
        GizmoHandle expected;
    } cases[] = {
        {GizmoOperation::Move, screenOf(in, o + X * 0.7f * L), GizmoHandle::MoveX},
        {GizmoOperation::Move, screenOf(in, o + Y * 0.7f * L) + glm::vec2(5, 0), GizmoHandle::MoveY},  // within tolerance
        {GizmoOperation::Move, screenOf(in, o + Z * 1.0f * L), GizmoHandle::MoveZ},
        {GizmoOperation::Move, screenOf(in, o + (Y + Z) * 0.4f * L), GizmoHandle::MoveYZ},
        {GizmoOperation::Move, screenOf(in, o + (Z + X) * 0.4f * L), GizmoHandle::MoveZX},
        {GizmoOperation::Move, screenOf(in, o + (X + Y) * 0.4f * L), GizmoHandle::MoveXY},
        {GizmoOperation::Move, screenOf(in, o + X * 0.7f * L) + glm::vec2(0, 30), GizmoHandle::None},
        {GizmoOperation::Move, screenOf(in, o + X * 3.0f * L), GizmoHandle::None},  // beyond the arrow
        {GizmoOperation::Rotate, screenOf(in, o + (Y * c30 + Z * s30) * L), GizmoHandle::RotateX},
        {GizmoOperation::Rotate, screenOf(in, o + (Z * c30 + X * s30) * L), GizmoHandle::RotateY},
        {GizmoOperation::Rotate, screenOf(in, o + (X * c30 + Y * s30) * L), GizmoHandle::RotateZ},
        {GizmoOperation::Rotate, screenOf(in, o - (Y * c30 + Z * s30) * L), GizmoHandle::None},  // X ring's far side
        {GizmoOperation::Rotate, rotate.screenOrigin + glm::vec2(0, -96), GizmoHandle::RotateScreen},
        {GizmoOperation::Rotate, rotate.screenOrigin, GizmoHandle::None},
        {GizmoOperation::Scale, screenOf(in, o + Y * L), GizmoHandle::ScaleY},
        {GizmoOperation::Scale, scale.screenOrigin + glm::vec2(3, 2), GizmoHandle::ScaleUniform},
        {GizmoOperation::Scale, scale.screenOrigin + glm::vec2(60, 60), GizmoHandle::None},
    };
    // Hit testing needs the layout of the operation being tested.
    for (const Case& c : cases) {
        const GizmoLayout& l = c.op == GizmoOperation::Move ? move : c.op == GizmoOperation::Rotate ? rotate : scale;
        EXPECT_EQ(gizmoHandleAt(in, l, c.op, 80.0f, c.mouse), c.expected)
            << "op " << int(c.op) << " at " << c.mouse.x << ", " << c.mouse.y;
    }
}

// ---- Press, drag, release ---------------------------------------------------------------------

struct Rig {
    // The edited matrix starts from the constructor and is written by each `frame`.
    GizmoInput input;
    TransformGizmo gizmo;
    ViewportSettings settings;
    glm::mat4 matrix{1.0f};

    // Puts the camera at a fixed offset from the matrix's translation, looking at it, so every rig
    // sees its gizmo in the middle of the rectangle from the same angle.
    Rig(const glm::mat4& m, GizmoOperation op, GizmoSpace space, bool ortho = false) : matrix(m) {
        const glm::vec3 o(m[3]);
        input = cameraInput(o + glm::vec3(5, 4, 8), o, ortho);
        settings.gizmoOperation = op;
        settings.gizmoSpace = space;
    }
    // The layout is computed with the gizmo's own `sizePoints`, so handle positions derived from
    // it match what `gizmoManipulate` hit-tests.
    GizmoLayout layout() const {
        GizmoLayout l;
        EXPECT_TRUE(computeGizmoLayout(input, matrix, settings.gizmoOperation, settings.gizmoSpace, gizmo.sizePoints, &l));
        return l;
    }
    glm::vec2 screen(const glm::vec3& p) const { return screenOf(input, p); }
    // One frame of input: it sets the button state flags, clears the per-frame state, then
    // manipulates with no draw list. It returns whether the matrix changed in this frame.
    bool frame(const glm::vec2& mouse, bool down, bool pressed = false, bool released = false) {
        input.mouse = mouse;
        input.mouseDown = down;
        input.mousePressed = pressed;
        input.mouseReleased = released;
        beginGizmoFrame(gizmo);
        return gizmoManipulate(gizmo, settings, input, nullptr, &matrix);
    }
    // Press at `from`, move to `to`, release there; true when the move frame changed the matrix.
    bool drag(const glm::vec2& from, const glm::vec2& to) {
        EXPECT_FALSE(frame(from, true, true));
        EXPECT_TRUE(isGizmoUsing(gizmo));
        EXPECT_TRUE(isGizmoHot(gizmo));
        const bool changed = frame(to, true);
        const glm::mat4 held = matrix;
        EXPECT_FALSE(frame(to, false, false, true));
        EXPECT_FALSE(isGizmoUsing(gizmo));
        expectMatrixNear(matrix, held, 0.0f);  // the release keeps the result
        return changed;
    }
};

// Translation times rotation about Z times scale, so the matrix's first three columns are the
// local axes, rotated and carrying their scale.
glm::mat4 trs(const glm::vec3& t, float degZ, const glm::vec3& s) {
    return glm::translate(glm::mat4(1.0f), t) * glm::rotate(glm::mat4(1.0f), glm::radians(degZ), glm::vec3(0, 0, 1)) *
           glm::scale(glm::mat4(1.0f), s);
}

TEST(GizmoDrag, MoveAlongAxesAndPlanesWithSnap) {
    const glm::mat4 start = trs({1, 2, 3}, 30.0f, {1, 2, 1});
    const glm::vec3 localX(std::cos(glm::radians(30.0f)), std::sin(glm::radians(30.0f)), 0.0f);
    const glm::vec3 localY(-localX.y, localX.x, 0.0f);
    struct Case {
        GizmoSpace space;
        bool snap, ortho;
        bool plane;
        glm::vec3 u, v;      // handle directions in world
        glm::vec2 amount;    // dragged along u (and v)
        glm::vec2 applied;   // expected change along u (and v)
    } cases[] = {
        {GizmoSpace::World, true, false, false, {1, 0, 0}, {}, {0.8f, 0}, {0.75f, 0}},
        {GizmoSpace::World, false, false, false, {1, 0, 0}, {}, {0.8f, 0}, {0.8f, 0}},
        {GizmoSpace::World, true, false, false, {0, 1, 0}, {}, {-0.62f, 0}, {-0.5f, 0}},
        {GizmoSpace::Local, true, false, false, localX, {}, {0.8f, 0}, {0.75f, 0}},
        {GizmoSpace::World, true, true, false, {0, 0, 1}, {}, {1.1f, 0}, {1.0f, 0}},
        {GizmoSpace::World, true, false, true, {1, 0, 0}, {0, 1, 0}, {0.6f, 0.35f}, {0.5f, 0.25f}},
        {GizmoSpace::Local, false, false, true, localX, localY, {0.6f, -0.35f}, {0.6f, -0.35f}},
        {GizmoSpace::World, true, true, true, {0, 1, 0}, {0, 0, 1}, {-0.4f, 0.9f}, {-0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "space " << int(c.space) << " snap " << c.snap << " ortho " << c.ortho
                                        << " plane " << c.plane << " u " << c.u.x << c.u.y << c.u.z);
        Rig rig(start, GizmoOperation::Move, c.space, c.ortho);
        rig.settings.snap = c.snap;
        const float L = rig.layout().worldLength;
        const glm::vec3 o(start[3]);
        // The press point is on an arrow (0.6 L) or on a plane square (0.4 L along both
        // directions). Since the drag moves the mouse by a world offset from that point, the press
        // offset cancels and only `amount` reaches the translation.
        const glm::vec3 press = c.plane ? o + (c.u + c.v) * 0.4f * L : o + c.u * 0.6f * L;
        const glm::vec3 to = press + c.u * c.amount.x + c.v * c.amount.y;
        EXPECT_TRUE(rig.drag(rig.screen(press), rig.screen(to)));
        glm::mat4 expected = start;
        // Only the translation column is expected to change; rotation and scale stay as in
        // `start`.
        expected[3] = glm::vec4(o + c.u * c.applied.x + c.v * c.applied.y, 1.0f);
        expectMatrixNear(rig.matrix, expected);
    }
}

// Press at 30 degrees on a ring and drag to 70 degrees: 40 degrees, which snaps to 45 (40 / 15 =
// 2.67 rounds to 3). The turn is about the gizmo origin in world terms, so it multiplies `start`
// from the left, around a move to and from `o`.
TEST(GizmoDrag, RotateRingsWithSnap) {
    const glm::vec3 o(1, 2, 3);
    const glm::mat4 start = trs(o, 30.0f, {1, 2, 1});
    const glm::vec3 localX(std::cos(glm::radians(30.0f)), std::sin(glm::radians(30.0f)), 0.0f);
    const glm::vec3 localY(-localX.y, localX.x, 0.0f), Z(0, 0, 1);
    struct Case {
        GizmoSpace space;
        bool snap;
        glm::vec3 axis, e1, e2;  // ring axis and the ring's plane directions
        float appliedDeg;
    } cases[] = {
        {GizmoSpace::World, true, Z, {1, 0, 0}, {0, 1, 0}, 45.0f},   // 40 degrees snap to 45
        {GizmoSpace::World, false, Z, {1, 0, 0}, {0, 1, 0}, 40.0f},
        {GizmoSpace::World, true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 45.0f},
        {GizmoSpace::Local, true, localX, localY, Z, 45.0f},
        {GizmoSpace::Local, false, Z, localX, localY, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "space " << int(c.space) << " snap " << c.snap << " axis " << c.axis.x
                                        << c.axis.y << c.axis.z);
        Rig rig(start, GizmoOperation::Rotate, c.space);
        rig.settings.snap = c.snap;
        const float L = rig.layout().worldLength;
        // A point at `deg` degrees on the ring of radius L, measured from `e1` towards `e2` in the
        // ring's plane.
        auto onRing = [&](float deg) {
            const float a = glm::radians(deg);
            return rig.screen(o + (c.e1 * std::cos(a) + c.e2 * std::sin(a)) * L);
        };
        EXPECT_TRUE(rig.drag(onRing(30.0f), onRing(70.0f)));
        const glm::mat4 expected = glm::translate(glm::mat4(1.0f), o) *
                                   glm::rotate(glm::mat4(1.0f), glm::radians(c.appliedDeg), c.axis) *
                                   glm::translate(glm::mat4(1.0f), -o) * start;
        expectMatrixNear(rig.matrix, expected);
    }
}

// The screen ring has radius 1.2 times the gizmo size. A press at its right-hand point and a drag
// 40 degrees counter-clockwise, with y negated because screen y grows downwards, turns about
// `towardEye` by 45 degrees after snapping.
TEST(GizmoDrag, ScreenRingTurnsAboutTheLineOfSight) {
    const glm::vec3 o(1, 2, 3);
    const glm::mat4 start = trs(o, 0.0f, {1, 1, 1});
    Rig rig(start, GizmoOperation::Rotate, GizmoSpace::World);
    rig.settings.snap = true;
    const GizmoLayout l = rig.layout();
    const float r = 1.2f * rig.gizmo.sizePoints;
    // 40 degrees counter-clockwise on screen (y grows downwards): a positive turn about the line
    // from the gizmo to the viewer, snapped to 45.
    const float a = glm::radians(40.0f);
    EXPECT_TRUE(rig.drag(l.screenOrigin + glm::vec2(r, 0), l.screenOrigin + glm::vec2(std::cos(a), -std::sin(a)) * r));
    const glm::mat4 expected = glm::translate(glm::mat4(1.0f), o) *
                               glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), l.towardEye) *
                               glm::translate(glm::mat4(1.0f), -o) * start;
    expectMatrixNear(rig.matrix, expected);
}

// Each frame moves 30 degrees along the Z ring. The per-frame change is added to `totalAngle`, so
// passing the half turn does not jump back by a full turn. From 30 to 420 degrees gives 390.
// Coming back down to -90 gives -90 - 30 = -120, and the matrix is that turn about Z.
TEST(GizmoDrag, RotationUnwrapsPastHalfATurn) {
    const glm::vec3 o(0, 0, 0);
    Rig rig(glm::mat4(1.0f), GizmoOperation::Rotate, GizmoSpace::World);
    const float L = rig.layout().worldLength;
    auto onZRing = [&](float deg) {
        const float a = glm::radians(deg);
        return rig.screen(o + glm::vec3(std::cos(a), std::sin(a), 0) * L);
    };
    rig.frame(onZRing(30.0f), true, true);
    ASSERT_EQ(rig.gizmo.active, GizmoHandle::RotateZ);
    for (float deg = 60.0f; deg <= 420.0f; deg += 30.0f) rig.frame(onZRing(deg), true);
    EXPECT_NEAR(glm::degrees(rig.gizmo.totalAngle), 390.0f, 0.5f);
    // Going back the other way unwinds it.
    for (float deg = 390.0f; deg >= -90.0f; deg -= 30.0f) rig.frame(onZRing(deg), true);
    EXPECT_NEAR(glm::degrees(rig.gizmo.totalAngle), -120.0f, 0.5f);
    expectMatrixNear(rig.matrix, glm::rotate(glm::mat4(1.0f), glm::radians(-120.0f), glm::vec3(0, 0, 1)));
}

TEST(GizmoDrag, ScaleInLocalAxesWithSnap) {
    const glm::vec3 o(1, 2, 3);
    const glm::mat4 start = trs(o, 30.0f, {2, 1, 1});
    const glm::vec3 localX(std::cos(glm::radians(30.0f)), std::sin(glm::radians(30.0f)), 0.0f);
    const glm::vec3 localY(-localX.y, localX.x, 0.0f);
    struct Case {
        GizmoSpace space;
        bool snap;
        int axis;
        glm::vec3 direction;
        float dragged;  // in handle lengths
        float factor;
    } cases[] = {
        {GizmoSpace::World, true, 0, localX, 0.23f, 1.2f},  // World space still scales along the local axes
        {GizmoSpace::Local, true, 0, localX, 0.23f, 1.2f},
        {GizmoSpace::Local, false, 0, localX, 0.23f, 1.23f},
        {GizmoSpace::Local, true, 1, localY, -0.46f, 0.5f},
        {GizmoSpace::Local, false, 1, localY, -0.6f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "space " << int(c.space) << " snap " << c.snap << " axis " << c.axis);
        Rig rig(start, GizmoOperation::Scale, c.space);
        rig.settings.snap = c.snap;
        const float L = rig.layout().worldLength;
        // The press is on the handle at 0.7 L, and the drag goes along the same world direction.
        const glm::vec3 press = o + c.direction * 0.7f * L;
        EXPECT_TRUE(rig.drag(rig.screen(press), rig.screen(press + c.direction * c.dragged * L)));
        glm::vec3 s(1.0f);
        s[c.axis] = c.factor;
        expectMatrixNear(rig.matrix, start * glm::scale(glm::mat4(1.0f), s));
    }
    // The centre disc scales all three axes by the horizontal drag (one handle length doubles).
    for (bool snap : {true, false}) {
        Rig rig(start, GizmoOperation::Scale, GizmoSpace::World);
        rig.settings.snap = snap;
        const glm::vec2 centre = rig.layout().screenOrigin;
        EXPECT_TRUE(rig.drag(centre, centre + glm::vec2(0.43f * rig.gizmo.sizePoints, 0)));
        expectMatrixNear(rig.matrix, start * glm::scale(glm::mat4(1.0f), glm::vec3(snap ? 1.4f : 1.43f)));
    }
    // Dragging through the centre never reaches a zero or negative scale.
    Rig rig(start, GizmoOperation::Scale, GizmoSpace::Local);
    const float L = rig.layout().worldLength;
    rig.drag(rig.screen(o + localX * 0.7f * L), rig.screen(o - localX * 3.0f * L));
    EXPECT_NEAR(glm::length(glm::vec3(rig.matrix[0])), 2.0f * kGizmoMinScaleFactor, 1e-5f);
}

TEST(GizmoDrag, PressReleaseAndHover) {
    const glm::vec3 o(1, 2, 3);
    const glm::mat4 start = trs(o, 0.0f, {1, 1, 1});
    Rig rig(start, GizmoOperation::Move, GizmoSpace::World);
    rig.settings.snap = true;
    const float L = rig.layout().worldLength;
    // A point on the X arrow, used both for hovering and as the press point.
    const glm::vec2 onX = rig.screen(o + glm::vec3(0.6f * L, 0, 0));

    // Hover alone highlights and makes the gizmo hot, but changes nothing.
    EXPECT_FALSE(rig.frame(onX, false));
    EXPECT_EQ(rig.gizmo.hovered, GizmoHandle::MoveX);
    EXPECT_TRUE(isGizmoHot(rig.gizmo));
    EXPECT_FALSE(isGizmoUsing(rig.gizmo));
    // Away from the handles: not hot; a press there starts nothing.
    const glm::vec2 away = onX + glm::vec2(0, 60);
    // A press off every handle neither starts a drag nor makes the gizmo hot.
    EXPECT_FALSE(rig.frame(away, true, true));
    EXPECT_FALSE(isGizmoHot(rig.gizmo));
    // Only a press on a handle starts a drag; arriving on one with the button already down does
    // not.
    EXPECT_FALSE(rig.frame(onX, true));  // sliding onto a handle with the button held starts nothing
    EXPECT_FALSE(isGizmoUsing(rig.gizmo));
    rig.frame(onX, false, false, true);
    // Another owner of the mouse: no hover, no drag.
    rig.input.mouseAvailable = false;
    EXPECT_FALSE(rig.frame(onX, true, true));
    EXPECT_FALSE(isGizmoHot(rig.gizmo));
    rig.frame(onX, false, false, true);
    rig.input.mouseAvailable = true;
    // A gizmo that is not manipulated in a frame does not stay hot.
    rig.frame(onX, false);
    ASSERT_TRUE(isGizmoHot(rig.gizmo));
    // `beginGizmoFrame` clears the hot flag, so a gizmo that is not manipulated in a frame does
    // not stay hot.
    beginGizmoFrame(rig.gizmo);
    EXPECT_FALSE(isGizmoHot(rig.gizmo));

    // A drag: only frames where the snapped matrix moves report a change; the release may
    // happen anywhere, off the handle, and keeps the last result.
    EXPECT_FALSE(rig.frame(onX, true, true));
    EXPECT_TRUE(isGizmoUsing(rig.gizmo));
    // With the 0.25 step, a move of 0.1 snaps to 0 and reports no change, 0.3 snaps to 0.25 and
    // reports one, and 0.32 still snaps to 0.25 and reports none.
    EXPECT_FALSE(rig.frame(rig.screen(o + glm::vec3(0.6f * L + 0.1f, 0, 0)), true));  // 0.1 snaps to 0
    EXPECT_TRUE(rig.frame(rig.screen(o + glm::vec3(0.6f * L + 0.3f, 0, 0)), true));
    EXPECT_FALSE(rig.frame(rig.screen(o + glm::vec3(0.6f * L + 0.32f, 0, 0)), true));
    // 200 points off the arrow: during a drag the point on the axis closest to the mouse ray is
    // used, not the hit test.
    const glm::vec2 offHandle = rig.screen(o + glm::vec3(0.6f * L + 0.6f, 0, 0)) + glm::vec2(0, 200);
    EXPECT_TRUE(rig.frame(offHandle, true));  // still dragging: the nearest point on the axis counts
    const glm::mat4 held = rig.matrix;
    // The travel counted in 0.25 steps must be a whole number greater than zero.
    const float moved = (held[3][0] - o.x) / 0.25f;
    EXPECT_GT(moved, 0.5f);
    EXPECT_NEAR(moved, std::round(moved), 1e-3f);  // still whole steps
    EXPECT_FALSE(rig.frame(offHandle + glm::vec2(300, 0), false, false, true));
    EXPECT_FALSE(isGizmoUsing(rig.gizmo));
    expectMatrixNear(rig.matrix, held, 0.0f);
    // After the release the mouse moves freely.
    EXPECT_FALSE(rig.frame(rig.screen(o + glm::vec3(3, 0, 0)), false));
    expectMatrixNear(rig.matrix, held, 0.0f);
    // A button that came up without a release event also ends the drag.
    rig.frame(rig.screen(glm::vec3(held[3]) + glm::vec3(0.6f * L, 0, 0)), true, true);
    ASSERT_TRUE(isGizmoUsing(rig.gizmo));
    EXPECT_FALSE(rig.frame(rig.screen(o + glm::vec3(2, 0, 0)), false));
    EXPECT_FALSE(isGizmoUsing(rig.gizmo));
}

// Each case starts a good drag and then turns the camera so that the ray through the origin runs
// along the dragged axis, lies in the dragged plane, or lies in the edge-on ring. That frame must
// report no change and keep the matrix exactly. The drag stays active until the release.
TEST(GizmoDrag, DegenerateViewsKeepTheLastGoodMatrix) {
    const glm::vec3 o(1, 2, 3);
    // The camera inside the gizmo: nothing to show or hit.
    {
        Rig rig(trs(o, 0.0f, {1, 1, 1}), GizmoOperation::Move, GizmoSpace::World);
        // The eye placed at the gizmo origin gives no layout, so there is nothing to hit and the
        // matrix stays equal.
        rig.input.view = glm::lookAt(o, o + glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
        const glm::mat4 before = rig.matrix;
        EXPECT_FALSE(rig.frame(kRectPos + kRectSize * 0.5f, true, true));
        EXPECT_FALSE(isGizmoHot(rig.gizmo));
        EXPECT_EQ(rig.matrix, before);
    }
    // The view turns mid-drag until the mouse ray runs along the dragged axis or in the plane.
    struct Case {
        GizmoOperation op;
        glm::vec3 pressDirection;  // press point from the origin, in handle lengths
        glm::vec3 eyeOffset, up;   // the new camera, looking at the gizmo origin
    } cases[] = {
        {GizmoOperation::Move, {0.6f, 0, 0}, {10, 0, 0}, {0, 1, 0}},      // along the X axis
        {GizmoOperation::Move, {0.4f, 0.4f, 0}, {0, 10, 0}, {0, 0, -1}},  // the XY plane edge-on
        {GizmoOperation::Scale, {0.7f, 0, 0}, {10, 0, 0}, {0, 1, 0}},
        {GizmoOperation::Rotate, {0.866f, 0.5f, 0}, {10, 0, 0}, {0, 1, 0}},  // the Z ring edge-on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.op));
        Rig rig(trs(o, 0.0f, {1, 1, 1}), c.op, GizmoSpace::World);
        const float L = rig.layout().worldLength;
        const glm::vec2 press = rig.screen(o + c.pressDirection * L);
        rig.frame(press, true, true);
        ASSERT_TRUE(isGizmoUsing(rig.gizmo));
        EXPECT_TRUE(rig.frame(press + glm::vec2(20, -10), true));
        const glm::mat4 good = rig.matrix;
        ASSERT_TRUE(allFinite(good));
        rig.input.view = glm::lookAt(o + c.eyeOffset, o, c.up);
        EXPECT_FALSE(rig.frame(screenOf(rig.input, o), true));  // the ray through the origin
        expectMatrixNear(rig.matrix, good, 0.0f);
        EXPECT_TRUE(isGizmoUsing(rig.gizmo));  // the drag goes on until the release
        rig.frame(screenOf(rig.input, o), false, false, true);
        EXPECT_FALSE(isGizmoUsing(rig.gizmo));
    }
}

// With local X squashed to zero, each operation's handles fall back to world axes. Five drag
// frames must keep every element finite and still move the matrix.
TEST(GizmoDrag, ZeroScaleAndNonFiniteMatrices) {
    const glm::vec3 o(1, 2, 3);
    // A matrix squashed flat on X (as under a zero-scale parent): handles fall back to world
    // axes and every drag writes finite matrices.
    for (GizmoOperation op : {GizmoOperation::Move, GizmoOperation::Rotate, GizmoOperation::Scale}) {
        SCOPED_TRACE(int(op));
        Rig rig(trs(o, 20.0f, {0, 1, 1}), op, GizmoSpace::Local);
        const GizmoLayout l = rig.layout();
        // Rotate presses the screen ring, 96 points above the centre; the others press the Y
        // handle at 0.7 L.
        const glm::vec2 press = op == GizmoOperation::Rotate ? l.screenOrigin + glm::vec2(0, -96.0f)
                                                             : rig.screen(o + l.axes[1] * 0.7f * l.worldLength);
        rig.frame(press, true, true);
        ASSERT_TRUE(isGizmoUsing(rig.gizmo));
        for (int k = 1; k <= 5; ++k) {
            rig.frame(press + glm::vec2(17.0f * float(k), -11.0f * float(k)), true);
            EXPECT_TRUE(allFinite(rig.matrix));
        }
        EXPECT_NE(rig.matrix, trs(o, 20.0f, {0, 1, 1}));
    }
    // A matrix that is not finite is neither shown nor touched.
    Rig rig(trs(o, 0.0f, {1, 1, 1}), GizmoOperation::Move, GizmoSpace::World);
    const glm::vec2 onX = rig.screen(o + glm::vec3(0.6f * rig.layout().worldLength, 0, 0));
    // An infinite element stops the layout, so the press neither makes the gizmo hot nor writes to
    // the matrix.
    rig.matrix[0][0] = INFINITY;
    EXPECT_FALSE(rig.frame(onX, true, true));
    EXPECT_FALSE(isGizmoHot(rig.gizmo));
    EXPECT_EQ(rig.matrix[0][0], INFINITY);
}

// ---- Drawing ----------------------------------------------------------------------------------

struct HeadlessImGui {
    HeadlessImGui() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1200, 800);
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.IniFilename = nullptr;
    }
    ~HeadlessImGui() { ImGui::DestroyContext(); }
};

// Counts vertices of exactly this colour over the whole list.
int verticesOfColour(const ImDrawList* list, ImU32 colour) {
    int n = 0;
    for (const ImDrawVert& v : list->VtxBuffer) n += v.col == colour ? 1 : 0;
    return n;
}

// For each operation, draws once with the mouse away from the gizmo and once over its X handle.
// Hovering must swap some X-coloured vertices for the highlight colour and must create no ImGui
// item.
TEST(GizmoDraw, DrawsIntoTheListWithHoverHighlightAndNoItem) {
    HeadlessImGui imgui;
    const ImU32 highlight = IM_COL32(0xFF, 0xD7, 0x1A, 0xFF);
    const ImU32 xColour = IM_COL32(0xE6, 0x46, 0x50, 0xFF);
    const glm::vec3 o(1, 2, 3);
    for (GizmoOperation op : {GizmoOperation::Move, GizmoOperation::Rotate, GizmoOperation::Scale}) {
        SCOPED_TRACE(int(op));
        Rig rig(trs(o, 0.0f, {1, 1, 1}), op, GizmoSpace::World);
        const GizmoLayout l = rig.layout();
        // For Rotate, the X handle is its ring in the YZ plane, hit at 0.5 radians along it; for
        // Move and Scale it is 0.7 L along the X arrow.
        const glm::vec2 onX = op == GizmoOperation::Rotate
                                  ? rig.screen(o + glm::vec3(0, std::cos(0.5f), std::sin(0.5f)) * l.worldLength)
                                  : rig.screen(o + glm::vec3(0.7f * l.worldLength, 0, 0));
        const glm::vec2 away = kRectPos + glm::vec2(20, 20);
        struct Seen {
            int vertices, highlighted, xColoured;
            bool anyItem;
        };
        // Runs one full ImGui frame with a window covering the display. It records the vertices
        // the gizmo adds, the highlight and X colour counts, and whether any ImGui item is hovered
        // or active.
        auto drawAt = [&](const glm::vec2& mouse) {
            ImGui::GetIO().MousePos = ImVec2(mouse.x, mouse.y);
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1200, 800));
            ImGui::Begin("Viewport");
            ImDrawList* list = ImGui::GetWindowDrawList();
            const int before = list->VtxBuffer.Size;
            rig.input.mouse = mouse;
            beginGizmoFrame(rig.gizmo);
            gizmoManipulate(rig.gizmo, rig.settings, rig.input, list, &rig.matrix);
            Seen seen{list->VtxBuffer.Size - before, verticesOfColour(list, highlight), verticesOfColour(list, xColour),
                      ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive()};
            ImGui::End();
            ImGui::Render();
            return seen;
        };
        const Seen idle = drawAt(away);
        EXPECT_GT(idle.vertices, 0);
        EXPECT_EQ(idle.highlighted, 0);
        EXPECT_GT(idle.xColoured, 0);
        const Seen hovered = drawAt(onX);
        EXPECT_EQ(rig.gizmo.hovered, op == GizmoOperation::Move     ? GizmoHandle::MoveX
                                     : op == GizmoOperation::Rotate ? GizmoHandle::RotateX
                                                                    : GizmoHandle::ScaleX);
        EXPECT_GT(hovered.highlighted, 0);
        EXPECT_LT(hovered.xColoured, idle.xColoured);  // the X handle took the highlight colour
        EXPECT_FALSE(hovered.anyItem);                 // no Dear ImGui item of its own
        // A gizmo behind the camera draws nothing.
        rig.input.view = glm::lookAt(o - glm::vec3(0, 0, 5), o - glm::vec3(0, 0, 10), glm::vec3(0, 1, 0));
        EXPECT_EQ(drawAt(away).vertices, 0);
    }
}

}  // namespace
}  // namespace kivo
