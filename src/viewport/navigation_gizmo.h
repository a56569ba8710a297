// The axis navigation gizmo in the viewport's top-right corner: where the six axis dots of the
// camera's orientation fall on screen, which dot is under the mouse, the view preset a dot
// selects, and drawing them into a draw list. It submits no Dear ImGui item and does not move the
// camera itself: the viewport applies the chosen angles.
#pragma once

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

struct ImDrawList;

namespace kivo {

struct NavigationAxis {
    glm::vec3 direction;
    uint32_t colour;    // 0xAABBGGRR
    const char* label;  // null for the negative axes
    float yawDeg;
    bool keepsYaw;      // the view keeps the camera's current yaw
    float pitchDeg;
    bool positive;
};

constexpr float kNavigationGizmoRadius = 42.0f;
constexpr float kNavigationDotPickRadius = 8.0f;

// +X, +Y, +Z, -X, -Y, -Z.
const std::array<NavigationAxis, 6>& navigationAxes();

// 56 points in from the right edge of the image and 90 down from its top.
glm::vec2 navigationGizmoCentre(const glm::vec2& panelPos, const glm::vec2& panelSize);

struct NavigationDot {
    int axis = 0;  // index into navigationAxes()
    glm::vec2 position{0.0f};
    float depth = 0.0f;  // view-space z of the direction: larger is nearer the viewer
};
// The six dots sorted farthest first (drawing order; ties keep the table order).
std::array<NavigationDot, 6> navigationDots(const glm::mat4& view, const glm::vec2& centre);
// The mouse lies inside the gizmo's disc.
bool navigationDiscHovered(const glm::vec2& mouse, const glm::vec2& centre);
// The axis whose dot is under the mouse (the nearest of several), -1 for none.
int navigationAxisAt(const std::array<NavigationDot, 6>& dots, const glm::vec2& mouse);
// The camera angles a click on `axis` selects.
void navigationAxisView(int axis, float currentYawDeg, float* yawDeg, float* pitchDeg);

// Draws the disc (when hovered), the positive axes' lines, every dot, the ring around dots under
// the mouse and the labels. Needs a current Dear ImGui frame for the label font.
void drawNavigationGizmo(ImDrawList* drawList, const glm::vec2& centre, const std::array<NavigationDot, 6>& dots,
                         const glm::vec2& mouse, bool hovered);

}  // namespace kivo
