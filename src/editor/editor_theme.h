// The editor's look: a neutral dark grey scheme with one blue accent, slightly rounded frames
// and compact spacing, scaled for the display. Touches only the global ImGuiStyle; loads no fonts.
#pragma once

namespace kivo {

// Replaces the whole current style (font size fields included, so the caller sets its base
// font size and font scale afterwards), then scales every size by `scale`.
void applyEditorTheme(float scale);

}  // namespace kivo
