#include "io/model_import.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "io/files.h"
#include "io/image_file.h"
#include "io/imported_model.h"
#include "io/utf8_sanitize.h"
#include "scene/error_text.h"
#include "scene/image.h"

namespace kivo {

namespace {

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

std::string parentFolder(const std::string& path) {
    try {
        return pathToUtf8(utf8ToPath(path).parent_path());
    } catch (const std::exception&) {
        return {};
    }
}

// Files in `folder` whose name equals `fileName` in any ASCII letter case, in name order so
// the choice does not depend on the directory's order.
std::vector<std::string> filesNamedAnyCase(const std::string& folder, const std::string& fileName) {
    std::vector<std::string> found;
    if (folder.empty() || fileName.empty()) return found;
    const std::string wanted = asciiLower(fileName);
    try {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(utf8ToPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = pathToUtf8(it->path().filename());
            if (name.size() == wanted.size() && asciiLower(name) == wanted) found.push_back(pathToUtf8(it->path()));
        }
    } catch (const std::exception&) {
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool readImportedModel(const std::string& path, bool withMaterials, const ModelReaderLimits& limits,
                       ImportedModel* model, ModelReaderStop* stop, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!runModelReader(path, withMaterials, limits, &bytes, stop, error)) return false;
    bool readFailure = false;
    if (decodeImportedModel(bytes.data(), bytes.size(), model, &readFailure, error)) return true;
    if (stop) *stop = readFailure ? ModelReaderStop::Finished : ModelReaderStop::Failed;
    return false;
}

}  // namespace

// Lives for one importModel call: turns what the model reader read into scene objects.
struct ModelImporter {
    Scene workScene;
    ImportedModel model;
    ImportResult result;
    std::vector<int32_t> materialCache;  // model material index → scene index, -1 = not yet made
    std::vector<int32_t> textureCache;   // model texture index → scene index, -1 = failed, -2 = not yet
    std::vector<std::string> missingTextures;
    std::string modelFolder;

    void run();
    int32_t importMaterial(int32_t materialIndex);
    int32_t importTexture(int32_t textureIndex);
};

void ModelImporter::run() {
    materialCache.assign(model.materials.size(), -1);
    textureCache.assign(model.textures.size(), -2);
    // Scene ids of the model's objects; an object that could not be made hands its parent on.
    std::vector<int32_t> ids(model.objects.size(), 0);
    for (size_t i = 0; i < model.objects.size(); ++i) {
        ImportedObject& source = model.objects[i];
        const int32_t parentId = source.parent >= 0 ? ids[size_t(source.parent)] : 0;
        ids[i] = parentId;
        SceneObject* object = workScene.addObject(ObjectType::Mesh, source.name);
        if (!object) continue;  // no object id left
        const int32_t id = object->id;
        ids[i] = id;
        result.vertexCount += source.mesh.positions.size();
        result.faceCount += source.mesh.faceSizes.size();
        *object->mesh = meshFromImported(source.mesh);
        source.mesh = ImportedMesh{};
        object->material = importMaterial(source.material);
        workScene.setParent(id, parentId, false);
        workScene.setWorldMatrix(id, source.world);
        result.objectIds.push_back(id);
        ++result.meshObjectCount;
    }

    if (model.cameraCount > 0) {
        result.warnings.push_back(std::to_string(model.cameraCount) + " camera(s) were not imported.");
    }
    if (model.lightCount > 0) {
        result.warnings.push_back(std::to_string(model.lightCount) + " light(s) were not imported.");
    }
    for (const std::string& name : missingTextures) {
        result.warnings.push_back("Texture not found: " + name + " (put it next to the model file and import again).");
    }
    if (model.skinnedMeshCount > 0) {
        result.warnings.push_back(std::to_string(model.skinnedMeshCount) +
                                  " skinned mesh(es) were imported in their rest pose (bones are not supported yet).");
    }
    if (model.hasAnimations) result.warnings.push_back("Animations were not imported.");
    for (const std::string& library : model.skippedMaterialLibraries) {
        result.warnings.push_back("The material library " + library +
                                  " could not be read; the model was imported without its materials.");
    }
}

int32_t ModelImporter::importMaterial(int32_t materialIndex) {
    if (materialIndex < 0 || size_t(materialIndex) >= model.materials.size()) return workScene.ensureDefaultMaterial();
    if (materialCache[size_t(materialIndex)] >= 0) return materialCache[size_t(materialIndex)];

    const ImportedMaterial& source = model.materials[size_t(materialIndex)];
    Material material;
    material.name = source.name.empty() ? "Material" : source.name;
    material.baseColor = source.baseColor;
    material.metallic = source.metallic;
    material.roughness = source.roughness;
    const int32_t texture = importTexture(source.texture);
    if (texture >= 0) {
        material.baseColorTexture = texture;
        material.baseColor = glm::vec4(1.0f, 1.0f, 1.0f, material.baseColor.a);
    }

    workScene.materials.push_back(std::move(material));
    const int32_t index = int32_t(workScene.materials.size()) - 1;
    materialCache[size_t(materialIndex)] = index;
    ++result.materialCount;
    return index;
}

int32_t ModelImporter::importTexture(int32_t textureIndex) {
    if (textureIndex < 0 || size_t(textureIndex) >= model.textures.size()) return -1;
    if (textureCache[size_t(textureIndex)] != -2) return textureCache[size_t(textureIndex)];
    const ImportedTexture& source = model.textures[size_t(textureIndex)];
    const std::string& reference = source.reference;

    std::shared_ptr<const TextureData> data;
    if (!source.embedded.empty()) data = makeTextureData(source.embedded, nullptr);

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
        candidates.push_back(absolute ? relative : joinPath(modelFolder, relative));
        std::vector<std::string> folders{parentFolder(candidates.front())};
        if (!fileName.empty()) {
            for (const char* subfolder : {"", "textures", "Textures"}) {
                const std::string folder = *subfolder ? joinPath(modelFolder, subfolder) : modelFolder;
                candidates.push_back(joinPath(folder, fileName));
                if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
            }
        }
        const auto tryLoad = [&](const std::string& candidate) {
            if (!isRegularFile(candidate)) return false;
            data = loadTextureFile(candidate, nullptr);
            return data != nullptr;
        };
        bool loaded = std::any_of(candidates.begin(), candidates.end(), tryLoad);
        // Last, the same file name in another letter case (models made where names match
        // regardless of case), in the folders searched above.
        for (size_t i = 0; !loaded && !fileName.empty() && i < folders.size(); ++i) {
            const std::vector<std::string> found = filesNamedAnyCase(folders[i], fileName);
            loaded = std::any_of(found.begin(), found.end(), tryLoad);
        }
    }

    const std::string displayName = sanitizeUtf8(fileName.empty() ? reference : fileName);
    if (!data) {
        missingTextures.push_back(displayName);
        textureCache[size_t(textureIndex)] = -1;
        return -1;
    }

    Texture texture;
    texture.name = displayName.empty() ? "Texture" : displayName;
    texture.data = std::move(data);
    const int32_t index = workScene.addTexture(std::move(texture));
    ++result.textureCount;
    textureCache[size_t(textureIndex)] = index;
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
    return importModel(scene, path, ModelReaderLimits{}, result, error);
}

bool importModel(Scene& scene, const std::string& path, const ModelReaderLimits& limits, ImportResult* result,
                 std::string* error) {
    const std::string extension = lowerExtension(path);
    if (extension != ".fbx" && extension != ".obj") {
        setError(error, "Unsupported file type (expected .fbx or .obj): " + path);
        return false;
    }
    const std::string fileName = fileNameOf(path);

    ImportedModel model;
    ModelReaderStop stop = ModelReaderStop::Finished;
    std::string readError;
    if (!readImportedModel(path, true, limits, &model, &stop, &readError)) {
        // A material library the reader cannot handle costs the materials, not the model: the
        // OBJ is read again without them. Running out of time is not retried.
        bool recovered = false;
        if (extension == ".obj" && stop != ModelReaderStop::TimedOut && stop != ModelReaderStop::NotStarted) {
            ImportedModel withoutMaterials;
            recovered = readImportedModel(path, false, limits, &withoutMaterials, nullptr, nullptr) &&
                        !withoutMaterials.skippedMaterialLibraries.empty();
            if (recovered) model = std::move(withoutMaterials);
        }
        if (!recovered) {
            setError(error, "Could not read " + fileName + ": " + readError);
            return false;
        }
    }

    return addImportedModel(scene, path, std::move(model), result, error);
}

bool addImportedModel(Scene& scene, const std::string& path, ImportedModel model, ImportResult* result,
                      std::string* error) {
    const std::string fileName = fileNameOf(path);
    ModelImporter importer;
    importer.model = std::move(model);
    importer.modelFolder = pathToUtf8(utf8ToPath(path).parent_path());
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
