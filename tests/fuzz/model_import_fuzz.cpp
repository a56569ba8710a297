// libFuzzer entry point for model import. The first byte chooses what the rest is:
//   0  an FBX file, imported with importModel (read by the separate reader process);
//   1  an OBJ file, imported with importModel; text after a line "#MTL" is the MTL file of the
//      same name beside it;
//   2  the reader's output itself, given to the decoder that treats it as untrusted, and what
//      decodes is added to a scene.
// Every import must end in success with new objects, or in one message with the scene as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <unistd.h>

#include "io/imported_model.h"
#include "io/model_import.h"

namespace {

// Made once, removed at exit; a plain array so that it outlives every exit handler.
char scratchName[] = "/tmp/kivo-import-fuzz-XXXXXX";

std::string scratchFolder() {
    static const bool made = [] {
        if (!::mkdtemp(scratchName)) std::abort();
        std::atexit([] { std::filesystem::remove_all(scratchName); });
        return true;
    }();
    (void)made;
    return scratchName;
}

void writeFile(const std::string& path, const char* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, std::streamsize(size));
}

void importOnce(const std::string& path) {
    kivo::Scene scene;
    scene.addObject(kivo::ObjectType::Camera, "Camera");
    kivo::ImportResult result;
    std::string error;
    // Well inside libFuzzer's time-out, so that a slow file counts as the failure it is.
    kivo::ModelReaderLimits limits;
    limits.timeoutMilliseconds = 5000;
    if (kivo::importModel(scene, path, limits, &result, &error)) {
        if (result.meshObjectCount <= 0 || scene.objects.size() != 1u + size_t(result.meshObjectCount)) {
            __builtin_trap();
        }
    } else if (error.empty() || scene.objects.size() != 1u || scene.nextObjectId != 2) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* body = reinterpret_cast<const char*>(data + 1);
    const size_t bodySize = size - 1;
    const std::string folder = scratchFolder();
    switch (data[0] % 3) {
        case 0:
            writeFile(folder + "/model.fbx", body, bodySize);
            importOnce(folder + "/model.fbx");
            break;
        case 1: {
            const std::string text(body, bodySize);
            const size_t split = text.find("\n#MTL\n");
            const std::string obj = text.substr(0, split);
            const std::string mtl = split == std::string::npos ? std::string() : text.substr(split + 6);
            writeFile(folder + "/model.obj", obj.data(), obj.size());
            if (split == std::string::npos) {
                ::unlink((folder + "/model.mtl").c_str());
            } else {
                writeFile(folder + "/model.mtl", mtl.data(), mtl.size());
            }
            importOnce(folder + "/model.obj");
            break;
        }
        default: {
            kivo::ImportedModel model;
            bool readFailure = false;
            std::string error;
            if (!kivo::decodeImportedModel(data + 1, bodySize, &model, &readFailure, &error)) {
                if (error.empty()) __builtin_trap();
                break;
            }
            kivo::Scene scene;
            kivo::ImportResult result;
            if (kivo::addImportedModel(scene, folder + "/model.obj", std::move(model), &result, &error)) {
                for (const auto& object : scene.objects) {
                    if (!object->mesh->validate(&error)) __builtin_trap();
                }
            }
            break;
        }
    }
    return 0;
}
