#include "io/obj_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "io/files.h"
#include "kivo_version.h"
#include "scene/error_text.h"
#include "scene/numbers.h"
#include "scene/scene.h"
#include "scene/texture_data.h"

namespace kivo {

namespace {

const char* const kHeader = "# Exported by " KIVO_PRODUCT_NAME " " KIVO_VERSION "\n";

// "%.6g" without the leading blank.
void appendNumber(std::string& text, float value) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    text.append(buffer, written.ptr);
}

void appendInteger(std::string& text, uint64_t value) {
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, written.ptr);
}

// Exact-value table of normals or UVs, shared by the whole file: each distinct value gets the
// next 1-based index and one line. Keys are bit patterns with -0 folded into +0, so equality is
// that of the float values (the values are finite). Open addressing keeps lookups in one array.
template <int N>
struct ValueTable {
    using Key = std::array<uint32_t, N>;
    std::vector<Key> keys;        // by index - 1
    std::vector<uint32_t> slots;  // index, or 0 for an empty slot; the size is a power of two

    static uint64_t hash(const Key& key) {
        uint64_t h = 0;
        for (uint32_t word : key) h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        // Final mix so that the low bits, which pick the slot, depend on every input bit.
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return h;
    }

    static bool sameKey(const Key& a, const Key& b) {
        for (int i = 0; i < N; ++i) {
            if (a[size_t(i)] != b[size_t(i)]) return false;
        }
        return true;
    }

    static Key keyOf(const float* values) {
        Key key;
        for (int i = 0; i < N; ++i) {
            const float folded = values[i] + 0.0f;  // -0 becomes +0
            std::memcpy(&key[size_t(i)], &folded, 4);
        }
        return key;
    }

    void grow() {
        slots.assign(slots.empty() ? 1024 : slots.size() * 2, 0);
        const size_t mask = slots.size() - 1;
        for (size_t i = 0; i < keys.size(); ++i) {
            size_t slot = size_t(hash(keys[i])) & mask;
            while (slots[slot] != 0) slot = (slot + 1) & mask;
            slots[slot] = uint32_t(i + 1);
        }
    }

    // Index of the value; a new value is first appended to `text` as `prefix` and N numbers.
    uint32_t lookup(const float* values, const char* prefix, std::string& text) {
        const Key key = keyOf(values);
        if ((keys.size() + 1) * 2 > slots.size()) grow();
        const size_t mask = slots.size() - 1;
        size_t slot = size_t(hash(key)) & mask;
        while (slots[slot] != 0) {
            if (sameKey(keys[slots[slot] - 1], key)) return slots[slot];
            slot = (slot + 1) & mask;
        }
        keys.push_back(key);
        slots[slot] = uint32_t(keys.size());
        text += prefix;
        for (int i = 0; i < N; ++i) appendFloat(text, values[i]);
        text += '\n';
        return slots[slot];
    }
};

bool isChosen(const SceneObject& object, const ObjExportOptions& options,
              const std::unordered_set<int32_t>& chosenIds) {
    return object.type == ObjectType::Mesh && object.mesh && (!options.selectedOnly || chosenIds.count(object.id));
}

// Cofactor matrix of the upper-left 3 × 3 part, signed like the determinant: the inverse
// transpose up to a positive factor, which the normalisation removes. Unlike the inverse it
// stays usable (and finite) for a flattened object.
glm::mat3 normalMatrix(const glm::mat4& world, bool* mirrored) {
    const glm::vec3 c0(world[0]);
    const glm::vec3 c1(world[1]);
    const glm::vec3 c2(world[2]);
    const float det = glm::dot(c0, glm::cross(c1, c2));
    *mirrored = det < 0.0f;
    const float sign = *mirrored ? -1.0f : 1.0f;
    return glm::mat3(glm::cross(c1, c2) * sign, glm::cross(c2, c0) * sign, glm::cross(c0, c1) * sign);
}

glm::vec3 transformNormal(const glm::mat3& normalMatrix, const glm::vec3& normal) {
    const glm::vec3 n = normalMatrix * normal;
    const float length = glm::length(n);
    if (!std::isfinite(length) || length <= 1e-20f) return glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 unit = n / length;
    return std::isfinite(unit.x) && std::isfinite(unit.y) && std::isfinite(unit.z) ? unit : glm::vec3(0, 1, 0);
}

// Hands out names that are unique among those it gave: base + extension, else base + "_" + k +
// extension for the first free k = 1, 2, 3 … Names are only ever added, so the search for a
// base resumes where it last stopped instead of starting again at 1.
struct UniqueNames {
    std::unordered_set<std::string> taken;
    std::map<std::pair<std::string, std::string>, uint64_t> nextSuffix;

    std::string claim(const std::string& base, const std::string& extension) {
        std::string name = base + extension;
        if (taken.count(name)) {
            uint64_t& k = nextSuffix.try_emplace({base, extension}, 1).first->second;
            do {
                name = base + "_";
                appendInteger(name, k++);
                name += extension;
            } while (taken.count(name));
        }
        taken.insert(name);
        return name;
    }
};

// MTL names of the used materials, unique among them: name, name_1, name_2, …
std::vector<std::string> uniqueMaterialNames(const Scene& scene, const std::set<int32_t>& used) {
    std::vector<std::string> names(scene.materials.size());
    UniqueNames unique;
    for (int32_t index : used) names[size_t(index)] = unique.claim(objSafeName(scene.materials[size_t(index)].name), "");
    return names;
}

// The texture files of one export: one per texture data record, named uniquely.
struct TextureFiles {
    std::unordered_map<const TextureData*, size_t> fileOf;  // index into the result's list
    UniqueNames names;

    // File name of the texture, making a new entry the first time its data is met.
    const std::string& fileName(const Texture& texture, std::vector<ObjTextureFile>& files) {
        const auto [it, added] = fileOf.try_emplace(texture.data.get(), files.size());
        if (added) {
            const std::string base =
                objSafeName(texture.name.empty() ? std::string("texture") : fileStemOf(texture.name));
            files.push_back({names.claim(base, texture.data->fileExtension()), texture.data});
        }
        return files[it->second].fileName;
    }
};

void appendMaterial(const Scene& scene, const Material& material, const std::string& name, TextureFiles& textureFiles,
                    ObjExportResult& result) {
    std::string& text = result.mtlText;
    const glm::vec4 color(finiteOr(material.baseColor.r, 0.8f), finiteOr(material.baseColor.g, 0.8f),
                          finiteOr(material.baseColor.b, 0.8f), finiteOr(material.baseColor.a, 1.0f));
    const float metallic = finiteOr(material.metallic, 0.0f);
    const float roughness = finiteOr(material.roughness, 0.5f);
    const float ks = metallic * 0.96f + 0.04f;
    const float ns = std::clamp((1.0f - roughness) * (1.0f - roughness) * 1000.0f, 0.0f, 1000.0f);

    text += "\nnewmtl " + name + "\nKd ";
    appendNumber(text, color.r);
    appendFloat(text, color.g);
    appendFloat(text, color.b);
    text += "\nKa 0 0 0\nKs ";
    appendNumber(text, ks);
    appendFloat(text, ks);
    appendFloat(text, ks);
    text += "\nNs ";
    appendNumber(text, ns);
    text += "\nd ";
    appendNumber(text, color.a);
    text += "\nillum 2\nPr ";
    appendNumber(text, roughness);
    text += "\nPm ";
    appendNumber(text, metallic);
    text += '\n';

    const int32_t textureIndex = material.baseColorTexture;
    if (textureIndex < 0 || size_t(textureIndex) >= scene.textures.size()) return;
    const Texture& texture = scene.textures[size_t(textureIndex)];
    if (!texture.data) return;
    const std::string& fileName = textureFiles.fileName(texture, result.textureFiles);
    // Exact comparisons: NaN counts as a transform.
    const bool transformed = !(material.uvScale.x == 1.0f && material.uvScale.y == 1.0f &&
                               material.uvOffset.x == 0.0f && material.uvOffset.y == 0.0f);
    if (transformed) {
        const glm::vec2 scale(finiteOr(material.uvScale.x, 1.0f), finiteOr(material.uvScale.y, 1.0f));
        const glm::vec2 offset(finiteOr(material.uvOffset.x, 0.0f), finiteOr(material.uvOffset.y, 0.0f));
        text += "map_Kd -o";
        appendFloat(text, offset.x);
        appendFloat(text, 1.0f - scale.y - offset.y);
        text += " 0 -s";
        appendFloat(text, scale.x);
        appendFloat(text, scale.y);
        text += " 1 " + fileName + "\n";
    } else {
        text += "map_Kd " + fileName + "\n";
    }
}

void appendObject(const Scene& scene, const SceneObject& object, const glm::mat4& world, const std::vector<std::string>& materialNames,
                  uint64_t vertexOffset, ValueTable<3>& normalTable, ValueTable<2>& uvTable, std::string& text) {
    const Mesh& mesh = *object.mesh;
    bool mirrored = false;
    const glm::mat3 normals = normalMatrix(world, &mirrored);

    text += "o " + objSafeName(object.name) + "\n";
    for (const glm::vec3& p : mesh.positions) {
        const glm::vec4 local(finiteOr(p.x, 0.0f), finiteOr(p.y, 0.0f), finiteOr(p.z, 0.0f), 1.0f);
        const glm::vec4 w = world * local;
        text += 'v';
        for (int axis = 0; axis < 3; ++axis) appendFloat(text, finiteOr(w[axis], 0.0f));
        text += '\n';
    }
    if (object.material >= 0 && size_t(object.material) < scene.materials.size()) {
        text += "usemtl " + materialNames[size_t(object.material)] + "\n";
    }
    text += "s off\n";
    bool smooth = false;

    const std::vector<glm::vec3> vertexNormals = mesh.vertexNormals();
    // A smooth corner's normal depends only on its vertex and a flat corner's only on its face,
    // so each is looked up once; the table still numbers values in order of first use.
    std::vector<uint32_t> smoothNormalIndex(mesh.positions.size(), 0);
    // The last UV written at each vertex: along a continuous UV layout the neighbouring faces
    // repeat it, and an equal value has the same index anyway.
    struct LastUV {
        ValueTable<2>::Key key{};
        uint32_t index = 0;
    };
    std::vector<LastUV> lastUV(mesh.positions.size());
    std::vector<std::string> cornerTexts;
    for (size_t faceIndex = 0; faceIndex < mesh.faces.size(); ++faceIndex) {
        const Face& face = mesh.faces[faceIndex];
        if (face.corners.size() < 3) continue;
        if (face.smooth != smooth) {
            smooth = face.smooth;
            text += smooth ? "s 1\n" : "s off\n";
        }
        const bool hasUVs = face.uvs.size() == face.corners.size();
        uint32_t flatNormalIndex = 0;
        cornerTexts.resize(face.corners.size());
        for (size_t i = 0; i < face.corners.size(); ++i) {
            const uint32_t vertex = face.corners[i];
            uint32_t& normalIndex = smooth ? smoothNormalIndex[vertex] : flatNormalIndex;
            if (normalIndex == 0) {
                const glm::vec3 local = smooth ? vertexNormals[vertex] : mesh.faceNormal(faceIndex);
                const glm::vec3 n = transformNormal(normals, local);
                normalIndex = normalTable.lookup(&n.x, "vn", text);
            }
            std::string& corner = cornerTexts[i];
            corner.clear();
            appendInteger(corner, vertexOffset + vertex + 1);
            corner += '/';
            if (hasUVs) {
                const float uv[2] = {finiteOr(face.uvs[i].x, 0.0f), finiteOr(face.uvs[i].y, 0.0f)};
                LastUV& last = lastUV[vertex];
                const ValueTable<2>::Key key = ValueTable<2>::keyOf(uv);
                if (last.index == 0 || !ValueTable<2>::sameKey(last.key, key)) {
                    last = {key, uvTable.lookup(uv, "vt", text)};
                }
                appendInteger(corner, last.index);
            }
            corner += '/';
            appendInteger(corner, normalIndex);
        }
        // A mirroring world matrix turns the faces inside out; reversing the corners keeps
        // them facing outward.
        if (mirrored) std::reverse(cornerTexts.begin(), cornerTexts.end());
        text += 'f';
        for (const std::string& corner : cornerTexts) {
            text += ' ';
            text += corner;
        }
        text += '\n';
    }
}

}  // namespace

void appendFloat(std::string& text, float value) {
    text += ' ';
    appendNumber(text, value);
}

std::string objSafeName(const std::string& name) {
    if (name.empty()) return "unnamed";
    std::string safe = name;
    for (char& c : safe) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = '_';
    }
    return safe;
}

ObjExportResult buildObjText(const Scene& scene, const ObjExportOptions& options, const std::string& mtlFileName) {
    ObjExportResult result;
    result.mtlFileName = mtlFileName;
    const std::unordered_set<int32_t> chosenIds(options.objectIds.begin(), options.objectIds.end());

    std::set<int32_t> usedMaterials;
    for (const auto& object : scene.objects) {
        if (object && isChosen(*object, options, chosenIds) && object->material >= 0 &&
            size_t(object->material) < scene.materials.size()) {
            usedMaterials.insert(object->material);
        }
    }
    const std::vector<std::string> materialNames = uniqueMaterialNames(scene, usedMaterials);

    std::string& text = result.objText;
    text = kHeader;
    text += "# Units: meters, +Y up\n";
    if (!usedMaterials.empty()) text += "mtllib " + mtlFileName + "\n";

    ValueTable<3> normalTable;
    ValueTable<2> uvTable;
    uint64_t vertexOffset = 0;
    const std::vector<glm::mat4> worlds = scene.worldMatrices();
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject* object = scene.objects[i].get();
        if (!object || !isChosen(*object, options, chosenIds)) continue;
        ++result.objectCount;
        appendObject(scene, *object, worlds[i], materialNames, vertexOffset, normalTable, uvTable, text);
        vertexOffset += object->mesh->positions.size();
    }

    if (!usedMaterials.empty()) {
        result.mtlText = kHeader;
        TextureFiles textureFiles;
        for (int32_t index : usedMaterials) {
            appendMaterial(scene, scene.materials[size_t(index)], materialNames[size_t(index)], textureFiles, result);
        }
    }
    return result;
}

bool exportObj(const Scene& scene, const std::string& path, const ObjExportOptions& options, std::string* error,
               int32_t* objectCount) {
    const std::string mtlPath = replaceExtension(path, ".mtl");
    const ObjExportResult result = buildObjText(scene, options, fileNameOf(mtlPath));
    if (result.objectCount == 0) {
        setError(error, options.selectedOnly ? "No mesh objects are selected." : "The scene contains no mesh objects.");
        return false;
    }
    if (!writeFileAtomic(path, result.objText.data(), result.objText.size(), error)) return false;
    if (!result.mtlText.empty() &&
        !writeFileAtomic(mtlPath, result.mtlText.data(), result.mtlText.size(), error)) {
        return false;
    }
    const std::filesystem::path folder = utf8ToPath(path).parent_path();
    for (const ObjTextureFile& file : result.textureFiles) {
        const std::string filePath = pathToUtf8(folder / utf8ToPath(file.fileName));
        if (!writeFileAtomic(filePath, file.data->bytes.data(), file.data->bytes.size(), error)) return false;
    }
    if (objectCount) *objectCount = result.objectCount;
    return true;
}

}  // namespace kivo
