/*
 * Tests the OBJ/MTL exporter through its two entry points: buildObjText, which returns the OBJ
 * text, MTL text, object count and texture files in memory, and exportObj, which writes those
 * files next to the given OBJ path. A shared smallScene fixture is compared with exact expected
 * texts, and later tests build scenes inline. The OBJ output is read back with parseObj to check
 * geometry, normal direction, smoothing lines, index offsets, unique names, texture naming,
 * handling of non-finite values and locale-independent number formatting. Only the locale test
 * changes process-wide state, and it restores that state before its checks.
 */
#include "io/obj_export.h"

#include <chrono>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_meshes.h"

#include "scene/image.h"
#include "scene/primitives.h"
#include "scene/scene.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using test::addMesh;

// A textured quad object and a smooth triangle with a two-corner face and an unused vertex.
Scene smallScene() {
    Scene scene;
    // Texture index 0; paint.baseColorTexture points here, so the MTL gets a map_Kd line and the
    // result lists one texture file.
    scene.textures.push_back({"wood.png", makeCheckerTexture(4, 2), ""});
    Material paint;
    paint.name = "Red Paint";
    paint.baseColor = {1, 0, 0, 1};
    paint.baseColorTexture = 0;
    Material unused;
    unused.name = "Unused";
    // "Unused" is never assigned to a mesh, so kSmallMtl has only the Red_Paint block.
    scene.materials = {paint, unused};

    Mesh quad;
    // The quad lies in the y=0 plane; the object position {2,0,0} shifts every written x by 2,
    // giving the "v 2 0 0" to "v 2 0 -1" lines.
    for (glm::vec3 p : {glm::vec3(0, 0, 0), {1, 0, 0}, {1, 0, -1}, {0, 0, -1}}) quad.addVertex(p);
    quad.addFace({0, 1, 2, 3}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // The name "my quad" is written as "o my_quad"; the trailing 0 assigns material 0.
    addMesh(scene, "my quad", std::move(quad), 0)->transform.position = {2, 0, 0};

    Mesh tri;
    for (glm::vec3 p : {glm::vec3(0, 0, 0), {0, 1, 0}, {0, 0, 1}, {5, 5, 5}}) tri.addVertex(p);
    // The expected text has no f line for this two-corner face, only the triangle's, and the
    // unused vertex {5,5,5} is still written as a v line.
    tri.addFace({0, 1});
    // Empty UVs with the smooth flag: the face is written with "v//vn" corners after "s 1".
    tri.addFace({0, 1, 2}, {}, true);
    addMesh(scene, "Tri", std::move(tri));
    // A camera is not a mesh, so objectCount is 2 and no "o Camera" appears.
    scene.addObject(ObjectType::Camera, "Camera");
    return scene;
}

// OBJ indices are global, so Tri's corners start at 5 after the quad's four vertices. Its normal
// is index 2 in the shared vn table: cross((0,1,0),(0,0,1)) = (1,0,0).
const char* const kSmallObj =
    "# Exported by KIVO 3D Studio 0.1.0\n"
    "# Units: meters, +Y up\n"
    "mtllib scene.mtl\n"
    "o my_quad\n"
    "v 2 0 0\n"
    "v 3 0 0\n"
    "v 3 0 -1\n"
    "v 2 0 -1\n"
    "usemtl Red_Paint\n"
    "s off\n"
    "vn 0 1 0\n"
    "vt 0 0\n"
    "vt 1 0\n"
    "vt 1 1\n"
    "vt 0 1\n"
    "f 1/1/1 2/2/1 3/3/1 4/4/1\n"
    "o Tri\n"
    "v 0 0 0\n"
    "v 0 1 0\n"
    "v 0 0 1\n"
    "v 5 5 5\n"
    "s off\n"
    "s 1\n"
    "vn 1 0 0\n"
    "f 5//2 6//2 7//2\n";

// Ns 250 and Ns 810 (for roughness 0.1 in a later test) both fit 1000·(1−roughness)²: 1000·0.5² =
// 250 and 1000·0.9² = 810. Pr and Pm carry roughness and metallic directly.
const char* const kSmallMtl =
    "# Exported by KIVO 3D Studio 0.1.0\n"
    "\n"
    "newmtl Red_Paint\n"
    "Kd 1 0 0\n"
    "Ka 0 0 0\n"
    "Ks 0.04 0.04 0.04\n"
    "Ns 250\n"
    "d 1\n"
    "illum 2\n"
    "Pr 0.5\n"
    "Pm 0\n"
    "map_Kd wood.png\n";

TEST(ObjExport, SmallSceneExactText) {
    const Scene scene = smallScene();
    // Default options export every mesh object; "scene.mtl" is used both in the mtllib line and as
    // mtlFileName.
    const ObjExportResult result = buildObjText(scene, {}, "scene.mtl");
    EXPECT_EQ(result.objText, kSmallObj);
    EXPECT_EQ(result.mtlText, kSmallMtl);
    EXPECT_EQ(result.mtlFileName, "scene.mtl");
    EXPECT_EQ(result.objectCount, 2);
    ASSERT_EQ(result.textureFiles.size(), 1u);
    EXPECT_EQ(result.textureFiles[0].fileName, "wood.png");
    // Compares the data pointers, so the result refers to the scene's own texture data.
    EXPECT_EQ(result.textureFiles[0].data, scene.textures[0].data);
}

TEST(ObjExport, WritesObjMtlAndTexturesBesideEachOther) {
    const Scene scene = smallScene();
    test::TempDir dir;
    std::string error;
    int32_t count = -1;
    // The MTL and texture file names come out beside scene.obj, with the MTL named after the OBJ's
    // stem.
    ASSERT_TRUE(exportObj(scene, dir.file("scene.obj"), {}, &error, &count)) << error;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(test::readText(dir.file("scene.obj")), kSmallObj);
    EXPECT_EQ(test::readText(dir.file("scene.mtl")), kSmallMtl);
    const auto& png = scene.textures[0].data->bytes;
    EXPECT_EQ(test::readBytes(dir.file("wood.png")), std::vector<unsigned char>(png.begin(), png.end()));
    // No temporary file may remain next to the output after a successful export.
    EXPECT_FALSE(test::fileExists(dir.file("scene.obj.tmp")));

    // Selected only: just the triangle, which uses no material, so no MTL reference.
    ObjExportOptions options;
    options.selectedOnly = true;
    // The ids include the camera as well as the triangle; only the mesh counts toward the exported
    // objects.
    options.objectIds = {scene.objects[1]->id, scene.objects[2]->id};
    ASSERT_TRUE(exportObj(scene, dir.file("tri.obj"), options, &error, &count)) << error;
    EXPECT_EQ(count, 1);
    const std::string tri = test::readText(dir.file("tri.obj"));
    EXPECT_EQ(tri.find("mtllib"), std::string::npos);
    // With the quad left out, the triangle's vertex and normal indices restart at 1.
    EXPECT_NE(tri.find("f 1//1 2//1 3//1\n"), std::string::npos) << tri;
    EXPECT_FALSE(test::fileExists(dir.file("tri.mtl")));
}

TEST(ObjExport, NothingToExportFailsWithoutWriting) {
    struct Case {
        bool selectedOnly;
        std::vector<int32_t> ids;
        const char* message;
    };
    // Each case leaves count at its initial -1, so the out-parameter is only set on success.
    const Case cases[] = {
        {false, {}, "The scene contains no mesh objects."},
        {true, {}, "No mesh objects are selected."},
        {true, {2}, "No mesh objects are selected."},  // a camera
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.addObject(ObjectType::Light, "Light");
        scene.addObject(ObjectType::Camera, "Camera");
        ObjExportOptions options;
        options.selectedOnly = c.selectedOnly;
        options.objectIds = c.ids;
        test::TempDir dir;
        std::string error;
        int32_t count = -1;
        EXPECT_FALSE(exportObj(scene, dir.file("out.obj"), options, &error, &count));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(count, -1);
        EXPECT_FALSE(test::fileExists(dir.file("out.obj")));
    }
}

TEST(ObjExport, WriteFailureReportsTheWriter) {
    const Scene scene = smallScene();
    test::TempDir dir;
    std::string error;
    // The parent folder does not exist, so opening the file fails. rfind(prefix, 0) == 0 is a
    // starts-with test on the message.
    EXPECT_FALSE(exportObj(scene, dir.file("no-folder/scene.obj"), {}, &error));
    EXPECT_EQ(error.rfind("Cannot open file for writing: ", 0), 0u) << error;
}

// Parsed "v", "vn" and "f" lines of an OBJ text (face corners as 0-based vertex and normal).
struct ObjGeometry {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<std::vector<std::pair<int, int>>> faces;
};

// Lines whose tag is not v, vn or f are ignored. For a corner such as "5//2", stoi reads the
// leading 5, and the text after the last slash gives 2, which makes the pair (4, 1). A corner with
// no slash has rfind return npos; npos+1 wraps to 0, so both indices come from the whole corner.
ObjGeometry parseObj(const std::string& text) {
    ObjGeometry geometry;
    std::istringstream lines(text);
    // The classic locale keeps '.' as the decimal point whatever the global locale is.
    lines.imbue(std::locale::classic());
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        in.imbue(std::locale::classic());
        std::string tag;
        in >> tag;
        glm::vec3 v;
        if (tag == "v" && in >> v.x >> v.y >> v.z) geometry.positions.push_back(v);
        if (tag == "vn" && in >> v.x >> v.y >> v.z) geometry.normals.push_back(v);
        if (tag == "f") {
            std::vector<std::pair<int, int>> face;
            std::string corner;
            while (in >> corner) {
                const size_t last = corner.rfind('/');
                face.emplace_back(std::stoi(corner) - 1, std::stoi(corner.substr(last + 1)) - 1);
            }
            geometry.faces.push_back(face);
        }
    }
    return geometry;
}

// Written faces must face the way their written normals point, for any placement.
TEST(ObjExport, FacesStayOutwardUnderMirroringTransforms) {
    // Each entry is position, rotation and scale. Combined with the parent's z-flip, the negative
    // scales give an odd or even number of mirrorings, so both handednesses of the world matrix
    // are covered.
    const Transform transforms[] = {
        {},
        {{0, 0, 0}, {0, 0, 0}, {-1, 1, 1}},
        {{1, 2, 3}, {20, 40, 60}, {1, -2, 3}},
        {{0, 0, 0}, {0, 90, 0}, {-1, -1, -1}},
        {{0, 0, 0}, {10, 0, 0}, {0.001f, 5, 1}},
    };
    for (const Transform& transform : transforms) {
        Scene scene;
        SceneObject* parent = scene.addObject(ObjectType::SpawnPoint, "Parent");
        parent->transform.scale = {1, 1, -1};
        SceneObject* cube = addMesh(scene, "Cube", makeCube(2.0f));
        cube->transform = transform;
        // The final false is passed through to setParent together with the parent's mirroring
        // scale.
        ASSERT_TRUE(scene.setParent(cube->id, parent->id, false));
        const ObjGeometry obj = parseObj(buildObjText(scene, {}, "x.mtl").objText);
        ASSERT_EQ(obj.positions.size(), 8u);
        ASSERT_EQ(obj.faces.size(), 6u);
        for (const auto& face : obj.faces) {
            ASSERT_EQ(face.size(), 4u);
            // Newell's method: the summed terms point along the polygon's normal in its winding
            // direction, whatever the vertex order in the plane.
            glm::vec3 newell(0.0f);
            for (size_t i = 0; i < face.size(); ++i) {
                const glm::vec3 p = obj.positions.at(size_t(face[i].first));
                const glm::vec3 q = obj.positions.at(size_t(face[(i + 1) % face.size()].first));
                newell += glm::vec3((p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y));
            }
            const glm::vec3 written = obj.normals.at(size_t(face[0].second));
            EXPECT_NEAR(glm::length(written), 1.0f, 1e-5f);
            // A dot product above 0.999 allows about 2.6 degrees between the winding normal and
            // the written unit normal.
            EXPECT_GT(glm::dot(glm::normalize(newell), written), 0.999f)
                << "scale " << transform.scale.x << " " << transform.scale.y << " " << transform.scale.z;
        }
    }
}

// A flattened object (a zero scale) still gets finite, meaningful normals.
TEST(ObjExport, SingularWorldMatrixGivesFiniteNormals) {
    Scene scene;
    // A zero x scale collapses the cube into the x=0 plane, so its world matrix cannot be
    // inverted.
    addMesh(scene, "Flat", makeCube(2.0f))->transform.scale = {0, 1, 1};
    Mesh smooth = makeCube(2.0f);
    smooth.setSmooth(true);
    // An all-zero scale on a smooth cube exercises the smooth-normal path with every position at
    // one point.
    addMesh(scene, "All zero", std::move(smooth))->transform.scale = {0, 0, 0};
    const std::string text = buildObjText(scene, {}, "x.mtl").objText;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    const ObjGeometry obj = parseObj(text);
    // The flattened cube's side faces (+X and -X, faces 2 and 3) keep their directions.
    EXPECT_EQ(obj.normals.at(size_t(obj.faces[2][0].second)), glm::vec3(1, 0, 0));
    EXPECT_EQ(obj.normals.at(size_t(obj.faces[3][0].second)), glm::vec3(-1, 0, 0));
    for (const glm::vec3& n : obj.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
}

TEST(ObjExport, MaterialNamesAreUniqueAmongUsedMaterials) {
    Scene scene;
    for (const char* name : {"my mat", "my_mat", "Material", "Unused", "Material", "", "my_mat_1"}) {
        Material material;
        material.name = name;
        scene.materials.push_back(material);
    }
    // Material indices in mesh order; material 3 ("Unused") is never used and gets no newmtl
    // block.
    for (int32_t index : {4, 0, 1, 2, 5, 6, 2}) addMesh(scene, "M", makePlane(1.0f), index);
    const ObjExportResult result = buildObjText(scene, {}, "x.mtl");

    std::vector<std::string> newmtl;
    std::istringstream mtl(result.mtlText);
    for (std::string line; std::getline(mtl, line);) {
        if (line.rfind("newmtl ", 0) == 0) newmtl.push_back(line.substr(7));
    }
    // Blocks follow material index order 0,1,2,4,5,6. "my mat" takes my_mat, so "my_mat" becomes
    // my_mat_1, the second "Material" becomes Material_1, "" becomes unnamed, and "my_mat_1" is
    // already taken, so it becomes my_mat_1_1.
    EXPECT_EQ(newmtl, (std::vector<std::string>{"my_mat", "my_mat_1", "Material", "Material_1", "unnamed",
                                                "my_mat_1_1"}));

    std::vector<std::string> usemtl;
    std::istringstream obj(result.objText);
    for (std::string line; std::getline(obj, line);) {
        if (line.rfind("usemtl ", 0) == 0) usemtl.push_back(line.substr(7));
    }
    // One usemtl per mesh in mesh order: index 4 → Material_1, 0 → my_mat, …, and the repeated
    // index 2 → Material.
    EXPECT_EQ(usemtl, (std::vector<std::string>{"Material_1", "my_mat", "my_mat_1", "Material", "unnamed",
                                                "my_mat_1_1", "Material"}));
}

TEST(ObjExport, SmoothGroupsVertexOffsetsAndSharedTables) {
    Scene scene;
    Mesh mesh = makeCube(2.0f);
    mesh.faces.edit()[1].smooth = true;
    mesh.faces.edit()[2].smooth = true;
    mesh.faces.edit()[5].smooth = true;
    // Faces 1, 2 and 5 are smooth, so the first cube's s lines change at faces 1, 3 and 5.
    addMesh(scene, "First", mesh);
    addMesh(scene, "Second", makeCube(2.0f))->transform.position = {10, 0, 0};
    const std::string text = buildObjText(scene, {}, "x.mtl").objText;

    std::vector<std::string> smoothLines;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Keeps s lines whole and reduces f lines to their tag, so the check covers only where
        // smoothing lines fall among faces.
        if (line[0] == 's' || line[0] == 'f') smoothLines.push_back(line.substr(0, line[0] == 'f' ? 1 : line.size()));
    }
    EXPECT_EQ(smoothLines, (std::vector<std::string>{"s off", "f", "s 1", "f", "f", "s off", "f", "f", "s 1", "f",
                                                      "s off", "f", "f", "f", "f", "f", "f"}));
    // The second cube's corners continue after the first cube's 8 vertices; its flat normals
    // and UVs were already written for the first cube.
    EXPECT_NE(text.find("o Second\n"), std::string::npos);
    const std::string second = text.substr(text.find("o Second\n"));
    EXPECT_EQ(second.find("vt "), std::string::npos);
    // 13 shows the offset of 8 from the first cube; vt index 1 refers to the UV table written for
    // the first cube.
    EXPECT_NE(second.find("f 13/1/"), std::string::npos) << second;
    const ObjGeometry obj = parseObj(text);
    EXPECT_EQ(obj.positions.size(), 16u);
    // The second cube's first vertex is the 2-unit cube's corner (-1,-1,-1) moved by {10,0,0}.
    EXPECT_EQ(obj.positions[8], glm::vec3(9, -1, -1));
}

TEST(ObjExport, TextureFilesAndMapLines) {
    Scene scene;
    std::shared_ptr<const TextureData> woodA = makeCheckerTexture(4, 2);
    std::shared_ptr<const TextureData> woodB = makeCheckerTexture(4, 1);
    std::shared_ptr<const TextureData> photo = createTextureData("image/jpeg", {0xFF, 0xD8, 0xFF, 0xD9}, 1, 1);
    // The textures cover a name without an extension, a name that collides once an extension is
    // added, a name with a space and a .jpeg extension, an empty name and null data.
    scene.textures = {{"Wood", woodA, ""}, {"Wood.png", woodB, ""}, {"Holiday Photo.jpeg", photo, ""},
                      {"", makeCheckerTexture(2, 1), ""}, {"No data", nullptr, ""}};
    struct Case {
        int32_t texture;
        glm::vec2 scale;
        glm::vec2 offset;
        const char* mapLine;  // null when none
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0, {1, 1}, {0, 0}, "map_Kd Wood.png\n"},
        {0, {2, 2}, {0, 0}, "map_Kd -o 0 -1 0 -s 2 2 1 Wood.png\n"},  // same texture: one file
        {1, {1, 1}, {0.25f, 0.5f}, "map_Kd -o 0.25 -0.5 0 -s 1 1 1 Wood_1.png\n"},
        {2, {1, nan}, {0, 0}, "map_Kd -o 0 0 0 -s 1 1 1 Holiday_Photo.jpg\n"},
        {3, {1, 1}, {0, 0}, "map_Kd texture.png\n"},
        {4, {1, 1}, {0, 0}, nullptr},
        {9, {1, 1}, {0, 0}, nullptr},
    };
    for (const Case& c : cases) {
        Material material;
        material.name = "M" + std::to_string(scene.materials.size());
        material.baseColorTexture = c.texture;
        material.uvScale = c.scale;
        material.uvOffset = c.offset;
        material.uvRotationDeg = 30.0f;  // not written
        // The material index is taken before push_back, so each plane uses the material built in
        // this pass.
        addMesh(scene, "Plane", makePlane(1.0f), int32_t(scene.materials.size()));
        scene.materials.push_back(material);
    }
    const ObjExportResult result = buildObjText(scene, {}, "x.mtl");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string header = "newmtl M" + std::to_string(i) + "\n";
        const size_t start = result.mtlText.find(header);
        ASSERT_NE(start, std::string::npos);
        const size_t end = result.mtlText.find("newmtl", start + header.size());
        // A block with no following newmtl keeps the rest of the text, since npos as a length
        // reaches the end.
        const std::string block = result.mtlText.substr(start, end == std::string::npos ? end : end - start);
        if (cases[i].mapLine) {
            EXPECT_NE(block.find(cases[i].mapLine), std::string::npos) << block;
        } else {
            EXPECT_EQ(block.find("map_Kd"), std::string::npos) << block;
        }
    }
    // Four files: texture 0 is written once although two materials use it, and textures 4 and 9
    // add none.
    ASSERT_EQ(result.textureFiles.size(), 4u);
    EXPECT_EQ(result.textureFiles[0].fileName, "Wood.png");
    EXPECT_EQ(result.textureFiles[1].fileName, "Wood_1.png");
    EXPECT_EQ(result.textureFiles[2].fileName, "Holiday_Photo.jpg");
    EXPECT_EQ(result.textureFiles[3].fileName, "texture.png");
    EXPECT_EQ(result.textureFiles[2].data, photo);

    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(exportObj(scene, dir.file("textures.obj"), {}, &error)) << error;
    for (const char* name : {"Wood.png", "Wood_1.png", "Holiday_Photo.jpg", "texture.png", "textures.mtl"}) {
        EXPECT_TRUE(test::fileExists(dir.file(name))) << name;
    }
    EXPECT_EQ(test::readBytes(dir.file("Holiday_Photo.jpg")), (std::vector<unsigned char>{0xFF, 0xD8, 0xFF, 0xD9}));
}

// Many textures and materials of one name get numbered names without searching from 1 each time.
TEST(ObjExport, ManyEqualNamesStayUniqueAndFast) {
    Scene scene;
    const size_t count = 1500;
    for (size_t i = 0; i < count; ++i) {
        // Texture 1 and material 1 take "_2" names up front. The expected names show that
        // numbering then skips _2: texture_1.png, texture_2.png (preset), texture_3.png, and so on
        // up to texture_1499.png.
        scene.textures.push_back({i == 1 ? "texture_2.png" : "", makeCheckerTexture(2, 1), ""});
        Material material;
        material.name = i == 1 ? "Material_2" : "Material";
        material.baseColorTexture = int32_t(i);
        scene.materials.push_back(material);
        std::string name = "M";
        name += std::to_string(i);
        addMesh(scene, name, makePlane(1.0f), int32_t(i));
    }
    const auto start = std::chrono::steady_clock::now();
    const ObjExportResult result = buildObjText(scene, {}, "x.mtl");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(result.textureFiles.size(), count);
    EXPECT_EQ(result.textureFiles[0].fileName, "texture.png");
    EXPECT_EQ(result.textureFiles[1].fileName, "texture_2.png");
    EXPECT_EQ(result.textureFiles[2].fileName, "texture_1.png");
    EXPECT_EQ(result.textureFiles[3].fileName, "texture_3.png");
    EXPECT_EQ(result.textureFiles[count - 1].fileName, "texture_" + std::to_string(count - 1) + ".png");
    EXPECT_NE(result.mtlText.find("\nnewmtl Material_2\n"), std::string::npos);
    EXPECT_NE(result.mtlText.find("\nnewmtl Material_3\n"), std::string::npos);
    EXPECT_NE(result.mtlText.find("\nnewmtl Material_" + std::to_string(count - 1) + "\n"), std::string::npos);
    // Searching from 1 for every name takes minutes here.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(ObjExport, MaterialValuesAndNonFiniteNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Scene scene;
    Material shiny;
    shiny.name = "Shiny";
    shiny.baseColor = {0.1f, 0.2f, 0.3f, 0.5f};
    shiny.metallic = 1.0f;
    shiny.roughness = 0.1f;
    Material broken;
    broken.name = "Broken";
    // The expected Kd 0.8 0.8 0.3 and d 1 show non-finite colour parts written as 0.8 and a
    // non-finite alpha as 1. The nan metallic and inf roughness give the same Ks and Ns as the
    // defaults.
    broken.baseColor = {nan, inf, 0.3f, -inf};
    broken.metallic = nan;
    broken.roughness = inf;
    scene.materials = {shiny, broken};
    Mesh mesh = makeCube(2.0f);
    // The expected "v 0 0 1" shows the nan and inf coordinates written as 0.
    mesh.positions.edit()[0] = {nan, inf, 1.0f};
    mesh.faces.edit()[0].uvs[0] = {nan, 0.5f};
    addMesh(scene, "A", std::move(mesh), 0);
    // A nan object position must not put nan into any of this object's v lines.
    addMesh(scene, "B", makeCube(1.0f), 1)->transform.position = {nan, 0, 0};

    const ObjExportResult result = buildObjText(scene, {}, "x.mtl");
    for (const std::string* text : {&result.objText, &result.mtlText}) {
        EXPECT_EQ(text->find("nan"), std::string::npos) << *text;
        EXPECT_EQ(text->find("inf"), std::string::npos) << *text;
    }
    EXPECT_NE(result.mtlText.find("newmtl Shiny\nKd 0.1 0.2 0.3\nKa 0 0 0\nKs 1 1 1\nNs 810\nd 0.5\nillum 2\nPr "
                                  "0.1\nPm 1\n"),
              std::string::npos)
        << result.mtlText;
    EXPECT_NE(result.mtlText.find("newmtl Broken\nKd 0.8 0.8 0.3\nKa 0 0 0\nKs 0.04 0.04 0.04\nNs 250\nd 1\n"),
              std::string::npos)
        << result.mtlText;
    EXPECT_NE(result.objText.find("v 0 0 1\n"), std::string::npos);
}

TEST(ObjExport, NumberFormatIgnoresTheProcessLocale) {
    Scene scene = smallScene();
    // These values force the exponent form and six significant digits: -1234567 becomes
    // -1.23457e+06.
    scene.objects[0]->transform.position = {0.5f, -1234567.0f, 1e-7f};
    scene.materials[0].baseColor = {0.25f, 0.125f, 1.0f / 3.0f, 0.75f};
    const ObjExportResult reference = buildObjText(scene, {}, "scene.mtl");
    EXPECT_NE(reference.objText.find("v 0.5 -1.23457e+06 1e-07\n"), std::string::npos) << reference.objText;
    EXPECT_NE(reference.mtlText.find("Kd 0.25 0.125 0.333333\n"), std::string::npos) << reference.mtlText;

    // A C++ global locale with a decimal comma.
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale takes ownership of the new facet; the returned previous global locale is restored
    // right after the build.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const ObjExportResult underComma = buildObjText(scene, {}, "scene.mtl");
    std::locale::global(previous);
    EXPECT_EQ(underComma.objText, reference.objText);
    EXPECT_EQ(underComma.mtlText, reference.mtlText);

    // The C library's locale, when a comma-decimal one is installed.
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_ALL, name)) {
            switched = true;
            break;
        }
    }
    // Reaching this skip means no setlocale call succeeded, so the C locale was never changed.
    if (!switched) GTEST_SKIP() << "no comma-decimal C locale is installed";
    const ObjExportResult underCLocale = buildObjText(scene, {}, "scene.mtl");
    std::setlocale(LC_ALL, savedLocale.c_str());
    EXPECT_EQ(underCLocale.objText, reference.objText);
    EXPECT_EQ(underCLocale.mtlText, reference.mtlText);
}

TEST(ObjExport, SafeNamesAndFloatFormat) {
    // Spaces and control whitespace become underscores, while dots, slashes and non-ASCII bytes
    // are kept as they are.
    EXPECT_EQ(objSafeName(""), "unnamed");
    EXPECT_EQ(objSafeName("my cube"), "my_cube");
    EXPECT_EQ(objSafeName("a\tb\rc\nd"), "a_b_c_d");
    EXPECT_EQ(objSafeName("Cube.001/é"), "Cube.001/é");
    struct Case {
        float value;
        const char* text;
    };
    // appendFloat adds a leading space and uses six significant digits. It switches to exponent
    // form at 1e6 and below 1e-4, and it keeps the sign of −0.
    for (const Case& c : {Case{0.0f, " 0"}, Case{-0.0f, " -0"}, Case{1.5f, " 1.5"}, Case{100000.0f, " 100000"},
                          Case{1000000.0f, " 1e+06"}, Case{0.0001f, " 0.0001"}, Case{0.00001f, " 1e-05"},
                          Case{0.1f, " 0.1"}, Case{123456789.0f, " 1.23457e+08"}}) {
        std::string text = "x";
        appendFloat(text, c.value);
        EXPECT_EQ(text, std::string("x") + c.text);
    }
}

}  // namespace
}  // namespace kivo
