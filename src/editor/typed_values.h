// Escape in a number field's text mode (Ctrl+click or double-click on a drag) gives back the
// values from before the field took the keyboard, exactly. Dear ImGui's own Escape puts back the
// text the field showed and parses it again, so a value its format rounds (1.23456 shown as
// 1.235) would come back rounded: a cancel that changes data.
#pragma once

#include <imgui.h>

namespace kivo {

// One widget's (or one panel's) memory of the values from when its text field took the keyboard.
struct TypedValues {
    ImGuiID field = 0;  // that text field while it has the keyboard, else 0
    float values[4] = {0, 0, 0, 0};
};

// Call right after a widget of `count` (at most 4) floats: `activeBefore` is ImGui::GetActiveID()
// from just before the widget, `before` its values from then. Remembers `before` when one of the
// widget's text fields takes the keyboard; returns true when Escape made that field let go in
// this call, having put those values back into `values`.
bool keepTypedValues(TypedValues& memory, ImGuiID activeBefore, float* values, const float* before, int count);

}  // namespace kivo
