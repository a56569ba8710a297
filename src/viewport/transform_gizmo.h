// The transform gizmo drawn over the viewport image: arrows and plane handles to move, rings to
// rotate, handles to scale, in world or local axes, with optional snapping of the change since the
// press. The caller fills a plain input record each frame (mouse, image rectangle, camera) and
// passes a draw list; the gizmo reads no Dear ImGui input and submits no item. It edits one matrix
// and knows nothing about the scene, the selection or undo: the viewport applies the matrix.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "viewport/picking.h"
#include "viewport/viewport_settings.h"

struct ImDrawList;

namespace kivo {

enum class GizmoHandle : int32_t {
    None = 0,
    MoveX, MoveY, MoveZ,
    MoveYZ, MoveZX, MoveXY,  // plane handles, named by the two axes they move along
    RotateX, RotateY, RotateZ,
    RotateScreen,            // the outer ring: turns about the line of sight
    ScaleX, ScaleY, ScaleZ,
    ScaleUniform,            // the centre disc: one factor on all three local axes, from the sideways drag
};

// What the viewport tells the gizmo each frame. Points are screen points (draw-list coordinates);
// matrices are column-major, a right-handed view and an OpenGL projection (clip z -1 ... 1).
struct GizmoInput {
    glm::vec2 mouse{0.0f};
    bool mouseDown = false;      // left button held
    bool mousePressed = false;   // left button went down this frame
    bool mouseReleased = false;  // left button went up this frame
    // False while something else owns the mouse (a popup over the image, a camera drag): the
    // gizmo then shows no hover and starts no drag; a drag already running continues.
    bool mouseAvailable = true;
    // A modal dialog over the viewport: a drag waits where it is, and a release still ends it.
    bool paused = false;
    glm::vec2 rectPos{0.0f};   // top-left corner of the viewport image
    glm::vec2 rectSize{1.0f};  // its size
    glm::mat4 view{1.0f};
    glm::mat4 proj{1.0f};
    bool orthographic = false;
};

// Everything the gizmo remembers between frames; the viewport owns one by value.
struct TransformGizmo {
    float sizePoints = 80.0f;  // length of an axis handle on screen, whatever the distance

    GizmoHandle hovered = GizmoHandle::None;  // under the mouse at the last manipulation
    GizmoHandle active = GizmoHandle::None;   // being dragged; None when idle

    // The drag, measured from the press: every frame rebuilds the matrix from these values.
    glm::mat4 startMatrix{1.0f};
    glm::vec3 dragOrigin{0.0f};
    glm::vec3 dragAxis{0.0f};    // axis of a line or ring, normal of a plane (unit, world)
    glm::vec3 dragAxisU{0.0f};   // the two directions a plane handle moves along
    glm::vec3 dragAxisV{0.0f};
    glm::vec3 startVector{0.0f}; // ring: from the centre to the pressed point
    glm::vec3 startHit{0.0f};    // plane: the pressed point on the plane
    float startParameter = 0.0f; // line: ray parameter along the axis at the press
    float startWorldLength = 1.0f;  // world length of a handle at the press
    glm::vec2 startMouse{0.0f};
    float lastAngle = 0.0f;      // ring: angle seen in the previous frame (radians)
    float totalAngle = 0.0f;     // ring: unwrapped angle since the press (radians)
};

// Starts a frame: forgets the hover of the last frame, so a gizmo that is not drawn this frame
// does not keep the viewport's clicks. Call before gizmoManipulate (or instead of it).
void beginGizmoFrame(TransformGizmo& gizmo);
// Over a handle (as of the last gizmoManipulate) or dragging.
bool isGizmoHot(const TransformGizmo& gizmo);
// A drag is in progress: from the press on a handle to the release of the left button.
bool isGizmoUsing(const TransformGizmo& gizmo);

// One frame of the gizmo for `matrix` (the object's world matrix, or the gizmo's own during a
// drag): hover, press, drag and release, then drawing into `drawList` (may be null: no drawing).
// Returns true in frames where it wrote a different matrix; it writes the whole new matrix
// (translation, rotation, scale), rebuilt from the press, and never a non-finite one: when the
// view gives no usable answer (ray parallel to the plane, camera at the gizmo), the last matrix
// stays. A release ends the drag and keeps its result.
bool gizmoManipulate(TransformGizmo& gizmo, const ViewportSettings& settings, const GizmoInput& input,
                     ImDrawList* drawList, glm::mat4* matrix);

// ---- The maths, free of state ---------------------------------------------------------------

// Screen point of a world point, false when it is at or behind the eye.
bool gizmoProjectPoint(const GizmoInput& input, const glm::vec3& world, glm::vec2* screen);
// The ray from the eye through a screen point (parallel rays for an orthographic projection);
// false for a degenerate camera or an empty rectangle.
bool gizmoScreenRay(const GizmoInput& input, const glm::vec2& screen, Ray* ray);
// World units covered by one screen point at `world`; false when the point is at or behind the eye.
bool gizmoWorldPerPoint(const GizmoInput& input, const glm::vec3& world, float* unitsPerPoint);
// Parameter s of the point origin + s × direction (unit) nearest to the ray; false when the
// ray runs (nearly) parallel to the line.
bool closestLineParameter(const Ray& ray, const glm::vec3& origin, const glm::vec3& direction, float* s);
// Where the ray meets the plane, in front of the ray origin; false when parallel or behind.
bool rayPlaneIntersection(const Ray& ray, const glm::vec3& planePoint, const glm::vec3& normal, glm::vec3* hit);
// Signed angle (radians, -pi ... pi, counter-clockwise looking against `axis`) from `reference`
// to `point` - `centre`, both taken in the plane normal to the unit `axis`. 0 when either
// direction has no length in that plane.
float ringAngle(const glm::vec3& centre, const glm::vec3& axis, const glm::vec3& reference, const glm::vec3& point);
// An angle brought into -pi ... pi.
float wrapAngle(float radians);
// The nearest multiple of step; the value itself when step is not a positive finite number.
float snapToStep(float value, float step);
// A scale factor whose change from 1 is snapped to step, kept at least kGizmoMinScaleFactor.
float snapScaleFactor(float factor, float step);
constexpr float kGizmoMinScaleFactor = 0.001f;
// Whether p lies inside the convex quadrilateral a b c d (either winding).
bool pointInQuad(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d);

// Where the gizmo stands on screen this frame, shared by hit testing and drawing.
struct GizmoLayout {
    glm::vec3 origin{0.0f};
    glm::vec3 axes[3] = {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)};  // unit, world
    glm::vec3 towardEye{0.0f, 0.0f, 1.0f};  // unit, from the gizmo to the viewer
    float worldLength = 1.0f;               // world length of sizePoints at the origin
    glm::vec2 screenOrigin{0.0f};
    glm::vec2 axisEnds[3];    // screen end of each axis handle
    bool axisVisible[3] = {};  // false when the axis points (nearly) at the viewer
    bool planeVisible[3] = {}; // plane normal to axis i; false when seen (nearly) edge-on
};
// False when the matrix is not finite or the gizmo is at or behind the eye (nothing to show).
// Move and rotate use the matrix's axes in Local space and the world axes otherwise; scale
// always uses the matrix's axes (a zero-length axis falls back to the world axis).
bool computeGizmoLayout(const GizmoInput& input, const glm::mat4& matrix, GizmoOperation operation,
                        GizmoSpace space, float sizePoints, GizmoLayout* layout);
// The handle of `operation` nearest to `mouse` within the pick tolerance, or None.
GizmoHandle gizmoHandleAt(const GizmoInput& input, const GizmoLayout& layout, GizmoOperation operation,
                          float sizePoints, const glm::vec2& mouse);

}  // namespace kivo
