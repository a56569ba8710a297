// A Dear ImGui context for drawing panels without a window or renderer: a 1280 x 800 display,
// frames of a sixtieth of a second, no layout file, the font atlas built.
#pragma once

#include <imgui.h>

namespace kivo::bench {

inline void startHeadlessImGui() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 800);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    io.Fonts->Build();
}

}  // namespace kivo::bench
