// The "Viewport" window: renders the document's scene through the renderer, shows the image,
// and turns the mouse over it into camera moves, click and rectangle selection, the transform
// gizmo's edits, the toolbar's settings and the axis gizmo's view presets. It does not place its
// window (the editor's dock layer does) and posts no status messages of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "document/editor_document.h"
#include "viewport/panel_services.h"
#include "viewport/picking.h"
#include "viewport/renderer.h"
#include "viewport/transform_gizmo.h"
#include "viewport/viewport_settings.h"

namespace kivo {

enum class NavigationMode : int32_t { None = 0, Orbit = 1, Pan = 2, Dolly = 3, Select = 4 };

struct GizmoObjectStart {
    int32_t objectId = 0;
    glm::mat4 startWorld{1.0f};
};

struct GizmoVertexStart {
    uint32_t vertex = 0;
    glm::vec3 startPosition{0.0f};  // mesh space
};

// A toolbar item's rectangle, relative to the image's top-left corner.
struct ToolbarItemRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
};

struct ViewportPanel {
    // Draws with the services' renderer and edits their viewport settings; both must be set.
    ViewportPanel(EditorDocument* document, const PanelServices& services);

    EditorDocument* document;
    Renderer* renderer;
    ViewportSettings* settings;
    glm::vec2 panelPos{0.0f};
    glm::vec2 panelSize{1.0f};
    bool imageHovered = false;
    bool canvasInput = false;
    bool toolbarHovered = false;
    NavigationMode navMode = NavigationMode::None;
    glm::vec2 boxStart{0.0f};
    bool boxDragging = false;

    bool gizmoDragActive = false;
    glm::mat4 gizmoStartMatrix{1.0f};
    glm::mat4 gizmoMatrix{1.0f};
    std::vector<GizmoObjectStart> objectStarts;
    std::vector<GizmoVertexStart> vertexStarts;
    TransformGizmo gizmo;
    // What picking keeps between clicks; every pick and box selection of the panel goes through it.
    PickCache pickCache;

    // The whole window for one frame; `extraWindowFlags` come from whoever places the window.
    void draw(int extraWindowFlags = 0);
    void frameAll();
    void frameSelected();
    PickContext cameraMatrices() const;
    // The edited mesh as picking sees it; empty outside Edit Mode or without an edited mesh.
    std::optional<PickMesh> editPickTarget();
    void clickSelect(const glm::vec2& m, SelectOp op);
    void boxSelect(const glm::vec2& a, const glm::vec2& b, SelectOp op);

    // Where the gizmo stands for the current selection; false when there is nothing to move.
    bool currentGizmoMatrix(glm::mat4* out);
    // The per-frame gizmo step: draw, start, apply and end a drag.
    void manipulateGizmo();
    // Writes the change D (since the drag began) into the scene from the recorded starts.
    void applyGizmoChange(const glm::mat4& matrix);

    void drawToolbar();
    // Places the next toolbar button of `label` after a gap, or on a new row when it would not fit.
    void wrapToolbarItem(const char* label, float gap);
    // Returns whether the mouse is over the axis gizmo's disc.
    bool drawNavigationGizmo();
    // Whether a screen point lies on an item of the toolbar as it was last drawn.
    bool overToolbar(const glm::vec2& point) const;

    // Toolbar row bookkeeping, valid while drawToolbar runs.
    float toolbarX0 = 0.0f;
    float toolbarRight = 0.0f;
    float toolbarY = 0.0f;
    // Where drawToolbar put its items, kept until it draws them again.
    std::vector<ToolbarItemRect> toolbarRects;
};

}  // namespace kivo
