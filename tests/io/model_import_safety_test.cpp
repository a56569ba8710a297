// Model import on files that crash, confuse or stall the loader: each is read in the separate
// reader process, so the outcome is a clean failure or a partial success, never a crash.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "io/imported_model.h"
#include "io/model_import.h"
#include "support/model_import_support.h"
#include "support/test_support.h"

namespace kivo {
namespace {

using test::TempDir;

// A scene with content of its own, to see that failures leave it alone.
Scene sceneWithContent() {
    Scene scene;
    scene.materials.push_back(Material{});
    scene.materials.back().name = "Existing";
    scene.addObject(ObjectType::Camera, "Camera");
    return scene;
}

void expectSceneUnchanged(const Scene& scene) {
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects[0]->name, "Camera");
    EXPECT_EQ(scene.nextObjectId, 2);
    ASSERT_EQ(scene.materials.size(), 1u);
    EXPECT_TRUE(scene.textures.empty());
}

const SceneObject* objectNamed(const Scene& scene, const std::string& name) {
    for (const auto& object : scene.objects) {
        if (object->name == name) return object.get();
    }
    return nullptr;
}

const std::string kTriangleObj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nusemtl Red\nf 1/1 2/2 3/3\n";

// The box fixture with one edit to its text.
std::string editedBox(const std::string& from, const std::string& to) {
    return test::editedFixture("box_cm_zup.fbx", from, to);
}

// Files of the kinds that crash older loaders in the editor's process. Each one imports as a
// clean failure or a partial success; the MTL ones keep their geometry and later materials.
TEST(ModelImportSafety, CrashingFilesFailCleanlyOrImportWhatTheyHold) {
    struct Case {
        const char* what;
        const char* model;    // file name of the model
        std::string text;     // its content
        const char* library;  // MTL file name, or null
        const char* libraryText;
        bool mustImport;
    } cases[] = {
        {"layer element without its index array", "noindex.fbx",
         editedBox("\t\t\tUVIndex: *24 {\n\t\t\t\ta: 0,1,2,3,0,1,2,3,0,1,2,3,0,1,2,3,0,1,2,3,0,1,2,3\n\t\t\t}\n", ""),
         nullptr, nullptr, false},
        {"more material indices than polygons", "manyindices.fbx",
         editedBox("Materials: *6 {\n\t\t\t\ta: 0,0,0,0,0,1",
                   "Materials: *40 {\n\t\t\t\ta: 0,0,0,0,0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,"
                   "1,1,1,1,1,7"),
         nullptr, nullptr, false},
        {"map_Kd before the first material", "tex.obj", "mtllib tex.mtl\n" + kTriangleObj, "tex.mtl",
         "map_Kd wood.png\nnewmtl Red\nKd 1 0 0\n", true},
        {"'a' before the first material", "a.obj", "mtllib a.mtl\n" + kTriangleObj, "a.mtl",
         "a\nnewmtl Red\nKd 1 0 0\n", true},
        {"map_Kd before the first material in the MTL of the same name", "same.obj", kTriangleObj, "same.mtl",
         "map_Kd wood.png\nKd 0 1 0\nnewmtl Red\nKd 1 0 0\n", true},
        {"'a' before the first material in the MTL of the same name", "samea.obj", kTriangleObj, "samea.mtl",
         "a\nnewmtl Red\nKd 1 0 0\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        test::writeText(dir.file(c.model), c.text);
        if (c.library) test::writeText(dir.file(c.library), c.libraryText);
        Scene scene = sceneWithContent();
        ImportResult result;
        std::string error;
        if (importModel(scene, dir.file(c.model), &result, &error)) {
            EXPECT_GT(result.meshObjectCount, 0);
            EXPECT_EQ(scene.objects.size(), 1u + size_t(result.meshObjectCount));
            if (c.library) {
                // The statements before the first material are dropped; the material stays.
                const SceneObject* mesh = scene.objects.back().get();
                ASSERT_GE(mesh->material, 0);
                EXPECT_EQ(scene.materials[size_t(mesh->material)].name, "Red");
                EXPECT_EQ(scene.materials[size_t(mesh->material)].baseColor, glm::vec4(1, 0, 0, 1));
                EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
            }
        } else {
            EXPECT_FALSE(c.mustImport) << error;
            EXPECT_EQ(error.rfind(std::string("Could not read ") + c.model + ": ", 0), 0u) << error;
            expectSceneUnchanged(scene);
        }
    }
}

// Libraries the loader gives up on cost the materials, not the model.
TEST(ModelImportSafety, UnreadableMaterialLibraryCostsOnlyTheMaterials) {
    struct Case {
        const char* what;
        const char* libraryText;
        bool sameName;  // found beside the OBJ instead of through "mtllib"
    } cases[] = {
        {"a colour without numbers", "newmtl Red\nKd\n", false},
        {"a library cut short", "newmtl Red\nKd 1 0", false},
        {"a texture option without its value", "newmtl Red\nmap_Kd -bm\n", false},
        {"a spectral colour", "newmtl Red\nKa spectral\n", false},
        {"a colour without numbers, same name", "newmtl Red\nKd\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        test::writeText(dir.file("model.obj"), (c.sameName ? "" : "mtllib looks.mtl\n") + kTriangleObj);
        const std::string library = c.sameName ? "model.mtl" : "looks.mtl";
        test::writeText(dir.file(library), c.libraryText);
        Scene scene = sceneWithContent();
        ImportResult result;
        std::string error;
        ASSERT_TRUE(importModel(scene, dir.file("model.obj"), &result, &error)) << error;
        EXPECT_EQ(result.meshObjectCount, 1);
        EXPECT_EQ(result.faceCount, 1u);
        EXPECT_EQ(result.materialCount, 0);
        ASSERT_EQ(result.warnings.size(), 1u);
        EXPECT_EQ(result.warnings[0], "The material library " + library +
                                          " could not be read; the model was imported without its materials.");
        EXPECT_EQ(scene.objects.size(), 2u);
    }
}

// A byte-order mark before the first statement is not part of it.
TEST(ModelImportSafety, ByteOrderMarksAreIgnored) {
    TempDir dir;
    const std::string bom = "\xEF\xBB\xBF";
    test::writeText(dir.file("marked.obj"), bom + "mtllib marked.mtl\no Plate\n" + kTriangleObj);
    test::writeText(dir.file("marked.mtl"), bom + "newmtl Red\nKd 1 0 0\nd 0.5\n");
    Scene scene;
    ImportResult result;
    std::string error;
    ASSERT_TRUE(importModel(scene, dir.file("marked.obj"), &result, &error)) << error;
    EXPECT_TRUE(result.warnings.empty());
    const SceneObject* plate = objectNamed(scene, "Plate");
    ASSERT_TRUE(plate);
    ASSERT_EQ(scene.materials.size(), 1u);
    EXPECT_EQ(scene.materials[0].name, "Red");
    EXPECT_EQ(scene.materials[0].baseColor, glm::vec4(1, 0, 0, 0.5f));
}

std::string utf16(const std::string& ascii, bool bigEndian, bool mark) {
    std::string out = mark ? (bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) : std::string();
    for (char c : ascii) {
        out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return out;
}

// OBJ files saved as UTF-16 (with or without a byte-order mark) are read as their text.
TEST(ModelImportSafety, Utf16ObjIsRead) {
    for (const bool bigEndian : {false, true}) {
        for (const bool mark : {true, false}) {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (mark ? " endian, marked" : " endian"));
            TempDir dir;
            test::writeText(dir.file("wide.obj"), utf16("mtllib wide.mtl\no Plate\n" + kTriangleObj, bigEndian, mark));
            test::writeText(dir.file("wide.mtl"), utf16("newmtl Red\nKd 1 0 0\n", bigEndian, mark));
            Scene scene;
            ImportResult result;
            std::string error;
            ASSERT_TRUE(importModel(scene, dir.file("wide.obj"), &result, &error)) << error;
            EXPECT_EQ(result.faceCount, 1u);
            EXPECT_EQ(result.vertexCount, 3u);
            ASSERT_TRUE(objectNamed(scene, "Plate"));
            ASSERT_EQ(scene.materials.size(), 1u);
            EXPECT_EQ(scene.materials[0].baseColor, glm::vec4(1, 0, 0, 1));
        }
    }
}

// A texture whose file lies beside the model under another letter case is found, after every
// exactly named candidate.
TEST(ModelImportSafety, TextureFoundInAnotherLetterCase) {
    struct Case {
        const char* reference;  // map_Kd of the library
        const char* file;       // where the image really is, relative to the model
    } cases[] = {
        {"wood.png", "WOOD.PNG"},
        {"C:\\Art\\Wood.png", "wood.PNG"},
        {"C:\\Art\\Wood.png", "textures/WOOD.png"},
        {"maps/wood.png", "maps/Wood.png"},
    };
    const std::string image = test::readText(test::fixture("import/brick.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        test::writeText(dir.file("model.obj"), "mtllib model.mtl\n" + kTriangleObj);
        test::writeText(dir.file("model.mtl"), std::string("newmtl Red\nmap_Kd ") + c.reference + "\n");
        std::filesystem::create_directories(std::filesystem::path(dir.file(c.file)).parent_path());
        test::writeText(dir.file(c.file), image);
        Scene scene;
        ImportResult result;
        std::string error;
        ASSERT_TRUE(importModel(scene, dir.file("model.obj"), &result, &error)) << error;
        EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
        EXPECT_EQ(result.textureCount, 1);
        ASSERT_EQ(scene.materials.size(), 1u);
        EXPECT_EQ(scene.materials[0].baseColorTexture, 0);
    }
}

// The exactly named file wins over one in another letter case.
TEST(ModelImportSafety, ExactTextureNameComesFirst) {
    TempDir dir;
    test::writeText(dir.file("model.obj"), "mtllib model.mtl\n" + kTriangleObj);
    test::writeText(dir.file("model.mtl"), "newmtl Red\nmap_Kd wood.png\n");
    test::writeText(dir.file("WOOD.png"), "not an image");
    test::writeText(dir.file("wood.png"), test::readText(test::fixture("import/brick.png")));
    Scene scene;
    ImportResult result;
    std::string error;
    ASSERT_TRUE(importModel(scene, dir.file("model.obj"), &result, &error)) << error;
    EXPECT_EQ(result.textureCount, 1);
    EXPECT_TRUE(result.warnings.empty());
}

// ---- The reader process itself, played by small scripts ----

std::string writeScript(const TempDir& dir, const std::string& name, const std::string& body) {
    const std::string path = dir.file(name);
    test::writeText(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

ImportedModel oneTriangleModel(const char* skippedLibrary) {
    ImportedModel model;
    ImportedObject object;
    object.name = "Tri";
    object.mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    object.mesh.faceSizes = {3};
    object.mesh.faceFlags = {0};
    object.mesh.corners = {0, 1, 2};
    model.objects.push_back(std::move(object));
    if (skippedLibrary) model.skippedMaterialLibraries.push_back(skippedLibrary);
    return model;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    test::writeText(path, std::string(bytes.begin(), bytes.end()));
}

// Whatever ends the reader, the import fails with a message that says what happened and the
// scene stays as it was.
TEST(ModelImportSafety, ReaderFailuresBecomeMessages) {
    TempDir dir;
    test::writeText(dir.file("model.fbx"), "; FBX 7.4.0 project file\n");
    const std::vector<uint8_t> valid = encodeImportedModel(oneTriangleModel(nullptr));
    writeBytes(dir.file("cut.bin"), std::vector<uint8_t>(valid.begin(), valid.begin() + long(valid.size() / 2)));
    writeBytes(dir.file("failure.bin"), encodeReadFailure("Truncated file"));
    struct Case {
        const char* what;
        std::string program;
        std::string message;  // after "Could not read model.fbx: "
    } cases[] = {
        {"crash", writeScript(dir, "crash.sh", "kill -SEGV $$"), "the file crashed the model reader (Segmentation fault)"},
        {"abort", writeScript(dir, "abort.sh", "kill -ABRT $$"), "the file crashed the model reader (Aborted)"},
        {"killed", writeScript(dir, "killed.sh", "kill -KILL $$"),
         "the model reader was killed (it may have run out of memory)"},
        {"hang", writeScript(dir, "hang.sh", "exec sleep 20"), "reading took longer than 0.3 seconds and was stopped"},
        {"out of memory", writeScript(dir, "oom.sh", "exit 3"),
         "reading needed more than 64 MB of memory and was stopped"},
        {"other exit", writeScript(dir, "exit.sh", "exit 9"), "the model reader stopped with exit status 9"},
        {"no output", writeScript(dir, "silent.sh", "exit 0"), "the model reader returned damaged data"},
        {"garbage", writeScript(dir, "garbage.sh", "echo hello"), "the model reader returned damaged data"},
        {"cut output", writeScript(dir, "cut.sh", "cat '" + dir.file("cut.bin") + "'"),
         "the model reader returned damaged data"},
        {"loader message", writeScript(dir, "failure.sh", "cat '" + dir.file("failure.bin") + "'"), "Truncated file"},
        {"missing program", dir.file("absent-reader"), "the model reader kivo-import-worker was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelReaderLimits limits;
        limits.program = c.program;
        limits.memoryMegabytes = 64;
        // Only the hanging reader meets the short limit; the others must end on their own
        // however slowly a busy machine starts them.
        const bool hangs = std::string(c.what) == "hang";
        limits.timeoutMilliseconds = hangs ? 300 : 120000;
        Scene scene = sceneWithContent();
        ImportResult result;
        result.meshObjectCount = 42;
        std::string error;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(importModel(scene, dir.file("model.fbx"), limits, &result, &error));
        if (hangs) {
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));  // not its 20 s
        }
        EXPECT_EQ(error, "Could not read model.fbx: " + c.message);
        EXPECT_EQ(result.meshObjectCount, 42);
        expectSceneUnchanged(scene);
    }
}

// An OBJ whose first read fails in any way is read again without its material libraries; the
// second read must name a library for the model to count as saved.
TEST(ModelImportSafety, ObjIsReadAgainWithoutMaterials) {
    TempDir dir;
    test::writeText(dir.file("model.obj"), kTriangleObj);
    writeBytes(dir.file("saved.bin"), encodeImportedModel(oneTriangleModel("model.mtl")));
    writeBytes(dir.file("unsaved.bin"), encodeImportedModel(oneTriangleModel(nullptr)));
    const std::string crashFirst = "for a in \"$@\"; do [ \"$a\" = --without-materials ] && exec cat '" +
                                   dir.file("%s") + "'; done; kill -SEGV $$";
    auto script = [&](const char* name, const char* output) {
        std::string body = crashFirst;
        body.replace(body.find("%s"), 2, output);
        return writeScript(dir, name, body);
    };
    ModelReaderLimits limits;

    limits.program = script("saved.sh", "saved.bin");
    Scene scene = sceneWithContent();
    ImportResult result;
    std::string error;
    ASSERT_TRUE(importModel(scene, dir.file("model.obj"), limits, &result, &error)) << error;
    EXPECT_EQ(result.warnings,
              std::vector<std::string>{
                  "The material library model.mtl could not be read; the model was imported without its materials."});
    ASSERT_TRUE(objectNamed(scene, "Tri"));

    // Without a library left out, the crash was not the library's: the first message stands.
    limits.program = script("unsaved.sh", "unsaved.bin");
    Scene untouched = sceneWithContent();
    EXPECT_FALSE(importModel(untouched, dir.file("model.obj"), limits, &result, &error));
    EXPECT_EQ(error, "Could not read model.obj: the file crashed the model reader (Segmentation fault)");
    expectSceneUnchanged(untouched);

    // A time-out is not tried again. The limit leaves a busy machine time to start the script.
    limits.program = writeScript(dir, "count.sh", "echo x >> '" + dir.file("runs") + "'; exec sleep 30");
    limits.timeoutMilliseconds = 3000;
    EXPECT_FALSE(importModel(untouched, dir.file("model.obj"), limits, &result, &error));
    EXPECT_EQ(test::readText(dir.file("runs")), "x\n");
}

#if !defined(__SANITIZE_ADDRESS__)
// The real reader under a small memory limit, on a model that needs more: the allocation that
// fails ends the reader, not the editor. (Sanitizer builds run the reader without the limit.)
TEST(ModelImportSafety, ReaderOutOfMemoryIsAMessage) {
    TempDir dir;
    {
        std::ofstream out(dir.file("big.obj"));
        const int side = 400;  // 320,000 triangles
        for (int z = 0; z <= side; ++z) {
            for (int x = 0; x <= side; ++x) out << "v " << x << " 0 " << z << "\n";
        }
        for (int z = 0; z < side; ++z) {
            for (int x = 0; x < side; ++x) {
                const int a = z * (side + 1) + x + 1;
                out << "f " << a << " " << a + 1 << " " << a + side + 2 << "\nf " << a << " " << a + side + 2 << " "
                    << a + side + 1 << "\n";
            }
        }
    }
    ModelReaderLimits limits;
    limits.memoryMegabytes = 96;
    Scene scene = sceneWithContent();
    std::string error;
    EXPECT_FALSE(importModel(scene, dir.file("big.obj"), limits, nullptr, &error));
    EXPECT_EQ(error, "Could not read big.obj: reading needed more than 96 MB of memory and was stopped");
    expectSceneUnchanged(scene);

    // With room enough the same file imports.
    ImportResult result;
    ASSERT_TRUE(importModel(scene, dir.file("big.obj"), &result, &error)) << error;
    EXPECT_EQ(result.faceCount, 320000u);
}
#endif

}  // namespace
}  // namespace kivo
