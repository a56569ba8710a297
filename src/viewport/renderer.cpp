/*
 * Builds the renderer's five shader programs, draws one frame into off-screen framebuffers, binds
 * material uniforms and tears everything down. render sets the frame's order of work. It sizes the
 * targets, clears them, refreshes world matrices and draws the shaded meshes, then the wireframe
 * edges, grid, gizmos and the Edit Mode overlay. It then resolves multisampling into
 * resolveTarget, adds the selection outline there, resets OpenGL state and evicts cache entries
 * not used recently. The gizmo, overlay and outline steps read worldTable and the targets that
 * render prepares, so they rely on being called from inside it.
 */
#include "viewport/renderer.h"

#include <algorithm>
#include <cmath>

#include "viewport/gl_loader.h"
#include "viewport/shader_sources.h"

namespace kivo {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Built on first use, this one default Material serves every out-of-range material index.
const Material& defaultMaterial() {
    static const Material material;
    return material;
}

}  // namespace

// For example, a GL_MAX_SAMPLES of 8 gives 4, and 0 or a negative value gives 1.
int32_t msaaSampleCount(int32_t maxSamples) { return std::clamp(maxSamples, 1, 4); }

GridLayout gridLayoutForHeight(float cameraHeight) {
    const float y = std::fabs(cameraHeight);
    GridLayout layout;
    while (y > 60.0f * layout.scale && layout.scale < 100000.0f) layout.scale *= 10.0f;
    layout.extent = std::max(12.0f * y, 60.0f);
    return layout;
}

Renderer::~Renderer() {
    // Frees the OpenGL objects only after a successful initialize.
    if (initialized) shutdown();
}

bool Renderer::initialize(std::string* error) {
    const struct {
        ShaderProgram* program;
        const ShaderSource* source;
    } programs[] = {{&meshProgram, &kMeshShaderSource},
                    {&colorProgram, &kColorShaderSource},
                    {&gridProgram, &kGridShaderSource},
                    {&maskProgram, &kMaskShaderSource},
                    {&outlineProgram, &kOutlineShaderSource}};
    for (const auto& entry : programs) {
        // At the first failing program all five are released, including any built before it, and
        // `error` holds that program's message.
        if (!entry.program->build(entry.source->name, entry.source->vertex, entry.source->fragment, error)) {
            for (const auto& built : programs) built.program->release();
            return false;
        }
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    msaaSamples = msaaSampleCount(maxSamples);
    // OpenGL 3.3 core needs a bound vertex array for any draw; this empty one serves the grid and
    // outline draws, which feed no vertex attributes.
    glGenVertexArrays(1, &emptyVao);
    initialized = true;
    return true;
}

uint32_t Renderer::render(const RenderView& view) {
    // frameCounter advances only for frames actually drawn, so cache ages count rendered frames.
    if (!initialized || !view.scene || view.width <= 0 || view.height <= 0) return 0;
    ++frameCounter;
    const Scene& scene = *view.scene;

    // Targets are recreated only when the size changes; if the multisample target fails,
    // msaaSamples stays at 1 for this and every later frame.
    if (resolveTarget.fbo == 0 || resolveTarget.desc.width != view.width ||
        resolveTarget.desc.height != view.height) {
        const bool resolveMade = resolveTarget.create({view.width, view.height, 1, true, GL_RGBA8});
        const bool maskMade = resolveMade && maskTarget.create({view.width, view.height, 1, false, GL_R8});
        if (!maskMade) {
            // Neither is kept, so the next frame tries both again and no stale image is shown.
            resolveTarget.release();
            maskTarget.release();
            return 0;
        }
        if (msaaSamples > 1 && !msaaTarget.create({view.width, view.height, msaaSamples, true, GL_RGBA8})) {
            msaaSamples = 1;
        }
    }
    // The scene passes go into the multisample target when there is one, and into resolveTarget
    // directly otherwise.
    if (msaaSamples < 2) {
        resolveTarget.bind();
    } else {
        msaaTarget.bind();
    }

    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    // Colour blends by source alpha, and alpha accumulates as a + (1 - a) * dst, so after the
    // opaque clear the target's alpha stays 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glClearColor(0.188f, 0.188f, 0.196f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // World matrices are recomputed each frame and indexed like scene.objects, which the loops
    // below rely on.
    worldTable.rebuild(scene);
    const glm::mat4 viewProj = view.proj * view.view;

    // Shaded meshes; the polygon offset keeps lines drawn later at the same depth in front.
    meshProgram.use();
    meshProgram.setMat4("uView", view.view);
    meshProgram.setMat4("uProj", view.proj);
    meshProgram.setInt("uOrtho", view.orthographic ? 1 : 0);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    // Only the first object matching editedObjectId is treated as edited; in x-ray mode it is
    // skipped here and drawn translucent by drawEditOverlay.
    int64_t editedIndex = -1;
    bool blending = true;
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject& object = *scene.objects[i];
        if (object.type != ObjectType::Mesh || !object.mesh || !object.visible) continue;
        if (editedIndex < 0 && object.id == view.editedObjectId) {
            editedIndex = static_cast<int64_t>(i);
            if (view.xray) continue;
        }
        const glm::mat4& world = worldTable.worlds[i];
        meshProgram.setMat4("uModel", world);
        // The inverse transpose keeps normals perpendicular under non-uniform scale.
        meshProgram.setMat3("uNormalView", glm::transpose(glm::inverse(glm::mat3(view.view * world))));
        // Blending an opaque surface gives the source colour exactly; skipping it saves a read
        // of the target for every fragment.
        const bool opaque = applyMaterial(scene, object.material);
        // `blending` mirrors GL_BLEND, so the state changes only when opacity flips between
        // consecutive objects.
        if (opaque == blending) {
            blending = !opaque;
            blending ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        }
        meshProgram.setFloat("uAlpha", 1.0f);
        gpuMeshFor(*object.mesh).drawTriangles();
    }
    // The passes that follow expect blending to be on.
    if (!blending) glEnable(GL_BLEND);

    colorProgram.use();
    colorProgram.setInt("uRoundPoints", 0);
    colorProgram.setFloat("uPointSize", 1.0f);
    if (view.wireframe) {
        colorProgram.setFloat("uDepthBias", 0.0f);
        // Sets a constant value for vertex attribute 1, black at 45% alpha, for the edge draws
        // below.
        glVertexAttrib4f(1, 0.0f, 0.0f, 0.0f, 0.45f);
        for (size_t i = 0; i < scene.objects.size(); ++i) {
            const SceneObject& object = *scene.objects[i];
            if (object.type != ObjectType::Mesh || !object.mesh || !object.visible) continue;
            // The edited mesh's edges are drawn by drawEditOverlay instead.
            if (object.id == view.editedObjectId) continue;
            colorProgram.setMat4("uMVP", viewProj * worldTable.worlds[i]);
            gpuMeshFor(*object.mesh).drawEdges();
        }
    }
    // The offset applies only to filled triangles, so it is turned off before the grid, gizmos and
    // overlay.
    glDisable(GL_POLYGON_OFFSET_FILL);

    if (view.showGrid) {
        const GridLayout grid = gridLayoutForHeight(view.cameraPos.y);
        gridProgram.use();
        gridProgram.setMat4("uViewProj", viewProj);
        gridProgram.setVec3("uCenter", glm::vec3(view.cameraPos.x, 0.0f, view.cameraPos.z));
        gridProgram.setFloat("uExtent", grid.extent);
        gridProgram.setVec3("uCameraPos", view.cameraPos);
        gridProgram.setFloat("uFadeDistance", grid.extent);
        gridProgram.setFloat("uScale", grid.scale);
        // The grid is drawn without depth writes, so it never hides what is drawn after it; its
        // six vertices form two triangles.
        glDepthMask(GL_FALSE);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glDepthMask(GL_TRUE);
    }

    drawObjectGizmos(view);
    if (editedIndex >= 0) {
        const size_t index = static_cast<size_t>(editedIndex);
        drawEditOverlay(view, *scene.objects[index], worldTable.worlds[index]);
    }

    glBindVertexArray(0);
    // The outline comes after the resolve and is drawn into resolveTarget, sampling the
    // single-sample mask target.
    if (msaaSamples > 1) msaaTarget.resolveTo(resolveTarget);
    drawSelectionOutline(view);

    // State is reset so Dear ImGui, which draws next, starts from the default framebuffer with no
    // program bound.
    glUseProgram(0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_DEPTH_TEST);
    // Runs after every draw of the frame has stamped the meshes and textures it used.
    evictUnused();
    return resolveTarget.colorTexture;
}

bool Renderer::applyMaterial(const Scene& scene, int32_t materialIndex) {
    const bool valid = materialIndex >= 0 && static_cast<size_t>(materialIndex) < scene.materials.size();
    // An index outside scene.materials falls back to the default material.
    const Material& material = valid ? scene.materials[static_cast<size_t>(materialIndex)] : defaultMaterial();
    meshProgram.setVec4("uBaseColor", material.baseColor);
    meshProgram.setFloat("uMetallic", material.metallic);
    meshProgram.setFloat("uRoughness", material.roughness);
    uint32_t texture = 0;
    const int32_t textureIndex = material.baseColorTexture;
    if (textureIndex >= 0 && static_cast<size_t>(textureIndex) < scene.textures.size()) {
        texture = textureFor(scene.textures[static_cast<size_t>(textureIndex)].data);
    }
    meshProgram.setInt("uHasTexture", texture != 0 ? 1 : 0);
    // Unit 0 is bound even when the texture is 0, so a previous object's texture is not sampled.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    meshProgram.setInt("uBaseColorTexture", 0);
    meshProgram.setVec2("uUvScale", material.uvScale);
    meshProgram.setVec2("uUvOffset", material.uvOffset);
    meshProgram.setFloat("uUvRotation", material.uvRotationDeg * kDegToRad);
    // A base alpha of 0.5, or any texture, returns false, and render keeps blending on for that
    // object.
    return texture == 0 && material.baseColor.a >= 1.0f;
}

bool Renderer::isSelected(const RenderView& view, int32_t objectId) {
    // Without a selection list nothing is selected; the search is linear in the list.
    return view.selectedIds &&
           std::find(view.selectedIds->begin(), view.selectedIds->end(), objectId) != view.selectedIds->end();
}

void Renderer::shutdown() {
    if (!initialized) return;
    for (auto& [id, entry] : meshCache) {
        if (entry.gpuMesh) entry.gpuMesh->release();
    }
    meshCache.clear();
    for (auto& [id, entry] : textureCache) {
        if (entry.texture) glDeleteTextures(1, &entry.texture);
    }
    textureCache.clear();
    editEdges.clear();
    // Resetting the ids forces the edge set to be rebuilt after a later initialize.
    editEdgesMeshId = editEdgesRevision = 0;
    lineBatch.release();
    msaaTarget.release();
    resolveTarget.release();
    maskTarget.release();
    meshProgram.release();
    colorProgram.release();
    gridProgram.release();
    maskProgram.release();
    outlineProgram.release();
    if (emptyVao) {
        glDeleteVertexArrays(1, &emptyVao);
        emptyVao = 0;
    }
    initialized = false;
}

}  // namespace kivo
