/*
 * Tests the scene transform helpers and the scene value types. Transform::matrix is checked
 * against an explicit column formula, and its rotation() quaternion is checked against the
 * rotation matrix. decomposeTransform is tested on round trips, on mirroring, on near-zero and
 * near-one snapping, on the sign of zero angles and on zero scale. lookAtTransform is tested on
 * where it points. The tests also cover the name lookups for ObjectType and LightType, and
 * Material's texture-transform check and default values. Vector and matrix comparisons use
 * expectNear with the tolerance given per check.
 */
#include <gtest/gtest.h>

#include "support/expect_near.h"
#include "support/test_meshes.h"

#include <cmath>
#include <limits>

#include "scene/scene.h"

namespace kivo {
namespace {

using test::expectNear;
using test::makeTransform;

TEST(TransformMatrix, MatchesColumnFormula) {
    // Scale -3 on z flips the third column, checking that a negative scale enters the matrix
    // unchanged.
    const Transform t = makeTransform({1, -2, 3}, {30, -40, 75}, {2, 0.5f, -3});
    const float x = glm::radians(30.0f), y = glm::radians(-40.0f), z = glm::radians(75.0f);
    const float cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z),
                sz = std::sin(z);
    glm::mat4 expected(1.0f);
    // Column 0 is Rz·Ry·Rx applied to +X, times scale.x, so the expected matrix is T·Rz·Ry·Rx·S:
    // scale first, then rotation about X, then Y, then Z, then translation in column 3.
    expected[0] = glm::vec4(cy * cz, cy * sz, -sy, 0) * 2.0f;
    expected[1] = glm::vec4(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0) * 0.5f;
    expected[2] = glm::vec4(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0) * -3.0f;
    expected[3] = glm::vec4(1, -2, 3, 1);
    expectNear(t.matrix(), expected, 1e-6f);
    // A default Transform must give the identity exactly, not merely within a tolerance.
    EXPECT_EQ(Transform{}.matrix(), glm::mat4(1.0f));
}

TEST(TransformRotation, QuaternionRotatesLikeTheMatrix) {
    const Transform t = makeTransform({5, 5, 5}, {10, 20, 30}, {3, 3, 3});
    const glm::quat q = t.rotation();
    // rotation() must return a unit quaternion even though this transform has scale 3.
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
    const glm::vec3 v(0.3f, -1.2f, 2.0f);
    // Rebuilds the rotation alone, with no translation and unit scale, so the upper-left 3x3 is a
    // pure rotation to compare against q.
    const glm::vec3 byMatrix = glm::mat3(makeTransform({}, t.rotationEulerDeg, {1, 1, 1}).matrix()) * v;
    expectNear(q * v, byMatrix, 1e-5f);
}

TEST(DecomposeTransform, RoundTripsTransformsWithoutShear) {
    const std::vector<Transform> cases = {
        makeTransform({0, 0, 0}, {0, 0, 0}, {1, 1, 1}),
        makeTransform({1.5f, -2, 30}, {0, 0, 0}, {1, 1, 1}),
        makeTransform({0, 0, 0}, {45, 0, 0}, {1, 1, 1}),
        makeTransform({0, 0, 0}, {0, 60, 0}, {1, 1, 1}),
        makeTransform({0, 0, 0}, {0, 0, -120}, {1, 1, 1}),
        makeTransform({3, 4, 5}, {10, -20, 170}, {2, 3, 4}),
        makeTransform({-1, 0, 2}, {-89, 80, 45}, {0.25f, 1, 7}),
        makeTransform({0, 0, 0}, {179, -10, -179}, {1, 2, 1}),
        makeTransform({0, 1, 0}, {30, 40, 50}, {-2, 1, 1}),  // mirror carried by scale.x
        makeTransform({0, 0, 0}, {0, 0, 0}, {0.001f, 1000, 1}),
    };
    for (const Transform& t : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << t.rotationEulerDeg.x << "," << t.rotationEulerDeg.y << ","
                                        << t.rotationEulerDeg.z << " scale " << t.scale.x << "," << t.scale.y << ","
                                        << t.scale.z);
        // Each part is compared separately, and then the rebuilt matrix as a whole.
        const Transform back = decomposeTransform(t.matrix());
        expectNear(back.position, t.position, 1e-5f);
        // Angles are compared directly, so every case keeps its angles in the range that
        // decomposition returns, for example |y| < 90 in the -89, 80, 45 case.
        expectNear(back.rotationEulerDeg, t.rotationEulerDeg, 2e-3f);
        // The scale tolerance grows with the scale: for (0.001, 1000, 1) the length is about 1000,
        // so the tolerance is about 0.1.
        expectNear(back.scale, t.scale, 1e-4f * std::max(1.0f, glm::length(t.scale)));
        expectNear(back.matrix(), t.matrix(), 1e-3f);
    }
}

TEST(DecomposeTransform, NegativeXScaleAndSnapping) {
    // A mirror along x is kept as scale.x = -2 with no rotation.
    const Transform mirrored = decomposeTransform(glm::scale(glm::mat4(1.0f), glm::vec3(-2, 1, 1)));
    EXPECT_EQ(mirrored.scale, glm::vec3(-2, 1, 1));
    EXPECT_EQ(mirrored.rotationEulerDeg, glm::vec3(0, 0, 0));

    // Angles of 0.00005 degrees must come back as exactly zero, checked with EXPECT_EQ.
    const Transform tiny = decomposeTransform(makeTransform({}, {0.00005f, -0.00005f, 0.00005f}, {1, 1, 1}).matrix());
    EXPECT_EQ(tiny.rotationEulerDeg, glm::vec3(0, 0, 0));

    // Scales within 5e-7 of 1 must snap to exactly 1.
    const Transform nearOne = decomposeTransform(glm::scale(glm::mat4(1.0f), glm::vec3(1.0000005f, 0.9999995f, 1)));
    EXPECT_EQ(nearOne.scale, glm::vec3(1, 1, 1));

    // A mirrored y axis becomes a negative x scale with a compensating rotation.
    const Transform mirroredY = decomposeTransform(glm::scale(glm::mat4(1.0f), glm::vec3(1, -1, 1)));
    // Only the rebuilt matrix and the sign of scale.x are checked here, because the angles are
    // whatever compensates for moving the mirror to x.
    expectNear(mirroredY.matrix(), glm::scale(glm::mat4(1.0f), glm::vec3(1, -1, 1)), 1e-6f);
    EXPECT_LT(mirroredY.scale.x, 0.0f);
}

TEST(DecomposeTransform, ZeroAnglesAreStoredAsPositiveZero) {
    // Scale (-1, -1, 1) equals a 180-degree turn about z, so some of the angles come out as zero.
    const Transform t = decomposeTransform(glm::scale(glm::mat4(1.0f), glm::vec3(-1, -1, 1)));
    for (int axis = 0; axis < 3; ++axis) {
        if (t.rotationEulerDeg[axis] == 0.0f) {
            // signbit tells -0.0 apart from 0.0, which compare equal with ==.
            EXPECT_FALSE(std::signbit(t.rotationEulerDeg[axis])) << axis;
        }
    }
    const Transform identity = decomposeTransform(glm::mat4(1.0f));
    for (int axis = 0; axis < 3; ++axis) EXPECT_FALSE(std::signbit(identity.rotationEulerDeg[axis]));
}

TEST(DecomposeTransform, ZeroScaleAxisFallsBackToUnitAxis) {
    // The x column has length zero; the result must still keep the exact scale and zero rotation,
    // and must not spread NaN into the position.
    const Transform t = decomposeTransform(glm::scale(glm::mat4(1.0f), glm::vec3(0, 2, 3)));
    EXPECT_EQ(t.scale, glm::vec3(0, 2, 3));
    EXPECT_EQ(t.rotationEulerDeg, glm::vec3(0, 0, 0));
    EXPECT_TRUE(std::isfinite(t.position.x));
}

struct LookAtCase {
    glm::vec3 position;
    glm::vec3 target;
};

// The cases are viewed from straight ahead, from a diagonal, from an arbitrary point, and from
// almost straight above (z = 0.1 off the vertical).
TEST(LookAtTransform, MinusZPointsAtTargetAndUpStaysUp) {
    const std::vector<LookAtCase> cases = {
        {{0, 0, 5}, {0, 0, 0}},
        {{4, 3, 4}, {0, 0, 0}},
        {{-2, 1, 7}, {3, -1, -2}},
        {{0, 10, 0.1f}, {0, 0, 0}},
    };
    for (const LookAtCase& c : cases) {
        const Transform t = lookAtTransform(c.position, c.target);
        const glm::mat4 m = t.matrix();
        expectNear(t.position, c.position, 1e-5f);
        expectNear(t.scale, {1, 1, 1}, 1e-5f);
        // The object looks along its local -Z, so forward is the negated third column.
        const glm::vec3 forward = -glm::vec3(m[2]);
        expectNear(forward, glm::normalize(c.target - c.position), 1e-4f);
        const glm::vec3 right = glm::vec3(m[0]);
        EXPECT_NEAR(right.y, 0.0f, 1e-4f);  // no roll: the side axis stays horizontal
        // The local up axis must keep a positive world y, so the result is not upside down.
        EXPECT_GT(glm::vec3(m[1]).y, 0.0f);
    }
}

TEST(TypeNames, KnownAndUnknownValues) {
    EXPECT_STREQ(objectTypeName(ObjectType::Mesh), "Mesh");
    EXPECT_STREQ(objectTypeName(ObjectType::Camera), "Camera");
    EXPECT_STREQ(objectTypeName(ObjectType::Light), "Light");
    EXPECT_STREQ(objectTypeName(ObjectType::SpawnPoint), "Spawn Point");
    // Values outside the enumeration, including a negative one, map to "Unknown".
    EXPECT_STREQ(objectTypeName(static_cast<ObjectType>(4)), "Unknown");
    EXPECT_STREQ(objectTypeName(static_cast<ObjectType>(-1)), "Unknown");
    EXPECT_STREQ(lightTypeName(LightType::Point), "Point");
    EXPECT_STREQ(lightTypeName(LightType::Directional), "Directional");
    EXPECT_STREQ(lightTypeName(LightType::Spot), "Spot");
    EXPECT_STREQ(lightTypeName(static_cast<LightType>(3)), "Unknown");
}

TEST(MaterialTextureTransform, ExactComparisonAndNaN) {
    // NaN compares unequal to everything, so a NaN field must count as a texture transform.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* label;
        glm::vec2 scale;
        glm::vec2 offset;
        float rotation;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"defaults", {1, 1}, {0, 0}, 0, false},
        {"negative zero offset", {1, 1}, {-0.0f, 0}, -0.0f, false},
        {"scale x", {1.0000001f, 1}, {0, 0}, 0, true},
        {"scale y", {1, 2}, {0, 0}, 0, true},
        {"offset x", {1, 1}, {1e-30f, 0}, 0, true},
        {"offset y", {1, 1}, {0, -0.5f}, 0, true},
        {"rotation", {1, 1}, {0, 0}, 90, true},
        {"nan scale", {nan, 1}, {0, 0}, 0, true},
        {"nan offset", {1, 1}, {0, nan}, 0, true},
        {"nan rotation", {1, 1}, {0, 0}, nan, true},
    };
    for (const Case& c : cases) {
        Material m;
        m.uvScale = c.scale;
        m.uvOffset = c.offset;
        m.uvRotationDeg = c.rotation;
        EXPECT_EQ(m.hasTextureTransform(), c.expected) << c.label;
    }
}

TEST(MaterialDefaults, DefaultMaterialValues) {
    const Material m;
    // A default Material has these exact values, with baseColorTexture set to -1.
    EXPECT_EQ(m.name, "Material");
    EXPECT_EQ(m.baseColor, glm::vec4(0.8f, 0.8f, 0.8f, 1));
    EXPECT_EQ(m.metallic, 0.0f);
    EXPECT_EQ(m.roughness, 0.5f);
    EXPECT_EQ(m.baseColorTexture, -1);
}

}  // namespace
}  // namespace kivo
