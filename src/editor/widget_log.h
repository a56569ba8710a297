// Where a panel drew its widgets in the last frame, by id text: lets tooltips, scrolling and
// tests find a widget again. Holds only pointers to the panels' constant id strings.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

namespace kivo {

struct WidgetRect {
    ImVec2 min, max;
};

struct WidgetLog {
    std::vector<std::pair<const char*, WidgetRect>> rects;

    // Records the last item under the id.
    void remember(const char* id) { rects.push_back({id, {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}}); }
    // An empty rectangle when the id was not drawn.
    WidgetRect find(const std::string& id) const {
        for (const auto& [name, rect] : rects) {
            if (id == name) {
                return rect;
            }
        }
        return {};
    }
};

}  // namespace kivo
