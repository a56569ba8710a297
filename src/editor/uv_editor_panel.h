// The "UV Editor" window: the texture coordinates of one mesh object drawn over its base colour
// texture, with picking, box selection, modal move / rotate / scale, flips, fit and weld in Edit
// Mode and a read-only preview in Object Mode. Every UV change goes through the document's undo.
// This pair holds the panel's state, its input and its edits; the geometry (picking, islands,
// transforms, weld) lives in uv_selection.h, the canvas maths in uv_view.h, the canvas drawing
// in uv_canvas.h and the modal transforms' arithmetic in uv_transform.h. The editor owns one
// panel and places its window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <imgui.h>

#include "editor/keyed_cache.h"
#include "editor/typed_values.h"
#include "editor/uv_canvas.h"
#include "editor/uv_selection.h"
#include "editor/uv_transform.h"
#include "editor/uv_view.h"
#include "viewport/panel_services.h"

namespace kivo {

struct EditorDocument;
struct SceneObject;
struct Mesh;

// What the panel shows this frame.
struct UvEditTarget {
    SceneObject* object = nullptr;
    Mesh* mesh = nullptr;
    std::vector<uint32_t> faces;  // candidate faces shown
    bool editMode = false;
};

// The faces shown are kept while the object, its mesh and (in Edit Mode) the vertex selection
// stay the same.
struct UvTargetKey {
    int32_t objectId = 0;
    uint64_t meshId = 0;
    uint64_t revision = 0;
    bool editMode = false;
    std::vector<uint8_t> vertexSelected;  // empty outside Edit Mode
    bool operator==(const UvTargetKey&) const = default;
};

// What the sidebar and the canvas read about the selection every frame, rebuilt only when the
// mesh (id or revision) or the selected points changed, so a frame with a large selection stays
// cheap.
struct UvSelectionKey {
    uint64_t meshId = 0;
    uint64_t revision = 0;
    std::vector<UvPoint> points;
    bool operator==(const UvSelectionKey&) const = default;
};
struct UvSelectionInfo {
    UvCornerFlags flags;
    glm::vec2 centre = glm::vec2(0.5f);
    size_t vertexCount = 0;
};

// The points under the mouse for the hover highlight, kept while nothing they depend on moved.
struct UvHoverKey {
    uint64_t meshId = 0;
    uint64_t revision = 0;
    glm::vec2 mouse = glm::vec2(0.0f);
    glm::vec2 canvasCentre = glm::vec2(0.0f);
    UvView view;
    ElementSelectMode mode = ElementSelectMode::Vertex;
    uint64_t facesStamp = 0;
    bool operator==(const UvHoverKey&) const = default;
};

struct UvEditorPanel {
    // Texture previews come from the services' renderer (none without one); the layout button
    // is hidden without their layout toggle.
    UvEditorPanel(EditorDocument* document, PanelServices services);

    EditorDocument* document;
    PanelServices services;
    glm::vec2 viewCenter = glm::vec2(0.5f);
    float zoom = 200.0f;
    bool refitPending = true;
    glm::vec2 canvasPos = glm::vec2(0.0f);
    glm::vec2 canvasSize = glm::vec2(1.0f);
    glm::vec2 fittedCanvasSize = glm::vec2(1.0f);
    int32_t lastObjectId = 0;
    uint64_t lastMeshId = 0;
    UvSelection selection;
    // The mesh id and revision the selection was last checked against: a mesh edited in place
    // (same id) can leave points behind that no longer exist.
    UvSelectionGuard selectionGuard;
    bool mousePressed = false;
    bool pressHitSelected = false;
    bool pressHandled = false;
    glm::vec2 pressPos = glm::vec2(0.0f);
    UvModalState modal = UvModalState::None;
    bool dragTransform = false;
    uint64_t transformMeshId = 0;
    std::vector<UvPoint> transformPoints;
    std::vector<glm::vec2> transformStartUvs;
    glm::vec2 pivot = glm::vec2(0.0f);
    glm::vec2 startMouseUv = glm::vec2(0.0f);
    UvAxisLock axisLock = UvAxisLock::Free;
    glm::vec2 boxStart = glm::vec2(0.0f);
    bool centerDragActive = false;
    ImGuiID centerDragItem = 0;  // the field of the pair whose move is open
    std::vector<glm::vec2> centerDragStartUvs;
    glm::vec2 centerDragStart = glm::vec2(0.0f);
    TypedValues typedCenter;  // the centre from when its text field took the keyboard
    // The document's count of commands recorded in the middle of an edit, as last seen.
    uint64_t seenCommandsInEdit = 0;

    KeyedCache<UvTargetKey, std::vector<uint32_t>> targetCache;
    KeyedCache<UvSelectionKey, UvSelectionInfo> selectionInfoCache;
    KeyedCache<UvHoverKey, std::vector<UvPoint>> hoverCache;
    KeyedCache<UvPictureKey, UvCanvasPicture> picture;

    // The window; `open` is its close box, `flags` the dock layer's window flags, `largeView`
    // whether the UV Editing layout is in force.
    void draw(bool* open, ImGuiWindowFlags flags = 0, bool largeView = false);
    UvEditTarget gatherTarget();
    void syncWithScene(const UvEditTarget& target);
    void drawSidebar(const UvEditTarget& target, bool largeView);
    void drawCanvas(const UvEditTarget& target);
    void handleInput(const UvEditTarget& target, bool hovered);
    void fitView(const UvEditTarget& target);
    std::vector<UvPoint> pickAt(const UvEditTarget& target, const glm::vec2& uv) const;
    void clickSelect(const UvEditTarget& target, const glm::vec2& uv, UvSelectOp op);
    void selectIsland(const UvEditTarget& target, const glm::vec2& uv, UvSelectOp op);
    void growToIslands(const UvEditTarget& target);
    std::vector<UvPoint> actionPoints(const UvEditTarget& target) const;
    void beginTransform(const UvEditTarget& target, UvModalState kind, bool byDrag);
    void updateTransform(const UvEditTarget& target);
    void endTransform(bool commit);
    // Abandons a box selection or a transform (the undo and redo keys call it first).
    void cancelTransform();
    // A command arrives from outside the panel while "Selection U/V" is typed: the field lets
    // go as a click elsewhere makes it, its move one entry. True when it did.
    bool letGoOfTypedField();
    void rotateSelection(const UvEditTarget& target, float degrees);
    void flipSelection(const UvEditTarget& target, bool flipU);
    void fitSelectionToUnit(const UvEditTarget& target);
    void weldSelected(const UvEditTarget& target);

    UvView view() const { return UvView{viewCenter, zoom}; }
    UvCanvasArea area() const { return UvCanvasArea{canvasPos, canvasSize, view()}; }
    glm::vec2 canvasCentre() const { return canvasPos + canvasSize * 0.5f; }
    glm::vec2 uvToScreenPos(const glm::vec2& uv) const;
    glm::vec2 screenToUvPos(const glm::vec2& screen) const;

    void status(const std::string& text) const;
    // Flags, centre and vertex count of the current selection on `mesh` (cached).
    const UvSelectionInfo& selectionInfo(const Mesh& mesh);
    // pickAt at the mouse, recomputed only when the mouse, view, mesh or mode changed.
    const std::vector<UvPoint>& hoverHits(const UvEditTarget& target, const glm::vec2& mouse);
    // The selection made valid for the target's mesh (pruned after any edit of the mesh).
    void guardSelection(const UvEditTarget& target);
    // Applies a one-shot transform to the action points under an undo label.
    void transformActionPoints(const UvEditTarget& target, const char* label, float degrees, const glm::vec2& scale);
};

}  // namespace kivo
