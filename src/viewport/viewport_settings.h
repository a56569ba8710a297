// The viewport's view settings: overlays, the transform gizmo's operation and space, and the
// snap steps. The editor owns one record; the viewport, toolbar, menus and Tools panel change it.
// Plain data only; nothing here draws or reads input.
#pragma once

#include <cstdint>

namespace kivo {

// Any other stored value is treated as Move.
enum class GizmoOperation : int32_t { Move = 0, Rotate = 1, Scale = 2 };
enum class GizmoSpace : int32_t { World = 0, Local = 1 };

struct ViewportSettings {
    bool showGrid = true;
    bool wireframe = false;
    bool xray = false;
    GizmoOperation gizmoOperation = GizmoOperation::Move;
    GizmoSpace gizmoSpace = GizmoSpace::World;
    bool snap = false;
    float moveStep = 0.25f;    // scene units
    float rotateStep = 15.0f;  // degrees
    float scaleStep = 0.1f;    // change of the scale factor
};

}  // namespace kivo
