/*
 * Tests for model import: the format comes from the file extension, and FBX files arrive in metres
 * with Y up, their pivots, materials and textures applied. OBJ files keep their units and take
 * materials from an MTL library. Damaged, truncated, random or mutated input either imports what
 * it holds or fails without touching the scene. Most tests write a fixture or text into a TempDir,
 * import it into a fresh Scene or one from sceneWithContent, and check the objects, materials,
 * textures and the ImportResult counts and warnings. addImportedModel is also driven directly with
 * hand-built ImportedModel values, to compare ids, names and parents with what one-by-one adding
 * produces.
 */
#include "io/model_import.h"

#include <cctype>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "support/expect_near.h"
#include "support/model_import_support.h"
#include "support/test_support.h"

// The loader library leaks parts of its document when it gives up on a damaged file; that is
// its own memory, and the damaged-file tests would otherwise fail on it.
extern "C" const char* __lsan_default_suppressions() {
    // Returned to LeakSanitizer as its suppression list, one rule per line: leaks whose stack
    // passes through the loader's shared library are not reported.
    return "leak:libassimp.so\n";
}

namespace kivo {
namespace {

using test::copyFixture;
using test::editedFixture;
using test::expectNear;
using test::importFixture;
using test::importsInto;
using test::TempDir;

// Returns the first object of that name in scene order, or nullptr; callers assert the pointer
// before using it.
const SceneObject* objectNamed(const Scene& scene, const std::string& name) {
    for (const auto& object : scene.objects) {
        if (object->name == name) return object.get();
    }
    return nullptr;
}

// World-space box of an object's vertices.
Bounds3 worldBounds(const Scene& scene, const SceneObject& object) {
    // The world matrix includes every parent's transform, so a child's box lands where the parent
    // places it, not at its local coordinates.
    const glm::mat4 world = scene.worldMatrix(object.id);
    Bounds3 box;
    for (const glm::vec3& p : object.mesh->positions) box.extend(glm::vec3(world * glm::vec4(p, 1.0f)));
    return box;
}

// A scene with content of its own, to see that import appends and that failures leave it alone.
Scene sceneWithContent() {
    Scene scene;
    scene.materials.push_back(Material{});
    scene.materials.back().name = "Existing";
    SceneObject* object = scene.addObject(ObjectType::Camera, "Box");
    object->transform.position = glm::vec3(1, 2, 3);
    return scene;
}

// Each check mirrors one thing sceneWithContent set up. nextObjectId still at 2 shows a failed
// import consumed no ids.
void expectSceneUnchanged(const Scene& scene) {
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects[0]->name, "Box");
    EXPECT_EQ(scene.objects[0]->type, ObjectType::Camera);
    EXPECT_EQ(scene.objects[0]->transform.position, glm::vec3(1, 2, 3));
    EXPECT_EQ(scene.nextObjectId, 2);
    ASSERT_EQ(scene.materials.size(), 1u);
    EXPECT_EQ(scene.materials[0].name, "Existing");
    EXPECT_TRUE(scene.textures.empty());
}

// lowerExtension lowercases the last extension of the last path component. A leading dot alone
// (".fbx") is no extension, and a dot in a directory ("dir.obj/file") does not count. Support
// depends on that extension only, so "a.fbx.bak" is refused.
TEST(ModelImport, ExtensionsDecideTheFormat) {
    struct Case {
        const char* path;
        const char* extension;
        bool supported;
    } cases[] = {
        {"MODEL.FBX", ".fbx", true},      {"dir/a.Obj", ".obj", true},   {"a.fbx.bak", ".bak", false},
        {"noextension", "", false},       {".fbx", "", false},           {"dir.obj/file", "", false},
        {"scene.kivo", ".kivo", false},   {"x/y.oBJ", ".obj", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lowerExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(isSupportedModelFile(c.path), c.supported) << c.path;
    }
}

// On refusal the result is left as it was (42 stays), while error is overwritten. This message
// carries the whole path, unlike the read failures, which give only the file name.
TEST(ModelImport, UnsupportedExtensionIsRefused) {
    Scene scene = sceneWithContent();
    ImportResult result;
    result.meshObjectCount = 42;
    std::string error = "old";
    EXPECT_FALSE(importModel(scene, "/some/where/model.glb", &result, &error));
    EXPECT_EQ(error, "Unsupported file type (expected .fbx or .obj): /some/where/model.glb");
    EXPECT_EQ(result.meshObjectCount, 42);
    expectSceneUnchanged(scene);
}

// A null result pointer must be accepted. The prefix check rfind(..., 0) == 0 passes only if the
// message starts with the file name, whatever the loader adds after it.
TEST(ModelImport, MissingFileNamesTheFile) {
    TempDir dir;
    Scene scene = sceneWithContent();
    std::string error;
    EXPECT_FALSE(importModel(scene, dir.file("absent.fbx"), nullptr, &error));
    EXPECT_EQ(error.rfind("Could not read absent.fbx: ", 0), 0u) << error;
    expectSceneUnchanged(scene);
}

// The box is 100 cm wide, stands on the ground with Z up and sits 100 cm along X; the upper
// case copy shows that the extension's letter case does not matter.
TEST(ModelImport, CentimetreZUpFbxArrivesInMetresYUp) {
    // The fixture's 100 cm box, 100 cm along X with Z up, should become 1 m at x = 1. Its file Z
    // becomes scene Y, so the bounds run from 0 to 1 in Y and from -0.5 to 0.5 in Z.
    TempDir dir;
    for (const std::string name : {"box_cm_zup.fbx", "BOX.FBX"}) {
        SCOPED_TRACE(name);
        copyFixture("box_cm_zup.fbx", dir.file(name));
        Scene scene;
        ImportResult result;
        // The lid is a second object, so the two counts are 2. vertexCount is 12 only because the
        // box's corners are shared, not duplicated per face.
        ASSERT_TRUE(importsInto(scene, dir.file(name), &result));

        EXPECT_EQ(result.meshObjectCount, 2);
        EXPECT_EQ(result.materialCount, 2);
        EXPECT_EQ(result.textureCount, 0);
        EXPECT_EQ(result.vertexCount, 12u);  // 8 corners of the open box, 4 of the lid
        EXPECT_EQ(result.faceCount, 6u);
        EXPECT_TRUE(result.warnings.empty());

        const SceneObject* box = objectNamed(scene, "Box");
        const SceneObject* lid = objectNamed(scene, "Box_Blue");
        ASSERT_TRUE(box && lid);
        // objectIds lists the new objects in creation order. A parent of 0 means the object sits
        // at the scene root.
        EXPECT_EQ(result.objectIds, (std::vector<int32_t>{box->id, lid->id}));
        EXPECT_EQ(box->parent, 0);
        EXPECT_EQ(lid->parent, box->id);
        expectNear(box->transform.position, glm::vec3(1, 0, 0), 1e-5f, "box position");
        expectNear(box->transform.scale, glm::vec3(1, 1, 1), 1e-5f, "box scale");
        expectNear(lid->transform.position, glm::vec3(0, 0, 0), 1e-5f, "lid local position");

        const Bounds3 boxBounds = worldBounds(scene, *box);
        expectNear(boxBounds.min, glm::vec3(0.5f, 0.0f, -0.5f), 1e-5f, "box min");
        expectNear(boxBounds.max, glm::vec3(1.5f, 1.0f, 0.5f), 1e-5f, "box max");
        const Bounds3 lidBounds = worldBounds(scene, *lid);
        expectNear(lidBounds.min, glm::vec3(0.5f, 1.0f, -0.5f), 1e-5f, "lid min");
        expectNear(lidBounds.max, glm::vec3(1.5f, 1.0f, 0.5f), 1e-5f, "lid max");

        // Corners shared in the file stay shared: the open box has the 12 edges of a cube.
        EXPECT_EQ(box->mesh->positions.size(), 8u);
        // A cube without its lid still has 12 edges; unwelded faces would yield up to 4 per face
        // instead.
        EXPECT_EQ(box->mesh->edges().size(), 12u);
        // The lid faces up after the axis change, and normals equal to face normals mean flat.
        expectNear(lid->mesh->faceNormal(0), glm::vec3(0, 1, 0), 1e-5f, "lid normal");
        for (const Face& face : box->mesh->faces) {
            EXPECT_FALSE(face.smooth);
            EXPECT_EQ(face.uvs.size(), 4u);
        }
        EXPECT_EQ(lid->mesh->faces[0].uvs, (std::vector<glm::vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));

        ASSERT_EQ(scene.materials.size(), 2u);
        EXPECT_EQ(scene.materials[size_t(box->material)].name, "Red");
        // The file's diffuse factor of 0.5 scales red 1 to 0.5 in the stored colour.
        expectNear(scene.materials[size_t(box->material)].baseColor, {0.5f, 0, 0, 1}, 1e-6f, "Red (factor 0.5)");
        EXPECT_EQ(scene.materials[size_t(lid->material)].name, "Blue");
        expectNear(scene.materials[size_t(lid->material)].baseColor, {0, 0, 1, 0.5f}, 1e-6f, "Blue (opacity 0.5)");
    }
}

TEST(ModelImport, FbxUnitScaleFactorIsHonoured) {
    TempDir dir;
    // Only the unit scale changes, from 1 to 2.54. Positions then scale by 2.54: x 100 becomes
    // 2.54, and the max corner (150, 100, 50) in file units becomes (3.81, 2.54, 1.27).
    test::writeText(dir.file("inches.fbx"),
                    editedFixture("box_cm_zup.fbx", "\"UnitScaleFactor\", \"double\", \"Number\", \"\",1\n",
                                  "\"UnitScaleFactor\", \"double\", \"Number\", \"\",2.54\n"));
    Scene scene;
    ASSERT_TRUE(importsInto(scene, dir.file("inches.fbx")));
    const SceneObject* box = objectNamed(scene, "Box");
    ASSERT_TRUE(box);
    expectNear(box->transform.position, glm::vec3(2.54f, 0, 0), 1e-5f, "position");
    expectNear(worldBounds(scene, *box).max, glm::vec3(3.81f, 2.54f, 1.27f), 1e-5f, "max");
}

// Pivots compose into the object's transform; the geometric offset goes into the vertices, so
// the object sits at its node and its child is placed without the offset.
TEST(ModelImport, FbxPivotsAndGeometricOffsets) {
    Scene scene;
    // The fixture has exactly two mesh nodes, so any helper nodes the loader creates for pivots
    // must not become objects.
    ASSERT_TRUE(importsInto(scene, importFixture("pivot.fbx")));
    ASSERT_EQ(scene.objects.size(), 2u);
    const SceneObject* top = objectNamed(scene, "Top");
    const SceneObject* bottom = objectNamed(scene, "Bottom");
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(bottom->parent, top->id);
    expectNear(top->transform.position, glm::vec3(0.05f, 1.0f, 0.05f), 1e-5f, "top position");
    // A quarter turn about file Z is one about scene Y: X turns to -Z.
    expectNear(glm::vec3(top->transform.matrix() * glm::vec4(1, 0, 0, 0)), glm::vec3(0, 0, -1), 1e-5f, "top rotation");
    // The geometric offset moves vertex 0 to y = 0.3 in the object's own space. Adding the node's
    // position (0.05, 1, 0.05) gives the world point checked next.
    expectNear(top->mesh->positions[0], glm::vec3(0, 0.3f, 0), 1e-5f, "offset vertex");
    expectNear(glm::vec3(scene.worldMatrix(top->id) * glm::vec4(top->mesh->positions[0], 1)),
               glm::vec3(0.05f, 1.3f, 0.05f), 1e-5f, "offset vertex in the world");
    // The child hangs from the node, not from the offset vertices: its world y stays at 1.0,
    // without the 0.3.
    expectNear(glm::vec3(scene.worldMatrix(bottom->id)[3]), glm::vec3(0.05f, 1.0f, -0.95f), 1e-5f, "bottom");
}

TEST(ModelImport, LeftOutPartsBecomeWarningsInOrder) {
    TempDir dir;
    copyFixture("box_with_extras.fbx", dir.file("extras.fbx"));
    Scene scene;
    ImportResult result;
    ASSERT_TRUE(importsInto(scene, dir.file("extras.fbx"), &result));
    EXPECT_EQ(result.meshObjectCount, 2);
    // The order is fixed: cameras first, then lights, then animations, each as one line with its
    // count.
    EXPECT_EQ(result.warnings, (std::vector<std::string>{"1 camera(s) were not imported.",
                                                         "1 light(s) were not imported.",
                                                         "Animations were not imported."}));
}

TEST(ModelImport, SkinnedMeshesArriveInRestPoseWithAWarning) {
    Scene scene;
    ImportResult result;
    ASSERT_TRUE(importsInto(scene, importFixture("skinned.fbx"), &result));
    // The skinned fixture yields two mesh objects and one warning for the skinned mesh.
    EXPECT_EQ(result.meshObjectCount, 2);  // the bone itself is no object
    EXPECT_EQ(result.warnings, (std::vector<std::string>{
                                   "1 skinned mesh(es) were imported in their rest pose (bones are not supported yet)."}));
}

TEST(ModelImport, ObjKeepsUnitsAxesPolygonsAndMaterials) {
    TempDir dir;
    copyFixture("shapes.obj", dir.file("shapes.obj"));
    copyFixture("shapes.mtl", dir.file("shapes.mtl"));
    copyFixture("brick.png", dir.file("brick.png"));
    Scene scene;
    ImportResult result;
    // shapes.obj, its library and brick.png sit side by side, so only missing_glass.png is absent.
    ASSERT_TRUE(importsInto(scene, dir.file("shapes.obj"), &result));

    EXPECT_EQ(result.meshObjectCount, 3);
    EXPECT_EQ(result.materialCount, 3);
    EXPECT_EQ(result.textureCount, 1);
    // The per-object vertex counts are 7, 5 and 4. OBJ keeps the file's own units and axes, unlike
    // the FBX conversion above.
    EXPECT_EQ(result.vertexCount, 7u + 5u + 4u);
    EXPECT_EQ(result.faceCount, 5u);
    EXPECT_EQ(result.warnings, (std::vector<std::string>{
                                   "Texture not found: missing_glass.png (put it next to the model file and import again)."}));

    const SceneObject* crate = objectNamed(scene, "Crate");
    const SceneObject* cap = objectNamed(scene, "Crate_Metal");
    const SceneObject* tile = objectNamed(scene, "Tile");
    ASSERT_TRUE(crate && cap && tile);
    EXPECT_EQ(cap->parent, crate->id);
    EXPECT_EQ(tile->parent, 0);

    // Units and axes as written: the cap's apex stays at y = 3.
    EXPECT_EQ(worldBounds(scene, *cap).max, glm::vec3(2, 3, 2));
    EXPECT_EQ(worldBounds(scene, *tile).min, glm::vec3(5, 0, 0));
    ASSERT_EQ(cap->mesh->faces.size(), 1u);
    // Five corners show that polygons are kept as they are, not split into triangles.
    EXPECT_EQ(cap->mesh->faces[0].corners.size(), 5u);
    EXPECT_TRUE(tile->mesh->faces[0].uvs.empty());
    EXPECT_FALSE(tile->mesh->faces[0].smooth);

    const Material& wood = scene.materials[size_t(crate->material)];
    EXPECT_EQ(wood.name, "Wood");
    // A base colour texture replaces the diffuse RGB with white, so the texture is not tinted
    // twice.
    expectNear(wood.baseColor, {1, 1, 1, 1}, 1e-6f, "textured colour turns white");
    ASSERT_GE(wood.baseColorTexture, 0);
    const Texture& brick = scene.textures[size_t(wood.baseColorTexture)];
    EXPECT_EQ(brick.name, "brick.png");
    // An empty path with data present means the image bytes are held in the scene instead of
    // referenced from disk.
    EXPECT_TRUE(brick.path.empty());
    ASSERT_TRUE(brick.data);
    EXPECT_EQ(brick.data->bytes, test::readBytes(importFixture("brick.png")));

    const Material& metal = scene.materials[size_t(cap->material)];
    expectNear(metal.baseColor, {0.7f, 0.7f, 0.75f, 1}, 1e-6f, "metal colour");
    EXPECT_FLOAT_EQ(metal.metallic, 1.0f);
    EXPECT_FLOAT_EQ(metal.roughness, 0.25f);

    const Material& glass = scene.materials[size_t(tile->material)];
    expectNear(glass.baseColor, {0.1f, 0.5f, 0.9f, 0.5f}, 1e-6f, "glass keeps its colour without texture");
    EXPECT_EQ(glass.baseColorTexture, -1);
}

// Material values from the MTL: opacity 0 keeps the material opaque, factors are clamped, and a
// texture turns the colour white but keeps its alpha.
TEST(ModelImport, MaterialValuesFromTheLibrary) {
    struct Case {
        const char* mtl;
        glm::vec4 color;
        float metallic;
        float roughness;
        bool textured;
    };
    // Without those keys metallic is 0 and roughness is 0.5. "d 0" is read as opaque (alpha 1), "d
    // 1.5" clamps to 1, "Pm 2" clamps to 1 and "Pr -1" to 0. With a texture the RGB turns white
    // but "d 0.5" still gives alpha 0.5.
    const Case cases[] = {
        {"Kd 0.2 0.3 0.4\nd 0\n", {0.2f, 0.3f, 0.4f, 1}, 0, 0.5f, false},
        {"Kd 0.2 0.3 0.4\nd 0.5\n", {0.2f, 0.3f, 0.4f, 0.5f}, 0, 0.5f, false},
        {"Kd 0.2 0.3 0.4\nd 1.5\n", {0.2f, 0.3f, 0.4f, 1}, 0, 0.5f, false},
        {"Kd 0.2 0.3 0.4\nPm 2\nPr -1\n", {0.2f, 0.3f, 0.4f, 1}, 1, 0, false},
        {"Kd 0.2 0.3 0.4\nd 0.5\nmap_Kd brick.png\n", {1, 1, 1, 0.5f}, 0, 0.5f, true},
    };
    TempDir dir;
    copyFixture("brick.png", dir.file("brick.png"));
    // The OBJ and the image are written once; only m.mtl is rewritten per case, and each case
    // imports into a fresh scene.
    test::writeText(dir.file("m.obj"), "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl A\nf 1 2 3\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mtl);
        test::writeText(dir.file("m.mtl"), std::string("newmtl A\n") + c.mtl);
        Scene scene;
        ImportResult result;
        ASSERT_TRUE(importsInto(scene, dir.file("m.obj"), &result));
        ASSERT_EQ(scene.materials.size(), 1u);
        const Material& material = scene.materials[0];
        EXPECT_EQ(material.name, "A");
        expectNear(material.baseColor, c.color, 1e-6f, "base colour");
        EXPECT_FLOAT_EQ(material.metallic, c.metallic);
        EXPECT_FLOAT_EQ(material.roughness, c.roughness);
        EXPECT_EQ(material.baseColorTexture, c.textured ? 0 : -1);
        EXPECT_EQ(result.textureCount, c.textured ? 1 : 0);
    }
}

// The existing camera keeps id 1 and the name "Box". The imported box becomes "Box.001" with id 2
// and the lid gets id 3, so nextObjectId ends at 4. New materials are appended after "Existing",
// at indices 1 and 2.
TEST(ModelImport, AppendsToTheScene) {
    Scene scene = sceneWithContent();
    ImportResult result;
    ASSERT_TRUE(importsInto(scene, importFixture("box_cm_zup.fbx"), &result));
    ASSERT_EQ(scene.objects.size(), 3u);
    EXPECT_EQ(scene.objects[0]->name, "Box");
    EXPECT_EQ(scene.objects[0]->type, ObjectType::Camera);
    EXPECT_EQ(scene.objects[1]->name, "Box.001");
    EXPECT_EQ(scene.objects[2]->name, "Box_Blue");  // the node's name with the suffix, made unique
    EXPECT_EQ(result.objectIds, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(scene.nextObjectId, 4);
    ASSERT_EQ(scene.materials.size(), 3u);
    EXPECT_EQ(scene.materials[0].name, "Existing");
    EXPECT_EQ(scene.objects[1]->material, 1);
    EXPECT_EQ(scene.objects[2]->material, 2);
}

// Many objects are given ids, names, parents and transforms in one pass over the scene; they
// must come out as adding them one by one through the scene's own calls gives them. The scene
// holds names the model repeats and a next id already in use.
TEST(ModelImport, ManyObjectsGetWhatOneByOneAddingGives) {
    Scene scene;
    // addObject on an empty scene hands out ids 1 to 4 here. Resetting nextObjectId to 3
    // afterwards leaves the next id already in use, which the import must step over.
    for (const char* name : {"Crate", "Crate.002", "Wall.7", "Mesh"}) scene.addObject(ObjectType::Camera, name);
    scene.nextObjectId = 3;

    ImportedModel model;
    // Ten names cycle over 40 objects. They include exact repeats, names already in the scene, an
    // explicit numeric suffix, an empty name and a non-numeric suffix.
    const char* names[] = {"Crate", "Crate", "Crate.001", "Crate.5", "", "Wall.7", "Wall", "Mesh", "Crate.x", "Crate"};
    for (int i = 0; i < 40; ++i) {
        ImportedObject object;
        object.name = names[i % 10];
        // Chains three deep, with some objects under the root.
        object.parent = i % 3 == 0 ? -1 : i - 1;
        object.world = glm::translate(glm::mat4(1.0f), glm::vec3(float(i), 0.5f * float(i), -1.0f)) *
                       glm::rotate(glm::mat4(1.0f), 0.1f * float(i), glm::vec3(0, 1, 1)) *
                       glm::scale(glm::mat4(1.0f), glm::vec3(1.0f + 0.1f * float(i % 4)));
        object.mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        object.mesh.faceSizes = {3};
        object.mesh.faceFlags = {0};
        object.mesh.corners = {0, 1, 2};
        model.objects.push_back(std::move(object));
    }

    // The reference copies the starting scene and replays the scene's own calls in the same order.
    // setParent comes before setWorldMatrix so that the local transform is solved against the
    // parent already in place.
    Scene expected = scene;
    std::vector<int32_t> expectedIds;
    for (const ImportedObject& object : model.objects) {
        SceneObject* added = expected.addObject(ObjectType::Mesh, object.name);
        ASSERT_TRUE(added);
        // object.parent indexes the model's object list, so it is mapped through the ids already
        // given to earlier objects.
        const int32_t parentId = object.parent >= 0 ? expectedIds[size_t(object.parent)] : 0;
        expected.setParent(added->id, parentId, false);
        expected.setWorldMatrix(added->id, object.world);
        expectedIds.push_back(added->id);
    }

    ImportResult result;
    std::string error;
    ASSERT_TRUE(addImportedModel(scene, "many.obj", model, &result, &error)) << error;
    EXPECT_EQ(result.objectIds, expectedIds);
    EXPECT_EQ(scene.nextObjectId, expected.nextObjectId);
    ASSERT_EQ(scene.objects.size(), expected.objects.size());
    // Transforms are compared exactly, not with a tolerance. The one-pass import must therefore
    // compute the same floats as the scene's own calls.
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        SCOPED_TRACE(i);
        const SceneObject& got = *scene.objects[i];
        const SceneObject& want = *expected.objects[i];
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.parent, want.parent);
        EXPECT_EQ(got.transform.position, want.transform.position);
        EXPECT_EQ(got.transform.rotationEulerDeg, want.transform.rotationEulerDeg);
        EXPECT_EQ(got.transform.scale, want.transform.scale);
    }
    // The suffix rule spelled out for the first objects: ids 3 and 4 were in use or taken.
    EXPECT_EQ(scene.objects[4]->name, "Crate.001");
    EXPECT_EQ(scene.objects[5]->name, "Crate.003");
    EXPECT_EQ(scene.objects[6]->name, "Crate.004");
    EXPECT_EQ(scene.objects[7]->name, "Crate.5");
    EXPECT_EQ(scene.objects[8]->name, "Object");
    EXPECT_EQ(scene.objects[9]->name, "Wall.001");
    EXPECT_EQ(scene.objects[10]->name, "Wall");
    EXPECT_EQ(scene.objects[11]->name, "Mesh.001");
    EXPECT_EQ(scene.objects[12]->name, "Crate.x");
    // Ids 3 and 4 already belong to existing objects, so the first imported object gets 5.
    EXPECT_EQ(scene.objects[4]->id, 5);
}

// With every object id taken no object can be made: the import fails and the scene keeps its
// next id.
TEST(ModelImport, NoIdLeftFailsAndLeavesTheScene) {
    Scene scene;
    // With kMaxObjectId taken, no further id is available for a new object.
    ASSERT_TRUE(scene.addObjectWithId(kMaxObjectId, ObjectType::Camera, "Camera"));
    ImportedModel model;
    ImportedObject& object = model.objects.emplace_back();
    object.name = "Tri";
    object.mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    object.mesh.faceSizes = {3};
    object.mesh.faceFlags = {0};
    object.mesh.corners = {0, 1, 2};
    std::string error;
    EXPECT_FALSE(addImportedModel(scene, "/some/tri.obj", model, nullptr, &error));
    // The failure reports no polygon meshes, because no object could be created. Nothing else is
    // added either, not even the default material.
    EXPECT_EQ(error, "tri.obj contains no polygon meshes.");
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_TRUE(scene.materials.empty());
    EXPECT_EQ(scene.nextObjectId, kMaxObjectId);
}

TEST(ModelImport, UnnamedSecondMaterialGivesThePartNumber) {
    TempDir dir;
    // Emptying the lid's material name leaves the lid object to be named after its node plus its
    // part number, giving "Box_1". The nameless material itself is called "Material".
    test::writeText(dir.file("box.fbx"), editedFixture("box_cm_zup.fbx", "\"Material::Blue\"", "\"Material::\""));
    Scene scene;
    ASSERT_TRUE(importsInto(scene, dir.file("box.fbx")));
    EXPECT_TRUE(objectNamed(scene, "Box_1"));
    EXPECT_EQ(scene.materials.back().name, "Material");
}

// A node without geometry between two meshes hands its parent on; transforms still compose.
TEST(ModelImport, NodeWithoutMeshPassesItsParentOn) {
    Scene scene;
    ImportResult result;
    // The fixture has three nodes, one of them without a mesh. That node makes no object, and its
    // child is reparented to the nearest mesh above it.
    ASSERT_TRUE(importsInto(scene, importFixture("nested.fbx"), &result));
    const SceneObject* top = objectNamed(scene, "Top");
    const SceneObject* bottom = objectNamed(scene, "Bottom");
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(scene.objects.size(), 2u);
    EXPECT_EQ(bottom->parent, top->id);
    expectNear(top->transform.position, glm::vec3(0, 1, 0), 1e-5f, "top");
    expectNear(bottom->transform.position, glm::vec3(1, 0, 0), 1e-5f, "bottom, local to top");
    // The bottom's world position is top (0, 1, 0) plus its local (1, 0, 0).
    expectNear(glm::vec3(scene.worldMatrix(bottom->id)[3]), glm::vec3(1, 1, 0), 1e-5f, "bottom, world");
    // Without materials in the file every object uses the default material.
    ASSERT_EQ(scene.materials.size(), 1u);
    EXPECT_EQ(scene.materials[0].name, "Material");
    EXPECT_EQ(top->material, 0);
    EXPECT_EQ(bottom->material, 0);
    EXPECT_EQ(result.materialCount, 0);
}

TEST(ModelImport, EmbeddedTextureLoads) {
    Scene scene;
    ImportResult result;
    // The image is stored inside the FBX, so no file beside the model is needed for textureCount
    // 1.
    ASSERT_TRUE(importsInto(scene, importFixture("embedded_texture.fbx"), &result));
    EXPECT_EQ(result.textureCount, 1);
    EXPECT_TRUE(result.warnings.empty());
    ASSERT_EQ(scene.textures.size(), 1u);
    EXPECT_EQ(scene.textures[0].name, "leaf.png");
    ASSERT_TRUE(scene.textures[0].data);
    EXPECT_EQ(scene.textures[0].data->mimeType, "image/png");
    EXPECT_EQ(scene.textures[0].data->width, 2);
    ASSERT_EQ(scene.materials.size(), 1u);
    EXPECT_EQ(scene.materials[0].baseColorTexture, 0);
    expectNear(scene.materials[0].baseColor, {1, 1, 1, 1}, 1e-6f, "textured");
    // One unit is a metre in this file (UnitScaleFactor 100), Y up already.
    const Bounds3 box = worldBounds(scene, *scene.objects[0]);
    expectNear(box.min, glm::vec3(0, 0, -1), 1e-5f, "min");
    expectNear(box.max, glm::vec3(1, 0, 0), 1e-5f, "max");
}

// Damaged base64 would make the loader free the image twice; the image counts as missing.
TEST(ModelImport, DamagedEmbeddedImageCountsAsMissing) {
    const std::string original = test::readText(importFixture("embedded_texture.fbx"));
    // The offset is the start of the base64 payload; 10 skips the opening text up to and including
    // the quote.
    const size_t content = original.find("Content: \"") + 10;
    // An empty string means one character is erased; the others are inserted. Three positions
    // times five damages give 15 files, each of which must still import, with the image reported
    // missing.
    const std::string damages[] = {"", "@", ",", "=", "AB"};
    TempDir dir;
    for (size_t at : {content + 1, content + 20, content + 60}) {
        for (const std::string& damage : damages) {
            std::string text = original;
            if (damage.empty()) {
                text.erase(at, 1);
            } else {
                text.insert(at, damage);
            }
            SCOPED_TRACE(text.substr(content, 80));
            test::writeText(dir.file("leaf.fbx"), text);
            Scene scene;
            ImportResult result;
            ASSERT_TRUE(importsInto(scene, dir.file("leaf.fbx"), &result));
            EXPECT_EQ(result.textureCount, 0);
            EXPECT_EQ(result.warnings, (std::vector<std::string>{
                                           "Texture not found: leaf.png (put it next to the model file and import again)."}));
        }
    }

    // The loader reads tokens, not lines: the entry may share a line with what precedes it, and
    // bare data after the strings is damage too.
    const std::string line = "\n\t\tContent: \"";
    const size_t lineStart = original.find(line);
    // valueEnd is the position just past the payload's closing quote.
    const size_t valueEnd = original.find('"', lineStart + line.size()) + 1;
    // The first two layouts join the entry onto the previous line, with and without a leading
    // space, and start the payload with '@'. The third appends ", x" after the closing quote.
    const std::string layouts[] = {
        original.substr(0, lineStart) + " Content: \"@" + original.substr(lineStart + line.size()),
        original.substr(0, lineStart) + "Content: \"@" + original.substr(lineStart + line.size()),
        original.substr(0, valueEnd) + ", x" + original.substr(valueEnd),
    };
    for (const std::string& text : layouts) {
        SCOPED_TRACE(text.substr(lineStart - 20, 140));
        test::writeText(dir.file("leaf.fbx"), text);
        Scene scene;
        ImportResult result;
        ASSERT_TRUE(importsInto(scene, dir.file("leaf.fbx"), &result));
        EXPECT_EQ(result.textureCount, 0);
    }
}

// The file names the image by another machine's absolute and relative paths; a file of that
// name beside the model, or in its textures or Textures folder, is found.
TEST(ModelImport, ExternalTextureSearchOrder) {
    // The fixture references the image by a path from another machine. Only the model's own folder
    // and its textures or Textures subfolder are searched, so "elsewhere/" must fail.
    for (const std::string place : {"", "textures/", "Textures/", "elsewhere/"}) {
        SCOPED_TRACE(place);
        TempDir dir;
        copyFixture("external_texture.fbx", dir.file("model/wall.fbx"));
        copyFixture("brick.png", dir.file("model/" + place + "brick.png"));
        Scene scene;
        ImportResult result;
        ASSERT_TRUE(importsInto(scene, dir.file("model/wall.fbx"), &result));
        if (place == "elsewhere/") {
            EXPECT_EQ(result.textureCount, 0);
            EXPECT_EQ(result.warnings, (std::vector<std::string>{
                                           "Texture not found: brick.png (put it next to the model file and import again)."}));
            // Without its texture the material keeps its diffuse colour instead of turning white.
            expectNear(scene.materials[0].baseColor, {0.2f, 0.3f, 0.4f, 1}, 1e-6f, "untextured");
        } else {
            EXPECT_EQ(result.textureCount, 1);
            EXPECT_TRUE(result.warnings.empty());
            ASSERT_EQ(scene.textures.size(), 1u);
            EXPECT_EQ(scene.textures[0].data->bytes, test::readBytes(importFixture("brick.png")));
        }
    }
}

TEST(ModelImport, RelativeTexturePathIsFollowed) {
    TempDir dir;
    copyFixture("external_texture.fbx", dir.file("a/b/wall.fbx"));
    // The file's relative path climbs two folders from a/b, which lands in the temporary folder's
    // maps.
    copyFixture("brick.png", dir.file("maps/brick.png"));  // ..\..\maps\brick.png from a/b
    Scene scene;
    ImportResult result;
    ASSERT_TRUE(importsInto(scene, dir.file("a/b/wall.fbx"), &result));
    EXPECT_EQ(result.textureCount, 1);
}

TEST(ModelImport, TextureSharedByTwoMaterialsIsMissingOnce) {
    Scene scene;
    ImportResult result;
    ASSERT_TRUE(importsInto(scene, importFixture("missing_texture.fbx"), &result));
    // Two materials reference the same missing image, but the warning appears once.
    EXPECT_EQ(result.warnings, (std::vector<std::string>{
                                   "Texture not found: gone.png (put it next to the model file and import again)."}));
    EXPECT_EQ(result.materialCount, 2);
    EXPECT_EQ(result.textureCount, 0);
    EXPECT_TRUE(scene.textures.empty());
    expectNear(scene.materials[0].baseColor, {0.5f, 0, 0, 1}, 1e-6f, "Red keeps its colour");
}

TEST(ModelImport, TextureThatCannotBeDecodedIsMissing) {
    TempDir dir;
    copyFixture("shapes.obj", dir.file("shapes.obj"));
    copyFixture("shapes.mtl", dir.file("shapes.mtl"));
    // A file that exists but cannot be decoded is reported with the same message as a missing one.
    test::writeText(dir.file("brick.png"), "not an image");
    Scene scene;
    ImportResult result;
    ASSERT_TRUE(importModel(scene, dir.file("shapes.obj"), &result, nullptr));
    EXPECT_EQ(result.textureCount, 0);
    // shapes.mtl also references missing_glass.png, hence two warnings, with brick.png first.
    ASSERT_EQ(result.warnings.size(), 2u);
    EXPECT_EQ(result.warnings[0], "Texture not found: brick.png (put it next to the model file and import again).");
}

TEST(ModelImport, CamerasAndLightsAloneFailAndChangeNothing) {
    Scene scene = sceneWithContent();
    ImportResult result;
    // The sentinel shows that a failed import leaves the result untouched.
    result.warnings = {"sentinel"};
    std::string error;
    EXPECT_FALSE(importModel(scene, importFixture("camera_and_light.fbx"), &result, &error));
    EXPECT_EQ(error, "camera_and_light.fbx contains no polygon meshes.");
    EXPECT_EQ(result.warnings, std::vector<std::string>{"sentinel"});
    expectSceneUnchanged(scene);
}

TEST(ModelImport, ObjWithoutItsMtlStillImports) {
    TempDir dir;
    copyFixture("shapes.obj", dir.file("shapes.obj"));
    Scene scene;
    ImportResult result;
    // Without shapes.mtl the geometry still imports in full: 3 objects and 5 faces.
    ASSERT_TRUE(importsInto(scene, dir.file("shapes.obj"), &result));
    EXPECT_EQ(result.meshObjectCount, 3);
    EXPECT_EQ(result.faceCount, 5u);
}

TEST(ModelImport, ObjWithoutMtllibUsesTheMtlOfTheSameName) {
    TempDir dir;
    // Removing the mtllib line and giving the model a name with a space checks that the same-named
    // library is found by the model's own stem.
    test::writeText(dir.file("my shapes.obj"), editedFixture("shapes.obj", "mtllib shapes.mtl\n", ""));
    copyFixture("shapes.mtl", dir.file("my shapes.mtl"));
    copyFixture("brick.png", dir.file("brick.png"));
    Scene scene;
    ImportResult result;
    ASSERT_TRUE(importsInto(scene, dir.file("my shapes.obj"), &result));
    EXPECT_EQ(result.materialCount, 3);
    EXPECT_EQ(result.textureCount, 1);
    const SceneObject* tile = objectNamed(scene, "Tile");
    ASSERT_TRUE(tile);
    expectNear(scene.materials[size_t(tile->material)].baseColor, {0.1f, 0.5f, 0.9f, 0.5f}, 1e-6f, "glass");
}

// Smoothing comes from the stored normals: equal to the face normal means flat, leaning
// (averaged) normals mean smooth, and no normals means flat.
TEST(ModelImport, StoredNormalsDecideSmoothing) {
    struct Case {
        const char* normals;
        const char* face;
        bool smooth;
    } cases[] = {
        {"vn 0 0 1\n", "f 1//1 2//1 3//1 4//1\n", false},
        {"vn -0.5 -0.5 0.7071\nvn 0.5 -0.5 0.7071\nvn 0.5 0.5 0.7071\nvn -0.5 0.5 0.7071\n",
         "f 1//1 2//2 3//3 4//4\n", true},
        {"vn 0 0 1\nvn 0.2 0 0.98\n", "f 1//1 2//1 3//2 4//1\n", true},
        {"vn 0 0 0\n", "f 1//1 2//1 3//1 4//1\n", false},
        {"", "f 1 2 3 4\n", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normals);
        test::writeText(dir.file("quad.obj"),
                        std::string("o Quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n") + c.normals + c.face);
        Scene scene;
        ASSERT_TRUE(importsInto(scene, dir.file("quad.obj")));
        ASSERT_EQ(scene.objects.size(), 1u);
        EXPECT_EQ(scene.objects[0]->mesh->faces[0].smooth, c.smooth);
    }
}

// Corners meet at one vertex per position, in order of first use across the faces: a second
// file vertex at a used position and -0 for 0 add none, and a vertex only a dropped line uses
// never appears. Each face keeps its own smooth flag.
TEST(ModelImport, CornersAreWeldedByPositionInOrderOfUse) {
    TempDir dir;
    // Traced through: face 1 uses file vertices 4, 1 and 2, making mesh vertices 0, 1 and 2. Face
    // 2's vertex 5 repeats vertex 2's position and becomes 2, vertex 3 is new and becomes 3, and
    // vertex 6 is -0, 1, -0 and becomes 0. Face 3 adds (2, 0, 0) as 4. Vertex 8 appears only on
    // the dropped "l" line.
    test::writeText(dir.file("weld.obj"), "o Part\n"
                                          "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 1 0 0\nv -0 1 -0\nv 2 0 0\nv 5 5 5\n"
                                          "vn 0 0 1\nvn 0.6 0 0.8\n"
                                          "f 4//1 1//1 2//1\nl 8 1\nf 5//2 3//2 6//2\nf 2//1 7//1 3//1\n");
    Scene scene;
    ASSERT_TRUE(importsInto(scene, dir.file("weld.obj")));
    ASSERT_EQ(scene.objects.size(), 1u);
    const Mesh& mesh = *scene.objects[0]->mesh;
    const std::vector<glm::vec3> positions{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    ASSERT_EQ(mesh.positions.size(), positions.size());
    for (size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(mesh.positions[i], positions[i]) << i;
    const std::vector<std::vector<uint32_t>> corners{{0, 1, 2}, {2, 3, 0}, {2, 4, 3}};
    // Only face 2 uses the normal (0.6, 0, 0.8), which leans away from its face normal (0, 0, 1),
    // so only face 2 is smooth.
    const bool smooth[] = {false, true, false};
    ASSERT_EQ(mesh.faces.size(), corners.size());
    for (size_t f = 0; f < corners.size(); ++f) {
        EXPECT_EQ(std::vector<uint32_t>(mesh.faces[f].corners.begin(), mesh.faces[f].corners.end()), corners[f]) << f;
        EXPECT_EQ(mesh.faces[f].smooth, smooth[f]) << f;
    }
}

TEST(ModelImport, ShortFacesAreDroppedAndAPartOfThemMakesNoObject) {
    TempDir dir;
    // "Wire" holds only lines, so it makes no object. "Mixed" keeps its triangle and loses its
    // line, hence 1 face and 3 vertices.
    test::writeText(dir.file("lines.obj"),
                    "o Wire\nv 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2\nl 2 3\n"
                    "o Mixed\nv 0 0 1\nv 1 0 1\nv 1 1 1\nf 4 5 6\nl 4 5\n");
    Scene scene;
    ImportResult result;
    std::string error;
    ASSERT_TRUE(importsInto(scene, dir.file("lines.obj"), &result));
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects[0]->name, "Mixed");
    EXPECT_EQ(result.faceCount, 1u);
    EXPECT_EQ(result.vertexCount, 3u);

    test::writeText(dir.file("only_lines.obj"), "v 0 0 0\nv 1 0 0\nl 1 2\n");
    Scene untouched = sceneWithContent();
    // A file with nothing but lines fails with the same message as one with no meshes at all.
    EXPECT_FALSE(importModel(untouched, dir.file("only_lines.obj"), &result, &error));
    EXPECT_EQ(error, "only_lines.obj contains no polygon meshes.");
    expectSceneUnchanged(untouched);
}

TEST(ModelImport, UnnamedObjObjectIsCalledMesh) {
    TempDir dir;
    test::writeText(dir.file("plain.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    Scene scene;
    // An OBJ without an "o" statement gives one object named "Mesh" using the default material at
    // index 0.
    ASSERT_TRUE(importsInto(scene, dir.file("plain.obj")));
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects[0]->name, "Mesh");
    EXPECT_EQ(scene.objects[0]->material, 0);
    EXPECT_EQ(scene.materials[0].name, "Material");
}

TEST(ModelImport, InvalidUtf8NamesAreRepaired) {
    TempDir dir;
    // 0xff is never valid in UTF-8, and a trailing 0xc3 starts a sequence that never completes.
    // Both raw names match between the OBJ and the MTL, so the material still links before the
    // names are repaired.
    test::writeText(dir.file("names.obj"),
                    "mtllib names.mtl\no Cr\xff" "ate\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl M\xc3\n"
                    "f 1 2 3\n");
    test::writeText(dir.file("names.mtl"), "newmtl M\xc3\nKd 1 0 0\n");
    Scene scene;
    std::string error;
    ASSERT_TRUE(importsInto(scene, dir.file("names.obj")));
    ASSERT_EQ(scene.objects.size(), 1u);
    // Each invalid byte is replaced by the same three-byte sequence, and the valid text around it
    // is kept.
    EXPECT_EQ(scene.objects[0]->name, "Cr\xEF\xBF\xBD" "ate");
    ASSERT_EQ(scene.materials.size(), 1u);
    EXPECT_EQ(scene.materials[0].name, "M\xEF\xBF\xBD");
}

// Damaged files give a message or import what they still hold; they never crash, and a failed
// import leaves the scene alone.
void importDamaged(const std::string& path, const std::string& what) {
    // Both outcomes pass. A success must have added exactly its mesh objects to the one existing
    // object. A failure must give a non-empty message and leave the scene as sceneWithContent
    // built it.
    Scene scene = sceneWithContent();
    ImportResult result;
    std::string error;
    if (importModel(scene, path, &result, &error)) {
        EXPECT_GT(result.meshObjectCount, 0) << what;
        EXPECT_EQ(scene.objects.size(), 1u + size_t(result.meshObjectCount)) << what;
    } else {
        EXPECT_FALSE(error.empty()) << what;
        expectSceneUnchanged(scene);
    }
}

// Every cut of a file, in parts that run as tests of their own, each in its own time: part k of n
// takes the cuts whose length leaves k over when divided by n, so the parts share every cut of
// the file between them whatever its size. Each part takes about 6 s in the sanitizer build on
// an idle machine (a damaged OBJ file is read once more, without its materials).
struct TruncationPart {
    // file is a fixture name. index runs from 0 to count - 1 and picks the remainder of cut
    // lengths this part takes.
    const char* file;
    int index, count;
};

std::vector<TruncationPart> truncationParts() {
    // The files yield 6, 2 and 5 parts, so the suite has 13 parameterised cases.
    const std::pair<const char*, int> files[] = {
        {"box_cm_zup.fbx", 6}, {"shapes.obj", 2}, {"embedded_texture.fbx", 5}};
    std::vector<TruncationPart> parts;
    for (const auto& [file, count] : files) {
        for (int index = 0; index < count; ++index) {
            parts.push_back({file, index, count});
        }
    }
    return parts;
}

// gtest calls this to print a parameter. index + 1 makes the parts read as "1 of 6" up to "6 of
// 6".
void PrintTo(const TruncationPart& part, std::ostream* out) {
    *out << part.file << " part " << part.index + 1 << " of " << part.count;
}

class EveryTruncationOfAFileIsSafe : public ::testing::TestWithParam<TruncationPart> {};

TEST_P(EveryTruncationOfAFileIsSafe, Cuts) {
    const TruncationPart& part = GetParam();
    TempDir dir;
    // The library lets truncated copies of shapes.obj still load materials. The FBX files do not
    // use it.
    copyFixture("shapes.mtl", dir.file("shapes.mtl"));
    const std::string name = part.file;
    const std::string full = test::readText(importFixture(name));
    // At least one cut per remainder requires more bytes than parts.
    ASSERT_GT(full.size(), size_t(part.count)) << name;
    const std::string path = dir.file(name);
    // For a 1000-byte file in 6 parts, part 3 (index 2) cuts at lengths 2, 8, 14, and so on up to
    // 998. The full length is excluded and length 0 falls to index 0.
    for (size_t length = size_t(part.index); length < full.size(); length += size_t(part.count)) {
        test::writeText(path, full.substr(0, length));
        importDamaged(path, name + " cut at " + std::to_string(length));
    }
}

// "box_cm_zup_fbx_2_of_6" for the second part of box_cm_zup.fbx.
std::string truncationPartName(const ::testing::TestParamInfo<TruncationPart>& part) {
    std::string name = part.param.file;
    // gtest parameter names may hold only letters, digits and underscores. The cast avoids passing
    // a negative char to isalnum, which is undefined.
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "_" + std::to_string(part.param.index + 1) + "_of_" + std::to_string(part.param.count);
}

INSTANTIATE_TEST_SUITE_P(ModelImport, EveryTruncationOfAFileIsSafe, ::testing::ValuesIn(truncationParts()),
                         truncationPartName);

TEST(ModelImport, RandomBytesAreSafe) {
    TempDir dir;
    // A fixed seed makes every run use the same bytes, so a failing round repeats.
    std::mt19937 random(20240611);
    // The length is given explicitly because the header holds zero bytes, which would otherwise
    // end the literal.
    const std::string binaryFbxHeader("Kaydara FBX Binary  \x00\x1a\x00\xe8\x1c\x00\x00", 27);
    // Each round makes up to 4095 random bytes. Every third round is left bare; the others are
    // prefixed with a binary or a text FBX header, so the loader gets past its format check into
    // the noise. Each buffer is tried as both .fbx and .obj.
    for (int round = 0; round < 60; ++round) {
        std::string bytes(size_t(random() % 4096), '\0');
        for (char& c : bytes) c = char(random() & 0xff);
        if (round % 3 == 1) bytes = binaryFbxHeader + bytes;
        if (round % 3 == 2) bytes = "; FBX 7.4.0 project file\nObjects:  {\n" + bytes;
        for (const char* name : {"noise.fbx", "noise.obj"}) {
            test::writeText(dir.file(name), bytes);
            importDamaged(dir.file(name), std::string(name) + " round " + std::to_string(round));
        }
    }
}

// Small edits of valid files reach deeper into the loader than noise does.
TEST(ModelImport, MutatedFilesAreSafe) {
    TempDir dir;
    // The library lets mutated copies of shapes.obj reach material parsing.
    copyFixture("shapes.mtl", dir.file("shapes.mtl"));
    std::mt19937 random(7);
    const char* names[] = {"box_cm_zup.fbx", "embedded_texture.fbx", "shapes.obj", "pivot.fbx", "box_with_extras.fbx"};
    // 400 rounds over five fixtures give each fixture 80 independently mutated copies.
    for (int round = 0; round < 400; ++round) {
        const std::string name = names[round % 5];
        std::string text = test::readText(importFixture(name));
        // One to eight edits per copy. The loop stops early if erasures empty the text.
        const int edits = 1 + int(random() % 8);
        for (int i = 0; i < edits && !text.empty(); ++i) {
            const size_t at = random() % text.size();
            // The edits are: overwrite a byte with any value; overwrite it with one of 17 digits
            // and punctuation marks; erase up to 19 characters (possibly none); or insert one to
            // five copies of '9', '-' or ','.
            switch (random() % 4) {
                case 0: text[at] = char(random()); break;
                case 1: text[at] = "0123456789-,*{}\"\n"[random() % 17]; break;
                case 2: text.erase(at, random() % 20); break;
                default: text.insert(at, std::string(1 + random() % 5, "9-,"[random() % 3])); break;
            }
        }
        test::writeText(dir.file(name), text);
        importDamaged(dir.file(name), name + " round " + std::to_string(round));
    }
}

}  // namespace
}  // namespace kivo
