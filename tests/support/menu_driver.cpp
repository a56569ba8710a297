/*
 * Drives the editor's menus by pointer position alone, through the harness. locate closes open
 * menus, finds the bar entry and then clicks its way down the path, one popup window per depth. At
 * each step, findIn takes the item's spot from a cache keyed by window and path, or from a scan
 * that moves the pointer along a line a frame at a time and records what Dear ImGui reports
 * hovered. Items are matched by ids hashed from their labels the way Dear ImGui hashes them.
 * isEnabled and exists close the menus afterwards; click closes them only when it fails.
 */
#include "support/menu_driver.h"

#include <cstdio>
#include <cstdlib>

#include <imgui_internal.h>

namespace kivo::test {

namespace {

// Menu headers and items push their label and submit an item with an empty label, whose id is
// therefore the hash of the label on the window's (or menu bar's) id.
// "Label@N" names an item drawn under PushID(N), as the rows of a list are.
unsigned itemId(unsigned seed, const std::string& label) {
    // The number after the last @ is hashed as an int onto the seed first, as PushID(N) does, and
    // then the text before it: "Recent@2" hashes 2, then "Recent". A non-numeric suffix is read by
    // atoi as 0.
    const size_t at = label.rfind('@');
    if (at != std::string::npos) {
        const int index = std::atoi(label.c_str() + at + 1);
        seed = ImHashData(&index, sizeof index, seed);
        return ImHashStr(label.substr(0, at).c_str(), 0, seed);
    }
    return ImHashStr(label.c_str(), 0, seed);
}

// A window Dear ImGui still knows but did not draw this frame, such as a closed menu's popup,
// counts as absent.
ImGuiWindow* activeWindow(const std::string& name) {
    ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
    return window != nullptr && window->Active ? window : nullptr;
}

// Depth 0 is the popup a bar entry opens and depth 1 a submenu inside it; the two-digit format
// gives names such as ###Menu_01.
std::string popupName(size_t depth) {
    char name[16];
    std::snprintf(name, sizeof name, "###Menu_%02d", static_cast<int>(depth));
    return name;
}

}  // namespace

std::map<unsigned, MenuItemSpot> MenuDriver::scan(const std::string& windowName, bool horizontal) {
    std::map<unsigned, MenuItemSpot> found;
    ImGuiWindow* window = activeWindow(windowName);
    if (window == nullptr) {
        return found;
    }
    const ImVec2 pos = window->Pos;
    const ImVec2 size = window->Size;
    // A horizontal scan runs along the bar's middle over its first 720 pixels only; a vertical one
    // runs down the window's whole height, 24 pixels in from its left edge.
    const float length = horizontal ? 720.0f : size.y;
    std::map<unsigned, std::pair<float, float>> range;
    // Samples every 4 pixels, starting 3 in and stopping short of the last 2, with one frame each:
    // a 200-pixel menu takes 49 frames.
    for (float t = 3; t < length - 2; t += 4) {
        const float x = horizontal ? pos.x + t : pos.x + 24;
        const float y = horizontal ? pos.y + size.y * 0.5f : pos.y + t;
        h.mouseMove(x, y);
        h.frame();
        ImGuiContext& g = *ImGui::GetCurrentContext();
        // A hover in a window that does not share the scanned window's root is skipped.
        if (g.HoveredId == 0 || g.HoveredWindow == nullptr || g.HoveredWindow->RootWindow != window->RootWindow) {
            continue;
        }
        // range keeps the first and last position at which each id was hovered; try_emplace sets
        // both on first sight, and later hits move only the end.
        auto [it, added] = range.try_emplace(g.HoveredId, t, t);
        it->second.second = t;
        MenuItemSpot& spot = found[g.HoveredId];
        spot.disabled = g.HoveredIdIsDisabled;
        (void)added;
    }
    for (auto& [id, spot] : found) {
        // The spot is the middle of that run: hovered from t=11 to t=35 gives 23.
        const float middle = (range[id].first + range[id].second) * 0.5f;
        spot.x = horizontal ? pos.x + middle : pos.x + 24;
        spot.y = horizontal ? pos.y + size.y * 0.5f : pos.y + middle;
    }
    return found;
}

bool MenuDriver::hoverCheck(unsigned id, MenuItemSpot* spot) {
    h.mouseMove(spot->x, spot->y);
    h.frame();
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.HoveredId != id) {
        return false;
    }
    spot->disabled = g.HoveredIdIsDisabled;
    return true;
}

bool MenuDriver::findIn(const std::string& key, const std::string& windowName, bool horizontal, unsigned id,
                        MenuItemSpot* spot) {
    // The first attempt uses the cached spots, or scans when the key is new. The second always
    // rescans, for items that have moved since the cache was filled.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto cached = spots.find(key);
        if (cached == spots.end() || attempt == 1) {
            cached = spots.insert_or_assign(key, scan(windowName, horizontal)).first;
        }
        auto found = cached->second.find(id);
        if (found != cached->second.end()) {
            *spot = found->second;
            if (hoverCheck(id, spot)) {
                return true;
            }
        }
    }
    return false;
}

bool MenuDriver::locate(const std::vector<std::string>& path, MenuItemSpot* spot) {
    closeMenus();
    ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
    if (bar == nullptr || path.empty()) {
        return false;
    }
    // Bar entries are hashed onto the id of ##MenuBar within the bar window, not onto the window's
    // own id.
    const unsigned barSeed = ImHashStr("##MenuBar", 0, bar->ID);
    if (!findIn("bar", "##MainMenuBar", true, itemId(barSeed, path[0]), spot)) {
        return false;
    }
    if (path.size() == 1) {
        return true;
    }
    h.click(spot->x, spot->y);
    std::string key = path[0];
    for (size_t depth = 0; depth + 1 < path.size(); ++depth) {
        const std::string name = popupName(depth);
        ImGuiWindow* popup = activeWindow(name);
        if (popup == nullptr) {
            return false;
        }
        // The same popup window serves every menu of a depth: the key holds the path and the
        // menu's size, which changes when items come and go.
        char size[32];
        std::snprintf(size, sizeof size, "|%.0fx%.0f", static_cast<double>(popup->Size.x), static_cast<double>(popup->Size.y));
        if (!findIn(key + size, name, false, itemId(popup->ID, path[depth + 1]), spot)) {
            return false;
        }
        if (depth + 2 == path.size()) {
            return true;
        }
        // The walk stops at a disabled submenu instead of clicking it.
        if (spot->disabled) {
            return false;
        }
        h.click(spot->x, spot->y);
        key += "/" + path[depth + 1];
    }
    return true;
}

bool MenuDriver::click(const std::vector<std::string>& path) {
    MenuItemSpot spot;
    if (!locate(path, &spot) || spot.disabled) {
        closeMenus();
        return false;
    }
    h.click(spot.x, spot.y);
    h.frame();
    return true;
}

bool MenuDriver::isEnabled(const std::vector<std::string>& path) {
    MenuItemSpot spot;
    const bool found = locate(path, &spot);
    closeMenus();
    return found && !spot.disabled;
}

bool MenuDriver::exists(const std::vector<std::string>& path) {
    MenuItemSpot spot;
    const bool found = locate(path, &spot);
    closeMenus();
    return found;
}

void MenuDriver::closeMenus() {
    // A click on the empty end of the menu bar closes every open menu and does nothing else.
    if (activeWindow(popupName(0)) != nullptr) {
        h.click(1300, 11);
    }
    // The pointer is left on the empty end of the bar in every case, off any menu item.
    h.mouseMove(1300, 11);
    h.frame();
}

}  // namespace kivo::test

