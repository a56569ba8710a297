// An OBJ/MTL export read back through the model importer keeps what the editor wrote.
#include <gtest/gtest.h>

#include <map>

#include "io/model_import.h"
#include "io/obj_export.h"
#include "scene/image.h"
#include "scene/primitives.h"
#include "support/test_support.h"

namespace kivo {
namespace {

// An L-shaped hexagon: an n-gon that is not convex.
Mesh lShape() {
    // The six corners are listed in order around the outline, with one UV per corner at half the
    // position, so (2,0) maps to (1,0). The corner at (1,1) is the reflex one that makes the face
    // non-convex.
    Mesh m;
    for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(2, 0, 0), glm::vec3(2, 1, 0), glm::vec3(1, 1, 0),
                        glm::vec3(1, 2, 0), glm::vec3(0, 2, 0)})
        m.addVertex(p);
    m.addFace({0, 1, 2, 3, 4, 5}, {{0, 0}, {1, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0.5f, 1}, {0, 1}});
    return m;
}

Scene sourceScene() {
    Scene scene;
    Material red;
    red.name = "Red Brick";
    red.baseColor = glm::vec4(0.75f, 0.125f, 0.25f, 1);
    // Only Red Brick gets a texture. The first test later expects width 8 and the same pixel bytes
    // back from the file written beside the OBJ.
    red.baseColorTexture = scene.addTexture(Texture{"brick.png", makeCheckerTexture(8, 2), ""});
    scene.materials.push_back(red);
    Material blue;
    blue.name = "Blue";
    blue.baseColor = glm::vec4(0.125f, 0.25f, 0.875f, 1);
    scene.materials.push_back(blue);

    SceneObject* box = scene.addObject(ObjectType::Mesh, "Box");
    *box->mesh = makeCube(2);
    box->material = 0;
    box->transform.position = glm::vec3(3, 0, 0);
    SceneObject* mirrored = scene.addObject(ObjectType::Mesh, "Mirrored");
    *mirrored->mesh = makeCube(1);
    mirrored->material = 1;
    // The negative x scale gives a negative determinant (-1 × 2 × 1 = -2), which mirrors the cube.
    // The second test expects its faces still to point outward after the round trip.
    mirrored->transform.scale = glm::vec3(-1, 2, 1);
    mirrored->transform.position = glm::vec3(-3, 0, 0);
    SceneObject* flat = scene.addObject(ObjectType::Mesh, "Ell");
    *flat->mesh = lShape();
    flat->material = 1;
    scene.addObject(ObjectType::Light, "Sun");  // not a mesh: not exported
    return scene;
}

// Linear search by name that returns null when nothing matches, so callers assert on the result
// before they dereference it.
const SceneObject* byName(const Scene& scene, const std::string& name) {
    for (const auto& object : scene.objects)
        if (object->name == name) return object.get();
    return nullptr;
}

TEST(ObjRoundTrip, ImportGivesBackObjectsCountsMaterialsAndTextures) {
    test::TempDir dir;
    const Scene source = sourceScene();
    std::string error;
    int32_t exported = 0;
    ASSERT_TRUE(exportObj(source, dir.file("export.obj"), ObjExportOptions{}, &error, &exported)) << error;
    // Box, Mirrored and Ell are counted; the light Sun is not.
    EXPECT_EQ(exported, 3);

    Scene imported;
    ImportResult result;
    ASSERT_TRUE(importModel(imported, dir.file("export.obj"), &result, &error)) << error;
    // The streamed front() is only evaluated when the expectation fails, that is when warnings is
    // not empty.
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
    ASSERT_EQ(result.meshObjectCount, 3);
    ASSERT_EQ(imported.objects.size(), 3u);

    for (const char* name : {"Box", "Mirrored", "Ell"}) {
        const SceneObject* before = byName(source, name);
        const SceneObject* after = byName(imported, name);
        ASSERT_TRUE(after) << name;
        EXPECT_EQ(after->mesh->positions.size(), before->mesh->positions.size()) << name;
        EXPECT_EQ(after->mesh->faces.size(), before->mesh->faces.size()) << name;
        ASSERT_GE(after->material, 0) << name;
        const Material& got = imported.materials[size_t(after->material)];
        const Material& want = source.materials[size_t(before->material)];
        // A base colour texture turns the imported colour white.
        const glm::vec3 expected = want.baseColorTexture >= 0 ? glm::vec3(1) : glm::vec3(want.baseColor);
        // Only r, g and b are compared, and with a 1e-4 tolerance, because the colour passes
        // through the text MTL file.
        EXPECT_NEAR(got.baseColor.r, expected.r, 1e-4) << name;
        EXPECT_NEAR(got.baseColor.g, expected.g, 1e-4) << name;
        EXPECT_NEAR(got.baseColor.b, expected.b, 1e-4) << name;
        // Only whether a texture is present is compared, because texture indices need not match
        // between the two scenes.
        EXPECT_EQ(got.baseColorTexture >= 0, want.baseColorTexture >= 0) << name;
    }
    // The n-gon stays one six-cornered face.
    EXPECT_EQ(byName(imported, "Ell")->mesh->faces[0].corners.size(), 6u);

    // The texture file written beside the OBJ is the one the material uses.
    const Material& brick = imported.materials[size_t(byName(imported, "Box")->material)];
    ASSERT_GE(brick.baseColorTexture, 0);
    const Texture& texture = imported.textures[size_t(brick.baseColorTexture)];
    ASSERT_TRUE(texture.data);
    EXPECT_EQ(texture.data->width, 8);
    // The source has just one texture, added for Red Brick, so index 0 is the one to compare
    // against.
    EXPECT_EQ(texture.data->bytes, source.textures[0].data->bytes);
}

TEST(ObjRoundTrip, MirroredObjectsKeepOutwardFaces) {
    test::TempDir dir;
    const Scene source = sourceScene();
    std::string error;
    ASSERT_TRUE(exportObj(source, dir.file("mirror.obj"), ObjExportOptions{}, &error)) << error;
    Scene imported;
    ASSERT_TRUE(importModel(imported, dir.file("mirror.obj"), nullptr, &error)) << error;
    for (const char* name : {"Box", "Mirrored"}) {
        const SceneObject* object = byName(imported, name);
        ASSERT_TRUE(object);
        const Mesh& mesh = *object->mesh;
        glm::vec3 centre(0);
        for (const glm::vec3& p : mesh.positions) centre += p;
        // Mean of the vertex positions. On a box, each face's centre lies on the side of this
        // point that its normal faces.
        centre /= float(mesh.positions.size());
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            // For a face whose normal is (1,0,0) and whose centre is 0.5 along x from the
            // centroid, the dot product is 0.5. Reversed winding would give -0.5 and fail the
            // check.
            EXPECT_GT(glm::dot(mesh.faceNormal(f), mesh.faceCenter(f) - centre), 0.0f) << name << " face " << f;
        }
    }
}

}  // namespace
}  // namespace kivo
