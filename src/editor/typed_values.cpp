#include "editor/typed_values.h"

#include <algorithm>

#include <imgui_internal.h>  // GetInputTextState

namespace kivo {

bool keepTypedValues(TypedValues& memory, ImGuiID activeBefore, float* values, const float* before, int count) {
    const ImGuiID active = ImGui::GetActiveID();
    if (active == activeBefore) {
        return false;  // nothing took or let go of the keyboard in this widget
    }
    count = std::clamp(count, 0, 4);
    bool putBack = false;
    if (memory.field != 0 && activeBefore == memory.field) {
        // The field let go: Enter, Tab and a click elsewhere keep what was typed, Escape does not.
        putBack = ImGui::IsKeyPressed(ImGuiKey_Escape, false);
        if (putBack) {
            std::copy_n(memory.values, count, values);
        }
        memory.field = 0;
    }
    // The text state outlives its field, so a drag activated by the mouse on a field typed into
    // before counts too; its release keeps the dragged values all the same.
    if (active != 0 && ImGui::GetInputTextState(active) != nullptr) {
        memory.field = active;
        std::copy_n(before, count, memory.values);
    }
    return putBack;
}

}  // namespace kivo
