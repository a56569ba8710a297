// Reads an FBX file or a Wavefront OBJ file (with its MTL library) with assimp into the plain
// ImportedModel form: meshes in scene space (metres, +Y up for FBX), world matrices, materials
// and texture references. It loads no texture files and touches no scene. The editor runs it in
// the separate reader process (import_worker_main.cpp), where a crash costs only that process.
#pragma once

#include <string>

#include "io/imported_model.h"

namespace kivo {

struct ModelReadOptions {
    // False leaves an OBJ file's material libraries out (their names are recorded instead).
    bool withMaterials = true;
};

// Fills `model` and returns true, or returns false with the loader's message in `error`.
bool readModelFile(const std::string& path, const ModelReadOptions& options, ImportedModel* model,
                   std::string* error);

}  // namespace kivo
