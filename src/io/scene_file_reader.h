// Reads a .kivo scene file into a new scene and viewport camera: unusable parts (textures, object
// types, material or parent references) become warnings, while bad ids, inconsistent meshes and
// wrong JSON types fail the whole load. A failed load leaves the caller's record untouched.
#pragma once

#include <string>
#include <vector>

#include "io/json_read.h"
#include "scene/scene.h"
#include "scene/orbit_camera.h"

namespace kivo {

struct SceneFileData {
    Scene scene;
    OrbitCamera camera;  // the camera stored in the file, or the camera defaults
};

// Reads the file and parses it with its folder, so project texture paths can be resolved.
// `out` must not be null; `error` and `warnings` may be. Warnings are appended as they arise and
// stay even when the load then fails. Never throws for bad content or file-system trouble.
bool loadSceneFile(const std::string& path, SceneFileData* out, std::string* error,
                   std::vector<std::string>* warnings);

// Parses a whole document. `folder` is the UTF-8 path of the folder holding the scene file; when
// empty, texture "path" members are never read from disk. A path is read only when it stays
// inside the folder above `folder` (the project root of a scene in a project's Scenes folder).
// The text is parsed without holding the mesh arrays as JSON (see scene_file_document.h).
bool parseSceneJson(const std::string& text, SceneFileData* out, std::string* error,
                    std::vector<std::string>* warnings, const std::string& folder);
// The same reading of a document already parsed into a JSON value (a value that is not an
// object, discarded ones included, is malformed); parseSceneJson gives the same results.
bool parseSceneJsonDocument(const Json& document, SceneFileData* out, std::string* error,
                            std::vector<std::string>* warnings, const std::string& folder);

// Fills `mesh` (cleared first) from a mesh record and validates it; a value that is not an
// object gives an empty mesh. On false `mesh` may hold a partial result. Throws nlohmann::json
// exceptions for members of the wrong JSON type. A null inside a number array reads as 0 and
// sets *sawNull when given. Arrays packed by parseSceneDocument are read as the JSON they stand for.
bool meshFromJson(const Json& value, Mesh* mesh, std::string* error, bool* sawNull = nullptr);

}  // namespace kivo
