// What the renderer draws over the shaded scene: line gizmos of cameras, lights and spawn points,
// the Edit Mode overlay of the edited mesh, and the outline around selected mesh objects.
#include <algorithm>
#include <cmath>

#include "scene/mesh.h"
#include "viewport/gl_loader.h"
#include "viewport/renderer.h"

namespace kivo {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kQuarterTurn = 1.5707963f;

const glm::vec4 kActiveSelectedColor(1.0f, 0.78f, 0.35f, 1.0f);
const glm::vec4 kSelectedColor(0.95f, 0.5f, 0.12f, 1.0f);
const glm::vec4 kSpawnColor(0.25f, 0.85f, 0.40f, 1.0f);
const glm::vec4 kGizmoColor(0.05f, 0.05f, 0.05f, 1.0f);
const glm::vec4 kElementSelectedColor(1.0f, 0.55f, 0.1f, 1.0f);
const glm::vec4 kFaceFillColor(1.0f, 0.55f, 0.1f, 0.22f);
const glm::vec4 kEdgeColor(0.02f, 0.02f, 0.02f, 0.9f);
const glm::vec4 kElementColor(0.02f, 0.02f, 0.02f, 1.0f);

// The world matrix with unit axes: gizmos keep their size whatever the object's scale.
glm::mat4 unscaledFrame(const glm::mat4& world) {
    // Only the three axis columns are normalised and the translation column is kept; an axis
    // shorter than 1e-8 is left as it is, so nothing divides by zero.
    glm::mat4 frame = world;
    for (int column = 0; column < 3; ++column) {
        const float length = glm::length(glm::vec3(frame[column]));
        if (length > 1e-8f) frame[column] /= length;
    }
    return frame;
}

// `frame` moved by `distance` along its own axis `column`.
glm::mat4 movedAlong(const glm::mat4& frame, int column, float distance) {
    glm::mat4 moved = frame;
    // Moves only the translation; with unscaledFrame's unit axes, `distance` is in world units.
    moved[3] += frame[column] * distance;
    return moved;
}

void addCameraGizmo(std::vector<ColorVertex>& out, const glm::mat4& m, float yfovDeg, const glm::vec4& color) {
    // Draws a pyramid from the origin to a 16:9 rectangle at depth 1 along -Z: a 60° field of view
    // gives t of about 0.577 and w of about 1.026.
    const float t = std::tan(yfovDeg * kDegToRad * 0.5f);
    const float w = t * 16.0f / 9.0f;
    const glm::vec3 corners[4] = {{-w, -t, -1.0f}, {w, -t, -1.0f}, {w, t, -1.0f}, {-w, t, -1.0f}};
    for (int i = 0; i < 4; ++i) {
        LineBatch::addSegment(out, m, glm::vec3(0.0f), corners[i], color);
        LineBatch::addSegment(out, m, corners[i], corners[(i + 1) % 4], color);
    }
    // The triangle above the top edge shows which way is up in the camera's image.
    const glm::vec3 left(-0.5f * w, 1.1f * t, -1.0f);
    const glm::vec3 right(0.5f * w, 1.1f * t, -1.0f);
    const glm::vec3 tip(0.0f, 1.6f * t, -1.0f);
    LineBatch::addSegment(out, m, left, right, color);
    LineBatch::addSegment(out, m, left, tip, color);
    LineBatch::addSegment(out, m, right, tip, color);
}

void addSpawnGizmo(std::vector<ColorVertex>& out, const glm::mat4& m, const glm::vec4& color) {
    // Circles of radius 0.3 at heights 0 and 1.7 along the frame's Y axis, joined by four vertical
    // posts.
    LineBatch::addCircle(out, m, 1, 0.3f, color);
    LineBatch::addCircle(out, movedAlong(m, 1, 1.7f), 1, 0.3f, color);
    for (int k = 0; k < 4; ++k) {
        // The posts are offset by π/4, so they fall between the circle's axes.
        const float a = static_cast<float>(k) * kQuarterTurn + 0.785398f;
        const float x = 0.3f * std::cos(a);
        const float z = 0.3f * std::sin(a);
        LineBatch::addSegment(out, m, glm::vec3(x, 0.0f, z), glm::vec3(x, 1.7f, z), color);
    }
    LineBatch::addCircle(out, movedAlong(m, 1, 1.6f), 0, 0.12f, color);
    // The arrow, lifted 0.02 above the floor, points along -Z, and the line at height 1.6 repeats
    // that direction.
    const glm::vec3 arrowTip(0.0f, 0.02f, -1.0f);
    LineBatch::addSegment(out, m, glm::vec3(0.0f, 0.02f, 0.0f), arrowTip, color);
    LineBatch::addSegment(out, m, arrowTip, glm::vec3(-0.18f, 0.02f, -0.78f), color);
    LineBatch::addSegment(out, m, arrowTip, glm::vec3(0.18f, 0.02f, -0.78f), color);
    LineBatch::addSegment(out, m, glm::vec3(0.0f, 1.6f, 0.0f), glm::vec3(0.0f, 1.6f, -0.6f), color);
}

void addLightGizmo(std::vector<ColorVertex>& out, const glm::mat4& m, const SceneObject& light,
                   const glm::vec4& color) {
    for (int axis = 0; axis < 3; ++axis) LineBatch::addCircle(out, m, axis, 0.18f, color);
    if (light.lightType == LightType::Point) return;
    LineBatch::addSegment(out, m, glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.5f), color);
    if (light.lightType != LightType::Spot) return;
    // The end circle of the spot cone, at distance 1.5, has radius tan(outer angle) * 1.5, so an
    // outer angle of 30° gives about 0.866.
    const float r = std::tan(light.outerConeDeg * kDegToRad) * 1.5f;
    LineBatch::addCircle(out, movedAlong(m, 2, -1.5f), 2, r, color);
    for (int k = 0; k < 4; ++k) {
        const float a = static_cast<float>(k) * kQuarterTurn;
        LineBatch::addSegment(out, m, glm::vec3(0.0f), glm::vec3(r * std::cos(a), r * std::sin(a), -1.5f), color);
    }
}

bool vertexIsSelected(const VertexSelection& selection, uint32_t vertex) {
    // Indices beyond the selection array count as unselected, so a selection shorter than the mesh
    // is accepted.
    return vertex < selection.size() && selection[vertex] != 0;
}

}  // namespace

// Collects the gizmos of every visible non-mesh object into one vertex list and draws them with a
// single GL_LINES call. The add functions receive the frame, so uMVP holds only projection and
// view.
void Renderer::drawObjectGizmos(const RenderView& view) {
    const Scene& scene = *view.scene;
    overlayVertices.clear();
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject& object = *scene.objects[i];
        if (object.type == ObjectType::Mesh || !object.visible) continue;
        const bool selected = isSelected(view, object.id);
        // The selection colour overrides the type colour, and the active object is brighter than
        // the rest.
        glm::vec4 color = object.type == ObjectType::SpawnPoint ? kSpawnColor : kGizmoColor;
        if (selected) color = object.id == view.activeId ? kActiveSelectedColor : kSelectedColor;
        // worldTable.worlds is indexed like scene.objects.
        const glm::mat4 frame = unscaledFrame(worldTable.worlds[i]);
        switch (object.type) {
            case ObjectType::Camera:
                addCameraGizmo(overlayVertices, frame, object.yfovDeg, color);
                break;
            case ObjectType::SpawnPoint:
                addSpawnGizmo(overlayVertices, frame, color);
                break;
            case ObjectType::Light:
                addLightGizmo(overlayVertices, frame, object, color);
                break;
            case ObjectType::Mesh:
                break;
        }
    }
    // With nothing to draw, the program switch is skipped entirely.
    if (overlayVertices.empty()) return;
    colorProgram.use();
    colorProgram.setMat4("uMVP", view.proj * view.view);
    colorProgram.setFloat("uDepthBias", 0.0f);
    colorProgram.setInt("uRoundPoints", 0);
    lineBatch.draw(overlayVertices, GL_LINES);
}

// Draws, in order, an optional translucent mesh, the filled selected faces, all edges, and then
// points for vertices or face centres; each layer uses a larger uDepthBias, so later layers win at
// equal depth.
void Renderer::drawEditOverlay(const RenderView& view, const SceneObject& object, const glm::mat4& world) {
    static const VertexSelection kNoSelection;
    const Mesh& mesh = *object.mesh;
    // Without a selection an empty one is used, which leaves every element unselected.
    const VertexSelection& selection = view.vertexSelected ? *view.vertexSelected : kNoSelection;

    // In x-ray mode the edited mesh, skipped by render's mesh pass, is drawn here at 35% alpha
    // without depth writes, so the geometry behind it stays visible.
    if (view.xray) {
        meshProgram.use();
        meshProgram.setMat4("uModel", world);
        meshProgram.setMat3("uNormalView", glm::transpose(glm::inverse(glm::mat3(view.view * world))));
        applyMaterial(*view.scene, object.material);
        meshProgram.setFloat("uAlpha", 0.35f);
        glDepthMask(GL_FALSE);
        gpuMeshFor(mesh).drawTriangles();
        glDepthMask(GL_TRUE);
    }

    colorProgram.use();
    // Overlay vertices are mesh positions in object space, so the world matrix is part of uMVP
    // here.
    colorProgram.setMat4("uMVP", view.proj * view.view * world);
    // X-ray also turns off depth testing so that hidden edges and points are drawn; testing is
    // turned back on at the end.
    if (view.xray) glDisable(GL_DEPTH_TEST);

    const std::vector<uint32_t> selectedFaces = mesh.selectedFaces(selection);
    overlayVertices.clear();
    for (const uint32_t face : selectedFaces) {
        const auto& corners = mesh.faces[face].corners;
        // Each selected face is filled by its triangulation in the translucent fill colour.
        for (const CornerTriple& triangle : mesh.triangulateFace(face)) {
            for (const uint32_t corner : triangle) {
                overlayVertices.push_back({mesh.positions[corners[corner]], kFaceFillColor});
            }
        }
    }
    colorProgram.setFloat("uDepthBias", 0.00005f);
    colorProgram.setInt("uRoundPoints", 0);
    lineBatch.draw(overlayVertices, GL_TRIANGLES);

    // The edge set is rebuilt only when the edited mesh or its revision changes.
    if (editEdgesMeshId != mesh.id || editEdgesRevision != mesh.revision) {
        editEdges = mesh.edges();
        editEdgesMeshId = mesh.id;
        editEdgesRevision = mesh.revision;
    }
    overlayVertices.clear();
    for (const EdgeKey& edge : editEdges) {
        // An edge is highlighted only when both of its vertices are selected.
        const bool selected = vertexIsSelected(selection, edge.first) && vertexIsSelected(selection, edge.second);
        const glm::vec4& color = selected ? kElementSelectedColor : kEdgeColor;
        overlayVertices.push_back({mesh.positions[edge.first], color});
        overlayVertices.push_back({mesh.positions[edge.second], color});
    }
    colorProgram.setFloat("uDepthBias", 0.0002f);
    lineBatch.draw(overlayVertices, GL_LINES);

    overlayVertices.clear();
    // Vertex mode draws every vertex and face mode every face centre; any other mode leaves the
    // point list empty.
    if (view.selectMode == ElementSelectMode::Vertex) {
        for (uint32_t i = 0; i < mesh.positions.size(); ++i) {
            overlayVertices.push_back(
                {mesh.positions[i], vertexIsSelected(selection, i) ? kElementSelectedColor : kElementColor});
        }
    } else if (view.selectMode == ElementSelectMode::Face) {
        std::vector<uint8_t> marked(mesh.faces.size(), 0);
        // marked[face] is 1 for each selected face, so the loop below needs no search.
        for (const uint32_t face : selectedFaces) marked[face] = 1;
        for (size_t face = 0; face < mesh.faces.size(); ++face) {
            overlayVertices.push_back({mesh.faceCenter(face), marked[face] ? kElementSelectedColor : kElementColor});
        }
    }
    colorProgram.setFloat("uDepthBias", 0.0004f);
    colorProgram.setInt("uRoundPoints", 1);
    // Points are 6 interface points wide for vertices and 4 for face centres, scaled to
    // framebuffer pixels: 6 at pixelScale 2 gives 12.
    const float pointPoints = view.selectMode == ElementSelectMode::Vertex ? 6.0f : 4.0f;
    colorProgram.setFloat("uPointSize", pointPoints * view.pixelScale);
    lineBatch.draw(overlayVertices, GL_POINTS);
    // Round points and point size go back to the values the other colour-program draws use.
    colorProgram.setInt("uRoundPoints", 0);
    colorProgram.setFloat("uPointSize", 1.0f);
    // Re-enabled whether or not x-ray turned it off, restoring the state render set.
    glEnable(GL_DEPTH_TEST);
}

void Renderer::drawSelectionOutline(const RenderView& view) {
    // Nothing is drawn without a selection list, as in Edit Mode, or with an empty one.
    if (!view.selectedIds || view.selectedIds->empty()) return;
    const Scene& scene = *view.scene;
    maskTarget.bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // With depth testing off, a selected mesh marks the mask even where other meshes hide it; with
    // blending off, the mask value is written unchanged.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);

    maskProgram.use();
    const glm::mat4 viewProj = view.proj * view.view;
    bool drewAny = false;
    for (const int32_t id : *view.selectedIds) {
        // Ids not found in worldTable are skipped.
        const int64_t index = worldTable.indexOf(id);
        if (index < 0) continue;
        const SceneObject& object = *scene.objects[static_cast<size_t>(index)];
        if (object.type != ObjectType::Mesh || !object.mesh || !object.visible) continue;
        if (object.id == view.editedObjectId) continue;
        maskProgram.setMat4("uMVP", viewProj * worldTable.worlds[static_cast<size_t>(index)]);
        // The active object writes 1.0 and the others 0.6; together with uSelectedColor and
        // uActiveColor below, these values set the active object apart from the rest.
        maskProgram.setFloat("uValue", id == view.activeId ? 1.0f : 0.6f);
        gpuMeshFor(*object.mesh).drawTriangles();
        drewAny = true;
    }
    // Blending is restored before the early return, so later drawing finds it on.
    glEnable(GL_BLEND);
    if (!drewAny) return;

    // The outline is blended onto the resolved image as one triangle of three vertices drawn from
    // the empty vertex array.
    resolveTarget.bind();
    outlineProgram.use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, maskTarget.colorTexture);
    outlineProgram.setInt("uMask", 0);
    // uTexel is the size of one mask pixel in texture coordinates.
    outlineProgram.setVec2("uTexel", glm::vec2(1.0f / static_cast<float>(view.width),
                                               1.0f / static_cast<float>(view.height)));
    // The radius is 1.5 interface points rounded to whole pixels and at least 1: pixelScale 1
    // gives 2, and pixelScale 2 gives 3.
    outlineProgram.setFloat("uRadius", std::max(std::round(view.pixelScale * 1.5f), 1.0f));
    outlineProgram.setVec4("uSelectedColor", kSelectedColor);
    outlineProgram.setVec4("uActiveColor", kActiveSelectedColor);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Unbinding the mask texture leaves unit 0 empty for later users.
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace kivo
