#include "io/model_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/metadata.h>
#include <assimp/scene.h>

#include "io/fbx_embedded_content.h"
#include "io/files.h"
#include "io/image_file.h"
#include "io/import_mesh.h"
#include "io/utf8_sanitize.h"
#include "scene/error_text.h"
#include "scene/image.h"
#include "scene/numbers.h"

namespace kivo {

namespace {

// Helper nodes the FBX loader inserts to carry pivots and geometric transforms are named
// "<node>_$AssimpFbx$_<part>"; they add to the transform chain but are not objects.
constexpr const char* kFbxHelperMarker = "_$AssimpFbx$_";
// The name the loader gives to an OBJ object the file left unnamed.
constexpr const char* kLoaderDefaultObjectName = "defaultobject";

enum class HelperKind { None, Geometric, GeometricInverse, Other };

// Geometric transforms move a node's geometry but not its children; they are folded into the
// vertices (as the transform of the object would otherwise move its pivot).
HelperKind helperKind(const aiNode* node) {
    const std::string name = node->mName.C_Str();
    const size_t marker = name.find(kFbxHelperMarker);
    if (marker == std::string::npos) return HelperKind::None;
    const std::string part = name.substr(marker + std::strlen(kFbxHelperMarker));
    if (part.rfind("Geometric", 0) != 0) return HelperKind::Other;
    return part.ends_with("Inverse") ? HelperKind::GeometricInverse : HelperKind::Geometric;
}

glm::mat4 toGlm(const aiMatrix4x4& m) {
    // aiMatrix4x4 is row-major (a1…a4 is the first row); glm indexes [column][row].
    glm::mat4 out;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) out[column][row] = m[row][column];
    }
    return out;
}

bool numericMetadata(const aiMetadata* metadata, const char* key, double* value) {
    if (!metadata) return false;
    for (unsigned i = 0; i < metadata->mNumProperties; ++i) {
        if (std::string(metadata->mKeys[i].C_Str()) != key) continue;
        const aiMetadataEntry& entry = metadata->mValues[i];
        if (!entry.mData) return false;
        switch (entry.mType) {
            case AI_BOOL: *value = *static_cast<const bool*>(entry.mData) ? 1.0 : 0.0; return true;
            case AI_INT32: *value = *static_cast<const int32_t*>(entry.mData); return true;
            case AI_UINT64: *value = double(*static_cast<const uint64_t*>(entry.mData)); return true;
            case AI_FLOAT: *value = double(*static_cast<const float*>(entry.mData)); return true;
            case AI_DOUBLE: *value = *static_cast<const double*>(entry.mData); return true;
            default: return false;
        }
    }
    return false;
}

// FBX files state their units (centimetres per unit) and which file axes point right, up and
// towards the viewer. The result maps file space to metres with +X right, +Y up, +Z front.
glm::mat4 fbxToSceneSpace(const aiMetadata* metadata) {
    const auto axisSetting = [&](const char* axisKey, const char* signKey, int fallbackAxis) {
        double axis = fallbackAxis;
        double sign = 1.0;
        numericMetadata(metadata, axisKey, &axis);
        numericMetadata(metadata, signKey, &sign);
        glm::vec3 direction(0.0f);
        if (axis == 0.0 || axis == 1.0 || axis == 2.0) direction[int(axis)] = sign < 0.0 ? -1.0f : 1.0f;
        return direction;
    };
    glm::vec3 right = axisSetting("CoordAxis", "CoordAxisSign", 0);
    glm::vec3 up = axisSetting("UpAxis", "UpAxisSign", 1);
    glm::vec3 front = axisSetting("FrontAxis", "FrontAxisSign", 2);
    // Settings that do not name three different axes are ignored rather than collapsing space.
    if (std::abs(glm::determinant(glm::mat3(right, up, front))) < 0.5f) {
        right = glm::vec3(1, 0, 0);
        up = glm::vec3(0, 1, 0);
        front = glm::vec3(0, 0, 1);
    }

    // Without a usable unit the FBX default, centimetres, applies.
    double centimetresPerUnit = 1.0;
    numericMetadata(metadata, "UnitScaleFactor", &centimetresPerUnit);
    float metresPerUnit = float(centimetresPerUnit * 0.01);
    if (!std::isfinite(metresPerUnit) || !(metresPerUnit > 0.0f)) metresPerUnit = 0.01f;

    // Rows are the file's right, up and front directions: a file vector's scene coordinates are
    // its components along them.
    glm::mat4 conversion(0.0f);
    for (int column = 0; column < 3; ++column) {
        conversion[column][0] = right[column] * metresPerUnit;
        conversion[column][1] = up[column] * metresPerUnit;
        conversion[column][2] = front[column] * metresPerUnit;
    }
    conversion[3][3] = 1.0f;
    return conversion;
}

// The part of a texture reference after its last separator of either kind.
std::string referenceFileName(const std::string& reference) {
    const size_t slash = reference.find_last_of("/\\");
    return slash == std::string::npos ? reference : reference.substr(slash + 1);
}

bool isRegularFile(const std::string& path) {
    if (path.empty()) return false;
    try {
        std::error_code ec;
        return std::filesystem::is_regular_file(utf8ToPath(path), ec);
    } catch (const std::exception&) {
        return false;
    }
}

std::string joinPath(const std::string& folder, const std::string& relative) {
    try {
        return pathToUtf8(utf8ToPath(folder) / utf8ToPath(relative));
    } catch (const std::exception&) {
        return {};
    }
}

bool hasMaterialLibraryLine(const std::string& text) {
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t i = lineStart;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (text.compare(i, 6, "mtllib") == 0 && i + 6 < text.size() && (text[i + 6] == ' ' || text[i + 6] == '\t')) {
            return true;
        }
        const size_t end = text.find('\n', lineStart);
        if (end == std::string::npos) break;
        lineStart = end + 1;
    }
    return false;
}

// An OBJ without a "mtllib" line still uses the MTL file of the same name beside it: the text
// is handed to the loader with that line added. Empty when there is nothing to add.
std::string objTextWithSiblingLibrary(const std::string& path) {
    std::string library;
    try {
        library = pathToUtf8(std::filesystem::absolute(utf8ToPath(replaceExtension(path, ".mtl"))));
    } catch (const std::exception&) {
        return {};
    }
    if (!isRegularFile(library) || library.find_first_of("\r\n") != std::string::npos) return {};
    std::string text;
    if (!readFile(path, &text, nullptr) || hasMaterialLibraryLine(text)) return {};
    return "mtllib " + library + "\n" + text;
}

}  // namespace

// Lives for one importModel call.
struct ModelImporter {
    Scene workScene;
    const aiScene* loaded = nullptr;  // owned by the assimp importer of the call
    ImportResult result;
    std::unordered_map<unsigned, int32_t> materialCache;     // loader material index → scene index
    std::unordered_map<std::string, int32_t> textureCache;  // texture reference → index, -1 = failed
    std::vector<std::string> missingTextures;
    std::string modelFolder;
    glm::mat4 toScene{1.0f};  // file space to scene space (identity for OBJ)
    glm::mat4 fromScene{1.0f};

    void run();
    void importSubtree(const aiNode* node, int32_t parentId, const glm::mat4& parentWorld);
    int32_t importNode(const aiNode* node, int32_t parentId, const glm::mat4& world, const glm::mat4& geometry);
    int32_t importMaterial(unsigned materialIndex);
    int32_t importTexture(const aiMaterial& material);
    const aiMaterial* loadedMaterial(unsigned materialIndex) const;
};

void ModelImporter::run() {
    if (loaded->mRootNode) {
        // The root stands for the file itself; meshes the loader hangs on it directly are
        // imported like those of any other node.
        const aiNode* root = loaded->mRootNode;
        const glm::mat4 rootWorld = toGlm(root->mTransformation);
        int32_t rootId = 0;
        if (root->mNumMeshes > 0) rootId = importNode(root, 0, rootWorld, glm::mat4(1.0f));
        for (unsigned i = 0; i < root->mNumChildren; ++i) importSubtree(root->mChildren[i], rootId, rootWorld);
    }

    if (loaded->mNumCameras > 0) {
        result.warnings.push_back(std::to_string(loaded->mNumCameras) + " camera(s) were not imported.");
    }
    if (loaded->mNumLights > 0) {
        result.warnings.push_back(std::to_string(loaded->mNumLights) + " light(s) were not imported.");
    }
    for (const std::string& name : missingTextures) {
        result.warnings.push_back("Texture not found: " + name + " (put it next to the model file and import again).");
    }
    // The loader splits a mesh into one part per material, each carrying the bones; a node's
    // parts together are one skinned mesh.
    int skinnedMeshes = 0;
    std::vector<const aiNode*> pending;
    if (loaded->mRootNode) pending.push_back(loaded->mRootNode);
    while (!pending.empty()) {
        const aiNode* node = pending.back();
        pending.pop_back();
        bool skinned = false;
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            const unsigned meshIndex = node->mMeshes[i];
            if (meshIndex < loaded->mNumMeshes && loaded->mMeshes[meshIndex]->mNumBones > 0) skinned = true;
        }
        if (skinned) ++skinnedMeshes;
        for (unsigned i = 0; i < node->mNumChildren; ++i) pending.push_back(node->mChildren[i]);
    }
    if (skinnedMeshes > 0) {
        result.warnings.push_back(std::to_string(skinnedMeshes) +
                                  " skinned mesh(es) were imported in their rest pose (bones are not supported yet).");
    }
    if (loaded->mNumAnimations > 0) result.warnings.push_back("Animations were not imported.");
}

// Depth first, each node before its children. An explicit stack keeps a deeply nested file
// from exhausting the call stack.
void ModelImporter::importSubtree(const aiNode* start, int32_t parentId, const glm::mat4& parentWorld) {
    struct Pending {
        const aiNode* node;
        int32_t parentId;
        glm::mat4 parentWorld;
        glm::mat4 geometry;  // geometric transform of the mesh node below, not yet applied
    };
    std::vector<Pending> pending{{start, parentId, parentWorld, glm::mat4(1.0f)}};
    while (!pending.empty()) {
        Pending item = std::move(pending.back());
        pending.pop_back();
        const aiNode* node = item.node;
        if (!node) continue;

        glm::mat4 world = item.parentWorld;
        glm::mat4 geometry(1.0f);
        int32_t id = item.parentId;
        switch (helperKind(node)) {
            case HelperKind::Geometric:
                geometry = item.geometry * toGlm(node->mTransformation);
                break;
            case HelperKind::GeometricInverse:
                break;  // undoes a geometric transform that went into the vertices instead
            case HelperKind::None:
            case HelperKind::Other:
                world = world * toGlm(node->mTransformation);
                if (node->mNumMeshes > 0) id = importNode(node, item.parentId, world, item.geometry);
                break;
        }
        for (unsigned i = node->mNumChildren; i-- > 0;) pending.push_back({node->mChildren[i], id, world, geometry});
    }
}

const aiMaterial* ModelImporter::loadedMaterial(unsigned materialIndex) const {
    if (materialIndex >= loaded->mNumMaterials) return nullptr;
    const aiMaterial* material = loaded->mMaterials[materialIndex];
    // The loader fills in a material of this name where the file gave none.
    if (!material || material->GetName() == aiString(AI_DEFAULT_MATERIAL_NAME)) return nullptr;
    return material;
}

int32_t ModelImporter::importNode(const aiNode* node, int32_t parentId, const glm::mat4& world,
                                  const glm::mat4& geometry) {
    std::string baseName = sanitizeUtf8(node->mName.C_Str());
    const size_t helper = baseName.find(kFbxHelperMarker);
    if (helper != std::string::npos) baseName.resize(helper);
    if (baseName == kLoaderDefaultObjectName) baseName.clear();
    if (baseName.empty() && node->mMeshes[0] < loaded->mNumMeshes) {
        baseName = sanitizeUtf8(loaded->mMeshes[node->mMeshes[0]]->mName.C_Str());
        if (baseName == kLoaderDefaultObjectName) baseName.clear();
    }
    if (baseName.empty()) baseName = "Mesh";

    // Geometry is converted into scene space, so the transform is conjugated to match: the
    // world position of every vertex is the file's, converted.
    const glm::mat4 sceneWorld = toScene * world * fromScene;
    const glm::mat4 vertexConversion = toScene * geometry;

    int32_t firstId = 0;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        const unsigned meshIndex = node->mMeshes[i];
        if (meshIndex >= loaded->mNumMeshes || !loaded->mMeshes[meshIndex]) continue;
        const aiMesh& part = *loaded->mMeshes[meshIndex];
        Mesh built = convertMeshPart(part, vertexConversion);
        if (built.faces.empty()) continue;

        std::string name = baseName;
        if (firstId != 0) {
            const aiMaterial* material = loadedMaterial(part.mMaterialIndex);
            std::string suffix = material ? sanitizeUtf8(material->GetName().C_Str()) : std::string();
            if (suffix.empty()) suffix = std::to_string(i);
            name += "_" + suffix;
        }
        SceneObject* object = workScene.addObject(ObjectType::Mesh, name);
        if (!object) break;  // no object id left
        const int32_t id = object->id;
        result.vertexCount += built.positions.size();
        result.faceCount += built.faces.size();
        *object->mesh = std::move(built);
        object->material = importMaterial(part.mMaterialIndex);
        workScene.setParent(id, firstId != 0 ? firstId : parentId, false);
        workScene.setWorldMatrix(id, sceneWorld);
        result.objectIds.push_back(id);
        ++result.meshObjectCount;
        if (firstId == 0) firstId = id;
    }
    return firstId != 0 ? firstId : parentId;
}

int32_t ModelImporter::importMaterial(unsigned materialIndex) {
    const aiMaterial* source = loadedMaterial(materialIndex);
    if (!source) return workScene.ensureDefaultMaterial();
    if (auto cached = materialCache.find(materialIndex); cached != materialCache.end()) return cached->second;

    Material material;
    material.name = sanitizeUtf8(source->GetName().C_Str());
    if (material.name.empty()) material.name = "Material";

    // The loader already multiplies the diffuse colour by its factor.
    aiColor4D color;
    if (source->Get(AI_MATKEY_BASE_COLOR, color) == AI_SUCCESS ||
        source->Get(AI_MATKEY_COLOR_DIFFUSE, color) == AI_SUCCESS) {
        const glm::vec3 rgb(color.r, color.g, color.b);
        if (std::isfinite(rgb.r) && std::isfinite(rgb.g) && std::isfinite(rgb.b)) {
            material.baseColor = glm::vec4(rgb, 1.0f);
        }
    }
    float value = 0.0f;
    if (source->Get(AI_MATKEY_OPACITY, value) == AI_SUCCESS && value > 0.0f) {
        material.baseColor.a = std::min(value, 1.0f);
    }
    if (source->Get(AI_MATKEY_METALLIC_FACTOR, value) == AI_SUCCESS) {
        material.metallic = std::clamp(finiteOr(value, material.metallic), 0.0f, 1.0f);
    }
    if (source->Get(AI_MATKEY_ROUGHNESS_FACTOR, value) == AI_SUCCESS) {
        material.roughness = std::clamp(finiteOr(value, material.roughness), 0.0f, 1.0f);
    }

    const int32_t texture = importTexture(*source);
    if (texture >= 0) {
        material.baseColorTexture = texture;
        material.baseColor = glm::vec4(1.0f, 1.0f, 1.0f, material.baseColor.a);
    }

    workScene.materials.push_back(std::move(material));
    const int32_t index = int32_t(workScene.materials.size()) - 1;
    materialCache[materialIndex] = index;
    ++result.materialCount;
    return index;
}

int32_t ModelImporter::importTexture(const aiMaterial& material) {
    aiString stored;
    if (material.GetTexture(aiTextureType_BASE_COLOR, 0, &stored) != AI_SUCCESS &&
        material.GetTexture(aiTextureType_DIFFUSE, 0, &stored) != AI_SUCCESS) {
        return -1;
    }
    const std::string reference = stored.C_Str();
    if (reference.empty()) return -1;
    if (auto cached = textureCache.find(reference); cached != textureCache.end()) return cached->second;

    std::shared_ptr<const TextureData> data;
    // Images held in the file are referenced as "*<index>" or by their file name.
    if (const aiTexture* embedded = loaded->GetEmbeddedTexture(reference.c_str())) {
        if (embedded->mHeight == 0 && embedded->pcData && embedded->mWidth > 0) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(embedded->pcData);
            data = makeTextureData(std::vector<uint8_t>(bytes, bytes + embedded->mWidth), nullptr);
        }
    }

    const std::string fileName = referenceFileName(reference);
    std::string relative = reference;
#ifndef _WIN32
    std::replace(relative.begin(), relative.end(), '\\', '/');
#endif
    if (!data) {
        std::vector<std::string> candidates;
        bool absolute = false;
        try {
            absolute = utf8ToPath(relative).is_absolute();
        } catch (const std::exception&) {
        }
        if (absolute) {
            candidates.push_back(relative);
        } else {
            candidates.push_back(joinPath(modelFolder, relative));
        }
        if (!fileName.empty()) {
            candidates.push_back(joinPath(modelFolder, fileName));
            candidates.push_back(joinPath(joinPath(modelFolder, "textures"), fileName));
            candidates.push_back(joinPath(joinPath(modelFolder, "Textures"), fileName));
        }
        for (const std::string& candidate : candidates) {
            if (!isRegularFile(candidate)) continue;
            data = loadTextureFile(candidate, nullptr);
            if (data) break;
        }
    }

    const std::string displayName = sanitizeUtf8(fileName.empty() ? reference : fileName);
    if (!data) {
        missingTextures.push_back(displayName);
        textureCache[reference] = -1;
        return -1;
    }

    Texture texture;
    texture.name = displayName.empty() ? "Texture" : displayName;
    texture.data = std::move(data);
    const int32_t index = workScene.addTexture(std::move(texture));
    ++result.textureCount;
    textureCache[reference] = index;
    return index;
}

std::string lowerExtension(const std::string& path) {
    return asciiLower(pathToUtf8(utf8ToPath(path).extension()));
}

bool isSupportedModelFile(const std::string& path) {
    const std::string extension = lowerExtension(path);
    return extension == ".fbx" || extension == ".obj";
}

bool importModel(Scene& scene, const std::string& path, ImportResult* result, std::string* error) {
    const std::string extension = lowerExtension(path);
    if (extension != ".fbx" && extension != ".obj") {
        setError(error, "Unsupported file type (expected .fbx or .obj): " + path);
        return false;
    }
    const std::string fileName = fileNameOf(path);

    // FBX is read here and handed over from memory, so that damaged embedded images can be
    // taken out first; OBJ is read by the loader, which also opens its MTL library.
    std::string fileText;
    if (extension == ".fbx") {
        std::string readError;
        if (!readFile(path, &fileText, &readError)) {
            setError(error, "Could not read " + fileName + ": " + sanitizeUtf8(readError));
            return false;
        }
        if (!isBinaryFbx(fileText)) dropDamagedEmbeddedContent(fileText);
    } else {
        fileText = objTextWithSiblingLibrary(path);
    }

    Assimp::Importer loader;
    loader.SetPropertyBool(AI_CONFIG_FBX_CONVERT_TO_M, false);  // units are converted here
    const aiScene* loaded = nullptr;
    std::string loadError;
    try {
        // No post-processing: polygons stay polygons and no normals are invented.
        if (!fileText.empty()) {
            loaded = loader.ReadFileFromMemory(fileText.data(), fileText.size(), 0, extension.c_str() + 1);
        } else {
            loaded = loader.ReadFile(path.c_str(), 0);
        }
        if (!loaded) loadError = loader.GetErrorString();
    } catch (const std::exception& e) {
        loaded = nullptr;
        loadError = e.what();
    } catch (...) {
        loaded = nullptr;
        loadError = "unknown failure";
    }
    if (!loaded) {
        if (loadError.empty()) loadError = "unknown failure";
        setError(error, "Could not read " + fileName + ": " + sanitizeUtf8(loadError));
        return false;
    }

    ModelImporter importer;
    importer.loaded = loaded;
    importer.modelFolder = pathToUtf8(utf8ToPath(path).parent_path());
    if (extension == ".fbx") {
        importer.toScene = fbxToSceneSpace(loaded->mMetaData);
        importer.fromScene = glm::inverse(importer.toScene);
    }
    try {
        importer.workScene = scene;
        importer.run();
    } catch (const std::exception& e) {
        setError(error, "Could not import " + fileName + ": " + e.what());
        return false;
    }
    if (importer.result.meshObjectCount == 0) {
        setError(error, fileName + " contains no polygon meshes.");
        return false;
    }

    scene.materials = std::move(importer.workScene.materials);
    scene.textures = std::move(importer.workScene.textures);
    scene.objects = std::move(importer.workScene.objects);
    scene.nextObjectId = importer.workScene.nextObjectId;
    if (result) *result = std::move(importer.result);
    return true;
}

}  // namespace kivo
