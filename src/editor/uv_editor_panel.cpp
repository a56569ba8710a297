#include "editor/uv_editor_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "document/editor_document.h"
#include "viewport/renderer.h"

namespace kivo {

namespace {

constexpr ImU32 rgba(int r, int g, int b, int a) { return IM_COL32(r, g, b, a); }

constexpr ImU32 kSelectedColor = rgba(255, 150, 40, 255);
constexpr ImU32 kHoverColor = rgba(120, 200, 255, 255);
constexpr float kPickPixels = 9.0f;
constexpr float kDragPixels = 4.0f;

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

bool isTransform(UvModalState m) {
    return m == UvModalState::Move || m == UvModalState::Rotate || m == UvModalState::Scale;
}

// Nearest multiple of `step`, halves away from zero.
float snapTo(float value, float step) { return std::round(value / step) * step; }

ImVec2 im(const glm::vec2& v) { return ImVec2(v.x, v.y); }

bool finite2(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Clips the segment to the rectangle (Liang-Barsky, in double so that far-off UVs stay exact
// enough); false when nothing of it is inside.
bool clipSegment(glm::vec2& a, glm::vec2& b, const glm::vec2& lo, const glm::vec2& hi) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = double(b.x) - double(a.x), dy = double(b.y) - double(a.y);
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(a.x) - double(lo.x), double(hi.x) - double(a.x), double(a.y) - double(lo.y),
                         double(hi.y) - double(a.y)};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    const glm::dvec2 start(a), d(dx, dy);
    a = glm::vec2(start + d * t0);
    b = glm::vec2(start + d * t1);
    return true;
}

// Marks drawn dots on a coarse cell grid over the canvas so that a dense layout draws one dot
// per few pixels instead of one per corner (the picture is the same at that density).
struct DotCells {
    static constexpr float kCell = 3.0f;
    int width = 0, height = 0;
    glm::vec2 origin{0.0f};
    std::vector<uint8_t> taken;

    void reset(const glm::vec2& pos, const glm::vec2& size) {
        origin = pos;
        width = static_cast<int>(size.x / kCell) + 2;
        height = static_cast<int>(size.y / kCell) + 2;
        taken.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    }
    // Screen position of the top-left corner of the cell holding `p`.
    glm::vec2 cellOrigin(const glm::vec2& p) const {
        return origin + glm::floor((p - origin) / kCell) * kCell;
    }
    // True the first time a dot falls into its cell; dots off the canvas are never drawn.
    bool claim(const glm::vec2& p) {
        const float fx = (p.x - origin.x) / kCell, fy = (p.y - origin.y) / kCell;
        if (!(fx >= -1.0f && fy >= -1.0f && fx < float(width - 1) && fy < float(height - 1))) {
            return false;
        }
        uint8_t& cell = taken[static_cast<size_t>(int(fy + 1.0f)) * static_cast<size_t>(width) +
                              static_cast<size_t>(int(fx + 1.0f))];
        const bool first = cell == 0;
        cell = 1;
        return first;
    }
};

// Places toolbar buttons in a flow that wraps to a new line.
struct ToolbarRow {
    bool placed = false;
    float rightEdge = 0.0f;

    ToolbarRow() : rightEdge(ImGui::GetContentRegionAvail().x + ImGui::GetCursorPosX()) {}

    bool button(const char* label, const char* tooltip, bool highlighted) {
        const ImGuiStyle& style = ImGui::GetStyle();
        if (placed) {
            const float width = ImGui::CalcTextSize(label).x + 2.0f * style.FramePadding.x;
            const float lastRight = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
            if (rightEdge >= lastRight + style.ItemSpacing.x + width) {
                ImGui::SameLine();
            }
        }
        placed = true;
        if (highlighted) {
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

UvEditorPanel::UvEditorPanel(EditorDocument* document_, Renderer* renderer_)
    : document(document_), renderer(renderer_) {}

void UvEditorPanel::status(const std::string& text) const {
    if (onStatus) {
        onStatus(text);
    }
}

const UvSelectionInfo& UvEditorPanel::selectionInfo(const Mesh& mesh) {
    UvSelectionInfo& info = selectionInfoCache;
    if (!info.valid || info.meshId != mesh.id || info.revision != mesh.revision || info.points != selection.points) {
        info.meshId = mesh.id;
        info.revision = mesh.revision;
        info.points = selection.points;
        info.flags = uvCornerFlags(mesh, selection);
        info.centre = uvSelectionCenter(mesh, selection);
        info.vertexCount = countSelectedVertices(mesh, selection);
        info.valid = true;
        ++info.stamp;
    }
    return info;
}

const std::vector<UvPoint>& UvEditorPanel::hoverHits(const UvEditTarget& target, const glm::vec2& mouse) {
    UvHoverCache& c = hoverCache;
    const Mesh& mesh = *target.mesh;
    const int32_t mode = static_cast<int32_t>(document->state.edit.selectMode);
    const glm::vec2 centre = canvasCentre();
    if (!c.valid || c.meshId != mesh.id || c.revision != mesh.revision || c.mouse != mouse ||
        c.canvasCentre != centre || c.view.center != viewCenter || c.view.zoom != zoom || c.mode != mode ||
        c.targetStamp != targetCache.stamp) {
        c.meshId = mesh.id;
        c.revision = mesh.revision;
        c.mouse = mouse;
        c.canvasCentre = centre;
        c.view = view();
        c.mode = mode;
        c.targetStamp = targetCache.stamp;
        c.hits = pickAt(target, screenToUvPos(mouse));
        c.valid = true;
    }
    return c.hits;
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
    if (document->state.mode == EditorMode::Edit) {
        target.object = document->editedObject();
        target.editMode = true;
    } else {
        SceneObject* active = document->activeObject();
        if (active != nullptr && document->state.selection.isSelected(active->id)) {
            target.object = active;
        }
    }
    if (target.object != nullptr && target.object->mesh) {
        target.mesh = target.object->mesh.get();
        UvTargetCache& c = targetCache;
        const Mesh& mesh = *target.mesh;
        const bool sameSelection = !target.editMode || c.vertexSelected == document->state.edit.vertexSelected;
        if (!c.valid || c.objectId != target.object->id || c.meshId != mesh.id || c.revision != mesh.revision ||
            c.editMode != target.editMode || !sameSelection) {
            c.objectId = target.object->id;
            c.meshId = mesh.id;
            c.revision = mesh.revision;
            c.editMode = target.editMode;
            c.vertexSelected = target.editMode ? document->state.edit.vertexSelected : std::vector<uint8_t>();
            c.faces = uvCandidateFaces(mesh, document->selectedFacesOf(*target.object));
            c.valid = true;
            ++c.stamp;
        }
        target.faces = c.faces;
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
    const int32_t id = target.editMode && target.object != nullptr ? target.object->id : 0;
    if (id != lastObjectId) {
        selection.points.clear();
        lastObjectId = id;
        refitPending = true;
    }
    if (target.mesh != nullptr && target.mesh->id != lastMeshId) {
        lastMeshId = target.mesh->id;
        pruneUvSelection(*target.mesh, selection);
    }
    // An edit of the same mesh (delete, merge, extrude in the viewport) keeps its id but can
    // remove faces or corners the selection still names; a transform or a drag of the centre
    // field running over such an edit would write to corners it never captured.
    const bool editedElsewhere = target.mesh != nullptr && target.mesh->id == selectionGuard.meshId &&
                                 target.mesh->revision != selectionGuard.revision;
    guardSelection(target);
    const bool editable = target.editMode && target.mesh != nullptr && target.mesh->id == transformMeshId &&
                          !editedElsewhere;
    if (isTransform(modal) && !editable) {
        document->endContinuousEdit(transformLabel(modal));
        modal = UvModalState::None;
    }
    if (centerDragActive && !editable) {
        document->endContinuousEdit("Move UVs");
        centerDragActive = false;
    }
    if (modal == UvModalState::BoxSelect && !target.editMode) {
        modal = UvModalState::None;
    }
}

void UvEditorPanel::draw(bool* open) {
    if (!ImGui::Begin("UV Editor", open,
                      dockFlags | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoFocusOnAppearing)) {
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
    drawSidebar(target);
    // The sidebar may have moved or welded UVs.
    guardSelection(target);

    const char* transformHint =
        "Click / Enter: apply  \xC2\xB7  Right click / Esc: cancel  \xC2\xB7  X / Y: lock axis  \xC2\xB7  Ctrl: snap";
    const char* editHint = "Click: select  \xC2\xB7  Drag: move  \xC2\xB7  G / R / S: move, rotate, scale  \xC2\xB7  L / "
                           "double-click: island  \xC2\xB7  Wheel: zoom  \xC2\xB7  Right drag: pan";
    const char* hint = !target.editMode ? "Wheel: zoom  \xC2\xB7  Right/middle drag: pan"
                       : isTransform(modal) ? transformHint
                                            : editHint;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    float reserved = 0.0f;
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
    canvasSize = {std::max(64.0f, avail.x), std::max(64.0f, avail.y - reserved)};

    if (std::fabs(canvasSize.x - fittedCanvasSize.x) > 0.25f * fittedCanvasSize.x ||
        std::fabs(canvasSize.y - fittedCanvasSize.y) > 0.25f * fittedCanvasSize.y) {
        refitPending = true;
    }
    if (refitPending) {
        fittedCanvasSize = canvasSize;
        fitView(target);
        refitPending = false;
    }

    ImGui::InvisibleButton("##uv_canvas", im(canvasSize),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    const bool hovered = ImGui::IsItemHovered();
    handleInput(target, hovered);
    drawCanvas(target);
    if (hint != nullptr) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
        ImGui::TextWrapped("%s", hint);
        ImGui::PopStyleColor();
    }
    ImGui::End();
}

void UvEditorPanel::fitView(const UvEditTarget& target) {
    UvBounds bounds;
    if (target.mesh != nullptr && !target.faces.empty()) {
        bounds = uvBounds(*target.mesh, target.faces);
    }
    const UvView fitted = fitUvView(bounds, canvasSize);
    viewCenter = fitted.center;
    zoom = fitted.zoom;
}

void UvEditorPanel::drawSidebar(const UvEditTarget& target) {
    ToolbarRow row;
    bool layoutButton = false;
    if (onToggleLayout) {
        layoutButton = true;
        if (row.button(largeView ? "Small View" : "Large View",
                       largeView ? "Back to the default layout"
                                 : "UV Editing layout: a large UV Editor beside the viewport",
                       false)) {
            onToggleLayout();
        }
    }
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
    const glm::vec2 before = selectionInfo(mesh).centre;
    float value[2] = {before.x, before.y};
    const bool changed = ImGui::DragFloat2("##uvcenter", value, 0.005f, 0.0f, 0.0f, "%.3f");
    if (ImGui::IsItemActivated() && modal == UvModalState::None) {
        document->beginContinuousEdit("Move UVs");
        centerDragActive = true;
        transformMeshId = mesh.id;
        centerDragStartUvs = captureUvs(mesh, selection);
        centerDragStart = before;
    }
    if (changed && centerDragActive) {
        const glm::vec2 now(value[0], value[1]);
        transformUvPoints(mesh, selection, centerDragStartUvs, centerDragStart, now - centerDragStart, 0.0f,
                          glm::vec2(1.0f));
        selectionGuard.revision = mesh.revision;  // our own change keeps every point valid
    }
    if (ImGui::IsItemDeactivated() && centerDragActive) {
        document->endContinuousEdit("Move UVs");
        centerDragActive = false;
    }
    ImGui::SameLine();
    ImGui::TextDisabled("%zu vertex(es)", selectionInfo(mesh).vertexCount);
}

void UvEditorPanel::drawCanvas(const UvEditTarget& target) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const glm::vec2 lo = canvasPos, hi = canvasPos + canvasSize;
    draw->PushClipRect(im(lo), im(hi), true);
    draw->AddRectFilled(im(lo), im(hi), rgba(34, 34, 38, 255));

    const UvGridPlan plan = planUvGrid(view(), canvasSize);
    const Mesh& mesh = *target.mesh;

    // Texture, once per tile while few tiles show, else on the unit tile only.
    uint32_t texture = 0;
    if (renderer != nullptr && target.object != nullptr) {
        const Scene& scene = document->state.scene;
        const int32_t m = target.object->material;
        if (m >= 0 && static_cast<size_t>(m) < scene.materials.size()) {
            const int32_t t = scene.materials[static_cast<size_t>(m)].baseColorTexture;
            if (t >= 0 && static_cast<size_t>(t) < scene.textures.size() && scene.textures[static_cast<size_t>(t)].data) {
                texture = renderer->textureFor(scene.textures[static_cast<size_t>(t)].data);
            }
        }
    }
    auto drawTile = [&](float u, float v, ImU32 tint) {
        const glm::vec2 a = uvToScreenPos({u, v + 1.0f}), b = uvToScreenPos({u + 1.0f, v});
        if (finite2(a) && finite2(b)) {
            draw->AddImage(ImTextureRef(static_cast<ImTextureID>(texture)), im(a), im(b), ImVec2(0, 0), ImVec2(1, 1),
                           tint);
        }
    };
    if (texture != 0) {
        if (plan.tiled) {
            for (int32_t j = 0; j < plan.tiles.y; ++j) {
                for (int32_t i = 0; i < plan.tiles.x; ++i) {
                    const float u = plan.firstTile.x + float(i), v = plan.firstTile.y + float(j);
                    drawTile(u, v, u == 0.0f && v == 0.0f ? rgba(255, 255, 255, 255) : rgba(170, 170, 170, 255));
                }
            }
        } else {
            drawTile(0.0f, 0.0f, rgba(255, 255, 255, 255));
        }
    }

    // Grid: counts planned up front, so any UV range draws a bounded number of lines.
    if (plan.tiled) {
        for (int32_t k = 0; k < plan.lines.x; ++k) {
            const float u = plan.firstLine.x + float(k) * plan.step;
            const float x = uvToScreenPos({u, 0.0f}).x;
            draw->AddLine(ImVec2(x, lo.y), ImVec2(x, hi.y),
                          std::fmod(u, 1.0f) == 0.0f ? rgba(255, 255, 255, 40) : rgba(255, 255, 255, 16), 1.0f);
        }
        for (int32_t k = 0; k < plan.lines.y; ++k) {
            const float v = plan.firstLine.y + float(k) * plan.step;
            const float y = uvToScreenPos({0.0f, v}).y;
            draw->AddLine(ImVec2(lo.x, y), ImVec2(hi.x, y),
                          std::fmod(v, 1.0f) == 0.0f ? rgba(255, 255, 255, 40) : rgba(255, 255, 255, 16), 1.0f);
        }
    }
    {
        glm::vec2 a = uvToScreenPos({0.0f, 1.0f}), b = uvToScreenPos({1.0f, 0.0f});
        if (finite2(a) && finite2(b)) {
            const glm::vec2 margin(1e5f);
            a = glm::clamp(a, lo - margin, hi + margin);
            b = glm::clamp(b, lo - margin, hi + margin);
            draw->AddRect(im(a), im(b), rgba(90, 170, 255, 220), 0.0f, 0, 1.5f);
        }
    }

    // Faces and points, recorded when something they show changed, else replayed.
    {
        const bool edit = target.editMode;
        const int32_t mode = static_cast<int32_t>(document->state.edit.selectMode);
        const uint64_t selectionStamp = edit ? selectionInfo(mesh).stamp : 0;
        UvCanvasPicture& pic = picture;
        if (!pic.valid || pic.meshId != mesh.id || pic.revision != mesh.revision || pic.targetStamp != targetCache.stamp ||
            pic.selectionStamp != selectionStamp || pic.canvasPos != canvasPos || pic.canvasSize != canvasSize ||
            pic.view.center != viewCenter || pic.view.zoom != zoom || pic.mode != mode || pic.editMode != edit) {
            recordLayout(target);
            pic.meshId = mesh.id;
            pic.revision = mesh.revision;
            pic.targetStamp = targetCache.stamp;
            pic.selectionStamp = selectionStamp;
            pic.canvasPos = canvasPos;
            pic.canvasSize = canvasSize;
            pic.view = view();
            pic.mode = mode;
            pic.editMode = edit;
            pic.valid = true;
        }
        for (const UvCanvasPrim& prim : pic.prims) {
            switch (prim.kind) {
                case UvCanvasPrim::Line:
                    draw->AddLine(prim.a, prim.b, prim.color, prim.size);
                    break;
                case UvCanvasPrim::Rect:
                    draw->AddRectFilled(prim.a, prim.b, prim.color);
                    break;
                case UvCanvasPrim::Poly:
                    draw->AddConvexPolyFilled(pic.polyPoints.data() + prim.polyStart, static_cast<int>(prim.polyCount),
                                              prim.color);
                    break;
                case UvCanvasPrim::Dot:
                    draw->AddCircleFilled(prim.a, prim.size, prim.color);
                    break;
            }
        }
    }
    const bool edit = target.editMode;
    const ElementSelectMode mode = document->state.edit.selectMode;
    const glm::vec2 clipLo = lo - glm::vec2(4.0f), clipHi = hi + glm::vec2(4.0f);

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const glm::vec2 mouseScreen(mouse.x, mouse.y);
    if (edit && modal == UvModalState::None && ImGui::IsItemHovered()) {
        const std::vector<UvPoint>& hits = hoverHits(target, mouseScreen);
        if (!hits.empty() && mode == ElementSelectMode::Face) {
            const Face& face = mesh.faces[hits.front().face];
            std::vector<ImVec2> outline;
            for (const glm::vec2& uv : face.uvs) {
                outline.push_back(im(glm::clamp(uvToScreenPos(uv), clipLo - glm::vec2(1e5f), clipHi + glm::vec2(1e5f))));
            }
            draw->AddPolyline(outline.data(), static_cast<int>(outline.size()), kHoverColor, ImDrawFlags_Closed, 2.0f);
        } else {
            for (const UvPoint& hit : hits) {
                draw->AddCircle(im(uvToScreenPos(mesh.faces[hit.face].uvs[hit.corner])), 5.0f, kHoverColor, 0, 1.5f);
            }
        }
    }
    if (modal == UvModalState::BoxSelect) {
        const ImVec2 a(std::min(boxStart.x, mouse.x), std::min(boxStart.y, mouse.y));
        const ImVec2 b(std::max(boxStart.x, mouse.x), std::max(boxStart.y, mouse.y));
        draw->AddRectFilled(a, b, rgba(120, 200, 255, 30));
        draw->AddRect(a, b, rgba(120, 200, 255, 200), 0.0f, 0, 1.0f);
    }
    if (modal == UvModalState::Rotate || modal == UvModalState::Scale) {
        const glm::vec2 p = uvToScreenPos(pivot);
        if (finite2(p)) {
            draw->AddLine(im(p), mouse, rgba(255, 255, 255, 120), 1.0f);
        }
    }

    char text[64];
    if (edit && target.faces.size() < mesh.faces.size()) {
        std::snprintf(text, sizeof text, "%zu selected face(s)", target.faces.size());
    } else {
        std::snprintf(text, sizeof text, "%zu face(s)", target.faces.size());
    }
    draw->AddText(ImVec2(lo.x + 6.0f, lo.y + 4.0f), rgba(220, 220, 225, 170), text);
    if (target.faces.empty()) {
        draw->AddText(ImVec2(lo.x + 6.0f, lo.y + 22.0f), rgba(220, 220, 225, 200),
                      "No UVs yet: use UV Mapping in the Tools panel.");
    }
    draw->PopClipRect();
    draw->AddRect(im(lo), im(hi), rgba(255, 255, 255, 40), 0.0f, 0, 1.0f);
}

void UvEditorPanel::recordLayout(const UvEditTarget& target) {
    UvCanvasPicture& pic = picture;
    pic.prims.clear();
    pic.polyPoints.clear();
    const Mesh& mesh = *target.mesh;
    const glm::vec2 lo = canvasPos, hi = canvasPos + canvasSize;
    uint32_t polyStart = 0;
    const auto line = [&](const glm::vec2& a, const glm::vec2& b, ImU32 color, float thickness) {
        UvCanvasPrim prim;
        prim.kind = UvCanvasPrim::Line;
        prim.a = im(a);
        prim.b = im(b);
        prim.color = color;
        prim.size = thickness;
        pic.prims.push_back(prim);
    };
    const auto rect = [&](const ImVec2& a, const ImVec2& b, ImU32 color) {
        UvCanvasPrim prim;
        prim.kind = UvCanvasPrim::Rect;
        prim.a = a;
        prim.b = b;
        prim.color = color;
        pic.prims.push_back(prim);
    };
    const auto poly = [&](ImU32 color) {
        UvCanvasPrim prim;
        prim.kind = UvCanvasPrim::Poly;
        prim.polyStart = polyStart;
        prim.polyCount = static_cast<uint32_t>(pic.polyPoints.size()) - polyStart;
        prim.color = color;
        pic.prims.push_back(prim);
    };
    const auto dot = [&](const glm::vec2& c, float radius, ImU32 color) {
        UvCanvasPrim prim;
        prim.kind = UvCanvasPrim::Dot;
        prim.a = im(c);
        prim.size = radius;
        prim.color = color;
        pic.prims.push_back(prim);
    };
    // Faces and points. Far-off corners are clipped in double precision; corners that are not
    // finite leave their edges out. A face smaller than a pixel or two shows as a dot, and dense
    // layouts draw one dot per few pixels: the picture is the same, the draw list stays small.
    const bool edit = target.editMode;
    const ElementSelectMode mode = document->state.edit.selectMode;
    static const UvCornerFlags noFlags;
    const UvCornerFlags& flags = edit ? selectionInfo(mesh).flags : noFlags;
    // uvToScreen, inlined for the per-corner loop.
    const glm::vec2 screenCentre = canvasCentre();
    const auto toScreen = [&](const glm::vec2& uv) {
        return glm::vec2(screenCentre.x + (uv.x - viewCenter.x) * zoom, screenCentre.y + (viewCenter.y - uv.y) * zoom);
    };
    const glm::vec2 clipLo = lo - glm::vec2(4.0f), clipHi = hi + glm::vec2(4.0f);
    const glm::vec2 fillLo = clipLo - glm::vec2(1e5f), fillHi = clipHi + glm::vec2(1e5f);
    const ImU32 plainEdge = rgba(230, 230, 235, 170);
    std::vector<glm::vec2> screen;
    DotCells plainDots, selectedDots, pointDots, selectedPointDots;
    plainDots.reset(lo, canvasSize);
    selectedDots.reset(lo, canvasSize);
    pointDots.reset(lo, canvasSize);
    selectedPointDots.reset(lo, canvasSize);
    const bool points = edit && (mode == ElementSelectMode::Vertex || mode == ElementSelectMode::Edge);
    for (uint32_t f : target.faces) {
        const Face& face = mesh.faces[f];
        const size_t n = face.uvs.size();
        screen.resize(n);
        glm::vec2 mean(0.0f), boxLo(HUGE_VALF), boxHi(-HUGE_VALF);
        bool allFinite = true;
        for (size_t i = 0; i < n; ++i) {
            screen[i] = toScreen(face.uvs[i]);
            mean += face.uvs[i];
            allFinite = allFinite && finite2(screen[i]);
            boxLo = glm::min(boxLo, screen[i]);
            boxHi = glm::max(boxHi, screen[i]);
        }
        if (allFinite && (boxHi.x < clipLo.x || boxHi.y < clipLo.y || boxLo.x > clipHi.x || boxLo.y > clipHi.y)) {
            continue;  // wholly off the canvas
        }
        const bool faceSelected = edit && flags.allSelected(f);
        const bool tiny = allFinite && boxHi.x - boxLo.x < DotCells::kCell && boxHi.y - boxLo.y < DotCells::kCell;
        if (tiny) {
            // Edges this close together read as a solid patch: the face fills its cell.
            const glm::vec2 c = (boxLo + boxHi) * 0.5f;
            DotCells& cells = faceSelected ? selectedDots : plainDots;
            if (cells.claim(c)) {
                const glm::vec2 cell = cells.cellOrigin(c);
                rect(im(cell), im(cell + glm::vec2(DotCells::kCell)),
                                    faceSelected ? kSelectedColor : plainEdge);
            }
        } else {
            if (faceSelected && n > 2 && allFinite) {
                const auto first = static_cast<uint32_t>(pic.polyPoints.size());
                for (size_t i = 0; i < n; ++i) {
                    pic.polyPoints.push_back(im(glm::clamp(screen[i], fillLo, fillHi)));
                }
                polyStart = first;
                poly(rgba(255, 150, 40, 45));
            }
            for (size_t i = 0; i < n; ++i) {
                const size_t j = (i + 1) % n;
                glm::vec2 a = screen[i], b = screen[j];
                if (!finite2(a) || !finite2(b) || !clipSegment(a, b, clipLo, clipHi)) {
                    continue;
                }
                const bool both = edit && flags.isSelected(f, uint32_t(i)) && flags.isSelected(f, uint32_t(j));
                if (std::fabs(a.x - b.x) < 1.0f && std::fabs(a.y - b.y) < 1.0f) {
                    // A sub-pixel edge shows as a dot; one per cell is enough.
                    if ((both ? selectedDots : plainDots).claim(a)) {
                        rect(im(a), ImVec2(a.x + 1.0f, a.y + 1.0f), both ? kSelectedColor : plainEdge);
                    }
                } else if (both) {
                    line(a, b, kSelectedColor, 2.0f);
                } else {
                    line(a, b, plainEdge, 1.0f);
                }
            }
        }
        if (edit && mode == ElementSelectMode::Face && n > 0) {
            const glm::vec2 c = uvToScreenPos(mean / float(n));
            if (finite2(c) && (faceSelected ? selectedPointDots : pointDots).claim(c)) {
                dot(c, 2.5f, faceSelected ? kSelectedColor : rgba(200, 200, 205, 160));
            }
        }
        if (points && tiny) {
            // Every corner lies within one cell: one square for the selected corners and one for
            // the others stand for them all.
            bool anySelected = false, anyPlain = false;
            for (size_t i = 0; i < n; ++i) {
                (flags.isSelected(f, uint32_t(i)) ? anySelected : anyPlain) = true;
            }
            const glm::vec2 p = (boxLo + boxHi) * 0.5f;
            if (anyPlain && mode == ElementSelectMode::Vertex && pointDots.claim(p)) {
                rect(ImVec2(p.x - 2.5f, p.y - 2.5f), ImVec2(p.x + 2.5f, p.y + 2.5f), rgba(20, 20, 22, 255));
            }
            if (anySelected && selectedPointDots.claim(p)) {
                rect(ImVec2(p.x - 2.5f, p.y - 2.5f), ImVec2(p.x + 2.5f, p.y + 2.5f), kSelectedColor);
            }
        } else if (points) {
            for (size_t i = 0; i < n; ++i) {
                const glm::vec2 p = screen[i];
                const bool selected = flags.isSelected(f, uint32_t(i));
                if (!selected && mode != ElementSelectMode::Vertex) {
                    continue;
                }
                if (finite2(p) && (selected ? selectedPointDots : pointDots).claim(p)) {
                    rect(ImVec2(p.x - 2.5f, p.y - 2.5f), ImVec2(p.x + 2.5f, p.y + 2.5f),
                                        selected ? kSelectedColor : rgba(20, 20, 22, 255));
                }
            }
        }
    }

}

void UvEditorPanel::handleInput(const UvEditTarget& target, bool hovered) {
    ImGuiIO& io = ImGui::GetIO();
    const glm::vec2 mouse(io.MousePos.x, io.MousePos.y);
    if (hovered && io.MouseWheel != 0.0f) {
        const UvView zoomed = zoomUvViewAt(view(), canvasCentre(), mouse, io.MouseWheel);
        viewCenter = zoomed.center;
        zoom = zoomed.zoom;
    }
    if (ImGui::IsItemActive() && modal == UvModalState::None &&
        (ImGui::IsMouseDragging(ImGuiMouseButton_Middle, 0.0f) || ImGui::IsMouseDragging(ImGuiMouseButton_Right, 0.0f))) {
        viewCenter.x -= io.MouseDelta.x / zoom;
        viewCenter.y += io.MouseDelta.y / zoom;
    }
    if (hovered && ImGui::IsKeyPressed(ImGuiKey_Home, false)) {
        fitView(target);
    }
    if (!target.editMode) {
        return;
    }
    const glm::vec2 mouseUv = screenToUvPos(mouse);

    if (isTransform(modal)) {
        if (ImGui::IsKeyPressed(ImGuiKey_X, false)) {
            axisLock = axisLock == 0 ? -1 : 0;
        }
        if (ImGui::IsKeyPressed(ImGuiKey_Y, false)) {
            axisLock = axisLock == 1 ? -1 : 1;
        }
        updateTransform(target);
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

    const UvSelectOp op = io.KeyCtrl ? UvSelectOp::Subtract : io.KeyShift ? UvSelectOp::Toggle : UvSelectOp::Replace;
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
        if (!hits.empty() && op == UvSelectOp::Replace && !allSelected) {
            clickSelect(target, mouseUv, UvSelectOp::Replace);
            pressHitSelected = pressHandled = true;
        }
    }
    if (mousePressed && ImGui::IsMouseDown(ImGuiMouseButton_Left) && modal == UvModalState::None &&
        glm::length(mouse - pressPos) > kDragPixels) {
        if (!pressHitSelected || io.KeyCtrl || io.KeyShift) {
            modal = UvModalState::BoxSelect;
            boxStart = pressPos;
        } else {
            beginTransform(target, UvModalState::Move, true);
            startMouseUv = screenToUvPos(pressPos);
        }
    }
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        if (modal == UvModalState::BoxSelect) {
            std::vector<UvPoint> points;
            if (!target.faces.empty()) {
                points = uvPointsInRect(*target.mesh, target.faces, screenToUvPos(boxStart), mouseUv);
                if (document->state.edit.selectMode == ElementSelectMode::Face) {
                    UvSelection inside;
                    inside.points = std::move(points);
                    const std::vector<uint32_t> whole = fullySelectedFaces(*target.mesh, inside);
                    points = whole.empty() ? std::vector<UvPoint>() : allUvPoints(*target.mesh, whole);
                }
            }
            selection.apply(std::move(points), op == UvSelectOp::Toggle ? UvSelectOp::Add : op);
            modal = UvModalState::None;
        } else if (mousePressed && !pressHandled) {
            clickSelect(target, mouseUv, op);
        }
        mousePressed = false;
    }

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
    if (target.mesh == nullptr || target.faces.empty() || !finite2(uv)) {
        return hits;
    }
    const Mesh& mesh = *target.mesh;
    const float radius = kPickPixels / zoom;
    switch (document->state.edit.selectMode) {
        case ElementSelectMode::Vertex: {
            UvPoint hit;
            if (pickUvPoint(mesh, target.faces, uv, radius, hit)) {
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
        if (seeds.empty() || seeds.back() != p.face) {
            seeds.push_back(p.face);
        }
    }
    selection.apply(islandPoints(*target.mesh, target.faces, seeds), UvSelectOp::Add);
}

std::vector<UvPoint> UvEditorPanel::actionPoints(const UvEditTarget& target) const {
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
    transformPoints = selection.points;
    UvSelection points;
    points.points = transformPoints;
    transformStartUvs = captureUvs(*target.mesh, points);
    pivot = uvSelectionCenter(*target.mesh, points);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    startMouseUv = screenToUvPos({mouse.x, mouse.y});
    axisLock = -1;
}

void UvEditorPanel::updateTransform(const UvEditTarget& target) {
    if (target.mesh == nullptr || target.mesh->id != transformMeshId) {
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    const glm::vec2 m = screenToUvPos({io.MousePos.x, io.MousePos.y});
    const bool ctrl = io.KeyCtrl;
    glm::vec2 translation(0.0f), scale(1.0f);
    float angle = 0.0f;
    if (modal == UvModalState::Move) {
        glm::vec2 d = m - startMouseUv;
        if (ctrl) {
            d = {snapTo(d.x, 1.0f / 16.0f), snapTo(d.y, 1.0f / 16.0f)};
        }
        if (axisLock == 0) {
            d.y = 0.0f;
        } else if (axisLock == 1) {
            d.x = 0.0f;
        }
        translation = d;
    } else if (modal == UvModalState::Rotate) {
        const glm::vec2 a = m - pivot, b = startMouseUv - pivot;
        angle = (std::atan2(a.y, a.x) - std::atan2(b.y, b.x)) * 57.29578f;
        if (ctrl) {
            angle = snapTo(angle, 15.0f);
        }
    } else if (modal == UvModalState::Scale) {
        const float d0 = glm::length(startMouseUv - pivot);
        float s = d0 > 0.000001f ? glm::length(m - pivot) / d0 : 1.0f;
        if (ctrl) {
            s = snapTo(s, 0.1f);
        }
        scale = axisLock == 0 ? glm::vec2(s, 1.0f) : axisLock == 1 ? glm::vec2(1.0f, s) : glm::vec2(s);
    } else {
        return;
    }
    if (!finite2(translation) || !std::isfinite(angle) || !finite2(scale)) {
        return;  // a degenerate mouse position leaves the last applied state
    }
    UvSelection points;
    points.points = transformPoints;
    transformUvPoints(*target.mesh, points, transformStartUvs, pivot, translation, angle, scale);
    selectionGuard.revision = target.mesh->revision;  // our own change keeps every point valid
}

void UvEditorPanel::endTransform(bool commit) {
    const UvModalState kind = modal;
    modal = UvModalState::None;
    Mesh* mesh = document->editMesh();
    if (!commit && mesh != nullptr && mesh->id == transformMeshId) {
        // A cancel puts the UVs back, so the edit ends with nothing to record.
        UvSelection points;
        points.points = transformPoints;
        transformUvPoints(*mesh, points, transformStartUvs, glm::vec2(0.0f), glm::vec2(0.0f), 0.0f, glm::vec2(1.0f));
        selectionGuard.revision = mesh->revision;
    }
    document->endContinuousEdit(transformLabel(kind));
}

void UvEditorPanel::cancelTransform() {
    if (modal == UvModalState::BoxSelect) {
        modal = UvModalState::None;
        mousePressed = false;
    } else if (isTransform(modal)) {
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
    document->pushUndo(label);
    transformUvPoints(*target.mesh, points, captured, centre, glm::vec2(0.0f), degrees, scale);
}

void UvEditorPanel::rotateSelection(const UvEditTarget& target, float degrees) {
    transformActionPoints(target, "Rotate UVs", degrees, glm::vec2(1.0f));
}

void UvEditorPanel::flipSelection(const UvEditTarget& target, bool flipU) {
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
    const float size = std::max(bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y);
    if (bounds.empty || !(size > 1e-8f) || !std::isfinite(size)) {
        return;
    }
    document->pushUndo("Fit UVs");
    transformUvPoints(*target.mesh, points, captured, bounds.min, -bounds.min, 0.0f, glm::vec2(1.0f / size));
}

void UvEditorPanel::weldSelected(const UvEditTarget& target) {
    if (selection.points.empty() || target.mesh == nullptr) {
        status("Select the UV points to weld first.");
        return;
    }
    Mesh trial = *target.mesh;
    if (weldUvPoints(trial, selection) == 0) {
        status("Nothing to weld: the selected points are not split.");
        return;
    }
    document->pushUndo("Weld UVs");
    const int32_t welded = weldUvPoints(*target.mesh, selection);
    status("Welded " + std::to_string(welded) + " UV point(s)");
}

}  // namespace kivo
