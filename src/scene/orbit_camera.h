// The viewport camera: it circles a target point at a distance, with yaw and pitch in degrees.
// Framing, orbiting, panning and zooming, plus the eye, view and projection matrices that the
// renderer, picking and the viewport panel use. Scene files store it and the document holds it,
// so it lives with the scene model. Plain CPU math; no OpenGL here.
#pragma once

#include <glm/glm.hpp>

#include "scene/bounds.h"

namespace kivo {

// Yaw 0 puts the eye on the +Z side of the target, yaw 90 on the +X side, positive pitch above.
struct OrbitCamera {
    glm::vec3 target = glm::vec3(0.0f);
    float distance = 12.0f;
    float yawDeg = 45.0f;
    float pitchDeg = 28.0f;  // kept within -89.5 ... 89.5 by every operation that changes it
    float fovDeg = 50.0f;    // vertical field of view
    bool orthographic = false;

    // target + distance × (sin yaw × cos pitch, sin pitch, cos yaw × cos pitch).
    glm::vec3 eyePosition() const;
    // (cos yaw, 0, -sin yaw): screen right, never tilted.
    glm::vec3 rightVector() const;
    // Unit direction from the eye to the target.
    glm::vec3 forwardVector() const;
    // Screen up; tilts with the pitch.
    glm::vec3 upVector() const;
    // Right-handed look-at from the eye to the target.
    glm::mat4 viewMatrix() const;
    // OpenGL clip depth -1 ... 1; `aspect` is width / height, values below 0.001 count as 0.001.
    glm::mat4 projection(float aspect) const;

    // Yaw wraps with fmod (keeping the sign of the sum); pitch is clamped.
    void orbit(float yawDeltaDeg, float pitchDeltaDeg);
    // Yaw is taken unchanged; pitch is clamped.
    void setAngles(float yawDeg, float pitchDeg);
    // Moves the target so that the scene follows a mouse drag of (dx, dy) pixels in a viewport
    // `viewportHeight` pixels high.
    void pan(float dx, float dy, float viewportHeight);
    // Positive steps move closer: distance × 0.88^steps, kept within 0.01 ... 100000.
    void zoom(float steps);
    // Centres on the box and backs off until it fits; an empty box changes nothing.
    void frame(const Bounds3& box);
};

}  // namespace kivo
