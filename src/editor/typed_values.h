// What a number field's text mode (Ctrl+click or double-click on a drag, or Tab into it) may do
// to the values it edits. Escape gives back the values from before the field took the keyboard,
// exactly: Dear ImGui's own Escape puts back the text the field showed and parses it again, so
// a value its format rounds (1.23456 shown as 1.235) would come back rounded, a cancel that
// changes data. A text that is not a finite number ("nan", "inf", "1e999", nothing) never
// reaches the values: they are those from before the field took the keyboard while it shows
// such a text, and stay so when it lets go with it.
#pragma once

#include <limits>
#include <type_traits>

#include <imgui.h>

namespace kivo {

// Whether the values a field would write give data that stays finite: a field whose value is
// turned into others (the Median moves every selected vertex by its change) refuses a finite
// number whose result is not, as it refuses a text that is not a finite number. It runs only for
// values that differ from those the widget started the frame with: unchanged values write
// nothing. It refers to a check it does not own, a named callable of the caller's that outlives
// the call it is passed to, so making one every frame costs nothing (no allocation).
struct ResultCheck {
    const void* check = nullptr;                         // the caller's callable
    bool (*call)(const void*, const float*) = nullptr;  // calls it as its own type

    ResultCheck() = default;
    template <typename Check>
        requires(!std::is_same_v<Check, ResultCheck> && std::is_invocable_r_v<bool, const Check&, const float*>)
    ResultCheck(const Check& named)
        : check(&named), call([](const void* c, const float* values) -> bool {
              return (*static_cast<const Check*>(c))(values);
          }) {}
    // One made from a temporary and kept in a variable would refer to a callable already gone.
    template <typename Check>
        requires(!std::is_same_v<Check, ResultCheck>)
    ResultCheck(const Check&& temporary) = delete;

    explicit operator bool() const { return call != nullptr; }
    bool operator()(const float* values) const { return call(check, values); }
};

// `low` and `high` of a field without a range: the whole float range, which clamps no finite
// value. A range of one value (low == high) bounds its field as any other.
inline constexpr float kUnbounded = std::numeric_limits<float>::max();

// One widget's (or one panel's) memory of the values from when its text field took the keyboard.
struct TypedValues {
    ImGuiID field = 0;  // that text field while it has the keyboard, else 0
    float values[4] = {0, 0, 0, 0};
};

// Call right after a widget of `count` (at most 4) floats: `activeBefore` is ImGui::GetActiveID()
// from just before the widget, `before` its values from then. Remembers the values when one of
// the widget's text fields takes the keyboard; returns true when it put those back into `values`
// in this call: Escape made the field let go, the field's text is not a finite number, or the
// values are not finite or, changed from `before`, fail `resultFinite` (when given).
bool keepTypedValues(TypedValues& memory, ImGuiID activeBefore, float* values, const float* before, int count,
                     ResultCheck resultFinite = {});

// After a widget of `count` floats that ran with `before` and reported `changed`: the typed
// values kept as above, and without the keyboard a change refused (back to `before`) whose values
// are not finite or fail `resultFinite`. Returns whether the values changed in this call;
// `putBack` (may be null) is set when the values from before the field took the keyboard were
// put back.
bool checkTypedValues(TypedValues& memory, ImGuiID activeBefore, float* values, const float* before, int count,
                      bool changed, bool* putBack, ResultCheck resultFinite = {});

// Whether `field` has the keyboard as a text field (a drag in its text mode included), as of the
// last frame drawn: a mouse drag of the same field does not count.
bool fieldIsTyped(ImGuiID field);

// Takes the keyboard from `field` as a click elsewhere does, and keeps Dear ImGui from handing
// the field's last text to the next field drawn with its id: the fields of a panel have the
// same ids whatever object they show, so that would be another object's field.
void letGoOfField(ImGuiID field);

// A drag (or a slider) of 1 to 4 floats whose typed values are checked as above; a finite value
// outside the range [`low`, `high`] is clamped to it (-kUnbounded, kUnbounded for none).
// `before` holds the values from before it ran. Returns whether the values changed in this call;
// `putBack` (may be null) is set when the values from before the field took the keyboard were
// put back.
bool checkedDrag(TypedValues& memory, const char* id, float* values, const float* before, int count, float speed,
                 float low, float high, const char* format, bool slider, bool* putBack,
                 ResultCheck resultFinite = {});

}  // namespace kivo
