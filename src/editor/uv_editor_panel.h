// The "UV Editor" window: the texture coordinates of one mesh object drawn over its base colour
// texture, with picking, box selection, modal move / rotate / scale, flips, fit and weld in Edit
// Mode and a read-only preview in Object Mode. Every UV change goes through the document's undo.
// The geometry itself (picking, islands, transforms, weld) lives in uv_selection.h; the canvas
// maths in uv_view.h. The editor owns one panel and places its window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <imgui.h>

#include "editor/uv_selection.h"
#include "editor/uv_view.h"

namespace kivo {

struct EditorDocument;
struct Renderer;
struct SceneObject;
struct Mesh;

enum class UvModalState : int32_t { None = 0, Move = 1, Rotate = 2, Scale = 3, BoxSelect = 4 };

// What the panel shows this frame.
struct UvEditTarget {
    SceneObject* object = nullptr;
    Mesh* mesh = nullptr;
    std::vector<uint32_t> faces;  // candidate faces shown
    bool editMode = false;
};

// What the sidebar and the canvas read about the selection every frame, rebuilt only when the
// mesh (id or revision) or the selected points changed, so a frame with a large selection stays
// cheap.
struct UvSelectionInfo {
    uint64_t meshId = 0;
    uint64_t revision = 0;
    std::vector<UvPoint> points;
    uint64_t stamp = 0;  // raised whenever the info is rebuilt
    UvCornerFlags flags;
    glm::vec2 centre = glm::vec2(0.5f);
    size_t vertexCount = 0;
    bool valid = false;
};

// The faces shown, kept while the object, its mesh and the vertex selection stay the same.
struct UvTargetCache {
    int32_t objectId = 0;
    uint64_t meshId = 0;
    uint64_t revision = 0;
    bool editMode = false;
    std::vector<uint8_t> vertexSelected;
    std::vector<uint32_t> faces;
    uint64_t stamp = 0;  // raised whenever `faces` is rebuilt
    bool valid = false;
};

// The layout's drawing (faces, edges, points) as recorded primitives, replayed while the mesh,
// the faces shown, the selection, the mode and the view stay the same: a still frame with a
// large mesh costs a replay of at most one primitive per few pixels.
struct UvCanvasPrim {
    enum Kind : uint8_t { Line, Rect, Poly, Dot } kind = Line;
    ImU32 color = 0;
    float size = 1.0f;  // line thickness or dot radius
    ImVec2 a, b;
    uint32_t polyStart = 0, polyCount = 0;
};
struct UvCanvasPicture {
    uint64_t meshId = 0, revision = 0, targetStamp = 0, selectionStamp = 0;
    glm::vec2 canvasPos = glm::vec2(0.0f), canvasSize = glm::vec2(0.0f);
    UvView view;
    int32_t mode = -1;
    bool editMode = false;
    bool valid = false;
    std::vector<UvCanvasPrim> prims;
    std::vector<ImVec2> polyPoints;
};

// The points under the mouse for the hover highlight, kept while nothing they depend on moved.
struct UvHoverCache {
    uint64_t meshId = 0;
    uint64_t revision = 0;
    glm::vec2 mouse = glm::vec2(0.0f);
    glm::vec2 canvasCentre = glm::vec2(0.0f);
    UvView view;
    int32_t mode = -1;
    uint64_t targetStamp = 0;
    std::vector<UvPoint> hits;
    bool valid = false;
};

struct UvEditorPanel {
    std::function<void(const std::string&)> onStatus;
    std::function<void()> onToggleLayout;  // the layout button is hidden when empty
    bool largeView = false;
    // Flags of the docked window this frame (set by the editor with the window's place).
    ImGuiWindowFlags dockFlags = 0;
    EditorDocument* document = nullptr;
    Renderer* renderer = nullptr;  // texture previews; none drawn while null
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
    int32_t axisLock = -1;  // -1 free, 0 U only, 1 V only
    glm::vec2 boxStart = glm::vec2(0.0f);
    bool centerDragActive = false;
    std::vector<glm::vec2> centerDragStartUvs;
    glm::vec2 centerDragStart = glm::vec2(0.0f);

    UvSelectionInfo selectionInfoCache;
    UvHoverCache hoverCache;
    UvTargetCache targetCache;
    UvCanvasPicture picture;

    UvEditorPanel(EditorDocument* document, Renderer* renderer);

    // The window; `open` is its close box.
    void draw(bool* open);
    UvEditTarget gatherTarget();
    void syncWithScene(const UvEditTarget& target);
    void drawSidebar(const UvEditTarget& target);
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
    void rotateSelection(const UvEditTarget& target, float degrees);
    void flipSelection(const UvEditTarget& target, bool flipU);
    void fitSelectionToUnit(const UvEditTarget& target);
    void weldSelected(const UvEditTarget& target);

    UvView view() const { return UvView{viewCenter, zoom}; }
    glm::vec2 canvasCentre() const { return canvasPos + canvasSize * 0.5f; }
    glm::vec2 uvToScreenPos(const glm::vec2& uv) const;
    glm::vec2 screenToUvPos(const glm::vec2& screen) const;

    void status(const std::string& text) const;
    // Records the layout's primitives into `picture` for the current view.
    void recordLayout(const UvEditTarget& target);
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
