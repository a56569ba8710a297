#include "io/imported_model.h"

#include <cstring>
#include <utility>

#include "io/utf8_sanitize.h"

namespace kivo {

namespace {

// Both ends are the same program build on the same machine, so numbers go in native byte order.
constexpr char kMagic[4] = {'K', 'V', 'I', 'M'};
constexpr char kEndMark[4] = {'D', 'O', 'N', 'E'};
constexpr uint32_t kVersion = 1;
constexpr uint8_t kStatusModel = 0;
constexpr uint8_t kStatusFailure = 1;
constexpr uint8_t kFaceSmooth = 1;
constexpr uint8_t kFaceHasUvs = 2;

struct Writer {
    std::vector<uint8_t> bytes;

    void raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    template <typename T>
    void value(T v) {
        raw(&v, sizeof v);
    }
    void count(size_t n) { value(uint32_t(n)); }
    void text(const std::string& s) {
        count(s.size());
        raw(s.data(), s.size());
    }
};

void writeMesh(Writer& out, const Mesh& mesh) {
    out.count(mesh.positions.size());
    out.raw(mesh.positions.data(), mesh.positions.size() * sizeof(glm::vec3));
    out.count(mesh.faces.size());
    for (const Face& face : mesh.faces) {
        const bool hasUvs = !face.uvs.empty() && face.uvs.size() == face.corners.size();
        out.count(face.corners.size());
        out.value(uint8_t((face.smooth ? kFaceSmooth : 0) | (hasUvs ? kFaceHasUvs : 0)));
        out.raw(face.corners.data(), face.corners.size() * sizeof(uint32_t));
        if (hasUvs) out.raw(face.uvs.data(), face.uvs.size() * sizeof(glm::vec2));
    }
}

// Reads from untrusted bytes: every read checks what is left, and a failed read leaves the
// reader failed so that later reads fail too.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    bool failed = false;

    size_t left() const { return size_t(end - at); }
    bool raw(void* target, size_t size) {
        if (failed || size > left()) return fail();
        if (size > 0) std::memcpy(target, at, size);
        at += size;
        return true;
    }
    template <typename T>
    bool value(T* v) {
        return raw(v, sizeof *v);
    }
    bool fail() {
        failed = true;
        return false;
    }
    // A count of items that take at least `minItemSize` bytes each must fit in what is left,
    // so no damaged count can make the reader allocate more than the data could hold.
    bool count(uint32_t* n, size_t minItemSize) {
        if (!value(n)) return false;
        if (minItemSize > 0 && *n > left() / minItemSize) return fail();
        return true;
    }
    bool text(std::string* s) {
        uint32_t n = 0;
        if (!count(&n, 1)) return false;
        s->assign(reinterpret_cast<const char*>(at), n);
        at += n;
        if (!isValidUtf8(*s)) *s = sanitizeUtf8(*s);
        return true;
    }
    bool index(int32_t* v, size_t listSize) {
        if (!value(v)) return false;
        if (*v < -1 || (*v >= 0 && size_t(*v) >= listSize)) return fail();
        return true;
    }
};

bool readMesh(Reader& in, Mesh* mesh) {
    uint32_t positionCount = 0;
    if (!in.count(&positionCount, sizeof(glm::vec3))) return false;
    mesh->positions.resize(positionCount);
    if (!in.raw(mesh->positions.data(), size_t(positionCount) * sizeof(glm::vec3))) return false;

    uint32_t faceCount = 0;
    // A face takes its corner count, its flags and at least three corners.
    constexpr size_t kMinFaceSize = sizeof(uint32_t) + 1 + 3 * sizeof(uint32_t);
    if (!in.count(&faceCount, kMinFaceSize)) return false;
    mesh->faces.resize(faceCount);
    for (Face& face : mesh->faces) {
        uint32_t cornerCount = 0;
        uint8_t flags = 0;
        if (!in.count(&cornerCount, sizeof(uint32_t)) || !in.value(&flags)) return false;
        if (cornerCount < 3 || (flags & ~(kFaceSmooth | kFaceHasUvs)) != 0) return in.fail();
        face.corners.resize(cornerCount);
        if (!in.raw(face.corners.data(), size_t(cornerCount) * sizeof(uint32_t))) return false;
        for (uint32_t corner : face.corners) {
            if (corner >= positionCount) return in.fail();
        }
        if (flags & kFaceHasUvs) {
            if (cornerCount > in.left() / sizeof(glm::vec2)) return in.fail();
            face.uvs.resize(cornerCount);
            if (!in.raw(face.uvs.data(), size_t(cornerCount) * sizeof(glm::vec2))) return false;
        }
        face.smooth = (flags & kFaceSmooth) != 0;
    }
    return true;
}

bool readModel(Reader& in, ImportedModel* model) {
    uint8_t hasAnimations = 0;
    if (!in.value(&model->cameraCount) || !in.value(&model->lightCount) || !in.value(&model->skinnedMeshCount) ||
        !in.value(&hasAnimations) || hasAnimations > 1) {
        return in.fail();
    }
    model->hasAnimations = hasAnimations != 0;

    uint32_t n = 0;
    if (!in.count(&n, sizeof(uint32_t))) return false;
    model->skippedMaterialLibraries.resize(n);
    for (std::string& name : model->skippedMaterialLibraries) {
        if (!in.text(&name)) return false;
    }

    if (!in.count(&n, 2 * sizeof(uint32_t))) return false;
    model->textures.resize(n);
    for (ImportedTexture& texture : model->textures) {
        uint32_t size = 0;
        if (!in.text(&texture.reference) || !in.count(&size, 1)) return false;
        texture.embedded.resize(size);
        if (!in.raw(texture.embedded.data(), size)) return false;
    }

    constexpr size_t kMinMaterialSize = sizeof(uint32_t) + 6 * sizeof(float) + sizeof(int32_t);
    if (!in.count(&n, kMinMaterialSize)) return false;
    model->materials.resize(n);
    for (ImportedMaterial& material : model->materials) {
        if (!in.text(&material.name) || !in.value(&material.baseColor) || !in.value(&material.metallic) ||
            !in.value(&material.roughness) || !in.index(&material.texture, model->textures.size())) {
            return false;
        }
        if (material.name.empty()) material.name = "Material";
    }

    constexpr size_t kMinObjectSize = sizeof(uint32_t) + sizeof(int32_t) + sizeof(glm::mat4) + sizeof(int32_t) +
                                      2 * sizeof(uint32_t);
    if (!in.count(&n, kMinObjectSize)) return false;
    model->objects.resize(n);
    for (size_t i = 0; i < model->objects.size(); ++i) {
        ImportedObject& object = model->objects[i];
        // Parents come before their children.
        if (!in.text(&object.name) || !in.index(&object.parent, i) || !in.value(&object.world) ||
            !in.index(&object.material, model->materials.size()) || !readMesh(in, &object.mesh)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<uint8_t> encodeImportedModel(const ImportedModel& model) {
    Writer out;
    size_t estimate = 64;
    for (const ImportedObject& object : model.objects) {
        estimate += object.mesh.positions.size() * sizeof(glm::vec3) + object.mesh.faces.size() * 48;
    }
    out.bytes.reserve(estimate);
    out.raw(kMagic, sizeof kMagic);
    out.value(kVersion);
    out.value(kStatusModel);
    out.value(model.cameraCount);
    out.value(model.lightCount);
    out.value(model.skinnedMeshCount);
    out.value(uint8_t(model.hasAnimations ? 1 : 0));
    out.count(model.skippedMaterialLibraries.size());
    for (const std::string& name : model.skippedMaterialLibraries) out.text(name);
    out.count(model.textures.size());
    for (const ImportedTexture& texture : model.textures) {
        out.text(texture.reference);
        out.count(texture.embedded.size());
        out.raw(texture.embedded.data(), texture.embedded.size());
    }
    out.count(model.materials.size());
    for (const ImportedMaterial& material : model.materials) {
        out.text(material.name);
        out.value(material.baseColor);
        out.value(material.metallic);
        out.value(material.roughness);
        out.value(material.texture);
    }
    out.count(model.objects.size());
    for (const ImportedObject& object : model.objects) {
        out.text(object.name);
        out.value(object.parent);
        out.value(object.world);
        out.value(object.material);
        writeMesh(out, object.mesh);
    }
    out.raw(kEndMark, sizeof kEndMark);
    return std::move(out.bytes);
}

std::vector<uint8_t> encodeReadFailure(const std::string& message) {
    Writer out;
    out.raw(kMagic, sizeof kMagic);
    out.value(kVersion);
    out.value(kStatusFailure);
    out.text(message);
    out.raw(kEndMark, sizeof kEndMark);
    return std::move(out.bytes);
}

bool decodeImportedModel(const uint8_t* data, size_t size, ImportedModel* model, bool* readFailure,
                         std::string* error) {
    if (readFailure) *readFailure = false;
    const auto damaged = [&] {
        if (error) *error = "the model reader returned damaged data";
        return false;
    };
    Reader in{data, data + size};
    char magic[4] = {};
    uint32_t version = 0;
    uint8_t status = 0;
    if (!data || !in.raw(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0 ||
        !in.value(&version) || version != kVersion || !in.value(&status)) {
        return damaged();
    }

    char endMark[4] = {};
    if (status == kStatusFailure) {
        std::string message;
        if (!in.text(&message) || !in.raw(endMark, sizeof endMark) ||
            std::memcmp(endMark, kEndMark, sizeof endMark) != 0 || in.left() != 0) {
            return damaged();
        }
        if (readFailure) *readFailure = true;
        if (error) *error = message.empty() ? "unknown failure" : message;
        return false;
    }
    if (status != kStatusModel) return damaged();

    ImportedModel decoded;
    if (!readModel(in, &decoded) || !in.raw(endMark, sizeof endMark) ||
        std::memcmp(endMark, kEndMark, sizeof endMark) != 0 || in.left() != 0) {
        return damaged();
    }
    if (model) *model = std::move(decoded);
    return true;
}

}  // namespace kivo
