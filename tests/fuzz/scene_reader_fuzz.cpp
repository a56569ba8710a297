// libFuzzer entry point for the scene file reader. Every input must be answered with success or
// one message, the same as reading the library's plain parse of the text gives, and whatever
// loads must save and load again.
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

// The saved text without its save time, which may differ between two saves.
std::string withoutSaveTime(std::string text) {
    const size_t at = text.find("\"savedUtc\"");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kivo::SceneFileData loaded;
    std::string error;
    std::vector<std::string> warnings;
    const bool ok = kivo::parseSceneJson(text, &loaded, &error, &warnings, kSceneFolder);
    if (!ok && error.empty()) __builtin_trap();  // a failure always carries its message

    // The streaming parse must agree with reading the whole document as JSON.
    kivo::SceneFileData plain;
    std::string plainError;
    std::vector<std::string> plainWarnings;
    const kivo::Json document = kivo::Json::parse(text, nullptr, false, false);
    const bool plainOk = kivo::parseSceneJsonDocument(document, &plain, &plainError, &plainWarnings, kSceneFolder);
    if (ok != plainOk || error != plainError || warnings != plainWarnings) __builtin_trap();
    if (!ok) return 0;
    if (withoutSaveTime(kivo::sceneToJsonText(loaded.scene, loaded.camera)) !=
        withoutSaveTime(kivo::sceneToJsonText(plain.scene, plain.camera))) {
        __builtin_trap();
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
