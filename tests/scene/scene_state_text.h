// Test helper: a readable text of a whole scene state, every field included except mesh ids and
// revisions, so two states compare equal exactly when undo and redo restored them.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "scene/scene_state.h"

namespace kivo::test {

inline std::string floatText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Appended piece by piece: g++ 12 at -O2 warns about overlapping copies in "(" + std::string.
inline std::string vecText(const float* values, int count) {
    std::string text = "(";
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += floatText(values[i]);
    }
    text += ')';
    return text;
}
inline std::string vecText(const glm::vec2& v) { return vecText(glm::value_ptr(v), 2); }
inline std::string vecText(const glm::vec3& v) { return vecText(glm::value_ptr(v), 3); }
inline std::string vecText(const glm::vec4& v) { return vecText(glm::value_ptr(v), 4); }

inline std::string meshText(const Mesh& mesh) {
    std::ostringstream out;
    out << "positions";
    for (const glm::vec3& p : mesh.positions) out << ' ' << vecText(p);
    out << "\n";
    for (const Face& face : mesh.faces) {
        out << "  face" << (face.smooth ? " smooth" : "") << " corners";
        for (uint32_t corner : face.corners) out << ' ' << corner;
        out << " uvs";
        for (const glm::vec2& uv : face.uvs) out << ' ' << vecText(uv);
        out << "\n";
    }
    return out.str();
}

// The scene alone: what the dirty flag and the undo entries are about.
inline std::string sceneText(const Scene& scene) {
    std::ostringstream out;
    out << "nextObjectId " << scene.nextObjectId << "\n";
    for (const Material& m : scene.materials) {
        out << "material '" << m.name << "' " << vecText(m.baseColor) << ' ' << floatText(m.metallic) << ' '
            << floatText(m.roughness) << " tex " << m.baseColorTexture << ' ' << vecText(m.uvScale) << ' '
            << vecText(m.uvOffset) << ' ' << floatText(m.uvRotationDeg) << "\n";
    }
    for (const Texture& t : scene.textures) {
        out << "texture '" << t.name << "' data " << (t.data ? t.data->id : 0) << " path '" << t.path << "'\n";
    }
    for (const auto& o : scene.objects) {
        out << "object " << o->id << " '" << o->name << "' type " << static_cast<int>(o->type) << " parent "
            << o->parent << " visible " << o->visible << " pos " << vecText(o->transform.position) << " rot "
            << vecText(o->transform.rotationEulerDeg) << " scale " << vecText(o->transform.scale) << " material "
            << o->material << " camera " << floatText(o->yfovDeg) << ' ' << floatText(o->znear) << ' '
            << floatText(o->zfar) << " light " << static_cast<int>(o->lightType) << ' ' << vecText(o->color) << ' '
            << floatText(o->intensity) << ' ' << floatText(o->range) << ' ' << floatText(o->innerConeDeg) << ' '
            << floatText(o->outerConeDeg) << "\n";
        if (o->mesh) out << "  mesh " << meshText(*o->mesh);
    }
    return out.str();
}

// The objects with an id from `firstId` on, each with its mesh and its material's values, without
// ids or material indices: what an import made, to compare with the same import elsewhere.
inline std::string objectsTextFrom(const Scene& scene, int32_t firstId) {
    std::ostringstream out;
    for (const auto& o : scene.objects) {
        if (o->id < firstId) continue;
        out << "'" << o->name << "' type " << static_cast<int>(o->type) << " visible " << o->visible << " pos "
            << vecText(o->transform.position) << " rot " << vecText(o->transform.rotationEulerDeg) << " scale "
            << vecText(o->transform.scale) << "\n";
        if (o->mesh) out << meshText(*o->mesh);
        if (o->material >= 0 && static_cast<size_t>(o->material) < scene.materials.size()) {
            const Material& m = scene.materials[static_cast<size_t>(o->material)];
            out << "material '" << m.name << "' " << vecText(m.baseColor) << ' ' << floatText(m.metallic) << ' '
                << floatText(m.roughness) << ' ' << vecText(m.uvScale) << ' ' << vecText(m.uvOffset) << ' '
                << floatText(m.uvRotationDeg) << "\n";
        }
    }
    return out.str();
}

inline std::string sceneStateText(const SceneState& state) {
    std::ostringstream out;
    out << sceneText(state.scene);
    out << "selected";
    for (int32_t id : state.selection.selectedIds) out << ' ' << id;
    out << " active " << state.selection.activeId << "\n";
    out << "mode " << static_cast<int>(state.mode) << " edit object " << state.edit.objectId << " select mode "
        << static_cast<int>(state.edit.selectMode) << " bytes";
    for (uint8_t byte : state.edit.vertexSelected) out << ' ' << static_cast<int>(byte);
    out << "\n";
    return out.str();
}

}  // namespace kivo::test
