// libFuzzer entry point for the scene file reader. Every input must be answered with success or
// one message, and whatever loads must save and load again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/scene_file_reader.h"
#include "io/scene_file_writer.h"

namespace {

// A folder that does not exist, so texture paths go through the containment checks but no
// file is ever read.
const std::string kSceneFolder = "/nonexistent-kivo-fuzz/Project/Scenes";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kivo::SceneFileData loaded;
    std::string error;
    std::vector<std::string> warnings;
    if (!kivo::parseSceneJson(text, &loaded, &error, &warnings, kSceneFolder)) {
        if (error.empty()) __builtin_trap();  // a failure always carries its message
        return 0;
    }
    const std::string saved = kivo::sceneToJsonText(loaded.scene, loaded.camera);
    kivo::SceneFileData reloaded;
    if (!kivo::parseSceneJson(saved, &reloaded, &error, nullptr, "")) __builtin_trap();
    if (reloaded.scene.objects.size() != loaded.scene.objects.size() ||
        reloaded.scene.textures.size() != loaded.scene.textures.size()) {
        __builtin_trap();
    }
    return 0;
}
