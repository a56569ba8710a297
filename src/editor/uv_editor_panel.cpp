/*
 * Runs the UV Editor window frame by frame. draw gathers the target mesh and its shown faces,
 * reconciles the panel's state with the scene in syncWithScene, draws the sidebar's buttons and
 * selection-centre field, sizes the canvas (refitting the view when needed), then handles input
 * and draws the canvas. The selection, the modal state (box select or move/rotate/scale) and the
 * captured start UVs of a transform or centre drag persist across frames as members. Continuous
 * document edits begun by beginTransform or the centre field are ended by endTransform, the
 * field's deactivation or hand-over, letGoOfTypedField, or syncWithScene when the mesh they
 * captured is no longer editable. Caches keyed by mesh id, revision and stamps hold the target
 * faces, selection info, hover hits and recorded picture between frames.
 */
#include "editor/uv_editor_panel.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>  // GetTopMostPopupModal

#include "document/editor_document.h"
#include "editor/panel_widgets.h"
#include "viewport/renderer.h"

namespace kivo {

namespace {

// Pick radius in screen pixels. Dividing by zoom gives the radius in UV units: at a zoom of 300 px
// per UV unit, 9 px is 0.03.
constexpr float kPickPixels = 9.0f;
// A press must travel more than this many pixels before it becomes a box selection or a drag-move
// instead of a click.
constexpr float kDragPixels = 4.0f;

// The same label goes to beginContinuousEdit and endContinuousEdit, so a transform's begin and end
// always name the same edit.
const char* transformLabel(UvModalState kind) {
    switch (kind) {
        case UvModalState::Move:
            return "Move UVs";
        case UvModalState::Rotate:
            return "Rotate UVs";
        case UvModalState::Scale:
            return "Scale UVs";
        default:
            return "UV Edit";
    }
}

ImVec2 im(const glm::vec2& v) { return ImVec2(v.x, v.y); }

bool finite2(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Places toolbar buttons in a flow that wraps to a new line.
struct ToolbarRow {
    // The first button of a row never calls SameLine; each later one checks whether it still fits
    // after the previous button.
    bool placed = false;
    float rightEdge = 0.0f;

    // Window-local x of the content region's right edge, compared below against the previous
    // button's window-local right edge.
    ToolbarRow() : rightEdge(ImGui::GetContentRegionAvail().x + ImGui::GetCursorPosX()) {}

    bool button(const char* label, const char* tooltip, bool highlighted) {
        const ImGuiStyle& style = ImGui::GetStyle();
        if (placed) {
            const float width = ImGui::CalcTextSize(label).x + 2.0f * style.FramePadding.x;
            const float lastRight = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
            // Example: with rightEdge 300, the last button ending at 200, spacing 8 and an 80 px
            // label, 288 fits and the button stays on the line; a 100 px label wraps.
            if (rightEdge >= lastRight + style.ItemSpacing.x + width) {
                ImGui::SameLine();
            }
        }
        placed = true;
        if (highlighted) {
            // A highlighted button, the current select mode, uses the pressed-button colour; it is
            // pushed and popped around this one button only.
            ImGui::PushStyleColor(ImGuiCol_Button, style.Colors[ImGuiCol_ButtonActive]);
        }
        const bool pressed = ImGui::Button(label);
        if (highlighted) {
            ImGui::PopStyleColor();
        }
        ImGui::SetItemTooltip("%s", tooltip);
        return pressed;
    }
};

}  // namespace

UvEditorPanel::UvEditorPanel(EditorDocument* document_, PanelServices services_)
    : document(document_), services(std::move(services_)) {}

void UvEditorPanel::status(const std::string& text) const {
    // The status service is optional; without it messages are dropped.
    if (services.setStatus) {
        services.setStatus(text);
    }
}

const UvSelectionInfo& UvEditorPanel::selectionInfo(const Mesh& mesh) {
    // The flags, centre and vertex count are recomputed only when the mesh id, its revision or the
    // selected points differ from the cached key.
    return selectionInfoCache.get(UvSelectionKey{mesh.id, mesh.revision, selection.points}, [&](UvSelectionInfo& info) {
        info.flags = uvCornerFlags(mesh, selection);
        info.centre = uvSelectionCenter(mesh, selection);
        info.vertexCount = countSelectedVertices(mesh, selection);
    });
}

const std::vector<UvPoint>& UvEditorPanel::hoverHits(const UvEditTarget& target, const glm::vec2& mouse) {
    const Mesh& mesh = *target.mesh;
    // The key holds everything the pick depends on (mouse, canvas centre, view, select mode and
    // the shown-faces stamp), so a still mouse over a still mesh reuses the last hits.
    const UvHoverKey key{mesh.id,  mesh.revision, mouse, canvasCentre(), view(), document->state.edit.selectMode,
                         targetCache.stamp};
    return hoverCache.get(key, [&](std::vector<UvPoint>& hits) { hits = pickAt(target, screenToUvPos(mouse)); });
}

glm::vec2 UvEditorPanel::uvToScreenPos(const glm::vec2& uv) const { return uvToScreen(view(), canvasCentre(), uv); }

glm::vec2 UvEditorPanel::screenToUvPos(const glm::vec2& screen) const {
    return screenToUv(view(), canvasCentre(), screen);
}

UvEditTarget UvEditorPanel::gatherTarget() {
    UvEditTarget target;
    if (document == nullptr) {
        return target;
    }
    // In Edit Mode the target is the edited object; otherwise it is the active object, and only
    // while it is also selected.
    if (document->state.mode == EditorMode::Edit) {
        target.object = document->editedObject();
        target.editMode = true;
    } else {
        SceneObject* active = document->activeObject();
        if (active != nullptr && document->state.selection.isSelected(active->id)) {
            target.object = active;
        }
    }
    // Without a mesh the object is cleared too, so callers test only target.mesh.
    if (target.object != nullptr && target.object->mesh) {
        target.mesh = target.object->mesh.get();
        const Mesh& mesh = *target.mesh;
        // In Edit Mode the viewport's vertex selection is part of the key, so changing it there
        // recomputes the shown faces. Outside Edit Mode the empty vector leaves it out.
        UvTargetKey key{target.object->id, mesh.id, mesh.revision, target.editMode,
                        target.editMode ? document->state.edit.vertexSelected : std::vector<uint8_t>()};
        target.faces = targetCache.get(std::move(key), [&](std::vector<uint32_t>& faces) {
            faces = uvCandidateFaces(mesh, document->selectedFacesOf(*target.object));
        });
    } else {
        target.object = nullptr;
    }
    return target;
}

void UvEditorPanel::guardSelection(const UvEditTarget& target) {
    if (target.mesh != nullptr) {
        guardUvSelection(*target.mesh, selection, selectionGuard);
    } else if (!selection.points.empty()) {
        selection.points.clear();
    }
}

void UvEditorPanel::syncWithScene(const UvEditTarget& target) {
    // The id is 0 outside Edit Mode, so entering Edit Mode, leaving it or editing another object
    // clears the UV selection and refits the view.
    const int32_t id = target.editMode && target.object != nullptr ? target.object->id : 0;
    if (id != lastObjectId) {
        selection.points.clear();
        lastObjectId = id;
        refitPending = true;
    }
    // A new mesh id drops selected points that do not exist on the new mesh.
    if (target.mesh != nullptr && target.mesh->id != lastMeshId) {
        lastMeshId = target.mesh->id;
        pruneUvSelection(*target.mesh, selection);
    }
    // An edit of the same mesh (delete, merge, extrude in the viewport) keeps its id but can
    // remove faces or corners the selection still names; a transform or a drag of the centre
    // field running over such an edit would write to corners it never captured.
    const bool editedElsewhere = target.mesh != nullptr && target.mesh->id == selectionGuard.meshId &&
                                 target.mesh->revision != selectionGuard.revision;
    // editedElsewhere is taken before guardSelection hands selectionGuard to guardUvSelection, so
    // it compares against the revision last accepted.
    guardSelection(target);
    // A transform or centre drag stays valid only while Edit Mode shows the same mesh it captured,
    // and that mesh was not edited from outside meanwhile.
    const bool editable = target.editMode && target.mesh != nullptr && target.mesh->id == transformMeshId &&
                          !editedElsewhere;
    // The transform ends without restoring UVs, since its captured corners may no longer match the
    // mesh.
    if (isUvTransform(modal) && !editable) {
        document->endContinuousEdit(transformLabel(modal));
        modal = UvModalState::None;
    }
    if (centerDragActive && !editable) {
        document->endContinuousEdit("Move UVs");
        centerDragActive = false;
    }
    // A command recorded in the middle of a typed move has recorded the move so far as its own
    // entry; were the field to go on, Escape would take back a move that entry holds. Commands
    // that arrive from outside let go first (letGoOfTypedField); this catches any that does not.
    const bool editSplit = document->commandsInEdit != seenCommandsInEdit;
    seenCommandsInEdit = document->commandsInEdit;
    if (editSplit) {
        letGoOfTypedField();
    }
    // Box selection belongs to Edit Mode; a switch out mid-drag drops it.
    if (modal == UvModalState::BoxSelect && !target.editMode) {
        modal = UvModalState::None;
    }
}

bool UvEditorPanel::letGoOfTypedField() {
    // Returns false when the centre field does not hold the keyboard, so callers know whether
    // anything was let go.
    if (!fieldIsTyped(typedCenter.field)) {
        return false;
    }
    // The drag's edit is ended before the field is released, so the entry holds the move as typed
    // so far.
    if (centerDragActive) {
        document->endContinuousEdit("Move UVs");
        centerDragActive = false;
    }
    letGoOfField(typedCenter.field);
    // Forgets the field so later frames do not treat it as still typed.
    typedCenter.field = 0;
    return true;
}

void UvEditorPanel::draw(bool* open, ImGuiWindowFlags flags, bool largeView) {
    // The canvas handles the wheel and dragging itself, so the window must not scroll with them.
    if (!ImGui::Begin("UV Editor", open,
                      flags | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoFocusOnAppearing)) {
        // ImGui requires End after every Begin, including when the window is collapsed or hidden.
        ImGui::End();
        return;
    }
    const UvEditTarget target = gatherTarget();
    syncWithScene(target);
    if (target.mesh == nullptr) {
        ImGui::TextDisabled("Select a mesh object to see its UV layout.");
        ImGui::End();
        return;
    }
    // The sidebar is drawn above the canvas, so its buttons may change UVs before the canvas is
    // laid out and drawn.
    drawSidebar(target, largeView);
    // The sidebar may have moved or welded UVs.
    guardSelection(target);

    const char* transformHint =
        "Click / Enter: apply  \xC2\xB7  Right click / Esc: cancel  \xC2\xB7  X / Y: lock axis  \xC2\xB7  Ctrl: snap";
    const char* editHint = "Click: select  \xC2\xB7  Drag: move  \xC2\xB7  G / R / S: move, rotate, scale  \xC2\xB7  L / "
                           "double-click: island  \xC2\xB7  Wheel: zoom  \xC2\xB7  Right drag: pan";
    const char* hint = !target.editMode ? "Wheel: zoom  \xC2\xB7  Right/middle drag: pan"
                       : isUvTransform(modal) ? transformHint
                                            : editHint;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    float reserved = 0.0f;
    // Below 360 px of height the hint is left out so the canvas keeps the room.
    if (avail.y > 360.0f) {
        // In Edit Mode the taller of the two hints is reserved: the canvas must not change size
        // (and the layout shift under the mouse) when a transform starts or ends.
        float height = ImGui::CalcTextSize(hint, nullptr, false, avail.x).y;
        if (target.editMode) {
            height = std::max(ImGui::CalcTextSize(transformHint, nullptr, false, avail.x).y,
                              ImGui::CalcTextSize(editHint, nullptr, false, avail.x).y);
        }
        reserved = height + ImGui::GetStyle().ItemSpacing.y;
    } else {
        hint = nullptr;
    }
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    canvasPos = {cursor.x, cursor.y};
    // The canvas never gets smaller than 64 px on either side, even in a tiny window.
    canvasSize = {std::max(64.0f, avail.x), std::max(64.0f, avail.y - reserved)};

    // The view refits when the canvas changed by more than a quarter of its size at the last fit.
    // Example: fitted at 400 px wide, 520 px differs by 120 > 100 and refits, while 480 px does
    // not.
    if (std::fabs(canvasSize.x - fittedCanvasSize.x) > 0.25f * fittedCanvasSize.x ||
        std::fabs(canvasSize.y - fittedCanvasSize.y) > 0.25f * fittedCanvasSize.y) {
        refitPending = true;
    }
    if (refitPending) {
        fittedCanvasSize = canvasSize;
        fitView(target);
        refitPending = false;
    }

    // One invisible button covers the canvas and takes left, right and middle clicks. handleInput
    // and drawCanvas draw no items, so their item queries (IsItemActive, IsItemHovered) refer to
    // this button.
    ImGui::InvisibleButton("##uv_canvas", im(canvasSize),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    const bool hovered = ImGui::IsItemHovered();
    // Input comes before drawing so the canvas shows this frame's selection, transform and view.
    handleInput(target, hovered);
    drawCanvas(target);
    if (hint != nullptr) {
        disabledText(hint, true);
    }
    ImGui::End();
}

void UvEditorPanel::fitView(const UvEditTarget& target) {
    UvBounds bounds;
    // With no faces the bounds stay empty; fitUvView then decides the view.
    if (target.mesh != nullptr && !target.faces.empty()) {
        bounds = uvBounds(*target.mesh, target.faces);
    }
    const UvView fitted = fitUvView(bounds, canvasSize);
    viewCenter = fitted.center;
    zoom = fitted.zoom;
}

void UvEditorPanel::drawSidebar(const UvEditTarget& target, bool largeView) {
    ToolbarRow row;
    bool layoutButton = false;
    if (services.toggleUvEditingLayout) {
        layoutButton = true;
        if (row.button(largeView ? "Small View" : "Large View",
                       largeView ? "Back to the default layout"
                                 : "UV Editing layout: a large UV Editor beside the viewport",
                       false)) {
            services.toggleUvEditingLayout();
        }
    }
    // Outside Edit Mode the panel is a preview with no selection tools or centre field.
    if (!target.editMode) {
        if (layoutButton) {
            ImGui::SameLine();
        }
        ImGui::AlignTextToFramePadding();
        ImGui::TextDisabled("Preview. Enter Edit Mode (Tab) to arrange UVs.");
        return;
    }
    const ElementSelectMode mode = document->state.edit.selectMode;
    if (row.button("Point", "Select UV points (1). Points shared by neighboring faces move together.",
                   mode == ElementSelectMode::Vertex)) {
        document->setElementSelectMode(ElementSelectMode::Vertex);
    }
    if (row.button("Edge", "Select UV edges (2)", mode == ElementSelectMode::Edge)) {
        document->setElementSelectMode(ElementSelectMode::Edge);
    }
    if (row.button("Face", "Select faces (3). A face moves on its own, detached from its neighbors.",
                   mode == ElementSelectMode::Face)) {
        document->setElementSelectMode(ElementSelectMode::Face);
    }
    if (row.button("Island", "Grow the selection to whole UV islands (L over an island, or double-click)", false)) {
        growToIslands(target);
    }
    if (row.button("All", "Select all shown UVs (A). Alt+A: none", false)) {
        // All selects every point of the shown faces only, not of the whole mesh.
        selection.points = target.faces.empty() ? std::vector<UvPoint>() : allUvPoints(*target.mesh, target.faces);
    }
    if (row.button("Frame", "Fit the view to the UVs (Home)", false)) {
        fitView(target);
    }
    if (row.button("Rotate -90", "Rotate the selection 90 degrees clockwise", false)) {
        rotateSelection(target, -90.0f);
    }
    if (row.button("Rotate +90", "Rotate the selection 90 degrees counter-clockwise", false)) {
        rotateSelection(target, 90.0f);
    }
    if (row.button("Flip U", "Mirror the selection horizontally", false)) {
        flipSelection(target, true);
    }
    if (row.button("Flip V", "Mirror the selection vertically", false)) {
        flipSelection(target, false);
    }
    if (row.button("Fit 0-1", "Scale and move the selection to fill the 0..1 texture square", false)) {
        fitSelectionToUnit(target);
    }
    if (row.button("Weld", "Join split UV points of the same vertex (average position)", false)) {
        weldSelected(target);
    }
    // Weld and the other buttons may have changed points the selection names.
    guardSelection(target);

    if (selection.points.empty()) {
        // As tall as the field row, so the canvas does not jump when a selection starts.
        ImGui::AlignTextToFramePadding();
        ImGui::TextDisabled("Nothing selected (buttons act on all)");
        return;
    }
    Mesh& mesh = *target.mesh;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Selection U/V");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(12.0f * ImGui::GetFontSize());
    // A move of the centre changes no point's vertex, so the count read here still holds below.
    const UvSelectionInfo& info = selectionInfo(mesh);
    const glm::vec2 before = info.centre;
    const size_t vertexCount = info.vertexCount;
    float value[2] = {before.x, before.y};
    // beforeValues is the centre as the frame started, the reference checkedDrag compares against
    // to tell whether the field changed anything.
    const float beforeValues[2] = {before.x, before.y};
    // A centre from one end of the float range to the other moves the points further than the
    // range reaches: such a value is refused, as a text that is no number.
    const auto staysFinite = [&](const float* v) {
        const glm::dvec2 to(v[0], v[1]);
        return centerDragActive
                   ? uvMoveStaysFinite(mesh, selection, centerDragStartUvs, to - glm::dvec2(centerDragStart))
                   : uvMoveStaysFinite(mesh, selection, captureUvs(mesh, selection), to - glm::dvec2(before));
    };
    bool putBack = false;
    const bool changed = checkedDrag(typedCenter, "##uvcenter", value, beforeValues, 2, 0.005f, -kUnbounded,
                                     kUnbounded, "%.3f", false, &putBack, staysFinite);
    // The item id is compared with centerDragItem to tell when the keyboard passed to the other
    // field of the pair.
    const ImGuiID item = ImGui::GetItemID();
    // Escape in the text field, or a text that is no finite number, puts the points back to
    // where they were when it took the keyboard (when the move began), not to the centre as the
    // field showed it.
    const auto follow = [&] {
        // With putBack the target centre is the start centre, so the offset is zero and the
        // captured UVs come back exactly. Example: start (0.5, 0.5) and typed (0.7, 0.5) moves
        // every point by (0.2, 0) from its captured position, never from the last frame's.
        const glm::vec2 now = putBack ? centerDragStart : glm::vec2(value[0], value[1]);
        moveUvPoints(mesh, selection, centerDragStartUvs, glm::dvec2(now) - glm::dvec2(centerDragStart));
        selectionGuard.revision = mesh.revision;  // our own change keeps every point valid
    };
    // Each field of the pair holds its own move: Tab from U to V ends U's, as its entry, and
    // V's begins from there.
    const bool handOver = centerDragActive && ImGui::IsItemActive() && item != centerDragItem;
    if (handOver) {
        // The old field's last change is applied before its edit ends, so its entry holds it.
        if (changed || putBack) {
            follow();
        }
        document->endContinuousEdit("Move UVs");
        centerDragActive = false;
    }
    // The centre field starts no edit while a canvas transform runs, so the two never write the
    // same UVs at once.
    if ((ImGui::IsItemActivated() || handOver) && modal == UvModalState::None) {
        document->beginContinuousEdit("Move UVs");
        centerDragActive = true;
        centerDragItem = item;
        transformMeshId = mesh.id;
        centerDragStartUvs = captureUvs(mesh, selection);
        // On a hand-over the centre is read from the mesh again, since follow may have moved the
        // points this frame after before was taken.
        centerDragStart = handOver ? uvSelectionCenter(mesh, selection) : before;
    }
    if (!handOver && centerDragActive && (changed || putBack)) {
        follow();
    }
    // When the other field of the pair becomes active in the same frame, IsItemActive is still
    // true, and the hand-over above has already started its edit.
    if (ImGui::IsItemDeactivated() && !ImGui::IsItemActive() && centerDragActive) {
        document->endContinuousEdit("Move UVs");
        centerDragActive = false;
    }
    ImGui::SameLine();
    ImGui::TextDisabled("%zu vertex(es)", vertexCount);
}

void UvEditorPanel::drawCanvas(const UvEditTarget& target) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const UvCanvasArea canvas = area();
    const Mesh& mesh = *target.mesh;

    // The texture stays 0 when there is no renderer, the material or texture index is out of
    // range, or the texture has no data.
    uint32_t texture = 0;
    if (services.renderer != nullptr && target.object != nullptr) {
        const Scene& scene = document->state.scene;
        const int32_t m = target.object->material;
        if (m >= 0 && static_cast<size_t>(m) < scene.materials.size()) {
            const int32_t t = scene.materials[static_cast<size_t>(m)].baseColorTexture;
            if (t >= 0 && static_cast<size_t>(t) < scene.textures.size() && scene.textures[static_cast<size_t>(t)].data) {
                texture = services.renderer->textureFor(scene.textures[static_cast<size_t>(t)].data);
            }
        }
    }
    beginUvCanvas(draw, canvas, static_cast<ImTextureID>(texture));

    // Faces and points, recorded when something they show changed, else replayed.
    const bool edit = target.editMode;
    const ElementSelectMode mode = document->state.edit.selectMode;
    // Outside Edit Mode the layout draws with no selected corners.
    static const UvCornerFlags noFlags;
    const UvCornerFlags& flags = edit ? selectionInfo(mesh).flags : noFlags;
    // The stamp is 0 outside Edit Mode, so selection changes there do not force a new recording.
    const uint64_t selectionStamp = edit ? selectionInfoCache.stamp : 0;
    const UvPictureKey key{mesh.id, mesh.revision, targetCache.stamp, selectionStamp, canvas, mode, edit};
    // The picture is recorded again only when the key differs from the one it was recorded with;
    // otherwise the cached primitives are replayed.
    replayUvLayout(draw, picture.get(key, [&](UvCanvasPicture& recorded) {
        recordUvLayout(recorded, mesh, target.faces, flags, canvas, mode, edit);
    }));

    const ImVec2 mousePos = ImGui::GetIO().MousePos;
    const glm::vec2 mouse(mousePos.x, mousePos.y);
    // Hover marks show only in Edit Mode with no transform or box selection running.
    if (edit && modal == UvModalState::None && ImGui::IsItemHovered()) {
        drawUvHover(draw, canvas, mesh, hoverHits(target, mouse), mode);
    }
    if (modal == UvModalState::BoxSelect) {
        drawUvSelectionBox(draw, boxStart, mouse);
    }
    if (modal == UvModalState::Rotate || modal == UvModalState::Scale) {
        drawUvPivotLine(draw, canvas, pivot, mouse);
    }
    endUvCanvas(draw, canvas, target.faces.size(), mesh.faces.size(), edit);
}

void UvEditorPanel::handleInput(const UvEditTarget& target, bool hovered) {
    ImGuiIO& io = ImGui::GetIO();
    const glm::vec2 mouse(io.MousePos.x, io.MousePos.y);
    // Zoom keeps the UV under the mouse in place.
    if (hovered && io.MouseWheel != 0.0f) {
        const UvView zoomed = zoomUvViewAt(view(), canvasCentre(), mouse, io.MouseWheel);
        viewCenter = zoomed.center;
        zoom = zoomed.zoom;
    }
    if (ImGui::IsItemActive() && modal == UvModalState::None &&
        (ImGui::IsMouseDragging(ImGuiMouseButton_Middle, 0.0f) || ImGui::IsMouseDragging(ImGuiMouseButton_Right, 0.0f))) {
        // Dividing the pixel delta by zoom turns it into UV units; v is added because screen y
        // points down. Example: at zoom 200, a 20 px drag to the right moves the centre 0.1 UV
        // left, so the layout follows the mouse.
        viewCenter.x -= io.MouseDelta.x / zoom;
        viewCenter.y += io.MouseDelta.y / zoom;
    }
    // Home refits in any mode, preview included.
    if (hovered && ImGui::IsKeyPressed(ImGuiKey_Home, false)) {
        fitView(target);
    }
    if (!target.editMode) {
        return;
    }
    const glm::vec2 mouseUv = screenToUvPos(mouse);

    if (isUvTransform(modal)) {
        // A dialog over the editor (the unsaved-changes prompt of a Ctrl+Q) takes the keys and
        // clicks that would end the transform; it waits, unchanged, until the dialog is answered.
        // Only the release of the button that holds a drag ends it there, where it waited.
        if (ImGui::GetTopMostPopupModal() != nullptr) {
            // Releasing the button that drives a drag-transform still commits it under a modal
            // dialog; nothing else is read there.
            if (dragTransform && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
                endTransform(true);
            }
            // Clearing mousePressed keeps a press made during the transform from counting as a
            // click once it ends.
            mousePressed = false;
            return;
        }
        if (ImGui::IsKeyPressed(ImGuiKey_X, false)) {
            axisLock = axisLock == UvAxisLock::U ? UvAxisLock::Free : UvAxisLock::U;
        }
        if (ImGui::IsKeyPressed(ImGuiKey_Y, false)) {
            axisLock = axisLock == UvAxisLock::V ? UvAxisLock::Free : UvAxisLock::V;
        }
        // The transform is updated before the commit test, so a commit keeps this frame's mouse
        // position.
        updateTransform(target);
        // A drag-transform commits on release of the button that started it; one started by key
        // commits on the next click.
        const bool commit = (dragTransform && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) ||
                            (!dragTransform && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) ||
                            ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false);
        if (commit) {
            endTransform(true);
        } else if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) || ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
            endTransform(false);
        }
        mousePressed = false;
        return;
    }

    // Ctrl wins over Shift, so Ctrl+Shift subtracts.
    const UvSelectOp op = io.KeyCtrl ? UvSelectOp::Subtract : io.KeyShift ? UvSelectOp::Toggle : UvSelectOp::Replace;
    // A double-click selects an island instead of acting as a plain click; Shift adds it to the
    // selection.
    if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        selectIsland(target, mouseUv, io.KeyShift ? UvSelectOp::Add : UvSelectOp::Replace);
        mousePressed = false;
    } else if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        mousePressed = true;
        pressPos = mouse;
        const std::vector<UvPoint> hits = pickAt(target, mouseUv);
        const bool allSelected =
            std::all_of(hits.begin(), hits.end(), [&](const UvPoint& p) { return selection.contains(p); });
        pressHitSelected = !hits.empty() && allSelected;
        pressHandled = false;
        // A press on points not all selected replaces the selection at once, so a drag from it
        // moves the new points. pressHandled keeps the release from selecting again.
        if (!hits.empty() && op == UvSelectOp::Replace && !allSelected) {
            clickSelect(target, mouseUv, UvSelectOp::Replace);
            pressHitSelected = pressHandled = true;
        }
    }
    if (mousePressed && ImGui::IsMouseDown(ImGuiMouseButton_Left) && modal == UvModalState::None &&
        glm::length(mouse - pressPos) > kDragPixels) {
        // Dragging from empty space or unselected points, or with a modifier held, draws a box;
        // dragging from selected points moves them.
        if (!pressHitSelected || io.KeyCtrl || io.KeyShift) {
            modal = UvModalState::BoxSelect;
            boxStart = pressPos;
        } else {
            beginTransform(target, UvModalState::Move, true);
            // The move is measured from the press position, not from where the drag threshold was
            // crossed, so the points stay under the mouse.
            startMouseUv = screenToUvPos(pressPos);
        }
    }
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        if (modal == UvModalState::BoxSelect) {
            std::vector<UvPoint> points;
            if (!target.faces.empty()) {
                points = uvPointsInRect(*target.mesh, target.faces, screenToUvPos(boxStart), mouseUv);
                // In face mode only faces whose every corner lies inside the box are kept, as
                // whole faces.
                if (document->state.edit.selectMode == ElementSelectMode::Face) {
                    UvSelection inside;
                    inside.points = std::move(points);
                    const std::vector<uint32_t> whole = fullySelectedFaces(*target.mesh, inside);
                    points = whole.empty() ? std::vector<UvPoint>() : allUvPoints(*target.mesh, whole);
                }
            }
            // A box has no single point to toggle, so Shift adds instead.
            selection.apply(std::move(points), op == UvSelectOp::Toggle ? UvSelectOp::Add : op);
            modal = UvModalState::None;
        } else if (mousePressed && !pressHandled) {
            clickSelect(target, mouseUv, op);
        }
        mousePressed = false;
    }

    // Keys act only while the mouse is over the canvas and no text field takes typing.
    if (hovered && !io.WantTextInput) {
        if (ImGui::IsKeyPressed(ImGuiKey_G, false)) {
            beginTransform(target, UvModalState::Move, false);
        } else if (ImGui::IsKeyPressed(ImGuiKey_R, false)) {
            beginTransform(target, UvModalState::Rotate, false);
        } else if (ImGui::IsKeyPressed(ImGuiKey_S, false) && !io.KeyCtrl) {
            beginTransform(target, UvModalState::Scale, false);
        }
        if (ImGui::IsKeyPressed(ImGuiKey_L, false)) {
            selectIsland(target, mouseUv, io.KeyShift ? UvSelectOp::Add : UvSelectOp::Replace);
        }
        if (ImGui::IsKeyPressed(ImGuiKey_A, false)) {
            if (io.KeyAlt) {
                selection.points.clear();
            } else {
                selection.points = target.faces.empty() ? std::vector<UvPoint>() : allUvPoints(*target.mesh, target.faces);
            }
        }
        const ImGuiKey modeKeys[3] = {ImGuiKey_1, ImGuiKey_2, ImGuiKey_3};
        const ElementSelectMode modes[3] = {ElementSelectMode::Vertex, ElementSelectMode::Edge, ElementSelectMode::Face};
        for (int i = 0; i < 3; ++i) {
            if (ImGui::IsKeyPressed(modeKeys[i], false)) {
                document->setElementSelectMode(modes[i]);
            }
        }
    }
}

std::vector<UvPoint> UvEditorPanel::pickAt(const UvEditTarget& target, const glm::vec2& uv) const {
    std::vector<UvPoint> hits;
    // A non-finite UV, from a mouse position at an extreme zoom, picks nothing.
    if (target.mesh == nullptr || target.faces.empty() || !finite2(uv)) {
        return hits;
    }
    const Mesh& mesh = *target.mesh;
    const float radius = kPickPixels / zoom;
    switch (document->state.edit.selectMode) {
        case ElementSelectMode::Vertex: {
            UvPoint hit;
            if (pickUvPoint(mesh, target.faces, uv, radius, hit)) {
                // The nearest point is widened by linkedUvPoints, so corners sharing the point are
                // picked together, as the Point button's tooltip describes.
                hits = linkedUvPoints(mesh, target.faces, hit);
            }
            break;
        }
        case ElementSelectMode::Edge: {
            UvPoint first, second;
            if (pickUvEdge(mesh, target.faces, uv, radius, first, second)) {
                hits = linkedUvPoints(mesh, target.faces, first);
                const std::vector<UvPoint> other = linkedUvPoints(mesh, target.faces, second);
                hits.insert(hits.end(), other.begin(), other.end());
                // Both ends' sets can share points, so the union is sorted and duplicates are
                // removed.
                std::sort(hits.begin(), hits.end());
                hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
            }
            break;
        }
        case ElementSelectMode::Face: {
            const int32_t face = pickUvFace(mesh, target.faces, uv);
            if (face >= 0) {
                hits = faceUvPoints(mesh, static_cast<uint32_t>(face));
            }
            break;
        }
    }
    return hits;
}

void UvEditorPanel::clickSelect(const UvEditTarget& target, const glm::vec2& uv, UvSelectOp op) {
    std::vector<UvPoint> hits = pickAt(target, uv);
    if (!hits.empty()) {
        selection.apply(std::move(hits), op);
    } else if (op == UvSelectOp::Replace) {
        selection.points.clear();
    }
}

void UvEditorPanel::selectIsland(const UvEditTarget& target, const glm::vec2& uv, UvSelectOp op) {
    int32_t face = -1;
    if (target.mesh != nullptr && !target.faces.empty() && finite2(uv)) {
        face = pickUvFace(*target.mesh, target.faces, uv);
        UvPoint hit;
        // Over no face, the face of the nearest point within the pick radius is used, so an island
        // can be picked by a corner outside it.
        if (face < 0 && pickUvPoint(*target.mesh, target.faces, uv, kPickPixels / zoom, hit)) {
            face = static_cast<int32_t>(hit.face);
        }
    }
    if (face < 0) {
        status("No UV island under the mouse.");
        return;
    }
    selection.apply(islandPoints(*target.mesh, target.faces, {static_cast<uint32_t>(face)}), op);
}

void UvEditorPanel::growToIslands(const UvEditTarget& target) {
    if (selection.points.empty() || target.mesh == nullptr || target.faces.empty()) {
        status("Select part of an island first (or double-click it).");
        return;
    }
    std::vector<uint32_t> seeds;
    for (const UvPoint& p : selection.points) {
        // Only consecutive repeats of a face are dropped; seeds are passed to islandPoints as
        // gathered.
        if (seeds.empty() || seeds.back() != p.face) {
            seeds.push_back(p.face);
        }
    }
    selection.apply(islandPoints(*target.mesh, target.faces, seeds), UvSelectOp::Add);
}

std::vector<UvPoint> UvEditorPanel::actionPoints(const UvEditTarget& target) const {
    // Buttons act on the selection, or on every shown point when nothing is selected.
    if (!selection.points.empty()) {
        return selection.points;
    }
    if (target.mesh == nullptr || target.faces.empty()) {
        return {};
    }
    return allUvPoints(*target.mesh, target.faces);
}

void UvEditorPanel::beginTransform(const UvEditTarget& target, UvModalState kind, bool byDrag) {
    if (selection.points.empty() || target.mesh == nullptr) {
        status("Select UVs first (click, drag a box, or A for all).");
        return;
    }
    document->beginContinuousEdit(transformLabel(kind));
    modal = kind;
    dragTransform = byDrag;
    transformMeshId = target.mesh->id;
    // The points are copied, so later changes to the selection do not change which points the
    // transform moves or restores.
    transformPoints = selection.points;
    UvSelection points;
    points.points = transformPoints;
    transformStartUvs = captureUvs(*target.mesh, points);
    // The pivot is the selection centre at the start and stays fixed for the whole transform.
    pivot = uvSelectionCenter(*target.mesh, points);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    startMouseUv = screenToUvPos({mouse.x, mouse.y});
    axisLock = UvAxisLock::Free;
}

void UvEditorPanel::updateTransform(const UvEditTarget& target) {
    if (target.mesh == nullptr || target.mesh->id != transformMeshId) {
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    const glm::vec2 mouse = screenToUvPos({io.MousePos.x, io.MousePos.y});
    UvTransformChange change;
    // The change is computed from the start mouse and the current mouse each frame and applied to
    // the captured start UVs, so it is absolute, not incremental.
    if (!uvTransformChange(modal, startMouseUv, mouse, pivot, axisLock, io.KeyCtrl, &change)) {
        return;  // a degenerate mouse position leaves the last applied state
    }
    UvSelection points;
    points.points = transformPoints;
    transformUvPoints(*target.mesh, points, transformStartUvs, pivot, change.translation, change.degrees, change.scale);
    selectionGuard.revision = target.mesh->revision;  // our own change keeps every point valid
}

void UvEditorPanel::endTransform(bool commit) {
    const UvModalState kind = modal;
    // modal is reset first, so nothing below sees a transform still running.
    modal = UvModalState::None;
    Mesh* mesh = document->editMesh();
    // A cancel runs only when the edited mesh is still the one captured; otherwise the UVs are
    // left as they are.
    if (!commit && mesh != nullptr && mesh->id == transformMeshId) {
        // A cancel puts the UVs back, so the edit ends with nothing to record.
        UvSelection points;
        points.points = transformPoints;
        // Zero rotation, unit scale and no translation rewrite the captured start UVs unchanged.
        transformUvPoints(*mesh, points, transformStartUvs, glm::vec2(0.0f), glm::vec2(0.0f), 0.0f, glm::vec2(1.0f));
        selectionGuard.revision = mesh->revision;
    }
    document->endContinuousEdit(transformLabel(kind));
}

void UvEditorPanel::cancelTransform() {
    // A box selection holds no edit, so it is simply dropped; a transform is cancelled, restoring
    // its UVs.
    if (modal == UvModalState::BoxSelect) {
        modal = UvModalState::None;
        mousePressed = false;
    } else if (isUvTransform(modal)) {
        endTransform(false);
    }
}

void UvEditorPanel::transformActionPoints(const UvEditTarget& target, const char* label, float degrees,
                                          const glm::vec2& scale) {
    if (target.mesh == nullptr) {
        return;
    }
    UvSelection points;
    points.points = actionPoints(target);
    if (points.points.empty()) {
        return;
    }
    const std::vector<glm::vec2> captured = captureUvs(*target.mesh, points);
    const glm::vec2 centre = uvSelectionCenter(*target.mesh, points);
    // The scene is copied before the change so the undo entry can restore it.
    SceneState before = document->state;
    // Rotation and scale use the points' own centre as pivot.
    transformUvPoints(*target.mesh, points, captured, centre, glm::vec2(0.0f), degrees, scale);
    document->recordUndo(label, std::move(before));
}

void UvEditorPanel::rotateSelection(const UvEditTarget& target, float degrees) {
    transformActionPoints(target, "Rotate UVs", degrees, glm::vec2(1.0f));
}

void UvEditorPanel::flipSelection(const UvEditTarget& target, bool flipU) {
    // A scale of -1 on one axis mirrors about the centre: with centre u = 0.5, a point at u = 0.2
    // goes to 0.8.
    transformActionPoints(target, "Flip UVs", 0.0f, flipU ? glm::vec2(-1.0f, 1.0f) : glm::vec2(1.0f, -1.0f));
}

void UvEditorPanel::fitSelectionToUnit(const UvEditTarget& target) {
    if (target.mesh == nullptr) {
        return;
    }
    UvSelection points;
    points.points = actionPoints(target);
    if (points.points.empty()) {
        return;
    }
    const std::vector<glm::vec2> captured = captureUvs(*target.mesh, points);
    UvBounds bounds;
    for (const glm::vec2& uv : captured) {
        bounds.extend(uv);
    }
    // The larger side sets one uniform scale, so the selection keeps its proportions. Example:
    // bounds 2..4 by 1..2 give size 2 and a scale of 0.5.
    const float size = std::max(bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y);
    // Empty bounds, a size at or below 1e-8 (or NaN, which fails the comparison) and an infinite
    // size leave the UVs untouched and record nothing.
    if (bounds.empty || !(size > 1e-8f) || !std::isfinite(size)) {
        return;
    }
    SceneState before = document->state;
    transformUvPoints(*target.mesh, points, captured, bounds.min, -bounds.min, 0.0f, glm::vec2(1.0f / size));
    document->recordUndo("Fit UVs", std::move(before));
}

void UvEditorPanel::weldSelected(const UvEditTarget& target) {
    if (selection.points.empty() || target.mesh == nullptr) {
        status("Select the UV points to weld first.");
        return;
    }
    Mesh trial = *target.mesh;
    // The weld is first run on a copy, so nothing is recorded when no point would be welded.
    if (weldUvPoints(trial, selection) == 0) {
        status("Nothing to weld: the selected points are not split.");
        return;
    }
    SceneState before = document->state;
    const int32_t welded = weldUvPoints(*target.mesh, selection);
    document->recordUndo("Weld UVs", std::move(before));
    status("Welded " + std::to_string(welded) + " UV point(s)");
}

}  // namespace kivo
