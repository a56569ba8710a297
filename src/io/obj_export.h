// Wavefront OBJ export of the scene's mesh objects in world space, with an MTL file for the
// materials they use and the base colour textures written as image files beside them.
// Numbers are printed like "%.6g" in the C locale, whatever the process locale is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/glb_export.h"

namespace kivo {

class Scene;
struct SceneObject;
struct TextureData;

// The same choice of objects as the GLB export.
using ObjExportOptions = GlbExportOptions;

struct ObjTextureFile {
    std::string fileName;  // without folder
    std::shared_ptr<const TextureData> data;
};

struct ObjExportResult {
    std::string objText;
    std::string mtlText;      // empty when no material is used
    std::string mtlFileName;  // as passed in, without folder
    int32_t objectCount = 0;  // exported mesh objects
    std::vector<ObjTextureFile> textureFiles;  // in order of first use
};

// Writes the OBJ file at `path` (UTF-8), its MTL file (same path, extension ".mtl") when a
// material is used, and the texture files into the OBJ's folder, each through writeFileAtomic.
// Fails without writing anything when no mesh object is exported; a failed write leaves the
// files written before it. `objectCount` (may be null) receives the number of exported objects.
bool exportObj(const Scene& scene, const std::string& path, const ObjExportOptions& options, std::string* error,
               int32_t* objectCount = nullptr);

// The texts and texture files of an export, built in memory.
ObjExportResult buildObjText(const Scene& scene, const ObjExportOptions& options, const std::string& mtlFileName);

// "unnamed" for an empty name; otherwise blanks, tabs, CR and LF become "_".
std::string objSafeName(const std::string& name);

// Appends " " and the number as "%.6g" would print it in the C locale.
void appendFloat(std::string& text, float value);

}  // namespace kivo
