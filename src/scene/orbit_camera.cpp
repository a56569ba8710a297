#include "scene/orbit_camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "scene/numbers.h"

namespace kivo {
namespace {

constexpr float kPitchLimit = 89.5f;
constexpr float kMinDistance = 0.01f;
constexpr float kMaxDistance = 100000.0f;

// Unit direction from the target to the eye.
glm::vec3 eyeDirection(float yawDeg, float pitchDeg) {
    const float yaw = yawDeg * kDegToRad;
    const float pitch = pitchDeg * kDegToRad;
    return glm::vec3(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
}

float clampPitch(float pitchDeg) {
    return std::clamp(pitchDeg, -kPitchLimit, kPitchLimit);
}

// tan of half the vertical field of view.
float halfFovTangent(float fovDeg) {
    return std::tan(fovDeg * kDegToRad * 0.5f);
}

}  // namespace

glm::vec3 OrbitCamera::eyePosition() const {
    return target + distance * eyeDirection(yawDeg, pitchDeg);
}

glm::vec3 OrbitCamera::rightVector() const {
    const float yaw = yawDeg * kDegToRad;
    return glm::vec3(std::cos(yaw), 0.0f, -std::sin(yaw));
}

// Unit direction from the eye to the target. A zero distance (a saved file may hold one) leaves
// no difference to normalise, so the direction then comes from the angles alone.
glm::vec3 OrbitCamera::forwardVector() const {
    const glm::vec3 toTarget = target - eyePosition();
    const float length = glm::length(toTarget);
    return length > 0.0f ? toTarget / length : -eyeDirection(yawDeg, pitchDeg);
}

glm::vec3 OrbitCamera::upVector() const {
    return glm::normalize(glm::cross(rightVector(), forwardVector()));
}

glm::mat4 OrbitCamera::viewMatrix() const {
    const glm::vec3 eye = eyePosition();
    const glm::vec3 lookAt = eye == target ? eye + forwardVector() : target;
    return glm::lookAtRH(eye, lookAt, upVector());
}

glm::mat4 OrbitCamera::projection(float aspect) const {
    aspect = std::max(aspect, 0.001f);
    const float h = halfFovTangent(fovDeg);
    if (orthographic) {
        const float halfHeight = h * distance;
        const float halfWidth = aspect * halfHeight;
        // The near plane lies behind the eye so that nothing close to the target is clipped.
        return glm::orthoRH_NO(-halfWidth, halfWidth, -halfHeight, halfHeight, -50.0f * distance, 50.0f * distance);
    }
    const float farPlane = std::max(100.0f * distance, 1000.0f);
    const float nearPlane = std::max(0.005f * distance, 0.001f);
    return glm::perspectiveRH_NO(fovDeg * kDegToRad, aspect, nearPlane, farPlane);
}

void OrbitCamera::orbit(float yawDeltaDeg, float pitchDeltaDeg) {
    yawDeg = std::fmod(yawDeg + yawDeltaDeg, 360.0f);
    pitchDeg = clampPitch(pitchDeg + pitchDeltaDeg);
}

void OrbitCamera::setAngles(float yaw, float pitch) {
    yawDeg = yaw;
    pitchDeg = clampPitch(pitch);
}

void OrbitCamera::pan(float dx, float dy, float viewportHeight) {
    // World units per pixel at the target's distance (exact for the orthographic view as well).
    const float unitsPerPixel = halfFovTangent(fovDeg) * 2.0f * distance / std::max(1.0f, viewportHeight);
    target -= rightVector() * dx * unitsPerPixel;
    target += upVector() * dy * unitsPerPixel;
}

void OrbitCamera::zoom(float steps) {
    distance = std::clamp(distance * std::pow(0.88f, steps), kMinDistance, kMaxDistance);
}

void OrbitCamera::frame(const Bounds3& box) {
    if (box.max.x < box.min.x || box.max.y < box.min.y || box.max.z < box.min.z) return;
    target = (box.min + box.max) * 0.5f;
    const float radius = std::max(0.005f, glm::length(box.max - box.min) * 0.5f);
    distance = radius / std::sin(fovDeg * kDegToRad * 0.5f) * 1.1f;
}

}  // namespace kivo
