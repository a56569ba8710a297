// Constants of the scene file (.kivo): the format tag and version this build writes and reads,
// and where a project scene keeps its texture files relative to the scene file's folder.
#pragma once

#include <cstdint>

namespace kivo {

inline constexpr const char* kSceneFormatName = "KIVO";
inline constexpr int32_t kSceneFormatMajor = 1;
inline constexpr int32_t kSceneFormatMinor = 3;

// Texture files of a scene in a project's Scenes folder live in the project's Assets/Textures.
inline constexpr const char* kSceneFolderName = "Scenes";
inline constexpr const char* kProjectTexturesRelativeFolder = "../Assets/Textures/";
inline constexpr const char* kProjectManifestName = "project.json";

}  // namespace kivo
