// Model import: brings the polygon meshes of an FBX file or a Wavefront OBJ file (with its MTL
// library) into a scene as mesh objects with materials and base colour textures. Cameras,
// lights, skinning, animation and missing textures are left out and reported as warnings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/imported_model.h"
#include "io/model_reader_process.h"
#include "scene/scene.h"

namespace kivo {

struct ImportResult {
    std::vector<int32_t> objectIds;  // created mesh objects, in creation order
    int32_t meshObjectCount = 0;
    int32_t materialCount = 0;
    int32_t textureCount = 0;
    size_t vertexCount = 0;
    size_t faceCount = 0;
    std::vector<std::string> warnings;
};

// Imports the file into the scene. On success the scene holds the new materials, textures and
// objects and `result` (when not null) is replaced. On failure `error` (when not null) holds one
// message and neither the scene nor `result` is touched: the scene changes only when at least
// one mesh object was made. FBX arrives in metres with +Y up; OBJ keeps its own units and axes.
// The file is parsed by a separate reader process (model_reader_process.h): a damaged file that
// crashes the loader, runs out of memory or takes too long gives "Could not read <file>: ..."
// and leaves the scene alone. An OBJ whose material library cannot be read is imported without
// its materials, with a warning naming the library.
bool importModel(Scene& scene, const std::string& path, ImportResult* result, std::string* error);

// As above, with the reader program and its limits given.
bool importModel(Scene& scene, const std::string& path, const ModelReaderLimits& limits, ImportResult* result,
                 std::string* error);

// The second half of importModel: makes the scene objects, materials and textures of a model the
// reader read from `path` (textures are looked for beside it). Fails like importModel when the
// model holds no mesh, leaving the scene alone.
bool addImportedModel(Scene& scene, const std::string& path, ImportedModel model, ImportResult* result,
                      std::string* error);

// True for ".fbx" and ".obj" in any letter case.
bool isSupportedModelFile(const std::string& path);

// The path's extension with its dot, ASCII lower-cased; empty when there is none.
std::string lowerExtension(const std::string& path);

}  // namespace kivo
