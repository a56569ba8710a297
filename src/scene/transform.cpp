/*
 * Converts between object transforms (position, Euler angles in degrees, scale) and 4x4 matrices,
 * and builds a transform aimed at a target. matrix() and decomposeTransform use the same Z-Y-X
 * angle order. Snapping removes the rounding noise that decomposition leaves. Display-name and
 * material helpers sit alongside.
 */
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "scene/numbers.h"
#include "scene/scene.h"

namespace kivo {

namespace {

// Z-Y-X order; extractEulerAngleZYX in decomposeTransform reads the angles back in the same order.
glm::mat4 rotationMatrix(const glm::vec3& eulerDeg) {
    const glm::vec3 radians = eulerDeg * kDegToRad;
    return glm::eulerAngleZYX(radians.z, radians.y, radians.x);
}

// Angles this close to zero are rounding left over from matrix products, not user rotations.
float snapAngle(float degrees) { return std::fabs(degrees) < 1e-4f ? 0.0f : degrees + 0.0f; }

// Scales within 1e-6 of 1 read as exactly 1, so 1.0000005 becomes 1.
float snapScale(float scale) { return std::fabs(scale - 1.0f) < 1e-6f ? 1.0f : scale; }

}  // namespace

// Scaling each rotation column by its axis scale and putting the position in the last column gives
// translate times rotate times scale.
glm::mat4 Transform::matrix() const {
    glm::mat4 m = rotationMatrix(rotationEulerDeg);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(position, 1.0f);
    return m;
}

glm::quat Transform::rotation() const { return glm::quat_cast(glm::mat3(rotationMatrix(rotationEulerDeg))); }

Transform decomposeTransform(const glm::mat4& matrix) {
    Transform t;
    t.position = glm::vec3(matrix[3]);

    const glm::vec3 c0(matrix[0]);
    const glm::vec3 c1(matrix[1]);
    const glm::vec3 c2(matrix[2]);
    glm::vec3 scale(glm::length(c0), glm::length(c1), glm::length(c2));
    // Lengths are always positive, so a mirroring matrix (negative determinant) is read as a
    // negative X scale. The rotation left after dividing out the scale then has a positive
    // determinant.
    if (glm::determinant(glm::mat3(c0, c1, c2)) < 0.0f) scale.x = -scale.x;

    // A zero-length axis cannot be normalised, so its rotation column falls back to the identity
    // one.
    const glm::vec3 r0 = std::fabs(scale.x) > 1e-12f ? c0 / scale.x : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 r1 = std::fabs(scale.y) > 1e-12f ? c1 / scale.y : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 r2 = std::fabs(scale.z) > 1e-12f ? c2 / scale.z : glm::vec3(0.0f, 0.0f, 1.0f);
    glm::mat4 rotation(1.0f);
    rotation[0] = glm::vec4(r0, 0.0f);
    rotation[1] = glm::vec4(r1, 0.0f);
    rotation[2] = glm::vec4(r2, 0.0f);
    float z = 0.0f;
    float y = 0.0f;
    float x = 0.0f;
    glm::extractEulerAngleZYX(rotation, z, y, x);

    // Adding +0 turns a -0 into +0, so an unrotated axis always reads as 0.
    t.rotationEulerDeg = glm::vec3(snapAngle(x * kRadToDeg), snapAngle(y * kRadToDeg), snapAngle(z * kRadToDeg));
    t.scale = glm::vec3(snapScale(scale.x), snapScale(scale.y), snapScale(scale.z));
    return t;
}

Transform lookAtTransform(const glm::vec3& position, const glm::vec3& target) {
    // With +Y as up, lookAtRH gives a view matrix. Its inverse places an object at `position`
    // looking at `target` along its local -Z axis.
    const glm::mat4 view = glm::lookAtRH(position, target, glm::vec3(0.0f, 1.0f, 0.0f));
    return decomposeTransform(glm::inverse(view));
}

const char* objectTypeName(ObjectType type) {
    switch (type) {
        case ObjectType::Mesh: return "Mesh";
        case ObjectType::Camera: return "Camera";
        case ObjectType::Light: return "Light";
        case ObjectType::SpawnPoint: return "Spawn Point";
    }
    // Reached only for values outside the listed enumerators.
    return "Unknown";
}

const char* lightTypeName(LightType type) {
    switch (type) {
        case LightType::Point: return "Point";
        case LightType::Directional: return "Directional";
        case LightType::Spot: return "Spot";
    }
    return "Unknown";
}

bool Material::hasTextureTransform() const {
    // Exact comparisons on purpose: any change, however small, is a transform; NaN compares unequal.
    return !(uvScale.x == 1.0f) || !(uvScale.y == 1.0f) || !(uvOffset.x == 0.0f) || !(uvOffset.y == 0.0f) ||
           !(uvRotationDeg == 0.0f);
}

}  // namespace kivo
