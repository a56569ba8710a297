/*
 * Places, picks and draws the six axis dots of the navigation gizmo. navigationDots turns each
 * table direction by the view and orders the dots farthest first. navigationAxisAt and
 * drawNavigationGizmo both walk that order, so the nearer of two overlapping dots wins the pick
 * and is painted on top. navigationAxisView turns a picked index into camera angles from the same
 * table.
 */
#include "viewport/navigation_gizmo.h"

#include <algorithm>

#include <imgui.h>

namespace kivo {

namespace {

constexpr float kDotReach = 0.78f;  // dots sit at this fraction of the radius
// Squared radii, so comparisons with distanceSq need no square root.
constexpr float kDiscRadiusSq = kNavigationGizmoRadius * kNavigationGizmoRadius;
constexpr float kDotPickSq = kNavigationDotPickRadius * kNavigationDotPickRadius;

float distanceSq(const glm::vec2& a, const glm::vec2& b) { return glm::dot(a - b, a - b); }

}  // namespace

const std::array<NavigationAxis, 6>& navigationAxes() {
    static const std::array<NavigationAxis, 6> axes = {{
        {{1, 0, 0}, 0xFF5046E6u, "X", 90.0f, false, 0.0f, true},
        {{0, 1, 0}, 0xFF3CC878u, "Y", 0.0f, true, 89.5f, true},
        {{0, 0, 1}, 0xFFEB8246u, "Z", 0.0f, false, 0.0f, true},
        {{-1, 0, 0}, 0xFF463C96u, nullptr, -90.0f, false, 0.0f, false},
        {{0, -1, 0}, 0xFF378C5Au, nullptr, 0.0f, true, -89.5f, false},
        {{0, 0, -1}, 0xFFA05F3Cu, nullptr, 180.0f, false, 0.0f, false},
    }};
    return axes;
}

glm::vec2 navigationGizmoCentre(const glm::vec2& panelPos, const glm::vec2& panelSize) {
    return glm::vec2(panelPos.x + panelSize.x - 56.0f, panelPos.y + 90.0f);
}

std::array<NavigationDot, 6> navigationDots(const glm::mat4& view, const glm::vec2& centre) {
    std::array<NavigationDot, 6> dots;
    for (int i = 0; i < 6; ++i) {
        // A w of 0 drops the view's translation, so only the camera's rotation moves the dots. The
        // minus on y is there because screen y grows downward. A dot reaches 42 × 0.78 = 32.76
        // points from the centre; under an identity view, +X sits at centre.x + 32.76 with depth
        // 0.
        const glm::vec4 v = view * glm::vec4(navigationAxes()[size_t(i)].direction, 0.0f);
        const float reach = kNavigationGizmoRadius * kDotReach;
        dots[size_t(i)] = NavigationDot{i, glm::vec2(centre.x + v.x * reach, centre.y - v.y * reach), v.z};
    }
    std::stable_sort(dots.begin(), dots.end(),
                     [](const NavigationDot& a, const NavigationDot& b) { return a.depth < b.depth; });
    return dots;
}

bool navigationDiscHovered(const glm::vec2& mouse, const glm::vec2& centre) {
    return distanceSq(mouse, centre) < kDiscRadiusSq;
}

int navigationAxisAt(const std::array<NavigationDot, 6>& dots, const glm::vec2& mouse) {
    int axis = -1;
    for (const NavigationDot& dot : dots)  // farthest first, so the nearest hit is the last one
        if (distanceSq(mouse, dot.position) < kDotPickSq) axis = dot.axis;
    return axis;
}

void navigationAxisView(int axis, float currentYawDeg, float* yawDeg, float* pitchDeg) {
    // An index outside 0…5 is clamped, so -1 reads the +X entry. Axes with keepsYaw keep the
    // current yaw and only set the pitch.
    const NavigationAxis& a = navigationAxes()[size_t(std::clamp(axis, 0, 5))];
    *yawDeg = a.keepsYaw ? currentYawDeg : a.yawDeg;
    *pitchDeg = a.pitchDeg;
}

void drawNavigationGizmo(ImDrawList* drawList, const glm::vec2& centre, const std::array<NavigationDot, 6>& dots,
                         const glm::vec2& mouse, bool hovered) {
    const ImVec2 c(centre.x, centre.y);
    if (hovered) drawList->AddCircleFilled(c, kNavigationGizmoRadius, 0x12FFFFFFu, 48);
    for (const NavigationDot& dot : dots) {
        const NavigationAxis& axis = navigationAxes()[size_t(dot.axis)];
        const ImVec2 p(dot.position.x, dot.position.y);
        // Only positive axes get a line from the centre and the larger 8-point dot.
        if (axis.positive) drawList->AddLine(c, p, axis.colour, 2.0f);
        drawList->AddCircleFilled(p, axis.positive ? 8.0f : 6.4f, axis.colour, 20);
        // The ring uses navigationAxisAt's pick radius, so every dot within reach of the mouse is
        // ringed, not only the one a click would select.
        if (distanceSq(mouse, dot.position) < kDotPickSq) drawList->AddCircle(p, 9.5f, 0xDCFFFFFFu, 20, 1.5f);
        if (axis.label) {
            // The label is centred on the dot by half its measured size.
            const ImVec2 size = ImGui::CalcTextSize(axis.label);
            drawList->AddText(ImVec2(p.x - size.x * 0.5f, p.y - size.y * 0.5f), 0xFF141414u, axis.label);
        }
    }
}

}  // namespace kivo
