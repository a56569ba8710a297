// Writes a scene and its viewport camera as a .kivo scene file (pretty-printed JSON with sorted
// keys, one tab per level), streamed straight from the scene. A scene saved in a project's Scenes
// folder keeps its textures as image files under the project's Assets/Textures, named after the
// texture and a hash of its bytes; others embed them.
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "scene/scene.h"
#include "scene/orbit_camera.h"

namespace kivo {

// Writes texture files first (project scenes only), then the scene file, each through the atomic
// writer. False with one message on failure; the scene file is then left as it was. Never throws.
bool saveSceneFile(const std::string& path, const Scene& scene, const OrbitCamera& camera, std::string* error);

// The whole document with every texture embedded; no line feed at the end. Names that are not
// valid UTF-8 are written with U+FFFD in place of the bad bytes, and a float that is not finite
// is written as the field's default, so the text always reads back.
std::string sceneToJsonText(const Scene& scene, const OrbitCamera& camera);

// "mesh", "camera", "light", "spawn"; "mesh" for any value not listed.
const char* objectTypeToken(ObjectType type);
// "point", "directional", "spot"; "point" for any value not listed.
const char* lightTypeToken(LightType type);

// File name of a texture in a project's Assets/Textures: the name's stem with every byte other
// than ASCII letters, digits, "-" and "_" made "_" ("Texture" when empty), "_", the 64-bit FNV-1a
// hash of the bytes in 16 lower-case hex digits, and the data's extension. `data` must not be null.
std::string projectTextureFileName(const std::string& textureName, const TextureData& data);

}  // namespace kivo
