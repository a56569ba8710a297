#include "io/model_import.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "io/files.h"
#include "io/image_file.h"
#include "io/imported_model.h"
#include "io/utf8_sanitize.h"
#include "scene/error_text.h"
#include "scene/image.h"
#include "scene/numbers.h"

namespace kivo {

namespace {

// The part of a texture reference after its last separator of either kind.
std::string referenceFileName(const std::string& reference) {
    const size_t slash = reference.find_last_of("/\\");
    return slash == std::string::npos ? reference : reference.substr(slash + 1);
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
    ModelReaderOutput output;
    if (!runModelReader(path, withMaterials, limits, &output, stop, error)) return false;
    bool readFailure = false;
    if (decodeImportedModel(output.data, output.size, model, &readFailure, error)) return true;
    if (stop) *stop = readFailure ? ModelReaderStop::Finished : ModelReaderStop::Failed;
    return false;
}

}  // namespace

// Lives for one importModel call: turns what the model reader read into scene objects. It adds
// to the caller's scene directly and takes everything back out when the import fails, so the
// scene is never copied. New objects get their ids, unique names, parents and transforms as
// Scene::addObject, setParent and setWorldMatrix would give them one after another, with the
// scene indexed once instead of searched per object.
struct ModelImporter {
    Scene& scene;
    ImportedModel model;
    ImportResult result;
    std::vector<int32_t> materialCache;  // model material index → scene index, -1 = not yet made
    std::vector<int32_t> textureCache;   // model texture index → scene index, -1 = failed, -2 = not yet
    std::vector<std::string> missingTextures;
    std::string modelFolder;

    // What the scene held before, for taking the import back out.
    size_t oldMaterialCount = 0;
    size_t oldTextureCount = 0;
    size_t oldObjectCount = 0;
    int32_t oldNextObjectId = 1;

    explicit ModelImporter(Scene& target)
        : scene(target),
          oldMaterialCount(target.materials.size()),
          oldTextureCount(target.textures.size()),
          oldObjectCount(target.objects.size()),
          oldNextObjectId(target.nextObjectId) {}

    void run();
    void rollBack();
    int32_t importMaterial(int32_t materialIndex);
    int32_t importTexture(int32_t textureIndex);
};

void ModelImporter::rollBack() {
    scene.materials.erase(scene.materials.begin() + std::ptrdiff_t(oldMaterialCount), scene.materials.end());
    scene.textures.erase(scene.textures.begin() + std::ptrdiff_t(oldTextureCount), scene.textures.end());
    scene.objects.erase(scene.objects.begin() + std::ptrdiff_t(oldObjectCount), scene.objects.end());
    scene.nextObjectId = oldNextObjectId;
}

void ModelImporter::run() {
    materialCache.assign(model.materials.size(), -1);
    textureCache.assign(model.textures.size(), -2);

    // The ids in use and the largest, for handing out ids as Scene::addObject does.
    std::unordered_set<int32_t> usedIds;
    usedIds.reserve(scene.objects.size() + model.objects.size());
    int64_t largestId = 0;
    for (const auto& object : scene.objects) {
        usedIds.insert(object->id);
        largestId = std::max<int64_t>(largestId, object->id);
    }
    ObjectNameIndex names(scene);

    // Per model object: the scene object made for it (null when none could be), and the
    // position in `made` of the object standing for it as a parent (its own, or the one it
    // hands on), -1 for the scene root. `depth` counts the objects on each made object's chain.
    struct Made {
        SceneObject* object;
        int32_t parent;  // index into `made`, -1 for none
        int32_t depth;
    };
    std::vector<Made> made;
    made.reserve(model.objects.size());
    std::vector<int32_t> standIn(model.objects.size(), -1);

    for (size_t i = 0; i < model.objects.size(); ++i) {
        ImportedObject& source = model.objects[i];
        const int32_t parentIndex = source.parent >= 0 ? standIn[size_t(source.parent)] : -1;
        standIn[i] = parentIndex;

        int64_t id = scene.nextObjectId;
        if (id <= 0 || id > kMaxObjectId || usedIds.count(int32_t(id))) {
            id = largestId + 1;
            if (id > kMaxObjectId) continue;  // no object id left
        }
        scene.nextObjectId = int32_t(std::min<int64_t>(id + 1, kMaxObjectId));
        usedIds.insert(int32_t(id));
        largestId = std::max(largestId, id);
        scene.objects.push_back(std::make_unique<SceneObject>(int32_t(id), ObjectType::Mesh, names.take(source.name)));
        SceneObject* object = scene.objects.back().get();

        result.vertexCount += source.mesh.positions.size();
        result.faceCount += source.mesh.faceSizes.size();
        *object->mesh = meshFromImported(source.mesh);
        source.mesh = ImportedMesh{};
        object->material = importMaterial(source.material);

        // A link that would make the chain longer than the scene allows is refused: the object
        // stays at the root.
        int32_t parent = parentIndex;
        if (parent >= 0 && made[size_t(parent)].depth + 1 > kMaxParentChainSteps) parent = -1;
        glm::mat4 parentWorld(1.0f);
        if (parent >= 0) {
            object->parent = made[size_t(parent)].object->id;
            // Multiplied from the parent up to the root, as Scene::worldMatrix does.
            for (int32_t up = parent; up >= 0; up = made[size_t(up)].parent) {
                parentWorld = made[size_t(up)].object->transform.matrix() * parentWorld;
            }
        }
        setLocalForWorld(object->transform, parentWorld, source.world);
        made.push_back({object, parent, parent >= 0 ? made[size_t(parent)].depth + 1 : 1});
        standIn[i] = int32_t(made.size()) - 1;

        result.objectIds.push_back(object->id);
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
    if (materialIndex < 0 || size_t(materialIndex) >= model.materials.size()) return scene.ensureDefaultMaterial();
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

    scene.materials.push_back(std::move(material));
    const int32_t index = int32_t(scene.materials.size()) - 1;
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
    const int32_t index = scene.addTexture(std::move(texture));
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
        // A fault report is a bug in the reader: retrying could hide it.
        if (extension == ".obj" && stop != ModelReaderStop::TimedOut && stop != ModelReaderStop::NotStarted &&
            stop != ModelReaderStop::Fault) {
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
    ModelImporter importer(scene);
    importer.model = std::move(model);
    importer.modelFolder = pathToUtf8(utf8ToPath(path).parent_path());
    try {
        importer.run();
    } catch (const std::exception& e) {
        importer.rollBack();
        setError(error, "Could not import " + fileName + ": " + e.what());
        return false;
    }
    if (importer.result.meshObjectCount == 0) {
        importer.rollBack();
        setError(error, fileName + " contains no polygon meshes.");
        return false;
    }
    if (result) *result = std::move(importer.result);
    return true;
}

}  // namespace kivo
