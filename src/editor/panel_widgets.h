// Small widget spellings the panels share, so that a label row, a tooltip or a dimmed text looks
// the same in every panel. Each draws at the cursor of the current window, like Dear ImGui's own.
#pragma once

namespace kivo {

// The label at the left, aligned to a frame's text; the next widget fills the rest of the row.
void propertyRow(const char* label);
// The last item's tooltip, after the short hover delay; none for a null text.
void itemTooltip(const char* text);
// Text in the disabled colour, taken as it is (no format), so names from files show unchanged;
// `wrapped` wraps it at the window's edge.
void disabledText(const char* text, bool wrapped = false);
// Closes the popups opened from the window of that name (and those above them): a panel whose
// popups belong to an object that is no longer shown.
void closePopupsOpenedFrom(const char* window);

}  // namespace kivo
