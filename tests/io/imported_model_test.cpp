/*
 * Tests the byte format that carries an imported model between processes. `encodeImportedModel`
 * and `writeImportedModel` produce it, `encodeReadFailure` produces a failure record instead, and
 * `decodeImportedModel` reads either one back. One sample model is round-tripped, streamed to a
 * descriptor, cut at every length and altered at every byte. The sample has a textured quad, a
 * triangle, a child object, an embedded texture and a material. The decoder must refuse anything
 * inconsistent and leave the output model untouched unless it succeeds.
 */
#include "io/imported_model.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

namespace kivo {
namespace {

// Box's mesh has two faces: a smooth quad over corners 0 to 3 with UVs, then an unflagged triangle
// 3, 2, 1. The face sizes 4 + 3 account for all seven corners, and the four UVs cover only the
// flagged quad.
ImportedModel sampleModel() {
    ImportedModel model;
    model.cameraCount = 2;
    model.lightCount = 1;
    model.skinnedMeshCount = 3;
    model.hasAnimations = true;
    model.skippedMaterialLibraries = {"a.mtl"};
    // Texture 0 is a path reference with no bytes. Texture 1 holds embedded bytes under the name
    // "*0", and the material below points at it.
    model.textures.push_back({"tex/wood.png", {}});
    model.textures.push_back({"*0", {1, 2, 3, 4}});
    ImportedMaterial red;
    red.name = "Red";
    red.baseColor = {1, 0, 0, 0.5f};
    red.metallic = 0.25f;
    red.roughness = 0.75f;
    red.texture = 1;
    model.materials.push_back(red);

    ImportedObject box;
    box.name = "Box";
    box.world[3] = glm::vec4(1, 2, 3, 1);
    box.material = 0;
    for (int i = 0; i < 4; ++i) box.mesh.positions.emplace_back(float(i), float(i % 2), 0);
    box.mesh.faceSizes = {4, 3};
    box.mesh.faceFlags = {kImportedFaceSmooth | kImportedFaceHasUvs, 0};
    box.mesh.corners = {0, 1, 2, 3, 3, 2, 1};
    box.mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    model.objects.push_back(std::move(box));
    // Lid is a child of Box. Box never sets `parent` and Lid never sets `material`, and the round
    // trip expects both to decode as -1.
    ImportedObject lid;
    lid.name = "Box_Lid";
    lid.parent = 0;
    lid.mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    lid.mesh.faceSizes = {3};
    lid.mesh.faceFlags = {0};
    lid.mesh.corners = {0, 1, 2};
    model.objects.push_back(std::move(lid));
    return model;
}

TEST(ImportedModel, RoundTrip) {
    const std::vector<uint8_t> bytes = encodeImportedModel(sampleModel());
    ImportedModel model;
    // The flag starts true so the test can see a successful decode clear it.
    bool readFailure = true;
    std::string error;
    ASSERT_TRUE(decodeImportedModel(bytes.data(), bytes.size(), &model, &readFailure, &error)) << error;
    EXPECT_FALSE(readFailure);
    EXPECT_EQ(model.cameraCount, 2u);
    EXPECT_EQ(model.lightCount, 1u);
    EXPECT_EQ(model.skinnedMeshCount, 3u);
    EXPECT_TRUE(model.hasAnimations);
    EXPECT_EQ(model.skippedMaterialLibraries, std::vector<std::string>{"a.mtl"});
    ASSERT_EQ(model.textures.size(), 2u);
    EXPECT_EQ(model.textures[0].reference, "tex/wood.png");
    EXPECT_EQ(model.textures[1].embedded, (std::vector<uint8_t>{1, 2, 3, 4}));
    ASSERT_EQ(model.materials.size(), 1u);
    EXPECT_EQ(model.materials[0].name, "Red");
    EXPECT_EQ(model.materials[0].baseColor, glm::vec4(1, 0, 0, 0.5f));
    EXPECT_EQ(model.materials[0].metallic, 0.25f);
    EXPECT_EQ(model.materials[0].roughness, 0.75f);
    EXPECT_EQ(model.materials[0].texture, 1);
    ASSERT_EQ(model.objects.size(), 2u);
    const ImportedObject& box = model.objects[0];
    EXPECT_EQ(box.name, "Box");
    EXPECT_EQ(box.parent, -1);
    EXPECT_EQ(box.material, 0);
    EXPECT_EQ(box.world[3], glm::vec4(1, 2, 3, 1));
    // UVs are taken per flagged face in corner order, so the quad's third corner gets (1, 1) and
    // the unflagged triangle gets none.
    const Mesh mesh = meshFromImported(box.mesh);
    EXPECT_EQ(mesh.positions, sampleModel().objects[0].mesh.positions);
    ASSERT_EQ(mesh.faces.size(), 2u);
    EXPECT_EQ(mesh.faces[0].corners, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(mesh.faces[0].uvs[2], glm::vec2(1, 1));
    EXPECT_TRUE(mesh.faces[0].smooth);
    EXPECT_EQ(mesh.faces[1].corners, (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_TRUE(mesh.faces[1].uvs.empty());
    EXPECT_FALSE(mesh.faces[1].smooth);
    EXPECT_EQ(model.objects[1].parent, 0);
    EXPECT_EQ(model.objects[1].material, -1);
}

// Writing to a descriptor gives the same bytes, also with arrays large enough to bypass its
// buffer.
TEST(ImportedModel, WritingToADescriptorMatchesTheEncoding) {
    ImportedModel model = sampleModel();
    ImportedMesh& mesh = model.objects[1].mesh;
    // Adds 29,997 triangles (0, 1, i) to Lid, each naming a vertex added in the same step. The
    // arrays grow large while the mesh stays valid.
    for (uint32_t i = 3; i < 30000; ++i) {
        mesh.positions.emplace_back(float(i), 0.0f, 1.0f);
        mesh.faceSizes.push_back(3);
        mesh.faceFlags.push_back(kImportedFaceSmooth);
        mesh.corners.insert(mesh.corners.end(), {0, 1, i});
    }
    const std::vector<uint8_t> expected = encodeImportedModel(model);
    std::FILE* file = std::tmpfile();
    ASSERT_TRUE(file);
    ASSERT_TRUE(writeImportedModel(fileno(file), model));
    std::rewind(file);
    // Asking for one byte more than expected makes any extra written byte show up in the count
    // `fread` returns.
    std::vector<uint8_t> written(expected.size() + 1);
    EXPECT_EQ(std::fread(written.data(), 1, written.size(), file), expected.size());
    written.resize(expected.size());
    EXPECT_TRUE(written == expected);
    std::fclose(file);
}

TEST(ImportedModel, ReadFailureCarriesTheMessage) {
    const std::vector<uint8_t> bytes = encodeReadFailure("Truncated file");
    bool readFailure = false;
    std::string error;
    // A null model pointer is accepted here. A failure record sets `readFailure` and passes its
    // text through unchanged as the error.
    EXPECT_FALSE(decodeImportedModel(bytes.data(), bytes.size(), nullptr, &readFailure, &error));
    EXPECT_TRUE(readFailure);
    EXPECT_EQ(error, "Truncated file");
}

// The bytes come from another process: any cut is refused, and no damaged byte can make the
// reader crash, read outside the data or allocate beyond what the data could hold.
TEST(ImportedModel, EveryTruncationIsRefused) {
    // Both record kinds are cut. A shortened failure record must count as damaged data, not as a
    // read failure.
    for (const std::vector<uint8_t>& full : {encodeImportedModel(sampleModel()), encodeReadFailure("message")}) {
        for (size_t length = 0; length < full.size(); ++length) {
            // A copy of exactly `length` bytes, so that a read past its end is a sanitizer error.
            std::vector<uint8_t> cut(full.begin(), full.begin() + long(length));
            ImportedModel model;
            // A sentinel that must survive every failed decode.
            model.cameraCount = 99;
            bool readFailure = true;
            std::string error;
            EXPECT_FALSE(decodeImportedModel(cut.data(), cut.size(), &model, &readFailure, &error)) << length;
            EXPECT_FALSE(readFailure) << length;
            EXPECT_EQ(error, "the model reader returned damaged data") << length;
            EXPECT_EQ(model.cameraCount, 99u) << "the model is only replaced on success";
        }
    }
}

TEST(ImportedModel, EveryDamagedByteIsSafe) {
    const std::vector<uint8_t> full = encodeImportedModel(sampleModel());
    for (size_t at = 0; at < full.size(); ++at) {
        // Each byte is set in turn to zero, to all ones, to the high bit alone and to its own
        // value with the low bit flipped.
        for (const uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80), uint8_t(full[at] ^ 0x01)}) {
            std::vector<uint8_t> bytes = full;
            bytes[at] = value;
            ImportedModel model;
            // A change can still decode successfully, and only what is accepted gets checked. Null
            // `readFailure` and error pointers are allowed.
            if (!decodeImportedModel(bytes.data(), bytes.size(), &model, nullptr, nullptr)) continue;
            // What decodes is consistent: indices within their lists, parents before children.
            for (size_t i = 0; i < model.objects.size(); ++i) {
                const ImportedObject& object = model.objects[i];
                // Requiring the parent to be below the object's own index also admits -1 for a
                // root object.
                EXPECT_LT(object.parent, int32_t(i));
                EXPECT_LT(object.material, int32_t(model.materials.size()));
                std::string error;
                EXPECT_TRUE(meshFromImported(object.mesh).validate(&error)) << error;
            }
        }
    }
}

// Damaged references are refused rather than handed on.
TEST(ImportedModel, BadIndicesAndCountsAreRefused) {
    // Worked sizes for the cases: Lid has three vertices, so corner 3 names none. Face sizes {4,
    // 4} need eight corners where Box has seven. Flag value 4 is expected to be refused as
    // unknown. The UV count must equal exactly the corners of the faces flagged as having UVs.
    struct Case {
        const char* what;
        void (*damage)(ImportedModel&);
    } cases[] = {
        {"parent after the object", [](ImportedModel& m) { m.objects[0].parent = 1; }},
        {"parent is itself", [](ImportedModel& m) { m.objects[1].parent = 1; }},
        {"material out of range", [](ImportedModel& m) { m.objects[0].material = 1; }},
        {"material below -1", [](ImportedModel& m) { m.objects[0].material = -2; }},
        {"texture out of range", [](ImportedModel& m) { m.materials[0].texture = 2; }},
        {"corner names no vertex", [](ImportedModel& m) { m.objects[1].mesh.corners[2] = 3; }},
        {"face of two corners", [](ImportedModel& m) { m.objects[1].mesh.faceSizes = {2}; }},
        {"corners left over", [](ImportedModel& m) { m.objects[1].mesh.corners.push_back(0); }},
        {"too few corners", [](ImportedModel& m) { m.objects[0].mesh.faceSizes = {4, 4}; }},
        {"flags missing", [](ImportedModel& m) { m.objects[0].mesh.faceFlags.pop_back(); }},
        {"unknown flag", [](ImportedModel& m) { m.objects[0].mesh.faceFlags[1] = 4; }},
        {"UVs missing", [](ImportedModel& m) { m.objects[0].mesh.uvs.pop_back(); }},
        {"UVs left over", [](ImportedModel& m) { m.objects[1].mesh.uvs.push_back({0, 0}); }},
    };
    // `encodeImportedModel` writes even a damaged model, so each case exercises the decoder's own
    // checks.
    for (const Case& c : cases) {
        ImportedModel model = sampleModel();
        c.damage(model);
        const std::vector<uint8_t> bytes = encodeImportedModel(model);
        EXPECT_FALSE(decodeImportedModel(bytes.data(), bytes.size(), nullptr, nullptr, nullptr)) << c.what;
    }

    // A count far beyond the data is refused before anything is allocated for it.
    std::vector<uint8_t> bytes = encodeImportedModel(ImportedModel{});
    // 0xFFFFFFF0 objects could not fit in the few bytes that follow, so the count must be rejected
    // before any space is reserved for it.
    const uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(bytes.data() + bytes.size() - 8, &huge, sizeof huge);  // the object count
    EXPECT_FALSE(decodeImportedModel(bytes.data(), bytes.size(), nullptr, nullptr, nullptr));
}

TEST(ImportedModel, NamesAreRepairedToUtf8) {
    ImportedModel model = sampleModel();
    // The byte 0xFF never occurs in valid UTF-8. The literal is split so the hex escape does not
    // swallow the hex digits 'a' and 'e' that follow it.
    model.objects[0].name = "Cr\xff" "ate";
    const std::vector<uint8_t> bytes = encodeImportedModel(model);
    ImportedModel decoded;
    ASSERT_TRUE(decodeImportedModel(bytes.data(), bytes.size(), &decoded, nullptr, nullptr));
    // The invalid byte becomes U+FFFD, whose UTF-8 encoding is EF BF BD.
    EXPECT_EQ(decoded.objects[0].name, "Cr\xEF\xBF\xBD" "ate");
}

}  // namespace
}  // namespace kivo
