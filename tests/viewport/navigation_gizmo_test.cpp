/*
 * Tests the navigation gizmo's geometry and its ImGui drawing. It checks where the centre sits for
 * a viewport and where the six axis dots fall for a given camera turn, with the dots ordered far
 * to near. It checks hit tests for the disc and the dots, and the yaw and pitch that clicking an
 * axis sets. It also checks which coloured shapes appear in the draw list.
 */
#include "viewport/navigation_gizmo.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "scene/orbit_camera.h"

namespace kivo {
namespace {

// These axis indices match the values navigationDots and navigationAxisAt return: positive axes
// are 0 to 2, negative axes 3 to 5.
constexpr int kPlusX = 0, kPlusY = 1, kPlusZ = 2, kMinusX = 3, kMinusY = 4, kMinusZ = 5;
constexpr float kReach = 32.76f;  // 42 × 0.78

glm::mat4 viewFor(float yaw, float pitch) {
    OrbitCamera camera;
    camera.target = glm::vec3(3, -1, 2);  // the target does not matter, only the turn
    camera.setAngles(yaw, pitch);
    return camera.viewMatrix();
}

// When no dot has the axis, the first dot is returned so the reference stays valid. A wrong axis
// then shows up as failed expectations rather than undefined behaviour.
const NavigationDot& dotOf(const std::array<NavigationDot, 6>& dots, int axis) {
    for (const NavigationDot& d : dots)
        if (d.axis == axis) return d;
    return dots[0];
}

TEST(NavigationGizmo, CentreAndDotsForTheCamera) {
    const glm::vec2 centre = navigationGizmoCentre({10, 20}, {640, 480});
    // For a viewport at (10, 20) of size 640 by 480, the centre lies 56 left of the right edge at
    // 650 and 90 below the top edge at 20.
    EXPECT_EQ(centre, glm::vec2(594, 110));
    struct Case {
        float yaw, pitch;
        int right, up, nearest, farthest;  // axes whose dots lie right of and above the centre
    } cases[] = {
        {0, 0, kPlusX, kPlusY, kPlusZ, kMinusZ},
        {90, 0, kMinusZ, kPlusY, kPlusX, kMinusX},
        {180, 0, kMinusX, kPlusY, kMinusZ, kPlusZ},
        {-90, 0, kPlusZ, kPlusY, kMinusX, kPlusX},
        {0, 89.5f, kPlusX, kMinusZ, kPlusY, kMinusY},   // top view
        {0, -89.5f, kPlusX, kPlusZ, kMinusY, kPlusY},   // bottom view
    };
    // For each view, the axis pointing right sits kReach to the right at the centre's height, and
    // the axis pointing up sits kReach above. The axis facing the viewer projects onto the centre
    // and is last in the array. Depth never decreases along the array.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        const std::array<NavigationDot, 6> dots = navigationDots(viewFor(c.yaw, c.pitch), centre);
        EXPECT_NEAR(dotOf(dots, c.right).position.x - centre.x, kReach, 0.01f);
        // The looser 0.3 pixel slack on the cross coordinate covers the top and bottom views,
        // whose pitch stops at 89.5 degrees. sin(0.5°) × 32.76 is about 0.29 pixels.
        EXPECT_NEAR(dotOf(dots, c.right).position.y, centre.y, 0.3f);
        EXPECT_NEAR(centre.y - dotOf(dots, c.up).position.y, kReach, 0.01f);
        EXPECT_NEAR(dotOf(dots, c.up).position.x, centre.x, 0.3f);
        EXPECT_NEAR(glm::distance(dotOf(dots, c.nearest).position, centre), 0.0f, 0.3f);
        EXPECT_EQ(dots.back().axis, c.nearest);  // drawn last, over the others
        EXPECT_EQ(dots.front().axis, c.farthest);
        for (size_t i = 1; i < dots.size(); ++i) EXPECT_LE(dots[i - 1].depth, dots[i].depth);
    }
}

TEST(NavigationGizmo, HoverAndTheDotUnderTheMouse) {
    const glm::vec2 centre(500, 100);
    // The disc's radius lies between 41.9 and 42: a point 41.9 from the centre is hovered, and one
    // 42 away is not.
    EXPECT_TRUE(navigationDiscHovered(centre + glm::vec2(41.9f, 0), centre));
    EXPECT_FALSE(navigationDiscHovered(centre + glm::vec2(0, 42.0f), centre));
    const std::array<NavigationDot, 6> front = navigationDots(viewFor(0, 0), centre);
    const glm::vec2 plusX = centre + glm::vec2(kReach, 0);
    struct Case {
        glm::vec2 mouse;
        int axis;
    } cases[] = {
        {plusX, kPlusX},
        {plusX + glm::vec2(0, 7.9f), kPlusX},
        {plusX + glm::vec2(0, 8.0f), -1},
        {centre - glm::vec2(kReach, 0), kMinusX},
        {centre, kPlusZ},  // over both Z dots: the nearer one decides
        {centre + glm::vec2(20, 20), -1},
    };
    // A dot's hit radius lies between 7.9 and 8 pixels. At the centre the two Z dots overlap, so
    // the nearer one wins: +Z from the front view and -Z from yaw 180.
    for (const Case& c : cases) EXPECT_EQ(navigationAxisAt(front, c.mouse), c.axis) << c.mouse.x << ", " << c.mouse.y;
    EXPECT_EQ(navigationAxisAt(navigationDots(viewFor(180, 0), centre), centre), kMinusZ);
}

TEST(NavigationGizmo, ClickedAxisViewLooksDownThatAxis) {
    struct Case {
        int axis;
        float yaw, pitch;
    } cases[] = {
        {kPlusX, 90, 0}, {kPlusY, 30, 89.5f}, {kPlusZ, 0, 0}, {kMinusX, -90, 0}, {kMinusY, 30, -89.5f}, {kMinusZ, 180, 0},
    };
    const glm::vec2 centre(500, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        float yaw = -1, pitch = -1;
        // yaw and pitch start at -1 so the test can see both outputs written. 30 is the current
        // yaw, which the two Y axes keep.
        navigationAxisView(c.axis, 30.0f, &yaw, &pitch);
        EXPECT_EQ(yaw, c.yaw);
        EXPECT_EQ(pitch, c.pitch);
        // After the click the axis points at the viewer: its dot is the nearest, at the centre.
        const std::array<NavigationDot, 6> dots = navigationDots(viewFor(yaw, pitch), centre);
        EXPECT_EQ(dots.back().axis, c.axis);
        EXPECT_NEAR(glm::distance(dots.back().position, centre), 0.0f, 0.3f);
    }
}

// Counts vertices of exactly one packed colour. Each part of the gizmo uses its own colour, so a
// nonzero count shows that part was drawn.
int verticesOfColour(const ImDrawList* list, ImU32 colour) {
    int n = 0;
    for (const ImDrawVert& v : list->VtxBuffer) n += v.col == colour ? 1 : 0;
    return n;
}

TEST(NavigationGizmo, DrawsDiscRingLinesAndLabels) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800, 600);
    // With RendererHasTextures set, NewFrame can run without a renderer backend. With IniFilename
    // null, no settings file is written.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.IniFilename = nullptr;
    const glm::vec2 centre(600, 120);
    const std::array<NavigationDot, 6> dots = navigationDots(viewFor(30, 20), centre);
    struct Case {
        glm::vec2 mouse;
        bool disc, ring;
    } cases[] = {
        {{10, 10}, false, false},
        {centre + glm::vec2(20, -25), true, false},
        {dotOf(dots, kPlusY).position + glm::vec2(2, 0), true, true},
    };
    // Far from the gizmo, neither the disc nor the ring is drawn. Inside the disc only the disc is
    // drawn, and over the +Y dot both are drawn.
    for (const Case& c : cases) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(800, 600));
        ImGui::Begin("Viewport");
        ImDrawList* list = ImGui::GetWindowDrawList();
        drawNavigationGizmo(list, centre, dots, c.mouse, navigationDiscHovered(c.mouse, centre));
        EXPECT_EQ(verticesOfColour(list, 0x12FFFFFFu) > 0, c.disc);
        EXPECT_EQ(verticesOfColour(list, 0xDCFFFFFFu) > 0, c.ring);
        EXPECT_GT(verticesOfColour(list, 0xFF141414u), 0);  // labels
        for (const NavigationAxis& axis : navigationAxes()) EXPECT_GT(verticesOfColour(list, axis.colour), 0);
        // The gizmo only adds shapes to the draw list and submits no ImGui items, so nothing
        // reports as hovered.
        EXPECT_FALSE(ImGui::IsAnyItemHovered());
        ImGui::End();
        // Render closes each frame, so the next NewFrame starts from a finished frame.
        ImGui::Render();
    }
    ImGui::DestroyContext();
}

}  // namespace
}  // namespace kivo
