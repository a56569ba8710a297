/*
 * Renders the scene into a texture shown as the viewport image, then layers the viewport's mouse
 * handling over it in a fixed order each frame: the transform gizmo first, then the toolbar, an
 * invisible input button, the navigation gizmo, camera navigation and finally click or box
 * selection. navMode is the shared state that keeps these apart: a camera drag or a selection in
 * progress blocks the others until every button is up. A gizmo drag runs through manipulateGizmo.
 * At the press it records the start matrix and the starting state of the selected objects or
 * vertices, and opens one continuous edit. Every changed frame applyGizmoChange rebuilds the scene
 * from those starts, and the release closes the edit.
 */
#include "viewport/viewport_panel.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>  // GetTopMostPopupModal

namespace kivo {

namespace {

// The undo label of a gizmo drag.
const char* gizmoEditLabel(GizmoOperation operation) {
    // Any operation other than Move or Rotate gets the label "Scale".
    return operation == GizmoOperation::Move ? "Move" : operation == GizmoOperation::Rotate ? "Rotate" : "Scale";
}

// Screen-point tolerance passed to vertex, edge and object picking.
constexpr float kPickRadius = 12.0f;
// The mouse must travel more than this many points from the press before a click turns into a box
// selection.
constexpr float kBoxThreshold = 4.0f;

// Only the x range is checked: a box counts as valid once min.x <= max.x.
bool isValid(const Bounds3& box) { return box.min.x <= box.max.x; }

// Checks all sixteen entries, so a single NaN or infinity anywhere rejects the matrix.
bool finiteMatrix(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (!std::isfinite(m[c][r])) {
                return false;
            }
        }
    }
    return true;
}

bool finiteVec(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A matrix that cannot be inverted reliably: an object or parent squashed to zero scale.
bool nearSingular(const glm::mat4& m) {
    // Only the upper 3×3 part decides invertibility, because translation never does. For example,
    // a uniform scale of 1e-5 gives a determinant of 1e-15, which is below the threshold and so
    // counts as singular.
    const float det = glm::determinant(glm::mat3(m));
    return !std::isfinite(det) || std::fabs(det) < 1e-12f;
}

// Each position is transformed as a point (w = 1), so the object's translation is included.
void extendByMesh(Bounds3& box, const Mesh& mesh, const glm::mat4& world) {
    for (const glm::vec3& p : mesh.positions) {
        box.extend(glm::vec3(world * glm::vec4(p, 1.0f)));
    }
}

}  // namespace

ViewportPanel::ViewportPanel(EditorDocument* document_, const PanelServices& services)
    : document(document_), renderer(services.renderer), settings(services.viewportSettings) {
    assert(renderer != nullptr && settings != nullptr && "the viewport draws with a renderer and its settings");
}

// Width and height are in points, like the mouse positions that picking receives. The height is
// clamped to at least 1 so the aspect division stays finite.
PickContext ViewportPanel::cameraMatrices() const {
    PickContext context;
    context.view = document->camera.viewMatrix();
    context.proj = document->camera.projection(panelSize.x / std::max(1.0f, panelSize.y));
    context.width = panelSize.x;
    context.height = panelSize.y;
    return context;
}

// worlds is indexed in step with scene.objects. A mesh contributes every one of its vertices,
// while any other object contributes only its origin (column 3 of its world matrix).
void ViewportPanel::frameAll() {
    const Scene& scene = document->state.scene;
    Bounds3 box;
    const std::vector<glm::mat4> worlds = scene.worldMatrices();
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject& object = *scene.objects[i];
        if (object.mesh && !object.mesh->positions.empty()) {
            extendByMesh(box, *object.mesh, worlds[i]);
        } else {
            box.extend(glm::vec3(worlds[i][3]));
        }
    }
    // An empty scene frames a cube of side 4 around the world origin.
    if (scene.objects.empty()) {
        box.extend(glm::vec3(-2.0f));
        box.extend(glm::vec3(2.0f));
    }
    document->camera.frame(box);
}

// In edit mode the box covers the selected vertices in world space, or the whole mesh when none is
// selected. In object mode a meshless object adds a unit cube around its origin. When nothing at
// all was added, the camera falls back to framing everything.
void ViewportPanel::frameSelected() {
    Bounds3 box;
    SceneState& state = document->state;
    if (Mesh* mesh = document->editMesh()) {
        const glm::mat4 world = state.scene.worldMatrix(state.edit.objectId);
        const VertexSelection& selected = state.edit.vertexSelected;
        for (size_t i = 0; i < mesh->positions.size(); ++i) {
            // The selection can be shorter than the position list; indices past its end count as
            // unselected.
            if (i < selected.size() && selected[i]) {
                box.extend(glm::vec3(world * glm::vec4(mesh->positions[i], 1.0f)));
            }
        }
        if (!isValid(box)) {
            extendByMesh(box, *mesh, world);
        }
    } else {
        for (SceneObject* object : selectedObjects(state)) {
            const glm::mat4 world = state.scene.worldMatrix(object->id);
            if (object->mesh && !object->mesh->positions.empty()) {
                extendByMesh(box, *object->mesh, world);
            } else {
                const glm::vec3 origin(world[3]);
                box.extend(origin - glm::vec3(0.5f));
                box.extend(origin + glm::vec3(0.5f));
            }
        }
    }
    if (isValid(box)) {
        document->camera.frame(box);
    } else {
        frameAll();
    }
}

std::optional<PickMesh> ViewportPanel::editPickTarget() {
    const Mesh* mesh = document->editMesh();
    if (!mesh) {
        return std::nullopt;
    }
    const SceneState& state = document->state;
    return PickMesh{mesh, state.scene.worldMatrix(state.edit.objectId), settings->xray};
}

// An edge pick selects both of its endpoint vertices and a face pick selects all of its corners.
// When nothing is hit, only Replace clears the selection, so Toggle and Subtract leave it
// unchanged.
void ViewportPanel::clickSelect(const glm::vec2& m, SelectOp op) {
    SceneState& state = document->state;
    const PickContext context = cameraMatrices();
    if (state.mode == EditorMode::Edit) {
        const std::optional<PickMesh> target = editPickTarget();
        if (!target) {
            return;
        }
        std::vector<uint32_t> picked;
        switch (state.edit.selectMode) {
        case ElementSelectMode::Edge:
            if (const std::optional<EdgeKey> edge = pickEdge(*target, context, m, kPickRadius, &pickCache)) {
                picked = {edge->first, edge->second};
            }
            break;
        case ElementSelectMode::Face:
            if (const std::optional<uint32_t> face = pickFace(*target, context, m, &pickCache)) {
                const auto& corners = target->mesh->faces[*face].corners;
                picked.assign(corners.begin(), corners.end());
            }
            break;
        default:
            if (const std::optional<uint32_t> vertex = pickVertex(*target, context, m, kPickRadius, &pickCache)) {
                picked = {*vertex};
            }
            break;
        }
        if (!picked.empty()) {
            document->selectVertices(picked, op);
        } else if (op == SelectOp::Replace) {
            document->setAllVerticesSelected(false);
        }
        return;
    }
    const int32_t id = pickObject(state.scene, context, m, kPickRadius, &pickCache);
    // An id of 0 means no object was hit.
    if (id == 0) {
        if (op == SelectOp::Replace) {
            state.selection.selectedIds.clear();
            state.selection.activeId = 0;
        }
        return;
    }
    document->selectObjects({id}, op);
}

// Replace is carried out as a clear followed by Add, so objects outside the box drop out of the
// selection and the active id is reset.
void ViewportPanel::boxSelect(const glm::vec2& a, const glm::vec2& b, SelectOp op) {
    SceneState& state = document->state;
    const PickContext context = cameraMatrices();
    if (state.mode == EditorMode::Edit) {
        if (const std::optional<PickMesh> target = editPickTarget()) {
            document->selectVertices(boxSelectVertices(*target, context, a, b, &pickCache), op);
        }
        return;
    }
    const std::vector<int32_t> ids = boxSelectObjects(state.scene, context, a, b);
    if (op == SelectOp::Replace) {
        state.selection.selectedIds.clear();
        state.selection.activeId = 0;
        document->selectObjects(ids, SelectOp::Add);
    } else {
        document->selectObjects(ids, op);
    }
}

// The order below matters. The gizmo must run before the toolbar and the input button so that its
// hot and using state is known when deciding who receives this frame's press.
void ViewportPanel::draw(int extraWindowFlags) {
    // Deleted objects, undone additions and a replaced scene leave entries nothing picks again.
    keepPickEntriesOf(pickCache, document->state.scene);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse | extraWindowFlags;
    const bool visible = ImGui::Begin("Viewport", nullptr, flags);
    ImGui::PopStyleVar();
    // This runs before the early return, so a hidden viewport starts the frame with no gizmo
    // hover.
    beginGizmoFrame(gizmo);
    if (!visible) {
        imageHovered = false;
        ImGui::End();
        return;
    }
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    panelPos = glm::vec2(cursor.x, cursor.y);
    // Both sizes are clamped to at least 1, so the aspect ratios used below never divide by zero.
    panelSize = glm::vec2(std::max(1.0f, avail.x), std::max(1.0f, avail.y));

    ImGuiIO& io = ImGui::GetIO();
    SceneState& state = document->state;
    OrbitCamera& camera = document->camera;
    const glm::vec2 scale(io.DisplayFramebufferScale.x, io.DisplayFramebufferScale.y);
    RenderView view;
    view.scene = &state.scene;
    // The renderer works in framebuffer pixels: for example, 800 points at a framebuffer scale of
    // 2 give a width of 1600.
    view.width = std::max(1, static_cast<int32_t>(scale.x * panelSize.x));
    view.height = std::max(1, static_cast<int32_t>(scale.y * panelSize.y));
    view.view = camera.viewMatrix();
    view.proj = camera.projection(panelSize.x / panelSize.y);
    view.cameraPos = camera.eyePosition();
    view.orthographic = camera.orthographic;
    view.pixelScale = scale.y;
    const bool editMode = state.mode == EditorMode::Edit;
    // In edit mode object highlighting is turned off; vertex selection data is passed only when an
    // edit mesh exists.
    view.selectedIds = editMode ? nullptr : &state.selection.selectedIds;
    view.activeId = state.selection.activeId;
    if (editMode && document->editMesh()) {
        view.editedObjectId = state.edit.objectId;
        view.vertexSelected = &state.edit.vertexSelected;
        view.selectMode = state.edit.selectMode;
    }
    view.showGrid = settings->showGrid;
    view.wireframe = settings->wireframe;
    view.xray = settings->xray;

    const uint32_t texture = renderer ? renderer->render(view) : 0;
    const ImVec2 size(panelSize.x, panelSize.y);
    if (texture != 0) {
        // The texture coordinates run from (0,1) to (1,0), which flips the texture vertically on
        // screen.
        ImGui::Image(static_cast<ImTextureID>(texture), size, ImVec2(0, 1), ImVec2(1, 0));
    } else {
        ImGui::Dummy(size);  // nothing to show, but the area still takes the mouse
    }
    // AllowWhenBlockedByActiveItem keeps the hover true while an item is held active, for example
    // during a camera drag.
    imageHovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);

    manipulateGizmo();

    // The toolbar's items are submitted before the canvas's input button: Dear ImGui gives the
    // pointer to the first item under it, so a press on an item is the item's alone, also in
    // the frame the pointer arrives there (the button would still hold last frame's hover).
    toolbarHovered = false;
    drawToolbar();

    const bool gizmoBusy = isGizmoHot(gizmo) || isGizmoUsing(gizmo);
    bool inputHovered = false;
    // While the gizmo is hot or dragging and no navigation is running, the input button is not
    // submitted, so a press on a handle stays with the gizmo.
    if (!(gizmoBusy && navMode == NavigationMode::None)) {
        ImGui::SetCursorScreenPos(cursor);
        ImGui::InvisibleButton("##viewport_input", size,
                               ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                                   ImGuiButtonFlags_MouseButtonMiddle);
        inputHovered = ImGui::IsItemHovered();
    }
    const bool overNavigation = drawNavigationGizmo();
    // This is true only where a left press may start a selection: over the canvas and not over the
    // gizmo, the navigation gizmo or the toolbar.
    canvasInput = inputHovered && !gizmoBusy && !overNavigation && !toolbarHovered;

    const bool alt = io.KeyAlt, shift = io.KeyShift, ctrl = io.KeyCtrl;
    // A middle click or Alt+left click starts navigation: Shift gives pan, Ctrl gives dolly, and
    // anything else gives orbit. A right click always pans. The wheel zooms only when no drag has
    // started this frame.
    if (navMode == NavigationMode::None && imageHovered && !toolbarHovered && !isGizmoUsing(gizmo)) {
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Middle) || (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && alt)) {
            navMode = shift ? NavigationMode::Pan : ctrl ? NavigationMode::Dolly : NavigationMode::Orbit;
        } else if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
            navMode = NavigationMode::Pan;
        } else if (io.MouseWheel != 0.0f) {
            camera.zoom(io.MouseWheel);
        }
    }

    const float dx = io.MouseDelta.x, dy = io.MouseDelta.y;
    const bool anyDown = ImGui::IsMouseDown(ImGuiMouseButton_Left) || ImGui::IsMouseDown(ImGuiMouseButton_Right) ||
                         ImGui::IsMouseDown(ImGuiMouseButton_Middle);
    // Navigation continues while any mouse button is held and ends in the first frame they are all
    // up.
    if (navMode == NavigationMode::Orbit || navMode == NavigationMode::Pan || navMode == NavigationMode::Dolly) {
        // The delta is not finite in the frame the mouse enters or leaves the window.
        const bool moved = std::isfinite(dx) && std::isfinite(dy) && io.MousePos.x > -FLT_MAX;
        if (moved && navMode == NavigationMode::Orbit) {
            // The 0.4 factor means a drag of 10 points right and 10 down calls orbit(-4, 4).
            camera.orbit(-dx * 0.4f, dy * 0.4f);
        } else if (moved && navMode == NavigationMode::Pan) {
            camera.pan(dx, dy, panelSize.y);
        } else if (moved && navMode == NavigationMode::Dolly) {
            // Dragging down 10 points calls zoom(-0.3).
            camera.zoom(-dy * 0.03f);
        }
        if (!anyDown) {
            navMode = NavigationMode::None;
        }
    }

    // The mouse position is made relative to the image's top-left corner, which is the frame the
    // picking functions use.
    const glm::vec2 m = glm::vec2(io.MousePos.x, io.MousePos.y) - panelPos;
    if (navMode == NavigationMode::None && canvasInput && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !alt) {
        boxStart = m;
        navMode = NavigationMode::Select;
        boxDragging = false;
    }
    if (navMode == NavigationMode::Select) {
        if (!boxDragging && glm::length(m - boxStart) > kBoxThreshold) {
            boxDragging = true;
        }
        // The extra check on IsMouseDown also ends the selection when the release was not reported
        // as this frame's event.
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) || !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            // Shift toggles and Ctrl subtracts. For a box, Toggle is applied as Add.
            const SelectOp op = shift ? SelectOp::Toggle : ctrl ? SelectOp::Subtract : SelectOp::Replace;
            if (boxDragging) {
                boxSelect(boxStart, m, op == SelectOp::Toggle ? SelectOp::Add : op);
            } else {
                clickSelect(m, op);
            }
            navMode = NavigationMode::None;
            boxDragging = false;
        }
    }
    if (boxDragging) {
        // boxStart is stored relative to the image, so panelPos is added back before drawing in
        // screen space.
        const glm::vec2 a = boxStart + panelPos;
        const glm::vec2 b(io.MousePos.x, io.MousePos.y);
        const ImVec2 lo(std::min(a.x, b.x), std::min(a.y, b.y)), hi(std::max(a.x, b.x), std::max(a.y, b.y));
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddRectFilled(lo, hi, 0x19FFFFFF);
        list->AddRect(lo, hi, 0xA0FFFFFF, 0.0f, 0, 1.0f);
    }
    ImGui::End();
}

// ---- Transform gizmo ------------------------------------------------------------------------

bool ViewportPanel::currentGizmoMatrix(glm::mat4* out) {
    // In edit mode the gizmo sits at the centroid of the selected vertices in world space, using
    // world axes or the object's normalised axes in Local space. In object mode it uses the active
    // object's world matrix. It returns false when there is nothing to manipulate.
    SceneState& state = document->state;
    if (state.mode == EditorMode::Edit) {
        Mesh* mesh = document->editMesh();
        if (!mesh) {
            return false;
        }
        const glm::mat4 world = state.scene.worldMatrix(state.edit.objectId);
        const VertexSelection& selected = state.edit.vertexSelected;
        glm::vec3 sum(0.0f);
        size_t count = 0;
        for (size_t i = 0; i < mesh->positions.size() && i < selected.size(); ++i) {
            if (selected[i]) {
                sum += glm::vec3(world * glm::vec4(mesh->positions[i], 1.0f));
                ++count;
            }
        }
        if (count == 0) {
            return false;
        }
        glm::mat4 result(1.0f);
        if (settings->gizmoSpace == GizmoSpace::Local) {
            for (int c = 0; c < 3; ++c) {
                const glm::vec3 axis(world[c]);
                const float length = glm::length(axis);
                // A squashed axis keeps the world axis, so the gizmo matrix stays invertible.
                result[c] = length > 1e-12f && std::isfinite(length) ? glm::vec4(axis / length, 0.0f) : result[c];
            }
        }
        // The centroid is the plain average of the selected positions: vertices at x = 0 and x = 2
        // put the gizmo at x = 1.
        result[3] = glm::vec4(sum / static_cast<float>(count), 1.0f);
        *out = result;
        // *out is written even when the result is not finite; the caller at the start of a drag
        // ignores the return value.
        return finiteMatrix(result);
    }
    const int32_t active = state.selection.activeId;
    // The active object must exist and also be part of the selection.
    if (active == 0 || !state.selection.isSelected(active) || !state.scene.findObject(active)) {
        return false;
    }
    *out = state.scene.worldMatrix(active);
    return finiteMatrix(*out);
}

// The change is matrix × inverse(start). In edit mode it is taken into the mesh's local space and
// applied to the recorded start positions. Rotate and Scale left-multiply each object's starting
// world matrix. Move adds only the translation difference.
void ViewportPanel::applyGizmoChange(const glm::mat4& matrix) {
    // The change since the press; a gizmo on a squashed object gives none that can be told
    // (moves below need only the translations).
    const bool singular = nearSingular(gizmoStartMatrix);
    // For a pure move from a translation of (1,0,0) to (3,0,0), the change is a translation of
    // (2,0,0).
    const glm::mat4 change = singular ? glm::mat4(1.0f) : matrix * glm::inverse(gizmoStartMatrix);
    if (!finiteMatrix(change)) {
        return;
    }
    SceneState& state = document->state;
    if (state.mode == EditorMode::Edit) {
        Mesh* mesh = document->editMesh();
        if (!mesh) {
            return;
        }
        const glm::mat4 world = state.scene.worldMatrix(state.edit.objectId);
        if (singular || nearSingular(world)) {
            return;
        }
        // Conjugating by world expresses the world-space change in the mesh's own coordinates,
        // where its positions are stored.
        const glm::mat4 local = glm::inverse(world) * change * world;
        if (!finiteMatrix(local)) {
            return;
        }
        std::vector<glm::vec3>& positions = mesh->positions.edit();
        // Each vertex is rebuilt from its position at the press rather than from the last frame,
        // so changes never accumulate.
        for (const GizmoVertexStart& start : vertexStarts) {
            if (start.vertex < positions.size()) {
                const glm::vec3 p(local * glm::vec4(start.startPosition, 1.0f));
                if (finiteVec(p)) {
                    positions[start.vertex] = p;
                }
            }
        }
        ++mesh->revision;
        return;
    }
    // Rotate and Scale need the change matrix, which a singular start cannot supply.
    if (settings->gizmoOperation == GizmoOperation::Rotate || settings->gizmoOperation == GizmoOperation::Scale) {
        if (singular) {
            return;
        }
        for (const GizmoObjectStart& start : objectStarts) {
            state.scene.setWorldMatrix(start.objectId, change * start.startWorld);  // refuses non-finite results
        }
        return;
    }
    // Move reads only the two translations, so it still works when the start matrix is singular.
    const glm::vec3 t = glm::vec3(matrix[3]) - glm::vec3(gizmoStartMatrix[3]);
    for (const GizmoObjectStart& start : objectStarts) {
        SceneObject* object = state.scene.findObject(start.objectId);
        if (!object) {
            continue;
        }
        const glm::mat4 parent = state.scene.parentWorldMatrix(start.objectId);
        if (nearSingular(parent)) {
            continue;  // under a parent squashed to zero scale no position reaches the target
        }
        // The target world position is the start position plus t, taken into parent space. Under a
        // parent scaled by 2, t = (2,0,0) moves the local position by 1.
        const glm::vec3 position(glm::inverse(parent) * glm::vec4(glm::vec3(start.startWorld[3]) + t, 1.0f));
        if (finiteVec(position)) {
            object->transform.position = position;
        }
    }
}

// It runs one gizmo frame and turns its result into scene edits, opening and closing the
// continuous edit around a drag.
void ViewportPanel::manipulateGizmo() {
    glm::mat4 m(1.0f);
    // During a drag the scene is not read again. The gizmo keeps the matrix it wrote itself, even
    // where the scene refused or changed the edit.
    if (!gizmoDragActive) {
        if (!currentGizmoMatrix(&m)) {
            return;
        }
    } else {
        m = gizmoMatrix;
    }
    ImGuiIO& io = ImGui::GetIO();
    const OrbitCamera& camera = document->camera;
    GizmoInput input;
    input.mouse = glm::vec2(io.MousePos.x, io.MousePos.y);
    input.mouseDown = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    input.mousePressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    input.mouseReleased = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    // A camera drag or selection owns the mouse; so does anything Dear ImGui holds active
    // other than the image itself (a toolbar button, a popup over the image). The toolbar is
    // drawn over the gizmo but only after it, so a press on a button is not known yet: the gizmo
    // keeps off the toolbar's items where they were drawn in the last frame. They move only when
    // the panel's size, the mode or a label changed, and unlike last frame's hover state they
    // still catch a pointer that jumps onto a button and presses in the same frame.
    input.mouseAvailable = navMode == NavigationMode::None && imageHovered && !ImGui::IsAnyItemActive() &&
                           !io.KeyAlt && !overToolbar(input.mouse);
    // The unsaved-changes prompt can open in the middle of a drag (Ctrl+Q): the rest of the
    // window takes no input then, so the drag neither follows the pointer nor misses its release.
    input.paused = ImGui::GetTopMostPopupModal() != nullptr;
    input.rectPos = panelPos;
    input.rectSize = panelSize;
    input.view = camera.viewMatrix();
    // This uses the same aspect as the rendered image, so handles project onto the picture the
    // user sees.
    input.proj = camera.projection(panelSize.x / panelSize.y);
    input.orthographic = camera.orthographic;
    const bool changed = gizmoManipulate(gizmo, *settings, input, ImGui::GetWindowDrawList(), &m);
    const bool using_ = isGizmoUsing(gizmo);

    SceneState& state = document->state;
    // A drag has just begun, in the press frame. The start state is captured here, before any
    // change is applied.
    if (using_ && !gizmoDragActive) {
        glm::mat4 start(1.0f);
        // When the current matrix is unavailable, the start stays the identity.
        currentGizmoMatrix(&start);
        gizmoDragActive = true;
        gizmoStartMatrix = start;
        objectStarts.clear();
        vertexStarts.clear();
        // One continuous edit covers the whole drag; it is closed below with the same label.
        document->beginContinuousEdit(gizmoEditLabel(settings->gizmoOperation));
        if (Mesh* mesh = document->editMesh()) {
            const VertexSelection& selected = state.edit.vertexSelected;
            for (size_t i = 0; i < mesh->positions.size() && i < selected.size(); ++i) {
                if (selected[i]) {
                    vertexStarts.push_back({static_cast<uint32_t>(i), mesh->positions[i]});
                }
            }
        } else {
            const std::vector<int32_t>& ids = state.selection.selectedIds;
            for (int32_t id : ids) {
                if (!state.scene.findObject(id)) {
                    continue;
                }
                // An object with a selected ancestor is skipped, because moving the ancestor
                // already carries it and applying the change to both would move it twice.
                const bool underSelected = std::any_of(ids.begin(), ids.end(), [&](int32_t other) {
                    return other != id && state.scene.isAncestor(other, id);
                });
                if (!underSelected) {
                    objectStarts.push_back({id, state.scene.worldMatrix(id)});
                }
            }
        }
    }
    // There is no drag running or just ended, so nothing is applied.
    if (!using_ && !gizmoDragActive) {
        return;
    }
    // The matrix is stored so that the next frame's drag starts from it.
    gizmoMatrix = m;
    if (changed) {
        applyGizmoChange(m);
    }
    // On release the final change has already been applied above, so the edit is closed and the
    // start records are dropped.
    if (gizmoDragActive && !using_) {
        document->endContinuousEdit(gizmoEditLabel(settings->gizmoOperation));
        gizmoDragActive = false;
        objectStarts.clear();
        vertexStarts.clear();
    }
}

}  // namespace kivo
