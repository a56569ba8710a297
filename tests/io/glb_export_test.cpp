/*
 * Exports scenes to GLB and checks the result from the bytes up. parseGlb checks the container
 * header and splits the file into its JSON and BIN chunks, accessorData reads typed arrays back
 * out of BIN through an accessor and its bufferView, and nodeMatrix rebuilds a node's transform so
 * that it can be compared with the scene's world matrix. exportValidated writes each export into a
 * temporary folder and also runs an external Node validator script on it, so any test that uses it
 * fails on any validator error. The tests cover cameras, lights, hierarchy with skipped objects,
 * materials and textures, triangulation, padding, the size limit, and the repair of invalid
 * values.
 */
#include "io/glb_export.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/expect_near.h"
#include "support/test_meshes.h"
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "scene/image.h"
#include "scene/primitives.h"
#include "scene/scene.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using test::expectNear;

using nlohmann::json;

// Little-endian read: the bytes are folded from offset+3 down, so the byte at offset ends up
// lowest; at() turns a short file into an exception instead of a read past the end.
uint32_t readU32(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes.at(offset + size_t(i));
    return value;
}

// The two chunks of a GLB, after checking the container's header and lengths.
struct ParsedGlb {
    json gltf;
    // The raw JSON text, with its padding spaces kept, for ChunksArePadded to inspect.
    std::string jsonChunk;
    std::vector<uint8_t> bin;  // padded BIN chunk; empty when absent
};

// EXPECT is used instead of ASSERT, so a bad header is reported while parsing still goes on; the
// JSON chunk starts after the 12-byte file header and its own 8-byte chunk header.
ParsedGlb parseGlb(const std::vector<uint8_t>& bytes) {
    ParsedGlb parsed;
    EXPECT_GE(bytes.size(), 20u);
    EXPECT_EQ(readU32(bytes, 0), 0x46546C67u);
    EXPECT_EQ(readU32(bytes, 4), 2u);
    // The length stored in the header must equal the whole file's size.
    EXPECT_EQ(readU32(bytes, 8), bytes.size());
    const uint32_t jsonLength = readU32(bytes, 12);
    EXPECT_EQ(jsonLength % 4, 0u);
    EXPECT_EQ(readU32(bytes, 16), 0x4E4F534Au);
    parsed.jsonChunk.assign(bytes.begin() + 20, bytes.begin() + 20 + jsonLength);
    parsed.gltf = json::parse(parsed.jsonChunk);
    // Anything after the JSON chunk must be exactly one BIN chunk, whose 8-byte header and data
    // fill the rest of the file.
    if (bytes.size() > 20 + jsonLength) {
        const uint32_t binLength = readU32(bytes, 20 + jsonLength);
        EXPECT_EQ(binLength % 4, 0u);
        EXPECT_EQ(readU32(bytes, 24 + jsonLength), 0x004E4942u);
        EXPECT_EQ(bytes.size(), 28 + jsonLength + binLength);
        parsed.bin.assign(bytes.begin() + 28 + jsonLength, bytes.end());
    }
    return parsed;
}

// Runs the Khronos validator on the file; the text holds its report.
bool validatorAccepts(const std::string& path, std::string* report) {
    // stderr is merged into the pipe so that the report holds the validator's messages as well.
    const std::string command = std::string("/usr/bin/node '") + KIVO_SOURCE_DIR + "/tests/io/validate_glb.mjs' '" +
                                KIVO_NODE_MODULES + "' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) report->append(buffer, n);
    // pclose gives the child's wait status, so only a clean exit with code 0 counts as accepted.
    return pclose(pipe) == 0;
}

// Exports to a file, checks that the validator finds no error, and returns the parsed file.
ParsedGlb exportValidated(const Scene& scene, const GlbExportOptions& options, const test::TempDir& dir,
                          const std::string& name) {
    const std::string path = dir.file(name);
    std::string error;
    EXPECT_TRUE(exportGlbFile(scene, path, options, &error)) << error;
    std::string report;
    EXPECT_TRUE(validatorAccepts(path, &report)) << name << ":\n" << report;
    return parseGlb(test::readBytes(path));
}

template <typename T>
std::vector<T> accessorData(const ParsedGlb& glb, int accessorIndex) {
    const json& accessor = glb.gltf["accessors"][accessorIndex];
    const json& view = glb.gltf["bufferViews"][accessor["bufferView"].get<int>()];
    const size_t offset = view["byteOffset"].get<size_t>();
    const size_t length = view["byteLength"].get<size_t>();
    // The result is sized from the whole bufferView rather than the accessor's count, which
    // presumes tightly packed data that starts at the view's offset.
    std::vector<T> values(length / sizeof(T));
    std::memcpy(static_cast<void*>(values.data()), glb.bin.data() + offset, length);
    return values;
}

glm::mat4 nodeMatrix(const json& node) {
    const auto t = node["translation"];
    const auto r = node["rotation"];
    const auto s = node["scale"];
    // glTF stores a rotation as x, y, z, w, while glm::quat takes w first.
    const glm::quat rotation(r[3].get<float>(), r[0].get<float>(), r[1].get<float>(), r[2].get<float>());
    // Translation times rotation times scale, the order in which glTF composes a node's
    // properties.
    return glm::translate(glm::mat4(1.0f), glm::vec3(t[0].get<float>(), t[1].get<float>(), t[2].get<float>())) *
           glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.0f), glm::vec3(s[0], s[1], s[2]));
}

using test::addMesh;

// A convex pentagon and an L-shaped hexagon, both without UVs.
Mesh ngonMesh() {
    Mesh mesh;
    // The 2D points go into the xz plane as (x, 0, -y), so the pentagon lies at height 0 with
    // normal +y, as normals[0] later checks.
    for (glm::vec2 p : {glm::vec2(0, 0), {2, 0}, {3, 1}, {1, 2}, {-1, 1}}) mesh.addVertex({p.x, 0.0f, -p.y});
    mesh.addFace({0, 1, 2, 3, 4});
    const uint32_t base = uint32_t(mesh.positions.size());
    // The hexagon lies in the plane z = 3, and its normal +z is checked as normals[10].
    for (glm::vec2 p : {glm::vec2(0, 0), {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}) mesh.addVertex({p.x, p.y, 3.0f});
    mesh.addFace({base, base + 1, base + 2, base + 3, base + 4, base + 5});
    return mesh;
}

TEST(GlbExport, CamerasLightsAndSpawnPointsGiveNodesWithoutBuffer) {
    Scene scene;
    SceneObject* camera = scene.addObject(ObjectType::Camera, "Cam");
    camera->yfovDeg = 60.0f;
    camera->transform.position = {0, 2, 5};
    SceneObject* point = scene.addObject(ObjectType::Light, "Point");
    point->range = 0.0f;
    SceneObject* sun = scene.addObject(ObjectType::Light, "Sun");
    sun->lightType = LightType::Directional;
    sun->transform.rotationEulerDeg = {-45, 30, 0};
    SceneObject* spot = scene.addObject(ObjectType::Light, "Spot");
    spot->lightType = LightType::Spot;
    spot->range = 12.0f;
    spot->innerConeDeg = 10.0f;
    spot->outerConeDeg = 30.0f;
    spot->color = {1.0f, 0.5f, 0.25f};
    scene.addObject(ObjectType::SpawnPoint, "Spawn");

    test::TempDir dir;
    const ParsedGlb glb = exportValidated(scene, {}, dir, "lights.glb");
    EXPECT_TRUE(glb.bin.empty());
    EXPECT_FALSE(glb.gltf.contains("buffers"));
    EXPECT_FALSE(glb.gltf.contains("meshes"));
    // With no BIN chunk, the file is just the 20 header bytes plus the JSON chunk.
    EXPECT_EQ(test::readBytes(dir.file("lights.glb")).size(), 20 + glb.jsonChunk.size());

    const json& gltf = glb.gltf;
    EXPECT_EQ(gltf["asset"]["version"], "2.0");
    EXPECT_EQ(gltf["asset"]["generator"], "KIVO 3D Studio 0.1.0");
    EXPECT_EQ(gltf["extensionsUsed"], json::array({"KHR_lights_punctual"}));
    // Nodes follow the scene's object order: camera, point, sun, spot, spawn point.
    ASSERT_EQ(gltf["nodes"].size(), 5u);
    EXPECT_EQ(gltf["scenes"][0]["name"], "Scene");
    EXPECT_EQ(gltf["scenes"][0]["nodes"], json::array({0, 1, 2, 3, 4}));
    EXPECT_EQ(gltf["scene"], 0);

    const json& cam = gltf["cameras"][gltf["nodes"][0]["camera"].get<int>()];
    EXPECT_EQ(cam["name"], "Cam");
    EXPECT_FLOAT_EQ(cam["perspective"]["yfov"].get<float>(), 60.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(cam["perspective"]["znear"].get<float>(), 0.1f);
    EXPECT_FLOAT_EQ(cam["perspective"]["zfar"].get<float>(), 1000.0f);
    EXPECT_FALSE(cam["perspective"].contains("aspectRatio"));

    const json& lights = gltf["extensions"]["KHR_lights_punctual"]["lights"];
    ASSERT_EQ(lights.size(), 3u);
    for (int node = 1; node <= 3; ++node) {
        EXPECT_EQ(gltf["nodes"][node]["extensions"]["KHR_lights_punctual"]["light"], node - 1);
    }
    EXPECT_EQ(lights[0]["type"], "point");
    EXPECT_FALSE(lights[0].contains("range"));  // 0 means unlimited
    EXPECT_FALSE(lights[0].contains("spot"));
    EXPECT_FLOAT_EQ(lights[0]["intensity"].get<float>(), 50.0f);
    EXPECT_EQ(lights[1]["type"], "directional");
    EXPECT_FALSE(lights[1].contains("spot"));
    EXPECT_EQ(lights[2]["type"], "spot");
    EXPECT_FLOAT_EQ(lights[2]["range"].get<float>(), 12.0f);
    EXPECT_FLOAT_EQ(lights[2]["spot"]["innerConeAngle"].get<float>(), 10.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(lights[2]["spot"]["outerConeAngle"].get<float>(), 30.0f * 0.017453292f);
    EXPECT_EQ(lights[2]["color"], json::array({1.0, 0.5, 0.25}));

    // The sun's Euler rotation must come through as a node quaternion that gives the same matrix.
    expectNear(nodeMatrix(gltf["nodes"][2]), scene.worldMatrix(sun->id), 1e-4f);

    GlbExportOptions camerasOnly;
    camerasOnly.selectedOnly = true;
    // With only the camera exported, no light is written, so the lights extension is neither used
    // nor declared.
    camerasOnly.objectIds = {camera->id};
    const ParsedGlb cameraGlb = exportValidated(scene, camerasOnly, dir, "camera.glb");
    EXPECT_FALSE(cameraGlb.gltf.contains("extensionsUsed"));
    EXPECT_FALSE(cameraGlb.gltf.contains("extensions"));
    EXPECT_EQ(cameraGlb.gltf["nodes"].size(), 1u);
    // Back in the full export, the spawn point is a bare node with no mesh, camera or light.
    EXPECT_FALSE(gltf["nodes"][4].contains("mesh"));
    EXPECT_FALSE(gltf["nodes"][4].contains("camera"));
    EXPECT_FALSE(gltf["nodes"][4].contains("extensions"));
}

// Objects left out of the export hand their children to the nearest exported ancestor, and
// every exported node keeps its world placement.
TEST(GlbExport, ChildrenOfSkippedObjectsAttachToNearestExportedAncestor) {
    Scene scene;
    SceneObject* root = addMesh(scene, "Root", makeCube(1.0f));
    root->transform = {{1, 2, 3}, {0, 45, 0}, {2, 2, 2}};
    SceneObject* hidden = scene.addObject(ObjectType::SpawnPoint, "Hidden");
    hidden->visible = false;
    hidden->transform = {{0, 1, 0}, {30, 0, 0}, {3, 3, 3}};  // uniform: no shear to lose
    ASSERT_TRUE(scene.setParent(hidden->id, root->id, false));
    SceneObject* grandchild = addMesh(scene, "Grandchild", makeCube(0.5f));
    grandchild->transform = {{0.5f, 0, 0}, {0, 0, 20}, {1, 1, 1}};
    ASSERT_TRUE(scene.setParent(grandchild->id, hidden->id, false));
    SceneObject* orphanParent = scene.addObject(ObjectType::Camera, "Skipped Parent");
    orphanParent->transform.position = {5, 0, 0};
    SceneObject* orphan = scene.addObject(ObjectType::Light, "Orphan");
    orphan->transform.position = {0, 0, 1};
    ASSERT_TRUE(scene.setParent(orphan->id, orphanParent->id, false));

    GlbExportOptions options;
    options.selectedOnly = true;
    // The ids are listed out of order and Root twice, yet the nodes below follow scene order and
    // hold Root once.
    options.objectIds = {orphan->id, grandchild->id, root->id, root->id};
    test::TempDir dir;
    const ParsedGlb glb = exportValidated(scene, options, dir, "nested.glb");
    const json& nodes = glb.gltf["nodes"];
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]["name"], "Root");
    EXPECT_EQ(nodes[1]["name"], "Grandchild");
    EXPECT_EQ(nodes[2]["name"], "Orphan");
    // Hidden is not exported, so Grandchild hangs directly under Root; Orphan's parent camera is
    // not selected, so Orphan becomes a scene root.
    EXPECT_EQ(nodes[0]["children"], json::array({1}));
    EXPECT_FALSE(nodes[1].contains("children"));
    EXPECT_EQ(glb.gltf["scenes"][0]["nodes"], json::array({0, 2}));
    EXPECT_EQ(glb.gltf["meshes"].size(), 2u);

    expectNear(nodeMatrix(nodes[0]), scene.worldMatrix(root->id), 1e-4f);
    // Grandchild's local matrix must take in Hidden's transform, so that Root's matrix times it
    // still gives the scene's world matrix.
    expectNear(nodeMatrix(nodes[0]) * nodeMatrix(nodes[1]), scene.worldMatrix(grandchild->id), 1e-4f);
    // As a root, Orphan's node matrix alone must equal its full world matrix, which includes the
    // skipped camera's offset.
    expectNear(nodeMatrix(nodes[2]), scene.worldMatrix(orphan->id), 1e-4f);
}

TEST(GlbExport, MaterialsTexturesAndTextureTransforms) {
    Scene scene;
    std::shared_ptr<const TextureData> checker = makeCheckerTexture(8, 2);
    scene.textures.push_back({"checker.png", checker, ""});
    // A texture entry that has no image data.
    scene.textures.push_back({"missing", nullptr, ""});

    Material plain;  // alpha exactly 1, no texture
    plain.name = "Plain";
    Material textured;
    textured.name = "Textured";
    // An alpha just under 1 is enough to switch the material to BLEND.
    textured.baseColor = {1, 1, 1, 0.999f};
    textured.baseColorTexture = 0;
    Material transformed = textured;
    transformed.name = "Transformed";
    transformed.baseColor.a = 1.0f;
    transformed.uvScale = {2, 3};
    transformed.uvOffset = {0.5f, 0.25f};
    transformed.uvRotationDeg = 90.0f;
    Material noImage;
    noImage.name = "No Image";
    noImage.baseColorTexture = 1;
    Material unused;
    unused.name = "Unused";
    Material badTexture;
    badTexture.name = "Bad Texture";
    badTexture.baseColorTexture = 7;
    // These take indices 0 to 5 in this order, and the meshes below refer to them by index.
    scene.materials = {plain, textured, transformed, noImage, unused, badTexture};

    addMesh(scene, "A", makeCube(1.0f), 1);
    addMesh(scene, "B", makeCube(1.0f), 2);
    addMesh(scene, "C", makeCube(1.0f), 1);
    addMesh(scene, "D", ngonMesh(), 3);    // no UVs, texture without image
    addMesh(scene, "E", ngonMesh(), 0);    // no UVs, no texture
    addMesh(scene, "F", ngonMesh(), 99);   // material index out of range
    addMesh(scene, "G", ngonMesh(), 5);    // texture index out of range

    test::TempDir dir;
    const ParsedGlb glb = exportValidated(scene, {}, dir, "materials.glb");
    const json& gltf = glb.gltf;

    const json& materials = gltf["materials"];
    ASSERT_EQ(materials.size(), 5u);  // first-use order, shared material once, unused left out
    // Meshes A to G use materials 1, 2, 1 again, 3, 0, the out-of-range 99 (skipped) and 5, which
    // gives this order.
    EXPECT_EQ(materials[0]["name"], "Textured");
    EXPECT_EQ(materials[1]["name"], "Transformed");
    EXPECT_EQ(materials[2]["name"], "No Image");
    EXPECT_EQ(materials[3]["name"], "Plain");
    EXPECT_EQ(materials[4]["name"], "Bad Texture");
    EXPECT_EQ(materials[0]["alphaMode"], "BLEND");
    EXPECT_EQ(materials[1]["alphaMode"], "OPAQUE");
    EXPECT_EQ(materials[3]["alphaMode"], "OPAQUE");
    // Plain sets only its name, so these values come from Material's defaults.
    EXPECT_FLOAT_EQ(materials[3]["pbrMetallicRoughness"]["roughnessFactor"].get<float>(), 0.5f);
    EXPECT_EQ(materials[3]["pbrMetallicRoughness"]["baseColorFactor"], json::array({0.8, 0.8, 0.8, 1.0}));

    const json& pbr0 = materials[0]["pbrMetallicRoughness"];
    EXPECT_EQ(pbr0["baseColorTexture"]["index"], 0);
    // Textured leaves the UV settings alone, so no transform extension is written for it.
    EXPECT_FALSE(pbr0["baseColorTexture"].contains("extensions"));
    const json& transform =
        materials[1]["pbrMetallicRoughness"]["baseColorTexture"]["extensions"]["KHR_texture_transform"];
    EXPECT_EQ(materials[1]["pbrMetallicRoughness"]["baseColorTexture"]["index"], 0);
    EXPECT_EQ(transform["offset"], json::array({0.5, 0.25}));
    EXPECT_EQ(transform["scale"], json::array({2.0, 3.0}));
    // 90 degrees in radians, as a float.
    EXPECT_EQ(transform["rotation"].get<float>(), 1.5707964f);
    EXPECT_FALSE(transform.contains("texCoord"));
    // No Image's texture has no data, Plain names no texture, and Bad Texture's index 7 is past
    // the two textures, so none of these gets a texture reference.
    for (int i : {2, 3, 4}) EXPECT_FALSE(materials[i]["pbrMetallicRoughness"].contains("baseColorTexture")) << i;

    // Only the texture that has data becomes an image, and it is stored once although two
    // materials use it.
    ASSERT_EQ(gltf["images"].size(), 1u);
    EXPECT_EQ(gltf["images"][0]["name"], "checker.png");
    EXPECT_EQ(gltf["images"][0]["mimeType"], "image/png");
    ASSERT_EQ(gltf["textures"].size(), 1u);
    EXPECT_EQ(gltf["textures"][0]["source"], 0);
    EXPECT_EQ(gltf["textures"][0]["sampler"], 0);
    EXPECT_EQ(gltf["samplers"], json::parse(R"([{"magFilter":9729,"minFilter":9987,"wrapS":10497,"wrapT":10497}])"));
    EXPECT_EQ(gltf["extensionsUsed"], json::array({"KHR_texture_transform"}));

    // The image's bytes are stored unchanged in the BIN chunk.
    const json& imageView = gltf["bufferViews"][gltf["images"][0]["bufferView"].get<int>()];
    // The image's view has no target, unlike the vertex and index views.
    EXPECT_FALSE(imageView.contains("target"));
    ASSERT_EQ(imageView["byteLength"].get<size_t>(), checker->bytes.size());
    // Image data starts on a 4-byte boundary inside BIN.
    EXPECT_EQ(imageView["byteOffset"].get<size_t>() % 4, 0u);
    EXPECT_EQ(0, std::memcmp(glb.bin.data() + imageView["byteOffset"].get<size_t>(), checker->bytes.data(),
                             checker->bytes.size()));

    // Texture coordinates exist for meshes with UVs and for meshes whose material names a
    // texture (even a missing one); others have none.
    const json& meshes = gltf["meshes"];
    ASSERT_EQ(meshes.size(), 7u);
    // Mesh order follows objects A to G: the cubes 0 to 2 have UVs, and ngons 3 (No Image) and 6
    // (Bad Texture) get coordinates for their named textures; 4 (Plain) and 5 (no material) get
    // none.
    for (int i : {0, 1, 2, 3, 6}) EXPECT_TRUE(meshes[i]["primitives"][0]["attributes"].contains("TEXCOORD_0")) << i;
    for (int i : {4, 5}) EXPECT_FALSE(meshes[i]["primitives"][0]["attributes"].contains("TEXCOORD_0")) << i;
    EXPECT_FALSE(meshes[5]["primitives"][0].contains("material"));
    EXPECT_EQ(meshes[2]["primitives"][0]["material"], 0);

    // The cube's UVs are stored with v flipped.
    const auto uvs = accessorData<glm::vec2>(glb, meshes[0]["primitives"][0]["attributes"]["TEXCOORD_0"].get<int>());
    bool sawFlippedTop = false;
    for (const glm::vec2& uv : uvs) {
        // The cube's UVs lie only at 0 or 1, and at least one corner must read (1, 0).
        EXPECT_TRUE(uv.y == 0.0f || uv.y == 1.0f);
        if (uv == glm::vec2(1.0f, 0.0f)) sawFlippedTop = true;
    }
    EXPECT_TRUE(sawFlippedTop);
    const auto ngonUVs =
        accessorData<glm::vec2>(glb, meshes[3]["primitives"][0]["attributes"]["TEXCOORD_0"].get<int>());
    // A mesh without UVs gets the same coordinate at every corner.
    for (const glm::vec2& uv : ngonUVs) EXPECT_EQ(uv, glm::vec2(0.0f, 1.0f));
}

TEST(GlbExport, NgonsAreTriangulatedIntoTheBinaryChunk) {
    Scene scene;
    SceneObject* object = addMesh(scene, "Ngons", ngonMesh());
    object->transform.position = {10, 0, 0};
    test::TempDir dir;
    const ParsedGlb glb = exportValidated(scene, {}, dir, "ngons.glb");
    const json& gltf = glb.gltf;
    const json& primitive = gltf["meshes"][0]["primitives"][0];
    EXPECT_EQ(gltf["meshes"][0]["name"], "Ngons");
    EXPECT_EQ(primitive["mode"], 4);
    EXPECT_FALSE(primitive["attributes"].contains("TEXCOORD_0"));
    // Position, normal and index make three accessors; there are no texture coordinates.
    EXPECT_EQ(gltf["accessors"].size(), 3u);

    const json& positionAccessor = gltf["accessors"][primitive["attributes"]["POSITION"].get<int>()];
    EXPECT_EQ(positionAccessor["componentType"], 5126);
    EXPECT_EQ(positionAccessor["type"], "VEC3");
    // Bounds are in local space over both faces: x from -1 to 3, y from 0 to 2, and z from -2 (the
    // pentagon) to 3 (the hexagon).
    EXPECT_EQ(positionAccessor["min"], json::array({-1.0, 0.0, -2.0}));
    EXPECT_EQ(positionAccessor["max"], json::array({3.0, 2.0, 3.0}));
    const json& indexAccessor = gltf["accessors"][primitive["indices"].get<int>()];
    EXPECT_EQ(indexAccessor["componentType"], 5125);
    // Each n-sided face gives n - 2 triangles: 3 for the pentagon and 4 for the hexagon, so 21
    // indices.
    EXPECT_EQ(indexAccessor["count"], 3 * (3 + 4));
    EXPECT_EQ(gltf["bufferViews"][indexAccessor["bufferView"].get<int>()]["target"], 34963);
    EXPECT_EQ(gltf["bufferViews"][positionAccessor["bufferView"].get<int>()]["target"], 34962);

    // Vertices are in the object's local space; the node carries the placement.
    const auto positions = accessorData<glm::vec3>(glb, primitive["attributes"]["POSITION"].get<int>());
    const auto normals = accessorData<glm::vec3>(glb, primitive["attributes"]["NORMAL"].get<int>());
    const auto indices = accessorData<uint32_t>(glb, primitive["indices"].get<int>());
    // Positions here are per vertex, 5 + 6, with no extra copies.
    ASSERT_EQ(positions.size(), 11u);
    EXPECT_EQ(positions[0], glm::vec3(0, 0, 0));
    EXPECT_EQ(normals[0], glm::vec3(0, 1, 0));
    EXPECT_EQ(normals[10], glm::vec3(0, 0, 1));
    for (size_t t = 0; t < indices.size(); t += 3) {
        // Every triangle keeps its face's winding.
        const glm::vec3 n = glm::cross(positions[indices[t + 1]] - positions[indices[t]],
                                       positions[indices[t + 2]] - positions[indices[t]]);
        // The cross product of two edges must point the same way as the vertex normal; a reversed
        // triangle fails here.
        EXPECT_GT(glm::dot(n, normals[indices[t]]), 0.0f) << "triangle " << t / 3;
    }
    EXPECT_EQ(gltf["nodes"][0]["translation"], json::array({10.0, 0.0, 0.0}));
    // The declared length equals the BIN chunk here because 132 + 132 + 84 bytes already end on a
    // 4-byte boundary.
    EXPECT_EQ(gltf["buffers"][0]["byteLength"].get<size_t>(), glb.bin.size());
}

TEST(GlbExport, MeshWithoutTrianglesGetsNodeOnly) {
    Scene scene;
    // A mesh object with no vertices at all.
    scene.addObject(ObjectType::Mesh, "Empty");
    SceneObject* line = scene.addObject(ObjectType::Mesh, "Line");
    line->mesh->addVertex({0, 0, 0});
    line->mesh->addVertex({1, 0, 0});
    // A face with two corners gives no triangle.
    line->mesh->addFace({0, 1});
    test::TempDir dir;
    const ParsedGlb glb = exportValidated(scene, {}, dir, "empty-mesh.glb");
    EXPECT_EQ(glb.gltf["nodes"].size(), 2u);
    EXPECT_FALSE(glb.gltf["nodes"][0].contains("mesh"));
    EXPECT_FALSE(glb.gltf["nodes"][1].contains("mesh"));
    // Both objects keep their nodes but get no mesh, and with nothing to store there is no BIN
    // chunk.
    EXPECT_FALSE(glb.gltf.contains("meshes"));
    EXPECT_TRUE(glb.bin.empty());
}

TEST(GlbExport, NothingToExportFailsAndLeavesOutputAlone) {
    struct Case {
        bool selectedOnly;
        std::vector<int32_t> ids;
        bool emptyScene;
        const char* message;
    };
    // An empty scene gets its own message only when the export is not limited to the selection;
    // the ids 42 and 0 match no object, which counts as no selection.
    const Case cases[] = {
        {false, {}, true, "The scene is empty."},
        {true, {}, true, "No objects are selected."},
        {true, {}, false, "No objects are selected."},
        {true, {42, 0}, false, "No objects are selected."},
    };
    for (const Case& c : cases) {
        Scene scene;
        if (!c.emptyScene) scene.addObject(ObjectType::Camera, "Cam");
        GlbExportOptions options;
        options.selectedOnly = c.selectedOnly;
        options.objectIds = c.ids;
        // On failure the output vector must keep its contents, not be cleared.
        std::vector<uint8_t> out = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(exportGlb(scene, options, out, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_FALSE(exportGlb(scene, options, out, nullptr));

        test::TempDir dir;
        EXPECT_FALSE(exportGlbFile(scene, dir.file("out.glb"), options, &error));
        EXPECT_EQ(error, c.message);
        // The export fails before any file is created.
        EXPECT_FALSE(test::fileExists(dir.file("out.glb")));
    }
}

TEST(GlbExport, FileWriteFailureReportsTheWriter) {
    Scene scene;
    scene.addObject(ObjectType::SpawnPoint, "Spawn");
    test::TempDir dir;
    std::string error;
    const std::string path = dir.file("missing-folder/out.glb");
    EXPECT_FALSE(exportGlbFile(scene, path, {}, &error));
    // The failure comes from the file writer, whose own message is passed through.
    EXPECT_EQ(error.rfind("Cannot open file for writing: ", 0), 0u) << error;

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(exportGlb(scene, {}, bytes, nullptr));
    ASSERT_TRUE(exportGlbFile(scene, dir.file("out.glb"), {}, &error));
    // exportGlbFile writes exactly the bytes that exportGlb produces.
    EXPECT_EQ(test::readBytes(dir.file("out.glb")), std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// Chunks are padded to 4 bytes: JSON with blanks, BIN with zeros; the buffer keeps its own length.
TEST(GlbExport, ChunksArePadded) {
    for (size_t step = 0; step < 4; ++step) {
        // Since the image starts on a 4-byte boundary, 4097 + step bytes move the BIN length's
        // remainder mod 4 through 1, 2, 3 and 0.
        const size_t imageSize = 4097 + step;
        Scene scene;
        std::vector<uint8_t> bytes = makeCheckerTexture(4, 2)->bytes;
        bytes.resize(imageSize, 0);  // trailing bytes after the PNG's end are ignored by readers
        scene.textures.push_back({"img", createTextureData("image/png", bytes, 4, 4), ""});
        Material material;
        material.baseColorTexture = 0;
        scene.materials.push_back(material);
        addMesh(scene, "Quad", makePlane(1.0f), 0);
        // One more letter per step moves the JSON text's length through every remainder of 4.
        scene.addObject(ObjectType::SpawnPoint, std::string(step + 1, 'x'));

        std::vector<uint8_t> out;
        ASSERT_TRUE(exportGlb(scene, {}, out, nullptr));
        const ParsedGlb glb = parseGlb(out);
        const size_t byteLength = glb.gltf["buffers"][0]["byteLength"].get<size_t>();
        // The image's view is the fifth one; the quad's four views come before it.
        const size_t imageOffset = glb.gltf["bufferViews"][4]["byteOffset"].get<size_t>();
        EXPECT_EQ(byteLength, imageOffset + imageSize);
        // BIN is rounded up to a multiple of 4: a byteLength of 4101 would be stored in 4104
        // bytes, the last three of them zeros.
        EXPECT_EQ(glb.bin.size(), (byteLength + 3) / 4 * 4);
        for (size_t i = byteLength; i < glb.bin.size(); ++i) EXPECT_EQ(glb.bin[i], 0) << i;
        const size_t textEnd = glb.jsonChunk.find_last_not_of(' ') + 1;
        EXPECT_EQ(glb.jsonChunk[textEnd - 1], '}');
        // There are fewer than four trailing spaces, so the JSON chunk holds padding only and
        // nothing more.
        EXPECT_LT(glb.jsonChunk.size() - textEnd, 4u);
    }
}

TEST(GlbExport, ContainerLengthMustFitThirtyTwoBits) {
    // 1004 JSON bytes plus the 20-byte header give 1024; a BIN chunk adds its 8-byte header and
    // 4100 bytes, giving 5132.
    EXPECT_EQ(glbFileLength(1004, 0), 1024u);
    EXPECT_EQ(glbFileLength(1004, 4100), 5132u);
    // The largest file the header can describe, and the next possible one.
    const uint64_t jsonLength = 0x1000;
    // The minus 3 leaves room for BIN padding of up to 3 bytes, so this size still fits; four
    // bytes more crosses the limit.
    const uint64_t fittingBin = kMaxGlbFileLength - 28 - jsonLength - 3;
    EXPECT_LE(glbFileLength(jsonLength, fittingBin), kMaxGlbFileLength);
    EXPECT_GT(glbFileLength(jsonLength, fittingBin + 4), kMaxGlbFileLength);
    // Lengths that would wrap around in 32 bits stay large.
    EXPECT_GT(glbFileLength(0xFFFFFFF0u, 0x20), kMaxGlbFileLength);
    EXPECT_GT(glbFileLength(0xFFFFFFFCu, 0), kMaxGlbFileLength);
}

// Values the scene can hold but glTF forbids (non-finite numbers, out-of-range factors and
// angles, a zero near plane) are replaced, so the file stays loadable.
TEST(GlbExport, InvalidNumbersAreReplaced) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Scene scene;
    Material material;
    material.baseColor = {nan, 2.0f, -1.0f, inf};
    material.metallic = nan;
    material.roughness = 7.0f;
    material.baseColorTexture = 0;
    material.uvScale = {inf, 1.0f};
    material.uvRotationDeg = nan;
    scene.materials.push_back(material);
    scene.textures.push_back({"checker", makeCheckerTexture(4, 2), ""});
    Mesh mesh = makeCube(1.0f);
    // Non-finite values are placed in vertex positions, UVs, transforms, the camera and the light,
    // and the validator run checks that none of them reaches the file.
    mesh.positions.edit()[0] = {nan, 0.0f, inf};
    mesh.faces.edit()[0].uvs[0] = {nan, -inf};
    SceneObject* cube = addMesh(scene, "Cube", std::move(mesh), 0);
    cube->transform.position = {nan, 1, 2};
    cube->transform.scale = {1, inf, 1};
    SceneObject* flat = scene.addObject(ObjectType::SpawnPoint, "Flat parent");
    // A zero scale gives a singular parent matrix; the child under it is exported too, and the
    // file must still validate.
    flat->transform.scale = {0, 1, 1};
    SceneObject* child = scene.addObject(ObjectType::SpawnPoint, "Child of flat");
    ASSERT_TRUE(scene.setParent(child->id, flat->id, false));
    SceneObject* camera = scene.addObject(ObjectType::Camera, "Cam");
    camera->znear = 0.0f;
    camera->zfar = -5.0f;
    camera->yfovDeg = nan;
    SceneObject* spot = scene.addObject(ObjectType::Light, "Spot");
    spot->lightType = LightType::Spot;
    spot->innerConeDeg = 80.0f;
    spot->outerConeDeg = 120.0f;
    spot->intensity = -inf;
    spot->range = nan;
    spot->color = {nan, 3.0f, 0.5f};

    test::TempDir dir;
    const ParsedGlb glb = exportValidated(scene, {}, dir, "invalid-numbers.glb");
    // The JSON library writes non-finite numbers as null, so no null means every such value was
    // replaced.
    EXPECT_EQ(glb.jsonChunk.find("null"), std::string::npos);
    const json& cam = glb.gltf["cameras"][0]["perspective"];
    EXPECT_GT(cam["znear"].get<float>(), 0.0f);
    // The negative far plane is left out rather than clamped.
    EXPECT_FALSE(cam.contains("zfar"));
    const json& light = glb.gltf["extensions"]["KHR_lights_punctual"]["lights"][0];
    EXPECT_FALSE(light.contains("range"));
    // Cones of 80 and 120 degrees are brought under glTF's rule that the inner angle is smaller
    // than the outer, and the outer ends just at or under 90 degrees.
    EXPECT_LT(light["spot"]["innerConeAngle"].get<float>(), light["spot"]["outerConeAngle"].get<float>());
    EXPECT_LE(light["spot"]["outerConeAngle"].get<double>(), 1.5707963267948966);
    EXPECT_GT(light["spot"]["outerConeAngle"].get<double>(), 1.5707);
}

TEST(GlbExport, NamesThatAreNotUtf8AreRepaired) {
    Scene scene;
    scene.addObject(ObjectType::SpawnPoint, std::string("bad\xff name"));
    test::TempDir dir;
    const ParsedGlb glb = exportValidated(scene, {}, dir, "names.glb");
    // The invalid byte becomes the UTF-8 replacement character, and the rest of the name is kept.
    EXPECT_EQ(glb.gltf["nodes"][0]["name"], "bad\xEF\xBF\xBD name");
}

}  // namespace
}  // namespace kivo
