/*
 * Encodes an ImportedModel as a flat record in native byte order and decodes it back with full
 * validation. A record is a magic tag, a version and a status byte, then either a failure message
 * or the model's counts and its texture, material and object lists, closed by a fixed end mark.
 * Writer either collects bytes in memory or streams them to a descriptor. Reader walks a byte
 * range and turns any shortfall or out-of-range value into a failure that sticks. writeModel and
 * readModel must keep the same field order.
 */
#include "io/imported_model.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "io/files.h"
#include "io/utf8_sanitize.h"

namespace kivo {

namespace {

// Both ends are the same program build on the same machine, so numbers go in native byte order.
constexpr char kMagic[4] = {'K', 'V', 'I', 'M'};
constexpr char kEndMark[4] = {'D', 'O', 'N', 'E'};
// decodeImportedModel refuses a record with any other version as damaged.
constexpr uint32_t kVersion = 1;
// The status byte after the version chooses what follows: the model body or a failure message. Any
// other value is treated as damage.
constexpr uint8_t kStatusModel = 0;
constexpr uint8_t kStatusFailure = 1;

// Collects the encoding in `bytes`, or with a descriptor writes it there: small pieces through
// `bytes` as a buffer, whole arrays directly.
struct Writer {
    std::vector<uint8_t> bytes;
    // At -1 there is no descriptor, so everything stays in bytes for encodeImportedModel to
    // return.
    int fd = -1;
    bool ok = true;

    // Arrays of at least 64 KiB skip the buffer, and the buffer is flushed once it reaches this
    // size.
    static constexpr size_t kDirectWrite = size_t(1) << 16;

    void raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        if (fd >= 0 && size >= kDirectWrite) {
            // The buffered bytes go out first so the descriptor receives them in the same order as
            // the in-memory encoding.
            flush();
            writeAll(p, size);
            return;
        }
        bytes.insert(bytes.end(), p, p + size);
        if (fd >= 0 && bytes.size() >= kDirectWrite) flush();
    }
    void flush() {
        if (fd < 0 || bytes.empty()) return;
        writeAll(bytes.data(), bytes.size());
        bytes.clear();
    }
    // Because ok is tested first, nothing more is written after the first failed write, and ok
    // stays false.
    void writeAll(const uint8_t* p, size_t size) { ok = ok && kivo::writeAll(fd, p, size); }
    template <typename T>
    void value(T v) {
        raw(&v, sizeof v);
    }
    // Counts and string lengths always take four bytes, matching what Reader::count reads.
    void count(size_t n) { value(uint32_t(n)); }
    void text(const std::string& s) {
        count(s.size());
        raw(s.data(), s.size());
    }
};

// An array is its element count followed by the elements' raw bytes, so T must be a type whose
// bytes can be copied by memcpy.
template <typename T>
void writeArray(Writer& out, const std::vector<T>& values) {
    out.count(values.size());
    out.raw(values.data(), values.size() * sizeof(T));
}

// The field order must match readMesh: positions, face sizes, face flags, corners, UVs.
void writeMesh(Writer& out, const ImportedMesh& mesh) {
    writeArray(out, mesh.positions);
    writeArray(out, mesh.faceSizes);
    writeArray(out, mesh.faceFlags);
    writeArray(out, mesh.corners);
    writeArray(out, mesh.uvs);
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
        // For example, with 10 bytes left and 4-byte items, a count of 2 passes and 3 fails. A
        // minItemSize of 0 skips the check.
        if (minItemSize > 0 && *n > left() / minItemSize) return fail();
        return true;
    }
    bool text(std::string* s) {
        uint32_t n = 0;
        if (!count(&n, 1)) return false;
        // count(&n, 1) has already shown that n bytes are left, so assigning directly from at
        // cannot overrun.
        s->assign(reinterpret_cast<const char*>(at), n);
        at += n;
        // Invalid UTF-8 is repaired rather than rejected, so one bad name does not fail the whole
        // model.
        if (!isValidUtf8(*s)) *s = sanitizeUtf8(*s);
        return true;
    }
    bool index(int32_t* v, size_t listSize) {
        if (!value(v)) return false;
        // -1 is the only negative value allowed. With listSize 3, the values -1, 0, 1 and 2 pass,
        // while 3 and -2 fail.
        if (*v < -1 || (*v >= 0 && size_t(*v) >= listSize)) return fail();
        return true;
    }
};

template <typename T>
bool readArray(Reader& in, std::vector<T>* values) {
    uint32_t n = 0;
    // The count is checked against sizeof(T), which bounds the resize below before anything is
    // allocated.
    if (!in.count(&n, sizeof(T))) return false;
    values->resize(n);
    return in.raw(values->data(), size_t(n) * sizeof(T));
}

// The arrays must fit together: a size and flags per face, every face of 3 or more corners that
// name existing vertices, and one UV per corner of the faces flagged to have them.
bool readMesh(Reader& in, ImportedMesh* mesh) {
    if (!readArray(in, &mesh->positions) || !readArray(in, &mesh->faceSizes) || !readArray(in, &mesh->faceFlags) ||
        !readArray(in, &mesh->corners) || !readArray(in, &mesh->uvs)) {
        return false;
    }
    // Each face needs exactly one flags byte, so the two lists must be the same length.
    if (mesh->faceFlags.size() != mesh->faceSizes.size()) return in.fail();
    size_t cornerCount = 0;
    size_t uvCount = 0;
    for (size_t f = 0; f < mesh->faceSizes.size(); ++f) {
        const uint32_t size = mesh->faceSizes[f];
        const uint8_t flags = mesh->faceFlags[f];
        // Each size is capped by the corner count, so the running sums stay at most twice that
        // count and cannot overflow. Only the two known flag bits may be set.
        if (size < 3 || size > mesh->corners.size() || (flags & ~(kImportedFaceSmooth | kImportedFaceHasUvs)) != 0) {
            return in.fail();
        }
        cornerCount += size;
        if (flags & kImportedFaceHasUvs) uvCount += size;
        if (cornerCount > mesh->corners.size()) return in.fail();
    }
    // For example, face sizes {3, 4} with flags {kImportedFaceHasUvs, 0} need exactly 7 corners
    // and 3 UVs.
    if (cornerCount != mesh->corners.size() || uvCount != mesh->uvs.size()) return in.fail();
    const size_t positionCount = mesh->positions.size();
    // Each corner must be below the position count. With 5 positions, index 5 fails.
    for (uint32_t corner : mesh->corners) {
        if (corner >= positionCount) return in.fail();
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
    // Each library name costs at least its four-byte length.
    if (!in.count(&n, sizeof(uint32_t))) return false;
    model->skippedMaterialLibraries.resize(n);
    for (std::string& name : model->skippedMaterialLibraries) {
        if (!in.text(&name)) return false;
    }

    // A texture takes at least two four-byte lengths: one for its reference and one for its
    // embedded bytes.
    if (!in.count(&n, 2 * sizeof(uint32_t))) return false;
    model->textures.resize(n);
    for (ImportedTexture& texture : model->textures) {
        uint32_t size = 0;
        // The embedded size is checked against the bytes left before the resize, so a damaged size
        // cannot force a large allocation.
        if (!in.text(&texture.reference) || !in.count(&size, 1)) return false;
        texture.embedded.resize(size);
        if (!in.raw(texture.embedded.data(), size)) return false;
    }

    // The minimum is the name length, a four-float base colour, metallic, roughness and the
    // texture index.
    constexpr size_t kMinMaterialSize = sizeof(uint32_t) + 6 * sizeof(float) + sizeof(int32_t);
    if (!in.count(&n, kMinMaterialSize)) return false;
    model->materials.resize(n);
    for (ImportedMaterial& material : model->materials) {
        if (!in.text(&material.name) || !in.value(&material.baseColor) || !in.value(&material.metallic) ||
            !in.value(&material.roughness) || !in.index(&material.texture, model->textures.size())) {
            return false;
        }
        // An empty name is replaced here, which keeps ImportedMaterial's name non-empty.
        if (material.name.empty()) material.name = "Material";
    }

    // The minimum is the name length, parent, world matrix, material index and the five mesh array
    // counts.
    constexpr size_t kMinObjectSize = sizeof(uint32_t) + sizeof(int32_t) + sizeof(glm::mat4) + sizeof(int32_t) +
                                      5 * sizeof(uint32_t);
    if (!in.count(&n, kMinObjectSize)) return false;
    model->objects.resize(n);
    // Textures are read before materials, and materials before objects, because each index is
    // checked against a list that has already been read.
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

void writeModel(Writer& out, const ImportedModel& model) {
    out.raw(kMagic, sizeof kMagic);
    out.value(kVersion);
    out.value(kStatusModel);
    out.value(model.cameraCount);
    out.value(model.lightCount);
    out.value(model.skinnedMeshCount);
    // The size of bool is not fixed, so it is written as a single byte of 0 or 1.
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
    // The end mark lets the decoder detect a record that was cut short, even when every count
    // happened to fit.
    out.raw(kEndMark, sizeof kEndMark);
}

}  // namespace

Mesh meshFromImported(const ImportedMesh& source) {
    Mesh mesh;
    mesh.positions = source.positions;
    // Arrays that do not fit together end the faces early rather than being read past.
    const size_t faceCount = std::min(source.faceSizes.size(), source.faceFlags.size());
    std::vector<Face>& faces = mesh.faces.edit();
    faces.reserve(faceCount);
    size_t corner = 0;
    size_t uv = 0;
    for (size_t f = 0; f < faceCount; ++f) {
        const size_t size = source.faceSizes[f];
        const bool hasUvs = (source.faceFlags[f] & kImportedFaceHasUvs) != 0;
        // The check compares against the remaining lengths instead of adding to the offsets.
        // corner and uv never exceed their array sizes, so the subtraction cannot wrap.
        if (size > source.corners.size() - corner || (hasUvs && size > source.uvs.size() - uv)) break;
        Face& face = faces.emplace_back();
        face.corners.assign(source.corners.begin() + long(corner), source.corners.begin() + long(corner + size));
        corner += size;
        if (hasUvs) {
            face.uvs.assign(source.uvs.begin() + long(uv), source.uvs.begin() + long(uv + size));
            uv += size;
        }
        face.smooth = (source.faceFlags[f] & kImportedFaceSmooth) != 0;
    }
    return mesh;
}

std::vector<uint8_t> encodeImportedModel(const ImportedModel& model) {
    Writer out;
    writeModel(out, model);
    return std::move(out.bytes);
}

bool writeImportedModel(int fd, const ImportedModel& model) {
    Writer out;
    out.fd = fd;
    // Buffered pieces are each smaller than the threshold and are flushed on reaching it, so twice
    // the threshold holds them without reallocating.
    out.bytes.reserve(Writer::kDirectWrite * 2);
    writeModel(out, model);
    // This sends whatever stayed below the flush threshold; without it the end of the record would
    // never be written.
    out.flush();
    return out.ok;
}

// A failure record uses the same header with the failure status, followed by the message and the
// end mark.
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
    // It is cleared first, so every false return except a well-formed failure record leaves it
    // false.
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
        // An empty message is replaced, so the caller still gets some text.
        if (error) *error = message.empty() ? "unknown failure" : message;
        return false;
    }
    if (status != kStatusModel) return damaged();

    // Decoding into a local leaves *model unchanged when any check fails.
    ImportedModel decoded;
    if (!readModel(in, &decoded) || !in.raw(endMark, sizeof endMark) ||
        std::memcmp(endMark, kEndMark, sizeof endMark) != 0 || in.left() != 0) {
        return damaged();
    }
    // model may be null, in which case the call only validates the bytes.
    if (model) *model = std::move(decoded);
    return true;
}

}  // namespace kivo
