// Scenes and comparisons shared by the scene file tests.
#pragma once

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "io/scene_file_reader.h"
#include "scene/image.h"

namespace kivo::test {

// Encodes a width × height RGB image as a JPEG at quality 90 with stb_image_write and wraps the
// encoded bytes as texture data. Because the pixels are generated rather than decoded, the
// texture's content depends only on the two sizes.
inline std::shared_ptr<const TextureData> makeJpegTexture(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    // Each byte is its index times 13, truncated to 8 bits. For example, index 20 gives 260, which
    // is stored as 4, so neighbouring bytes differ.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13);
    std::vector<uint8_t> jpeg;
    // The lambda captures nothing, so it can serve as the encoder's plain function callback. It
    // forwards every chunk to appendToByteVector with &jpeg as the context, which collects the
    // whole JPEG in jpeg.
    stbi_write_jpg_to_func([](void* context, void* data, int size) { appendToByteVector(context, data, size); },
                           &jpeg, width, height, 3, pixels.data(), 90);
    return makeTextureData(std::move(jpeg), nullptr);
}

// Every object type, parents (one listed before its parent), materials with and without
// textures, a PNG and a JPEG texture, meshes with and without UVs.
inline Scene makeFullScene() {
    Scene scene;
    // Texture 0 is the PNG checker and texture 1 the JPEG. The material "Textured" below refers to
    // index 1, so reordering these pushes changes which image it uses.
    scene.textures.push_back(Texture{"Brick Wall.png", makeCheckerTexture(8, 2), ""});
    scene.textures.push_back(Texture{"photo.jpg", makeJpegTexture(5, 3), ""});

    Material plain;
    plain.name = "Plain";
    plain.baseColor = glm::vec4(0.1f, 0.2f, 0.3f, 0.4f);
    plain.metallic = 0.25f;
    plain.roughness = 0.75f;
    scene.materials.push_back(plain);
    Material textured;
    textured.name = "Textured";
    textured.baseColorTexture = 1;
    textured.uvScale = glm::vec2(2.0f, -3.5f);
    // Values such as 1e-7 and the negative scale make the round trip prove exact float storage,
    // because expectScenesEqual compares every float with EXPECT_EQ and no tolerance.
    textured.uvOffset = glm::vec2(0.125f, 1e-7f);
    textured.uvRotationDeg = 33.3f;
    scene.materials.push_back(textured);

    // Id 5 is added before id 2 and is later parented to it, so a child precedes its parent in the
    // object list. The name carries a two-byte UTF-8 sequence.
    SceneObject* child = scene.addObjectWithId(5, ObjectType::Mesh, "Cube \xC3\xA4");
    child->material = 1;
    child->transform.position = glm::vec3(1.5f, -2.25f, 1e-20f);
    child->transform.rotationEulerDeg = glm::vec3(10.0f, 20.0f, -30.0f);
    child->transform.scale = glm::vec3(-2.0f, 0.5f, 3.0f);
    child->visible = false;
    Mesh& mesh = *child->mesh;
    mesh.addVertex(glm::vec3(0, 0, 0));
    mesh.addVertex(glm::vec3(1, 0, 0));
    mesh.addVertex(glm::vec3(1, 1, 0));
    mesh.addVertex(glm::vec3(0, 1, 0.3f));
    // The quad has a UV per corner and is smooth. The next face reuses vertices in reversed order,
    // with its own UVs, and is flat, so both face flags and per-face UVs are covered.
    mesh.addFace({0, 1, 2, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
    mesh.addFace({0, 2, 1}, {{0.5f, 0.5f}, {0.25f, 0.75f}, {1e-3f, 2.0f}}, false);

    SceneObject* camera = scene.addObjectWithId(2, ObjectType::Camera, "Camera");
    camera->yfovDeg = 70.0f;
    camera->znear = 0.01f;
    camera->zfar = 500.0f;

    SceneObject* light = scene.addObjectWithId(3, ObjectType::Light, "Lamp");
    light->lightType = LightType::Spot;
    light->color = glm::vec3(1.0f, 0.5f, 0.25f);
    light->intensity = 123.0f;
    light->range = 9.0f;
    light->innerConeDeg = 10.0f;
    light->outerConeDeg = 30.0f;

    scene.addObjectWithId(7, ObjectType::SpawnPoint, "Spawn");
    // Mesh object with no vertices or faces, which exercises the empty-mesh path.
    SceneObject* empty = scene.addObjectWithId(9, ObjectType::Mesh, "Empty");
    empty->material = -7;  // kept as it is: negative means none
    SceneObject* triangle = scene.addObjectWithId(11, ObjectType::Mesh, "Triangle");
    triangle->mesh->addVertex(glm::vec3(0.1f, 0.2f, 0.3f));
    triangle->mesh->addVertex(glm::vec3(4, 5, 6));
    triangle->mesh->addVertex(glm::vec3(-7, 8, 9));
    // An empty UV list gives a face without UVs, so this is the mesh without UVs.
    triangle->mesh->addFace({2, 1, 0}, {}, true);

    // Cube (5) goes under Camera (2), then Lamp (3) under Cube, which makes a two-level chain.
    // EXPECT_TRUE is used because gtest's ASSERT macros can only appear in functions returning
    // void, and this one returns a Scene.
    EXPECT_TRUE(scene.setParent(5, 2, false));
    EXPECT_TRUE(scene.setParent(3, 5, false));
    // Set one above the highest id used (11), so the comparison also covers the stored next id.
    scene.nextObjectId = 12;
    return scene;
}

inline void expectTexturesEqual(const Texture& a, const Texture& b) {
    EXPECT_EQ(a.name, b.name);
    // If only one side has data, the ASSERT returns from this helper before either pointer is
    // dereferenced.
    ASSERT_EQ(bool(a.data), bool(b.data));
    if (!a.data) return;
    EXPECT_EQ(a.data->bytes, b.data->bytes);
    EXPECT_EQ(a.data->mimeType, b.data->mimeType);
    EXPECT_EQ(a.data->width, b.data->width);
    EXPECT_EQ(a.data->height, b.data->height);
}

inline void expectMeshesEqual(const Mesh& a, const Mesh& b) {
    EXPECT_EQ(a.positions, b.positions);
    // Face counts are asserted first, so indexing b.faces by a's indices stays in range. Each face
    // failure names its index.
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (size_t f = 0; f < a.faces.size(); ++f) {
        EXPECT_EQ(a.faces[f].corners, b.faces[f].corners) << "face " << f;
        EXPECT_EQ(a.faces[f].uvs, b.faces[f].uvs) << "face " << f;
        EXPECT_EQ(a.faces[f].smooth, b.faces[f].smooth) << "face " << f;
    }
}

// Every field of the scene, texture paths excepted (they depend on where the file was saved).
inline void expectScenesEqual(const Scene& a, const Scene& b) {
    // Each list's size is asserted before the element loop, so b is never indexed past its end.
    ASSERT_EQ(a.textures.size(), b.textures.size());
    for (size_t i = 0; i < a.textures.size(); ++i) expectTexturesEqual(a.textures[i], b.textures[i]);
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i) {
        const Material& x = a.materials[i];
        const Material& y = b.materials[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.baseColor, y.baseColor);
        EXPECT_EQ(x.metallic, y.metallic);
        EXPECT_EQ(x.roughness, y.roughness);
        EXPECT_EQ(x.baseColorTexture, y.baseColorTexture);
        EXPECT_EQ(x.uvScale, y.uvScale);
        EXPECT_EQ(x.uvOffset, y.uvOffset);
        EXPECT_EQ(x.uvRotationDeg, y.uvRotationDeg);
    }
    ASSERT_EQ(a.objects.size(), b.objects.size());
    for (size_t i = 0; i < a.objects.size(); ++i) {
        const SceneObject& x = *a.objects[i];
        const SceneObject& y = *b.objects[i];
        // Every failure inside this iteration is tagged with the object's name.
        SCOPED_TRACE(x.name);
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.type, y.type);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.parent, y.parent);
        EXPECT_EQ(x.visible, y.visible);
        EXPECT_EQ(x.transform.position, y.transform.position);
        EXPECT_EQ(x.transform.rotationEulerDeg, y.transform.rotationEulerDeg);
        EXPECT_EQ(x.transform.scale, y.transform.scale);
        EXPECT_EQ(x.material, y.material);
        EXPECT_EQ(x.yfovDeg, y.yfovDeg);
        EXPECT_EQ(x.znear, y.znear);
        EXPECT_EQ(x.zfar, y.zfar);
        EXPECT_EQ(x.lightType, y.lightType);
        EXPECT_EQ(x.color, y.color);
        EXPECT_EQ(x.intensity, y.intensity);
        EXPECT_EQ(x.range, y.range);
        EXPECT_EQ(x.innerConeDeg, y.innerConeDeg);
        EXPECT_EQ(x.outerConeDeg, y.outerConeDeg);
        // The mesh pointers must agree on being set before the meshes are compared, so a missing
        // mesh stops this helper instead of being dereferenced.
        ASSERT_EQ(bool(x.mesh), bool(y.mesh));
        if (x.mesh) expectMeshesEqual(*x.mesh, *y.mesh);
    }
    EXPECT_EQ(a.nextObjectId, b.nextObjectId);
}

// Compares every orbit camera field exactly, with the projection flag included.
inline void expectCamerasEqual(const OrbitCamera& a, const OrbitCamera& b) {
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.yawDeg, b.yawDeg);
    EXPECT_EQ(a.pitchDeg, b.pitchDeg);
    EXPECT_EQ(a.fovDeg, b.fovDeg);
    EXPECT_EQ(a.orthographic, b.orthographic);
}

}  // namespace kivo::test
