#include "editor/typed_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui_internal.h>  // GetInputTextState, TempInputId

namespace kivo {

namespace {

bool allFinite(const float* values, int count) {
    return std::all_of(values, values + count, [](float value) { return std::isfinite(value); });
}

// The check (a pass over every point a field moves) is left out for values as they were before
// the widget ran: they write nothing, so the data stays as it is.
bool resultIsFinite(const float* values, const float* before, int count, ResultCheck resultFinite) {
    return allFinite(values, count) &&
           (!resultFinite || std::equal(values, values + count, before) || resultFinite(values));
}

// Whether the text of `field` is a finite number as Dear ImGui reads a float field's text
// (sscanf with "%f"), while the field is a drag in its text mode in this frame; true for any
// other field, whose values are checked instead.
bool typedTextIsFinite(ImGuiID field) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiInputTextState* state = ImGui::GetInputTextState(field);
    if (g.TempInputId != field || state == nullptr) {
        return true;
    }
    float value = 0.0f;
    const char* text = state->TextA.Data != nullptr ? state->TextA.Data : "";
    return std::sscanf(text, "%f", &value) == 1 && std::isfinite(value);
}

}  // namespace

bool keepTypedValues(TypedValues& memory, ImGuiID activeBefore, float* values, const float* before, int count,
                     ResultCheck resultFinite) {
    const ImGuiID active = ImGui::GetActiveID();
    count = std::clamp(count, 0, 4);
    bool putBack = false;
    // The field is one of this widget's when the widget (a group of fields) reports it active or
    // letting go; a panel's memory is shared by its widgets.
    const bool hadKeyboard = memory.field != 0 && activeBefore == memory.field &&
                             (ImGui::IsItemActive() || ImGui::IsItemDeactivated());
    if (hadKeyboard) {
        // While the field has the keyboard, and when it lets go: Enter, Tab and a click elsewhere
        // keep what was typed, Escape does not, and a text that is no finite number never counts.
        const bool letGo = active != memory.field;
        putBack = (letGo && ImGui::IsKeyPressed(ImGuiKey_Escape, false)) || !typedTextIsFinite(memory.field) ||
                  !resultIsFinite(values, before, count, resultFinite);
        if (putBack) {
            std::copy_n(memory.values, count, values);
        }
        if (letGo) {
            memory.field = 0;
        }
    }
    // The text state outlives its field, so a drag activated by the mouse on a field typed into
    // before counts too; its release keeps the dragged values all the same. A field that takes
    // the keyboard from another one of the widget (Tab) starts from what that one left.
    if (active != 0 && active != activeBefore && ImGui::GetInputTextState(active) != nullptr) {
        memory.field = active;
        std::copy_n(hadKeyboard ? values : before, count, memory.values);
    }
    return putBack;
}

bool fieldIsTyped(ImGuiID field) {
    // A text field owns Enter while it has the keyboard (set as it is drawn, kept until the next
    // frame's); a drag held with the mouse owns no key.
    return field != 0 && ImGui::GetActiveID() == field && ImGui::GetKeyOwner(ImGuiKey_Enter) == field;
}

void letGoOfField(ImGuiID field) {
    if (field == 0) {
        return;
    }
    if (ImGui::GetActiveID() == field) {
        ImGui::ClearActiveID();
    }
    // Letting go keeps the text for the field's next drawing (set by the call above too).
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.InputTextDeactivatedState.ID == field) {
        g.InputTextDeactivatedState.ID = 0;
    }
}

bool checkTypedValues(TypedValues& memory, ImGuiID activeBefore, float* values, const float* before, int count,
                      bool changed, bool* putBack, ResultCheck resultFinite) {
    if (keepTypedValues(memory, activeBefore, values, before, count, resultFinite)) {
        if (putBack != nullptr) {
            *putBack = true;
        }
        return !std::equal(values, values + count, before);
    }
    // A value that is not finite without the keyboard (a drag run off the float range).
    if (changed && !resultIsFinite(values, before, count, resultFinite)) {
        std::copy_n(before, count, values);
        return false;
    }
    return changed;
}

bool checkedDrag(TypedValues& memory, const char* id, float* values, const float* before, int count, float speed,
                 float low, float high, const char* format, bool slider, bool* putBack,
                 ResultCheck resultFinite) {
    const ImGuiID activeBefore = ImGui::GetActiveID();
    // The range is applied here, after the finite check, so a typed "inf" is refused rather
    // than clamped to the bound; typed finite values are clamped like dragged ones. Dear ImGui
    // takes a range of one value for none, so a range is never left to it alone.
    const bool bounded = low <= high;
    bool changed = false;
    if (slider) {
        changed = ImGui::SliderScalarN(id, ImGuiDataType_Float, values, count, &low, &high, format);
    } else {
        changed = ImGui::DragScalarN(id, ImGuiDataType_Float, values, count, speed, bounded ? &low : nullptr,
                                     bounded ? &high : nullptr, format);
    }
    bool wasPutBack = false;
    changed = checkTypedValues(memory, activeBefore, values, before, count, changed, &wasPutBack, resultFinite);
    if (wasPutBack && putBack != nullptr) {
        *putBack = true;
    }
    // Put back values skip the clamp: they are the values from before.
    if (changed && bounded && !wasPutBack) {
        for (int i = 0; i < count; ++i) {
            values[i] = std::clamp(values[i], low, high);
        }
    }
    return changed;
}

}  // namespace kivo
