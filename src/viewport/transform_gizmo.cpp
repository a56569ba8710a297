/*
 * Draws ImGui move, rotate or scale handles over a viewport and turns mouse drags on them into a
 * new model matrix. Each frame gizmoManipulate first applies the drag in progress through
 * dragMatrix, then rebuilds the layout from the possibly changed matrix, hit-tests handles with
 * gizmoHandleAt when no drag runs, may start one with startDrag, and finally draws. A drag keeps
 * its start matrix, mouse and hit values in the TransformGizmo, so each frame rebuilds the result
 * from those starting values instead of adding to last frame's matrix. Only rotation also carries
 * an angle from frame to frame.
 */
#include "viewport/transform_gizmo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <imgui.h>

namespace kivo {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kPickTolerance = 8.0f;      // points from a handle's line that still hit it
constexpr float kHandleStart = 0.2f;        // arrows and scale lines start this far out (× length)
constexpr float kArrowHead = 14.0f;         // arrow head length in points
constexpr float kArrowHalfWidth = 6.0f;
constexpr float kPlaneNear = 0.25f;         // plane handle square, in handle lengths
constexpr float kPlaneFar = 0.55f;
constexpr float kScreenRingScale = 1.2f;    // screen ring radius in handle lengths
constexpr float kScaleBoxHalf = 5.0f;       // scale handle box half size in points
constexpr float kUniformRadius = 9.0f;      // centre disc of uniform scale, points
constexpr float kHiddenAxis = 0.2f;         // an axis shorter on screen (× length) is hidden
constexpr float kHiddenPlane = 0.2f;        // |cos| between plane normal and sight below: hidden
constexpr int kRingSegments = 64;
constexpr float kRingBackLimit = -0.15f;    // cos of the sight line below which a ring point is "behind"

// Entry i colours every handle of axis i; kHighlight replaces that colour on the hovered or
// dragged handle.
constexpr ImU32 kAxisColours[3] = {IM_COL32(0xE6, 0x46, 0x50, 0xFF), IM_COL32(0x78, 0xC8, 0x3C, 0xFF),
                                   IM_COL32(0x46, 0x82, 0xEB, 0xFF)};
constexpr ImU32 kHighlight = IM_COL32(0xFF, 0xD7, 0x1A, 0xFF);
constexpr ImU32 kScreenRingColour = IM_COL32(0xDC, 0xDC, 0xDC, 0xC8);
constexpr ImU32 kCentreColour = IM_COL32(0xF0, 0xF0, 0xF0, 0xE6);

// Rejects a layout for a non-finite matrix and any drag result that is not finite, so NaN or
// infinity never reaches the caller's matrix.
bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

ImVec2 toIm(const glm::vec2& v) { return ImVec2(v.x, v.y); }

// Replaces only the alpha byte; withAlpha(c, 0x50) keeps c's RGB at 80/255, about 31% opacity.
ImU32 withAlpha(ImU32 colour, unsigned alpha) {
    return (colour & ~IM_COL32_A_MASK) | (ImU32(alpha) << IM_COL32_A_SHIFT);
}

// Any operation value other than Rotate or Scale is treated as Move, so an out-of-range setting
// still gives working handles.
GizmoOperation normalised(GizmoOperation op) {
    return op == GizmoOperation::Rotate || op == GizmoOperation::Scale ? op : GizmoOperation::Move;
}

// Plane handles map to their normal axis, so MoveYZ gives 0 because it is normal to X;
// RotateScreen, ScaleUniform and None give -1.
int handleIndex(GizmoHandle h) {
    switch (h) {
        case GizmoHandle::MoveX: case GizmoHandle::MoveYZ: case GizmoHandle::RotateX: case GizmoHandle::ScaleX:
            return 0;
        case GizmoHandle::MoveY: case GizmoHandle::MoveZX: case GizmoHandle::RotateY: case GizmoHandle::ScaleY:
            return 1;
        case GizmoHandle::MoveZ: case GizmoHandle::MoveXY: case GizmoHandle::RotateZ: case GizmoHandle::ScaleZ:
            return 2;
        default:
            return -1;
    }
}

// Relies on each group's enumerators being consecutive in X, Y, Z order; handleFor(MoveYZ, 2) has
// to land on MoveXY.
GizmoHandle handleFor(GizmoHandle first, int index) { return GizmoHandle(int32_t(first) + index); }

// These range tests rely on the same declaration order, and isRing counts RotateScreen as the last
// ring.
bool isMoveAxis(GizmoHandle h) { return h >= GizmoHandle::MoveX && h <= GizmoHandle::MoveZ; }
bool isMovePlane(GizmoHandle h) { return h >= GizmoHandle::MoveYZ && h <= GizmoHandle::MoveXY; }
bool isRing(GizmoHandle h) { return h >= GizmoHandle::RotateX && h <= GizmoHandle::RotateScreen; }
bool isScaleAxis(GizmoHandle h) { return h >= GizmoHandle::ScaleX && h <= GizmoHandle::ScaleZ; }

// Plane i is normal to axis i and moves along the next two axes in cyclic order.
void planeDirections(const GizmoLayout& layout, int i, glm::vec3* u, glm::vec3* v) {
    *u = layout.axes[(i + 1) % 3];
    *v = layout.axes[(i + 2) % 3];
}

// Corners go round the square in order, so pointInQuad and AddQuad see a simple outline; with
// worldLength 2 the square spans 0.5 to 1.1 along both in-plane axes. Fails if any corner cannot
// be projected.
bool planeCorners(const GizmoInput& input, const GizmoLayout& layout, int i, glm::vec2 corners[4]) {
    glm::vec3 u, v;
    planeDirections(layout, i, &u, &v);
    const float a = kPlaneNear * layout.worldLength, b = kPlaneFar * layout.worldLength;
    const glm::vec3 points[4] = {layout.origin + u * a + v * a, layout.origin + u * b + v * a,
                                 layout.origin + u * b + v * b, layout.origin + u * a + v * b};
    for (int k = 0; k < 4; ++k)
        if (!gizmoProjectPoint(input, points[k], &corners[k])) return false;
    return true;
}

// The ring about axis i on screen. Points on the half turned away from the viewer are marked,
// so that they neither hide nor take clicks from the handles in front; a ring seen nearly
// face-on is all front.
struct RingOnScreen {
    glm::vec2 points[kRingSegments];
    bool front[kRingSegments];
};

// Removes the axis component from the next axis to get e1, so e1 and e2 are perpendicular to the
// axis even when local axes from a sheared matrix are not. Fails if that remainder vanishes or any
// point cannot be projected, and the ring is then neither drawn nor pickable.
bool ringOnScreen(const GizmoInput& input, const GizmoLayout& layout, int i, RingOnScreen* ring) {
    const glm::vec3 axis = layout.axes[i];
    glm::vec3 e1 = layout.axes[(i + 1) % 3] - axis * glm::dot(layout.axes[(i + 1) % 3], axis);
    if (glm::length(e1) < 1e-6f) return false;
    e1 = glm::normalize(e1);
    const glm::vec3 e2 = glm::cross(axis, e1);
    for (int k = 0; k < kRingSegments; ++k) {
        const float t = 2.0f * kPi * float(k) / float(kRingSegments);
        const glm::vec3 radial = e1 * std::cos(t) + e2 * std::sin(t);
        if (!gizmoProjectPoint(input, layout.origin + radial * layout.worldLength, &ring->points[k])) return false;
        // towardEye is unit length, so the dot is a cosine; points down to -0.15 still count as
        // front, which keeps a ring seen face-on, where every dot is near 0, all front.
        ring->front[k] = glm::dot(radial, layout.towardEye) >= kRingBackLimit;
    }
    return true;
}

// Screen distance to the front part of a ring; infinite when none of it faces the viewer.
float frontRingDistance(const RingOnScreen& ring, const glm::vec2& mouse) {
    // A segment counts only when both ends are front, so a ring wholly behind stays at infinity
    // and loses every comparison in gizmoHandleAt.
    float best = std::numeric_limits<float>::infinity();
    for (int k = 0; k < kRingSegments; ++k) {
        const int next = (k + 1) % kRingSegments;
        if (ring.front[k] && ring.front[next])
            best = std::min(best, std::sqrt(pointSegmentDistanceSq(mouse, ring.points[k], ring.points[next])));
    }
    return best;
}

void drawRing(ImDrawList* dl, const RingOnScreen& ring, ImU32 colour, float thickness) {
    ImVec2 pts[kRingSegments + 1];
    for (int k = 0; k < kRingSegments; ++k) pts[k] = toIm(ring.points[k]);
    // The whole ring is drawn faintly first, so its back half stays visible under the full-colour
    // front runs.
    dl->AddPolyline(pts, kRingSegments, withAlpha(colour, 0x50), ImDrawFlags_Closed, 1.5f);
    int start = -1;
    // Starting just after a back point makes sure no front run is split by the wrap from the last
    // array index to index 0.
    for (int k = 0; k < kRingSegments && start < 0; ++k)
        if (!ring.front[k]) start = k;
    if (start < 0) {
        dl->AddPolyline(pts, kRingSegments, colour, ImDrawFlags_Closed, thickness);
        return;
    }
    // Walk once round from a back point, drawing each run of front points as an open line.
    int count = 0;
    for (int step = 1; step <= kRingSegments; ++step) {
        const int k = (start + step) % kRingSegments;
        if (ring.front[k]) pts[count++] = toIm(ring.points[k]);
        // A run ends at the next back point or on the final step, which lands on the start, itself
        // a back point; a single-point run makes no segment and is skipped.
        if ((!ring.front[k] || step == kRingSegments) && count > 0) {
            if (count > 1) dl->AddPolyline(pts, count, colour, ImDrawFlags_None, thickness);
            count = 0;
        }
    }
}

// Screen segment that picks an axis handle: from near the centre to the arrow tip or box.
void axisPickSegment(const GizmoLayout& layout, int i, bool arrow, glm::vec2* a, glm::vec2* b) {
    // The segment begins at kHandleStart of the way out, so a click on the centre itself does not
    // hit an axis, and for move handles it reaches past the end by the arrow head. For an axis 100
    // points long, picks run from 20 to 114 points from the centre.
    const glm::vec2 d = layout.axisEnds[i] - layout.screenOrigin;
    *a = layout.screenOrigin + d * kHandleStart;
    const float len = glm::length(d);
    *b = layout.axisEnds[i] + (arrow && len > 0.0f ? d / len * kArrowHead : glm::vec2(0.0f));
}

// Inclusive on all four edges.
bool insideRect(const GizmoInput& input, const glm::vec2& p) {
    return p.x >= input.rectPos.x && p.y >= input.rectPos.y && p.x <= input.rectPos.x + input.rectSize.x &&
           p.y <= input.rectPos.y + input.rectSize.y;
}

// Fills the drag's start values from the press; false when the view gives no start point.
bool startDrag(TransformGizmo& g, GizmoHandle handle, const GizmoInput& input, const GizmoLayout& layout,
               const glm::mat4& matrix) {
    // Each branch stores only what dragMatrix needs for that handle kind. active is set only at
    // the end, so a false return starts no drag, though some start fields may already have been
    // overwritten.
    Ray ray;
    if (!gizmoScreenRay(input, input.mouse, &ray)) return false;
    g.startMatrix = matrix;
    g.dragOrigin = layout.origin;
    g.startWorldLength = layout.worldLength;
    g.startMouse = input.mouse;
    const int i = handleIndex(handle);
    if (isMoveAxis(handle) || isScaleAxis(handle)) {
        g.dragAxis = layout.axes[i];
        // Later frames subtract startParameter, so the object moves by the cursor's travel along
        // the axis instead of jumping to it.
        if (!closestLineParameter(ray, g.dragOrigin, g.dragAxis, &g.startParameter)) return false;
    } else if (isMovePlane(handle)) {
        g.dragAxis = layout.axes[i];
        planeDirections(layout, i, &g.dragAxisU, &g.dragAxisV);
        if (!rayPlaneIntersection(ray, g.dragOrigin, g.dragAxis, &g.startHit)) return false;
    } else if (isRing(handle)) {
        // The screen ring turns about the direction toward the eye, so its plane faces the viewer.
        g.dragAxis = handle == GizmoHandle::RotateScreen ? layout.towardEye : layout.axes[i];
        glm::vec3 hit;
        if (!rayPlaneIntersection(ray, g.dragOrigin, g.dragAxis, &hit)) return false;
        g.startVector = hit - g.dragOrigin;
        // A press at the centre itself gives no reference direction to measure angles from, so the
        // drag is refused.
        if (glm::length(g.startVector) < 1e-6f * g.startWorldLength) return false;
        g.lastAngle = 0.0f;
        g.totalAngle = 0.0f;
    } else if (handle != GizmoHandle::ScaleUniform) {
        return false;
    }
    g.active = handle;
    return true;
}

// The matrix for the drag's state and this frame's mouse; false when the view gives no answer.
bool dragMatrix(TransformGizmo& g, const ViewportSettings& settings, const GizmoInput& input, float sizePoints,
                glm::mat4* out) {
    const GizmoHandle h = g.active;
    const bool snap = settings.snap;
    glm::mat4 m = g.startMatrix;
    if (h == GizmoHandle::ScaleUniform) {
        // Uniform scale ignores the 3D view: moving right by one gizmo size doubles the object.
        // With sizePoints 100, 50 points right gives 1.5, and 150 points left gives -0.5, which is
        // raised to kGizmoMinScaleFactor.
        float factor = 1.0f + (input.mouse.x - g.startMouse.x) / std::max(sizePoints, 1.0f);
        factor = snap ? snapScaleFactor(factor, settings.scaleStep) : std::max(factor, kGizmoMinScaleFactor);
        *out = m * glm::scale(glm::mat4(1.0f), glm::vec3(factor));
        return true;
    }
    Ray ray;
    if (!gizmoScreenRay(input, input.mouse, &ray)) return false;
    if (isMoveAxis(h) || isScaleAxis(h)) {
        float s = 0.0f;
        if (!closestLineParameter(ray, g.dragOrigin, g.dragAxis, &s)) return false;
        const float change = s - g.startParameter;
        if (isMoveAxis(h)) {
            const float d = snap ? snapToStep(change, settings.moveStep) : change;
            // Only the translation column changes, so rotation and scale stay exactly as at the
            // start.
            m[3] = glm::vec4(glm::vec3(g.startMatrix[3]) + g.dragAxis * d, g.startMatrix[3].w);
        } else {
            // One handle length of travel doubles that axis; with worldLength 2 a change of 1
            // gives factor 1.5.
            float factor = 1.0f + change / g.startWorldLength;
            factor = snap ? snapScaleFactor(factor, settings.scaleStep) : std::max(factor, kGizmoMinScaleFactor);
            glm::vec3 scale(1.0f);
            scale[handleIndex(h)] = factor;
            m = g.startMatrix * glm::scale(glm::mat4(1.0f), scale);
        }
    } else if (isMovePlane(h)) {
        glm::vec3 hit;
        if (!rayPlaneIntersection(ray, g.dragOrigin, g.dragAxis, &hit)) return false;
        const glm::vec3 d = hit - g.startHit;
        float a = glm::dot(d, g.dragAxisU), b = glm::dot(d, g.dragAxisV);
        if (snap) {
            a = snapToStep(a, settings.moveStep);
            b = snapToStep(b, settings.moveStep);
        }
        m[3] = glm::vec4(glm::vec3(g.startMatrix[3]) + g.dragAxisU * a + g.dragAxisV * b, g.startMatrix[3].w);
    } else if (isRing(h)) {
        glm::vec3 hit;
        if (!rayPlaneIntersection(ray, g.dragOrigin, g.dragAxis, &hit)) return false;
        // Unwrapped across frames so that a drag can turn past half a turn.
        const float angle = ringAngle(g.dragOrigin, g.dragAxis, g.startVector, hit);
        // wrapAngle brings each frame's step into -π..π, so crossing ringAngle's ±π seam adds a
        // small step rather than a full turn; three quarters of a turn in small steps totals 3π/2
        // instead of -π/2.
        g.totalAngle += wrapAngle(angle - g.lastAngle);
        g.lastAngle = angle;
        const float applied =
            snap ? glm::radians(snapToStep(glm::degrees(g.totalAngle), settings.rotateStep)) : g.totalAngle;
        // Rotates about the gizmo origin, not the world origin, and multiplies on the left, so the
        // axis acts as a world direction, as the layout axes are.
        const glm::mat4 turn = glm::translate(glm::mat4(1.0f), g.dragOrigin) *
                               glm::rotate(glm::mat4(1.0f), applied, g.dragAxis) *
                               glm::translate(glm::mat4(1.0f), -g.dragOrigin);
        m = turn * g.startMatrix;
    } else {
        return false;
    }
    *out = m;
    return true;
}

void drawGizmo(ImDrawList* dl, const GizmoInput& input, const GizmoLayout& layout, GizmoOperation op,
               float sizePoints, GizmoHandle highlight) {
    // Keeps every handle inside the viewport rectangle.
    dl->PushClipRect(toIm(input.rectPos), toIm(input.rectPos + input.rectSize), true);
    auto colourOf = [&](GizmoHandle h, ImU32 base) { return h == highlight ? kHighlight : base; };
    const glm::vec2 o = layout.screenOrigin;
    // Planes are drawn before axes, so the arrows sit on top of the translucent squares.
    if (op == GizmoOperation::Move) {
        for (int i = 0; i < 3; ++i) {
            glm::vec2 c[4];
            if (!layout.planeVisible[i] || !planeCorners(input, layout, i, c)) continue;
            const GizmoHandle h = handleFor(GizmoHandle::MoveYZ, i);
            const ImU32 col = colourOf(h, kAxisColours[i]);
            dl->AddQuadFilled(toIm(c[0]), toIm(c[1]), toIm(c[2]), toIm(c[3]), withAlpha(col, h == highlight ? 0xA0 : 0x50));
            dl->AddQuad(toIm(c[0]), toIm(c[1]), toIm(c[2]), toIm(c[3]), col, 1.5f);
        }
        for (int i = 0; i < 3; ++i) {
            if (!layout.axisVisible[i]) continue;
            const ImU32 col = colourOf(handleFor(GizmoHandle::MoveX, i), kAxisColours[i]);
            const glm::vec2 end = layout.axisEnds[i];
            // A visible axis end lies at least kHiddenAxis times the size from the centre, so this
            // never normalises a zero vector.
            const glm::vec2 dir = glm::normalize(end - o);
            const glm::vec2 side(-dir.y, dir.x);
            dl->AddLine(toIm(o + (end - o) * kHandleStart), toIm(end), col, 3.0f);
            dl->AddTriangleFilled(toIm(end + dir * kArrowHead), toIm(end + side * kArrowHalfWidth),
                                  toIm(end - side * kArrowHalfWidth), col);
        }
        dl->AddCircleFilled(toIm(o), 4.0f, kCentreColour, 12);
    } else if (op == GizmoOperation::Rotate) {
        dl->AddCircle(toIm(o), kScreenRingScale * sizePoints, colourOf(GizmoHandle::RotateScreen, kScreenRingColour),
                      kRingSegments, GizmoHandle::RotateScreen == highlight ? 3.5f : 2.0f);
        RingOnScreen ring;
        for (int i = 0; i < 3; ++i) {
            if (!ringOnScreen(input, layout, i, &ring)) continue;
            const GizmoHandle h = handleFor(GizmoHandle::RotateX, i);
            drawRing(dl, ring, colourOf(h, kAxisColours[i]), h == highlight ? 3.5f : 2.5f);
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            if (!layout.axisVisible[i]) continue;
            const ImU32 col = colourOf(handleFor(GizmoHandle::ScaleX, i), kAxisColours[i]);
            const glm::vec2 end = layout.axisEnds[i];
            dl->AddLine(toIm(o + (end - o) * kHandleStart), toIm(end), col, 3.0f);
            dl->AddRectFilled(toIm(end - glm::vec2(kScaleBoxHalf)), toIm(end + glm::vec2(kScaleBoxHalf)), col);
        }
        dl->AddCircleFilled(toIm(o), kUniformRadius, colourOf(GizmoHandle::ScaleUniform, kCentreColour), 20);
    }
    dl->PopClipRect();
}

}  // namespace

void beginGizmoFrame(TransformGizmo& gizmo) { gizmo.hovered = GizmoHandle::None; }

bool isGizmoHot(const TransformGizmo& gizmo) {
    return gizmo.hovered != GizmoHandle::None || gizmo.active != GizmoHandle::None;
}

bool isGizmoUsing(const TransformGizmo& gizmo) { return gizmo.active != GizmoHandle::None; }

bool gizmoManipulate(TransformGizmo& gizmo, const ViewportSettings& settings, const GizmoInput& input,
                     ImDrawList* drawList, glm::mat4* matrix) {
    // Cleared first, so an early return or a running drag reports no hover.
    gizmo.hovered = GizmoHandle::None;
    if (!matrix) return false;
    const GizmoOperation op = normalised(settings.gizmoOperation);
    const GizmoSpace space = settings.gizmoSpace == GizmoSpace::Local ? GizmoSpace::Local : GizmoSpace::World;
    // A non-finite size or one below 1 point is replaced by 1, so divisions by the size stay
    // finite.
    const float size = std::isfinite(gizmo.sizePoints) && gizmo.sizePoints > 1.0f ? gizmo.sizePoints : 1.0f;

    // A release ends the drag with the result of the last frame it moved in.
    if (gizmo.active != GizmoHandle::None && (input.mouseReleased || !input.mouseDown)) gizmo.active = GizmoHandle::None;

    bool changed = false;
    // While paused the drag stays active, but the matrix is left as it is.
    if (gizmo.active != GizmoHandle::None && !input.paused) {
        glm::mat4 next;
        // The matrix is written only for a finite result that differs, so the return value means a
        // real change.
        if (dragMatrix(gizmo, settings, input, size, &next) && finite(next) && next != *matrix) {
            *matrix = next;
            changed = true;
        }
    }

    GizmoLayout layout;
    // The layout uses the matrix after this frame's drag, so the handles follow the object in the
    // same frame.
    const bool shown = computeGizmoLayout(input, *matrix, op, space, size, &layout);
    if (gizmo.active == GizmoHandle::None && shown && input.mouseAvailable && insideRect(input, input.mouse)) {
        gizmo.hovered = gizmoHandleAt(input, layout, op, size, input.mouse);
        // The button has to be both just pressed and still down; a drag that fails to start leaves
        // only the hover.
        if (gizmo.hovered != GizmoHandle::None && input.mousePressed && input.mouseDown)
            startDrag(gizmo, gizmo.hovered, input, layout, *matrix);
    }
    if (shown && drawList)
        drawGizmo(drawList, input, layout, op, size, gizmo.active != GizmoHandle::None ? gizmo.active : gizmo.hovered);
    return changed;
}

bool gizmoProjectPoint(const GizmoInput& input, const glm::vec3& world, glm::vec2* screen) {
    // Fails for points on or behind the camera plane, where w is not positive; screen y is flipped
    // because NDC y points up. NDC (0.5, 0.5) in a 200×100 rect at (10, 20) maps to (160, 45).
    const glm::vec4 c = input.proj * (input.view * glm::vec4(world, 1.0f));
    if (!(c.w > 1e-6f)) return false;
    const glm::vec2 ndc(c.x / c.w, c.y / c.w);
    const glm::vec2 p(input.rectPos.x + (ndc.x * 0.5f + 0.5f) * input.rectSize.x,
                      input.rectPos.y + (0.5f - ndc.y * 0.5f) * input.rectSize.y);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    *screen = p;
    return true;
}

bool gizmoScreenRay(const GizmoInput& input, const glm::vec2& screen, Ray* ray) {
    if (!(input.rectSize.x > 0.0f) || !(input.rectSize.y > 0.0f)) return false;
    const float x = (screen.x - input.rectPos.x) / input.rectSize.x * 2.0f - 1.0f;
    const float y = 1.0f - (screen.y - input.rectPos.y) / input.rectSize.y * 2.0f;
    // Unprojects the cursor at NDC depth -1 and +1 and uses the line between them, which works for
    // perspective and orthographic projections alike; the ray starts on the near plane.
    const glm::mat4 inverse = glm::inverse(input.proj * input.view);
    const glm::vec4 nearPoint = inverse * glm::vec4(x, y, -1.0f, 1.0f);
    const glm::vec4 farPoint = inverse * glm::vec4(x, y, 1.0f, 1.0f);
    if (std::fabs(nearPoint.w) < 1e-12f || std::fabs(farPoint.w) < 1e-12f) return false;
    const glm::vec3 a = glm::vec3(nearPoint) / nearPoint.w, b = glm::vec3(farPoint) / farPoint.w;
    const glm::vec3 d = b - a;
    const float len = glm::length(d);
    if (!finite(a) || !std::isfinite(len) || len <= 0.0f) return false;
    *ray = Ray{a, d / len};
    return true;
}

bool gizmoWorldPerPoint(const GizmoInput& input, const glm::vec3& world, float* unitsPerPoint) {
    const glm::vec4 c = input.proj * (input.view * glm::vec4(world, 1.0f));
    if (!(c.w > 1e-6f)) return false;
    // The visible height at clip w is 2w / proj[1][1], spread over rectSize.y points: with
    // proj[1][1] 1, w 10 and a 500-point-tall viewport, one point is 0.04 world units.
    const float units = 2.0f * c.w / (input.proj[1][1] * input.rectSize.y);
    if (!std::isfinite(units) || !(units > 0.0f)) return false;
    *unitsPerPoint = units;
    return true;
}

bool closestLineParameter(const Ray& ray, const glm::vec3& origin, const glm::vec3& direction, float* s) {
    const glm::vec3 w0 = origin - ray.origin;
    const float b = glm::dot(direction, ray.direction);
    const float denom = 1.0f - b * b;  // both unit: |d|²|r|² - (d·r)²
    if (!(denom > 1e-6f)) return false;
    // s is the parameter on the line at its closest approach to the ray, from setting both
    // connecting-vector dot products to zero; it assumes both directions are unit, and parallel
    // lines fail above.
    const float value = (b * glm::dot(ray.direction, w0) - glm::dot(direction, w0)) / denom;
    if (!std::isfinite(value)) return false;
    *s = value;
    return true;
}

bool rayPlaneIntersection(const Ray& ray, const glm::vec3& planePoint, const glm::vec3& normal, glm::vec3* hit) {
    const float denom = glm::dot(normal, ray.direction);
    if (!(std::fabs(denom) > 1e-6f)) return false;
    // Hits behind the ray origin are rejected, as is a ray nearly parallel to the plane.
    const float t = glm::dot(planePoint - ray.origin, normal) / denom;
    if (!(t >= 0.0f) || !std::isfinite(t)) return false;
    const glm::vec3 p = ray.origin + ray.direction * t;
    if (!finite(p)) return false;
    *hit = p;
    return true;
}

float ringAngle(const glm::vec3& centre, const glm::vec3& axis, const glm::vec3& reference, const glm::vec3& point) {
    const glm::vec3 v = point - centre;
    const glm::vec3 r = reference - axis * glm::dot(reference, axis);
    const glm::vec3 p = v - axis * glm::dot(v, axis);
    // Both vectors are projected onto the plane normal to axis; atan2 of the axial triple product
    // and the dot gives a signed angle in -π..π, positive counter-clockwise about axis. A point on
    // or too near the axis gives 0.
    if (glm::dot(r, r) < 1e-20f || glm::dot(p, p) < 1e-20f) return 0.0f;
    const float angle = std::atan2(glm::dot(axis, glm::cross(r, p)), glm::dot(r, p));
    return std::isfinite(angle) ? angle : 0.0f;
}

float wrapAngle(float radians) {
    if (!std::isfinite(radians)) return 0.0f;
    // fmod keeps its argument's sign, so negatives move up by a full turn: -3π/2 becomes -π/2,
    // then 3π/2, and returns π/2.
    float a = std::fmod(radians + kPi, 2.0f * kPi);
    if (a < 0.0f) a += 2.0f * kPi;
    return a - kPi;
}

float snapToStep(float value, float step) {
    if (!(step > 0.0f) || !std::isfinite(step)) return value;
    // A zero, negative or non-finite step disables snapping; std::round takes halves away from
    // zero.
    return std::round(value / step) * step;
}

float snapScaleFactor(float factor, float step) {
    // Snaps the change from 1 rather than the factor: with step 0.25, factor 1.6 gives 0.6 / 0.25
    // = 2.4, rounded to 2, so 1.5.
    return std::max(1.0f + snapToStep(factor - 1.0f, step), kGizmoMinScaleFactor);
}

bool pointInQuad(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d) {
    const glm::vec2 q[4] = {a, b, c, d};
    bool positive = false, negative = false;
    // p is inside when no two edges see it on opposite sides; points on an edge count as inside,
    // and this holds for convex quads of either winding.
    for (int k = 0; k < 4; ++k) {
        const glm::vec2 e = q[(k + 1) % 4] - q[k], f = p - q[k];
        const float cross = e.x * f.y - e.y * f.x;
        positive = positive || cross > 0.0f;
        negative = negative || cross < 0.0f;
    }
    return !(positive && negative);
}

bool computeGizmoLayout(const GizmoInput& input, const glm::mat4& matrix, GizmoOperation operation,
                        GizmoSpace space, float sizePoints, GizmoLayout* layout) {
    if (!finite(matrix)) return false;
    GizmoLayout l;
    l.origin = glm::vec3(matrix[3]);
    float perPoint = 0.0f;
    if (!gizmoWorldPerPoint(input, l.origin, &perPoint)) return false;
    l.worldLength = sizePoints * perPoint;
    if (!gizmoProjectPoint(input, l.origin, &l.screenOrigin)) return false;

    // Scale always uses the matrix's own axes; the other operations use them only in local space.
    // A zero or non-finite column keeps the axis GizmoLayout starts with.
    const bool matrixAxes = normalised(operation) == GizmoOperation::Scale || space == GizmoSpace::Local;
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 column(matrix[i]);
        const float len = glm::length(column);
        if (matrixAxes && len > 1e-12f && std::isfinite(len)) l.axes[i] = column / len;
    }
    const glm::mat4 eye = glm::inverse(input.view);
    // Orthographically the eye direction is the camera's own Z axis in world space, the same for
    // every point; in perspective it runs from the gizmo origin to the camera position.
    const glm::vec3 toward = input.orthographic ? glm::vec3(eye[2]) : glm::vec3(eye[3]) - l.origin;
    const float towardLength = glm::length(toward);
    if (!(towardLength > 0.0f) || !std::isfinite(towardLength)) return false;
    l.towardEye = toward / towardLength;

    for (int i = 0; i < 3; ++i) {
        // An axis pointing nearly at the viewer projects shorter than kHiddenAxis of the size and
        // is hidden; its end is then set to the centre, so no stale point is read later.
        l.axisVisible[i] = gizmoProjectPoint(input, l.origin + l.axes[i] * l.worldLength, &l.axisEnds[i]) &&
                           glm::length(l.axisEnds[i] - l.screenOrigin) >= kHiddenAxis * sizePoints;
        if (!l.axisVisible[i]) l.axisEnds[i] = l.screenOrigin;
        // A plane whose normal is nearly perpendicular to the sight line is seen edge-on; |cos|
        // below 0.2 means about 78° or more.
        l.planeVisible[i] = std::fabs(glm::dot(l.axes[i], l.towardEye)) >= kHiddenPlane;
    }
    *layout = l;
    return true;
}

GizmoHandle gizmoHandleAt(const GizmoInput& input, const GizmoLayout& layout, GizmoOperation operation,
                          float sizePoints, const glm::vec2& mouse) {
    GizmoHandle best = GizmoHandle::None;
    // Starting at the tolerance means nothing farther than 8 points is picked; a later candidate
    // replaces an earlier one only when strictly closer.
    float bestDistance = kPickTolerance;
    auto consider = [&](GizmoHandle h, float distance) {
        if (distance < bestDistance) {
            bestDistance = distance;
            best = h;
        }
    };
    const GizmoOperation op = normalised(operation);
    if (op == GizmoOperation::Move) {
        for (int i = 0; i < 3; ++i) {
            glm::vec2 c[4];
            // A point inside a plane square scores 0, which no later candidate can beat, so planes
            // win over axes and the first square tested wins among overlaps.
            if (layout.planeVisible[i] && planeCorners(input, layout, i, c) && pointInQuad(mouse, c[0], c[1], c[2], c[3]))
                consider(handleFor(GizmoHandle::MoveYZ, i), 0.0f);
        }
    }
    if (op == GizmoOperation::Move || op == GizmoOperation::Scale) {
        const GizmoHandle first = op == GizmoOperation::Move ? GizmoHandle::MoveX : GizmoHandle::ScaleX;
        for (int i = 0; i < 3; ++i) {
            if (!layout.axisVisible[i]) continue;
            glm::vec2 a, b;
            axisPickSegment(layout, i, op == GizmoOperation::Move, &a, &b);
            consider(handleFor(first, i), std::sqrt(pointSegmentDistanceSq(mouse, a, b)));
        }
    }
    if (op == GizmoOperation::Scale) {
        const float d = glm::length(mouse - layout.screenOrigin);
        // Within the centre disc plus one point, uniform scale scores at most half the tolerance,
        // so it wins unless an axis segment is closer than 4 points.
        if (d <= kUniformRadius + 1.0f) consider(GizmoHandle::ScaleUniform, std::min(d, kPickTolerance * 0.5f));
    }
    if (op == GizmoOperation::Rotate) {
        // The screen ring scores its distance from the circle, inside or out; an axis ring
        // replaces it only when its front part is strictly closer.
        consider(GizmoHandle::RotateScreen,
                 std::fabs(glm::length(mouse - layout.screenOrigin) - kScreenRingScale * sizePoints));
        RingOnScreen ring;
        for (int i = 0; i < 3; ++i)
            if (ringOnScreen(input, layout, i, &ring))
                consider(handleFor(GizmoHandle::RotateX, i), frontRingDistance(ring, mouse));
    }
    return best;
}

}  // namespace kivo
