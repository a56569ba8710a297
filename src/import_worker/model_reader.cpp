#include "import_worker/model_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <assimp/DefaultIOSystem.h>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/metadata.h>
#include <assimp/scene.h>

#include "import_worker/fbx_embedded_content.h"
#include "import_worker/import_mesh.h"
#include "import_worker/model_text.h"
#include "io/files.h"
#include "io/utf8_sanitize.h"
#include "scene/error_text.h"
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

bool hasMaterialLibraryLine(std::string_view text) {
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t i = lineStart;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (text.substr(i, 6) == "mtllib" && i + 6 < text.size() && (text[i + 6] == ' ' || text[i + 6] == '\t')) {
            return true;
        }
        const size_t end = text.find('\n', lineStart);
        if (end == std::string::npos) break;
        lineStart = end + 1;
    }
    return false;
}

bool hasExtension(const std::string& path, const char* extension) {
    const std::string name = fileNameOf(path);
    const size_t length = std::strlen(extension);
    if (name.size() <= length) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = name[name.size() - length + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != extension[i]) return false;
    }
    return true;
}

// A read-only view of a whole file, mapped rather than read: the loader copies what it parses
// into buffers of its own, so the file's text never needs to be held a second time.
struct MappedFile {
    const char* data = nullptr;
    size_t size = 0;

    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { close(); }

    void close() {
        if (data) ::munmap(const_cast<char*>(data), size);
        data = nullptr;
        size = 0;
    }

    // False for anything but a readable regular file.
    bool open(const std::string& path) {
        if (path.find('\0') != std::string::npos) return false;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return false;
        struct stat info {};
        bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        if (ok && info.st_size > 0) {
            void* mapped = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            ok = mapped != MAP_FAILED;
            if (ok) {
                data = static_cast<const char*>(mapped);
                size = size_t(info.st_size);
                ::madvise(mapped, size, MADV_SEQUENTIAL);
            }
        }
        ::close(fd);
        return ok;
    }
};

// The loader's view of a text file: an optional line of our own, then the text. The text is
// the mapped file from an offset (past a byte-order mark), or a string of our own.
struct TextStream : Assimp::IOStream {
    std::string prefix;
    MappedFile mapped;
    std::string owned;
    const char* body = nullptr;
    size_t bodySize = 0;
    size_t position = 0;

    size_t FileSize() const override { return prefix.size() + bodySize; }
    size_t Tell() const override { return position; }
    void Flush() override {}
    size_t Write(const void*, size_t, size_t) override { return 0; }

    size_t Read(void* buffer, size_t itemSize, size_t itemCount) override {
        if (itemSize == 0) return 0;
        const size_t items = std::min(itemCount, (FileSize() - position) / itemSize);
        auto* out = static_cast<char*>(buffer);
        size_t left = items * itemSize;
        if (position < prefix.size()) {
            const size_t n = std::min(left, prefix.size() - position);
            std::memcpy(out, prefix.data() + position, n);
            out += n;
            position += n;
            left -= n;
        }
        if (left > 0) {
            std::memcpy(out, body + (position - prefix.size()), left);
            position += left;
        }
        return items;
    }

    aiReturn Seek(size_t offset, aiOrigin origin) override {
        const size_t size = FileSize();
        size_t target = 0;
        if (origin == aiOrigin_SET) {
            target = offset;
        } else if (origin == aiOrigin_END) {
            if (offset > size) return AI_FAILURE;
            target = size - offset;
        } else {
            if (offset > size - position) return AI_FAILURE;
            target = position + offset;
        }
        if (target > size) return AI_FAILURE;
        position = target;
        return AI_SUCCESS;
    }
};

// The files assimp opens while reading an OBJ pass through here: the OBJ and its MTL libraries
// arrive as clean UTF-8 (see model_text.h). An OBJ without a "mtllib" line gets one for the MTL
// file of the same name beside it. Without materials, MTL files read as missing and their names
// are recorded.
struct ObjFileSystem : Assimp::IOSystem {
    std::string objPath;
    bool withMaterials = true;
    std::vector<std::string> skippedLibraries;
    Assimp::DefaultIOSystem files;

    bool Exists(const char* file) const override { return files.Exists(file); }
    char getOsSeparator() const override { return files.getOsSeparator(); }
    void Close(Assimp::IOStream* stream) override { delete stream; }

    Assimp::IOStream* Open(const char* file, const char* mode) override {
        const bool isObj = file == objPath;
        const bool isLibrary = hasExtension(file, ".mtl");
        if (!isObj && !isLibrary) return files.Open(file, mode);
        if (isLibrary && !withMaterials) {
            if (!files.Exists(file)) return nullptr;  // a missing library is no loss
            const std::string name = sanitizeUtf8(fileNameOf(file));
            if (std::find(skippedLibraries.begin(), skippedLibraries.end(), name) == skippedLibraries.end()) {
                skippedLibraries.push_back(name);
            }
            return nullptr;
        }
        return isObj ? openObj(file) : openLibrary(file);
    }

    Assimp::IOStream* openLibrary(const char* file) const {
        std::string text;
        if (!readFile(file, &text, nullptr)) return nullptr;
        auto stream = std::make_unique<TextStream>();
        stream->owned = cleanMaterialLibrary(std::move(text));
        stream->body = stream->owned.data();
        stream->bodySize = stream->owned.size();
        return stream.release();
    }

    // UTF-8 text is served from the mapped file as it is (a byte-order mark skipped); only
    // UTF-16 text is converted into a copy.
    Assimp::IOStream* openObj(const char* file) const {
        auto stream = std::make_unique<TextStream>();
        if (!stream->mapped.open(file)) return nullptr;
        const std::string_view bytes(stream->mapped.data ? stream->mapped.data : "", stream->mapped.size);
        const ModelTextKind kind = modelTextKind(bytes);
        if (kind.utf16) {
            stream->owned = modelTextAsUtf8(std::string(bytes));
            stream->mapped.close();
            stream->body = stream->owned.data();
            stream->bodySize = stream->owned.size();
        } else {
            stream->body = bytes.data() + kind.utf8Start;
            stream->bodySize = bytes.size() - kind.utf8Start;
        }
        stream->prefix = siblingLibraryLine(std::string_view(stream->body, stream->bodySize));
        return stream.release();
    }

    // "mtllib <the MTL file of the same name>" for an OBJ that names no library, when there is
    // one; else empty.
    std::string siblingLibraryLine(std::string_view text) const {
        std::string library;
        try {
            library = pathToUtf8(std::filesystem::absolute(utf8ToPath(replaceExtension(objPath, ".mtl"))));
        } catch (const std::exception&) {
            return {};
        }
        if (!isRegularFile(library) || library.find_first_of("\r\n") != std::string::npos ||
            hasMaterialLibraryLine(text)) {
            return {};
        }
        return "mtllib " + library + "\n";
    }
};

}  // namespace

// Lives for one readModelFile call.
struct AssimpSceneReader {
    const aiScene* loaded = nullptr;  // owned by the assimp importer of the call
    ImportedModel model;
    std::vector<int32_t> materialCache;  // loader material index → model index, -1 = not yet made
    std::unordered_map<std::string, int32_t> textureCache;  // texture reference → model index
    glm::mat4 toScene{1.0f};  // file space to scene space (identity for OBJ)
    glm::mat4 fromScene{1.0f};
    bool fbx = false;
    bool withMaterials = true;  // false: every object takes the scene's default material

    void run();
    void importSubtree(const aiNode* node, int32_t parent, const glm::mat4& parentWorld);
    int32_t importNode(const aiNode* node, int32_t parent, const glm::mat4& world, const glm::mat4& geometry);
    int32_t importMaterial(unsigned materialIndex);
    int32_t importTexture(const aiMaterial& material);
    const aiMaterial* loadedMaterial(unsigned materialIndex) const;
};

void AssimpSceneReader::run() {
    if (loaded->mRootNode) {
        // The root stands for the file itself; meshes the loader hangs on it directly are
        // imported like those of any other node.
        // Newer loaders put their own FBX axis conversion on the root, which has no transform in
        // an FBX file; the conversion here (toScene) is the one that counts.
        const aiNode* root = loaded->mRootNode;
        const glm::mat4 rootWorld = fbx ? glm::mat4(1.0f) : toGlm(root->mTransformation);
        int32_t rootObject = -1;
        if (root->mNumMeshes > 0) rootObject = importNode(root, -1, rootWorld, glm::mat4(1.0f));
        for (unsigned i = 0; i < root->mNumChildren; ++i) importSubtree(root->mChildren[i], rootObject, rootWorld);
    }

    model.cameraCount = loaded->mNumCameras;
    model.lightCount = loaded->mNumLights;
    // The loader splits a mesh into one part per material, each carrying the bones; a node's
    // parts together are one skinned mesh.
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
        if (skinned) ++model.skinnedMeshCount;
        for (unsigned i = 0; i < node->mNumChildren; ++i) pending.push_back(node->mChildren[i]);
    }
    model.hasAnimations = loaded->mNumAnimations > 0;
}

// Depth first, each node before its children. An explicit stack keeps a deeply nested file
// from exhausting the call stack.
void AssimpSceneReader::importSubtree(const aiNode* start, int32_t parent, const glm::mat4& parentWorld) {
    struct Pending {
        const aiNode* node;
        int32_t parent;
        glm::mat4 parentWorld;
        glm::mat4 geometry;  // geometric transform of the mesh node below, not yet applied
    };
    std::vector<Pending> pending{{start, parent, parentWorld, glm::mat4(1.0f)}};
    while (!pending.empty()) {
        Pending item = std::move(pending.back());
        pending.pop_back();
        const aiNode* node = item.node;
        if (!node) continue;

        glm::mat4 world = item.parentWorld;
        glm::mat4 geometry(1.0f);
        int32_t handedDown = item.parent;
        switch (helperKind(node)) {
            case HelperKind::Geometric:
                geometry = item.geometry * toGlm(node->mTransformation);
                break;
            case HelperKind::GeometricInverse:
                break;  // undoes a geometric transform that went into the vertices instead
            case HelperKind::None:
            case HelperKind::Other:
                world = world * toGlm(node->mTransformation);
                if (node->mNumMeshes > 0) handedDown = importNode(node, item.parent, world, item.geometry);
                break;
        }
        for (unsigned i = node->mNumChildren; i-- > 0;) {
            pending.push_back({node->mChildren[i], handedDown, world, geometry});
        }
    }
}

const aiMaterial* AssimpSceneReader::loadedMaterial(unsigned materialIndex) const {
    if (materialIndex >= loaded->mNumMaterials) return nullptr;
    const aiMaterial* material = loaded->mMaterials[materialIndex];
    // The loader fills in a material of this name where the file gave none.
    if (!material || material->GetName() == aiString(AI_DEFAULT_MATERIAL_NAME)) return nullptr;
    return material;
}

// Returns the index of the node's first object, or `parent` when it made none.
int32_t AssimpSceneReader::importNode(const aiNode* node, int32_t parent, const glm::mat4& world,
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

    int32_t first = -1;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        const unsigned meshIndex = node->mMeshes[i];
        if (meshIndex >= loaded->mNumMeshes || !loaded->mMeshes[meshIndex]) continue;
        const aiMesh& part = *loaded->mMeshes[meshIndex];
        ImportedMesh built = convertMeshPart(part, vertexConversion);
        if (built.faceSizes.empty()) continue;

        ImportedObject object;
        object.name = baseName;
        if (first >= 0) {
            const aiMaterial* material = loadedMaterial(part.mMaterialIndex);
            std::string suffix = material ? sanitizeUtf8(material->GetName().C_Str()) : std::string();
            if (suffix.empty()) suffix = std::to_string(i);
            object.name += "_" + suffix;
        }
        object.parent = first >= 0 ? first : parent;
        object.world = sceneWorld;
        object.material = importMaterial(part.mMaterialIndex);
        object.mesh = std::move(built);
        model.objects.push_back(std::move(object));
        if (first < 0) first = int32_t(model.objects.size()) - 1;
    }
    return first >= 0 ? first : parent;
}

int32_t AssimpSceneReader::importMaterial(unsigned materialIndex) {
    const aiMaterial* source = withMaterials ? loadedMaterial(materialIndex) : nullptr;
    if (!source) return -1;
    // loadedMaterial checked the index against the loader's materials.
    if (materialCache.empty()) materialCache.assign(loaded->mNumMaterials, -1);
    if (materialCache[materialIndex] >= 0) return materialCache[materialIndex];

    ImportedMaterial material;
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
    material.texture = importTexture(*source);

    model.materials.push_back(std::move(material));
    const int32_t index = int32_t(model.materials.size()) - 1;
    materialCache[materialIndex] = index;
    return index;
}

// The texture reference and any image bytes the file holds for it; finding and decoding the
// image is left to the editor.
int32_t AssimpSceneReader::importTexture(const aiMaterial& material) {
    aiString stored;
    if (material.GetTexture(aiTextureType_BASE_COLOR, 0, &stored) != AI_SUCCESS &&
        material.GetTexture(aiTextureType_DIFFUSE, 0, &stored) != AI_SUCCESS) {
        return -1;
    }
    const std::string reference = stored.C_Str();
    if (reference.empty()) return -1;
    if (auto cached = textureCache.find(reference); cached != textureCache.end()) return cached->second;

    ImportedTexture texture;
    texture.reference = reference;
    // Images held in the file are referenced as "*<index>" or by their file name.
    if (const aiTexture* embedded = loaded->GetEmbeddedTexture(reference.c_str())) {
        if (embedded->mHeight == 0 && embedded->pcData && embedded->mWidth > 0) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(embedded->pcData);
            texture.embedded.assign(bytes, bytes + embedded->mWidth);
        }
    }
    model.textures.push_back(std::move(texture));
    const int32_t index = int32_t(model.textures.size()) - 1;
    textureCache[reference] = index;
    return index;
}

bool readModelFile(const std::string& path, const ModelReadOptions& options, ImportedModel* model,
                   std::string* error) {
    const bool isFbx = hasExtension(path, ".fbx");
    if (!isFbx && !hasExtension(path, ".obj")) {
        setError(error, "not an FBX or OBJ file");
        return false;
    }

    Assimp::Importer loader;
    loader.SetPropertyBool(AI_CONFIG_FBX_CONVERT_TO_M, false);  // units are converted here
    ObjFileSystem* objFiles = nullptr;
    // FBX is read here and handed over from memory, so that damaged embedded images can be
    // taken out first; OBJ is read by the loader through ObjFileSystem, which also serves its
    // MTL libraries.
    std::string fileText;
    if (isFbx) {
        std::string readError;
        if (!readFile(path, &fileText, &readError)) {
            setError(error, sanitizeUtf8(readError));
            return false;
        }
        if (!isBinaryFbx(fileText)) dropDamagedEmbeddedContent(fileText);
    } else {
        objFiles = new ObjFileSystem;
        objFiles->objPath = path;
        objFiles->withMaterials = options.withMaterials;
        loader.SetIOHandler(objFiles);  // the loader owns it from here
    }

    const aiScene* loaded = nullptr;
    std::string loadError;
    try {
        // No post-processing: polygons stay polygons and no normals are invented.
        if (isFbx) {
            loaded = loader.ReadFileFromMemory(fileText.data(), fileText.size(), 0, "fbx");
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
        setError(error, sanitizeUtf8(loadError));
        return false;
    }

    AssimpSceneReader reader;
    reader.loaded = loaded;
    reader.fbx = isFbx;
    reader.withMaterials = isFbx || options.withMaterials;
    if (isFbx) {
        reader.toScene = fbxToSceneSpace(loaded->mMetaData);
        reader.fromScene = glm::inverse(reader.toScene);
    }
    try {
        reader.run();
    } catch (const std::exception& e) {
        setError(error, e.what());
        return false;
    }
    if (objFiles) reader.model.skippedMaterialLibraries = objFiles->skippedLibraries;
    if (model) *model = std::move(reader.model);
    return true;
}

}  // namespace kivo
