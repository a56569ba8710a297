// What the editor hands every panel at construction besides the document: the shared parts a
// panel may read or draw with, and the few editor services it may call back into. Every panel
// takes the same struct and uses only what it needs. The editor keeps the pointed-to parts at
// fixed addresses for its lifetime; a null pointer or an empty callback means "not available"
// (a panel built without an editor, as in the benchmarks, simply does without).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kivo {

struct Renderer;
struct ViewportSettings;
struct Project;

struct PanelServices {
    Renderer* renderer = nullptr;                  // the scene picture and texture previews
    ViewportSettings* viewportSettings = nullptr;  // the viewport toolbar's settings
    Project* project = nullptr;                    // the open project folder
    // Replaces the status line message.
    std::function<void(const std::string& text)> setStatus;
    // Opens the error box with the title and detail.
    std::function<void(const std::string& title, const std::string& detail)> showError;
    // Asks for an image file that becomes the material's base colour texture.
    std::function<void(int32_t materialIndex)> loadTexture;
    // Switches between the default and the UV Editing layout.
    std::function<void()> toggleUvEditingLayout;
    // Opens a scene of the project, asking first when there are unsaved changes.
    std::function<void(const std::string& path)> openProjectScene;
};

}  // namespace kivo
