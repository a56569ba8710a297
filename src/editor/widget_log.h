// Where a panel drew its widgets in the last frame, by id text: lets tooltips, scrolling and
// tests find a widget again.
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
    std::vector<std::pair<std::string, WidgetRect>> rects;

    // Records the last item under the id.
    void remember(const std::string& id) {
        rects.push_back({id, {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}});
    }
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
