// GLB and OBJ export of one large smooth, UV-mapped grid, side by side with assimp's glTF 2
// binary and OBJ exporters given the same geometry as a hand-built aiScene. Prints how many
// times faster our exporters are. KIVO_SHORT_BENCH=1 uses a grid of about 100,000 triangles.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include "io/glb_export.h"
#include "io/obj_export.h"
#include "mean_time_reporter.h"
#include "scene/render_mesh.h"
#include "scene/scene.h"

namespace {

// Only a value whose first character is '1' turns short mode on; an unset variable, or any other
// value, gives the full-size grid.
bool shortMode() {
    const char* value = std::getenv(KIVO_SHORT_BENCH_ENV);
    return value && value[0] == '1';
}

// Quads per side: 708² quads are 1,002,528 triangles; 224² are 100,352.
int gridSide() {
    return shortMode() ? 224 : 708;
}

// A wavy smooth grid with one UV per corner, continuous across faces.
kivo::Mesh makeGrid(int side) {
    kivo::Mesh mesh;
    // There are n vertices per row, stored row by row, so vertex (x, z) has index z * n + x; side
    // 224 gives 225 × 225 = 50,625 vertices.
    const int n = side + 1;
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            // The height depends on both x and z, so neighbouring smooth normals differ and the
            // exporters have real normal data to write.
            mesh.addVertex({float(x) * 0.1f, 0.2f * std::sin(float(x) * 0.3f) * std::cos(float(z) * 0.2f),
                            -float(z) * 0.1f});
        }
    }
    // A UV depends only on the grid position, so the four quads sharing a vertex all give it the
    // same UV, running from 0 to 1 across the grid.
    auto uv = [&](int x, int z) { return glm::vec2(float(x) / float(side), float(z) / float(side)); };
    for (int z = 0; z < side; ++z) {
        for (int x = 0; x < side; ++x) {
            // The four corners are a, a + 1, a + 1 + n and a + n. For example, with side 2 (n =
            // 3), the quad at x = 1, z = 1 has a = 4 and corners 4, 5, 8, 7.
            const uint32_t a = uint32_t(z * n + x);
            mesh.addFace({a, a + 1, a + 1 + uint32_t(n), a + uint32_t(n)},
                         {uv(x, z), uv(x + 1, z), uv(x + 1, z + 1), uv(x, z + 1)}, true);
        }
    }
    return mesh;
}

std::string benchFolder() {
    return (std::filesystem::temp_directory_path() / "kivo-export-bench").string();
}

struct Fixture {
    kivo::Scene scene;
    std::unique_ptr<aiScene> triangles;  // for the glTF exporter: the render mesh
    std::unique_ptr<aiScene> polygons;   // for the OBJ exporter: the mesh's quads
    std::string folder = benchFolder();
};

// One node holding one mesh with one material, as assimp's exporters expect.
std::unique_ptr<aiScene> makeAiScene(const std::vector<glm::vec3>& positions, const std::vector<glm::vec3>& normals,
                                     const std::vector<glm::vec2>& uvs, const std::vector<uint32_t>& indices,
                                     unsigned cornersPerFace) {
    // assimp's scene types free their arrays with delete[] when destroyed, so every array here is
    // allocated with new and is owned by the returned scene.
    auto scene = std::make_unique<aiScene>();
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1];
    scene->mMaterials[0] = new aiMaterial();
    const aiString name("Material");
    scene->mMaterials[0]->AddProperty(&name, AI_MATKEY_NAME);
    const aiColor3D diffuse(0.8f, 0.8f, 0.8f);
    scene->mMaterials[0]->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);

    auto* mesh = new aiMesh();
    mesh->mName = "Grid";
    mesh->mMaterialIndex = 0;
    // Only a count of 3 marks triangles; any other count marks the faces as polygons.
    mesh->mPrimitiveTypes = cornersPerFace == 3 ? aiPrimitiveType_TRIANGLE : aiPrimitiveType_POLYGON;
    mesh->mNumVertices = unsigned(positions.size());
    mesh->mVertices = new aiVector3D[positions.size()];
    mesh->mNormals = new aiVector3D[positions.size()];
    // UVs are stored as 3D vectors with z = 0; the component count of 2 tells the exporters to
    // write only u and v.
    mesh->mTextureCoords[0] = new aiVector3D[positions.size()];
    mesh->mNumUVComponents[0] = 2;
    for (size_t i = 0; i < positions.size(); ++i) {
        mesh->mVertices[i] = aiVector3D(positions[i].x, positions[i].y, positions[i].z);
        mesh->mNormals[i] = aiVector3D(normals[i].x, normals[i].y, normals[i].z);
        mesh->mTextureCoords[0][i] = aiVector3D(uvs[i].x, uvs[i].y, 0.0f);
    }
    // `normals` and `uvs` must be at least as long as `positions`. Integer division drops any
    // trailing indices that do not make up a whole face.
    mesh->mNumFaces = unsigned(indices.size() / cornersPerFace);
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        aiFace& face = mesh->mFaces[f];
        face.mNumIndices = cornersPerFace;
        face.mIndices = new unsigned[cornersPerFace];
        for (unsigned c = 0; c < cornersPerFace; ++c) face.mIndices[c] = indices[f * cornersPerFace + c];
    }
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh*[1];
    scene->mMeshes[0] = mesh;

    // The root node refers to the mesh by its index, 0, in scene->mMeshes.
    scene->mRootNode = new aiNode("Grid");
    scene->mRootNode->mNumMeshes = 1;
    scene->mRootNode->mMeshes = new unsigned[1];
    scene->mRootNode->mMeshes[0] = 0;
    return scene;
}

Fixture& fixture() {
    // The lambda runs once, on the first call from any benchmark. The fixture is never deleted, so
    // it lives until the program exits.
    static Fixture* made = [] {
        auto* f = new Fixture;
        f->scene.ensureDefaultMaterial();
        kivo::SceneObject* object = f->scene.addObject(kivo::ObjectType::Mesh, "Grid");
        *object->mesh = makeGrid(gridSide());
        object->material = 0;

        // The render mesh is already triangulated with attributes per corner, so it goes to assimp
        // as triangles. `plain` copies each of its arrays into the std::vector that makeAiScene
        // takes.
        const kivo::RenderMesh render = object->mesh->buildRenderMesh();
        const auto plain = [](const auto& array) { return std::vector(array.begin(), array.end()); };
        f->triangles = makeAiScene(plain(render.positions), plain(render.normals), plain(render.uvs), plain(render.indices), 3);

        // The grid is smooth and its UVs are continuous, so every mesh vertex has one normal
        // and one UV: the quads can be handed over unchanged.
        const kivo::Mesh& mesh = *object->mesh;
        // Each face writes the UVs of its corners into this per-vertex array. A vertex shared by
        // several faces is overwritten with the same value each time.
        std::vector<glm::vec2> vertexUVs(mesh.positions.size());
        std::vector<uint32_t> quads;
        quads.reserve(mesh.faces.size() * 4);
        for (const kivo::Face& face : mesh.faces) {
            // Every face of makeGrid has exactly four corners, so a fixed count of 4 covers the
            // whole mesh.
            for (size_t c = 0; c < 4; ++c) {
                vertexUVs[face.corners[c]] = face.uvs[c];
                quads.push_back(face.corners[c]);
            }
        }
        // vertexNormals gives one normal per mesh vertex, in the same order as the positions and
        // vertexUVs.
        f->polygons = makeAiScene(mesh.positions, mesh.vertexNormals(), vertexUVs, quads, 4);

        // The folder must exist before the first export writes into it.
        std::filesystem::create_directories(f->folder);
        return f;
    }();
    return *made;
}

void setCounters(benchmark::State& state) {
    // Two triangles per quad, so the full grid gives 2 × 708 × 708 = 1,002,528.
    state.counters["triangles"] = double(2 * gridSide() * gridSide());
}

void BM_GlbExportKivo(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string path = f.folder + "/kivo.glb";
    for (auto _ : state) {
        std::string error;
        // After SkipWithError the run counts as failed. MeanTimeReporter keeps no time for it, so
        // main skips this format.
        if (!kivo::exportGlbFile(f.scene, path, {}, &error)) state.SkipWithError(error.c_str());
    }
    setCounters(state);
}

void BM_GlbExportAssimp(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string path = f.folder + "/assimp.glb";
    for (auto _ : state) {
        // A fresh Exporter is made inside the timed loop, so assimp's setup is timed along with
        // the write, just as our exporter's own setup is.
        Assimp::Exporter exporter;
        if (exporter.Export(f.triangles.get(), "glb2", path) != aiReturn_SUCCESS) {
            state.SkipWithError(exporter.GetErrorString());
        }
    }
    setCounters(state);
}

void BM_ObjExportKivo(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string path = f.folder + "/kivo.obj";
    for (auto _ : state) {
        std::string error;
        if (!kivo::exportObj(f.scene, path, {}, &error)) state.SkipWithError(error.c_str());
    }
    setCounters(state);
}

void BM_ObjExportAssimp(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string path = f.folder + "/assimp.obj";
    for (auto _ : state) {
        Assimp::Exporter exporter;
        if (exporter.Export(f.polygons.get(), "obj", path) != aiReturn_SUCCESS) {
            state.SkipWithError(exporter.GetErrorString());
        }
    }
    setCounters(state);
}

BENCHMARK(BM_GlbExportKivo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlbExportAssimp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjExportKivo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjExportAssimp)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
    kivo::bench::MeanTimeReporter reporter;
    // The program exits with status 1 when the command line holds an argument that Google
    // Benchmark does not recognise.
    if (!kivo::bench::runWithReporter(&argc, argv, reporter)) return 1;

    bool slower = false;
    for (const char* format : {"Glb", "Obj"}) {
        const double ours = reporter.of(std::string("BM_") + format + "ExportKivo");
        const double theirs = reporter.of(std::string("BM_") + format + "ExportAssimp");
        // A format is left out when either side failed or was filtered out by the command line,
        // since of() then returns 0.
        if (ours <= 0.0 || theirs <= 0.0) continue;
        // For example, 30 ms for assimp against 10 ms for ours prints 3.00x; any ratio below 1
        // means our exporter was slower.
        const double ratio = theirs / ours;
        std::printf("%s export, %d triangles: %.1f ms ours, %.1f ms assimp, %.2fx faster\n", format,
                    2 * gridSide() * gridSide(), ours * 1e3, theirs * 1e3, ratio);
        // The exit status is 1 if either format came out slower, so a script running the benchmark
        // can detect it.
        slower = slower || ratio < 1.0;
    }
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing at exit.
    std::filesystem::remove_all(benchFolder(), ignored);
    return slower ? 1 : 0;
}
