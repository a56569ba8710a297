// Finds menu items of the running editor by their labels and clicks them with the mouse, as a
// person would: it moves the pointer over a menu until Dear ImGui reports the item under it
// hovered, and remembers where each item was found.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/editor_harness.h"

namespace kivo::test {

struct MenuItemSpot {
    float x = 0, y = 0;
    bool disabled = false;
};

struct MenuDriver {
    explicit MenuDriver(EditorHarness& harness) : h(harness) {}

    // Opens the menus along `path` (a bar menu, then submenus; "Label@N" for an item drawn under
    // PushID(N)) and finds the last item; the
    // menus stay open. False when a step is not found.
    bool locate(const std::vector<std::string>& path, MenuItemSpot* spot);
    // Locates and clicks the last item; false when not found or disabled (then nothing is
    // clicked and the menus are closed).
    bool click(const std::vector<std::string>& path);
    // Whether the last item of the path is shown enabled; the menus are closed afterwards.
    bool isEnabled(const std::vector<std::string>& path);
    // Whether the last item exists at all; the menus are closed afterwards.
    bool exists(const std::vector<std::string>& path);
    // Closes every open menu.
    void closeMenus();

    EditorHarness& h;

  private:
    // Scans a window's items along a line and records every item found under the pointer.
    std::map<unsigned, MenuItemSpot> scan(const std::string& windowName, bool horizontal);
    // Finds the item with `id` in the window, from the spots remembered under `key` or by a new
    // scan, and checks it is under the pointer there (reading its enabled state anew).
    bool findIn(const std::string& key, const std::string& windowName, bool horizontal, unsigned id,
                MenuItemSpot* spot);
    bool hoverCheck(unsigned id, MenuItemSpot* spot);
    std::map<std::string, std::map<unsigned, MenuItemSpot>> spots;
};

}  // namespace kivo::test
