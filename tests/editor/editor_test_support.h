// Helpers for the tests that drive the editor's menus, keys and popups through the harness:
// key chords, popups by name, buttons of the modal popups, and a clean editor between cases.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "support/editor_harness.h"

namespace kivo::test {

// Presses and releases a chord (modifiers held around the key), one frame each.
inline void pressChord(EditorHarness& h, ImGuiKeyChord chord) {
    const ImGuiKey mods[] = {ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiMod_Alt};
    for (ImGuiKey mod : mods) {
        if (chord & mod) {
            h.key(mod, true);
        }
    }
    const auto key = static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_);
    h.key(key, true);
    h.frame();
    h.key(key, false);
    for (ImGuiKey mod : mods) {
        if (chord & mod) {
            h.key(mod, false);
        }
    }
    h.frame();
}

// Whether the last frame drew the whole of `text` as the status line's fresh message: every
// glyph of it (four vertices each, in the bright message colour) inside the status bar.
inline bool statusDrawnWhole(const std::string& text) {
    const ImGuiWindow* bar = ImGui::FindWindowByName("##StatusBar");
    if (bar == nullptr) {
        return false;
    }
    const ImU32 bright = ImGui::ColorConvertFloat4ToU32(ImVec4(0.9f, 0.9f, 0.9f, 1.0f));
    int vertices = 0;
    for (const ImDrawVert& v : bar->DrawList->VtxBuffer) {
        if (v.col == bright) {
            if (v.pos.x > bar->Pos.x + bar->Size.x) {
                return false;
            }
            ++vertices;
        }
    }
    int glyphs = 0;
    for (const char c : text) {
        glyphs += c != ' ' ? 1 : 0;
    }
    return vertices == 4 * glyphs;
}

// A dialog's answer that chose `path` for the ask `askId`, queued as the dialog's thread queues
// it (with its announcement in SDL's queue); no frame is drawn.
inline void queueDialogAnswer(Editor& e, FileDialogPurpose purpose, int32_t askId, const std::string& path) {
    FileDialogResult answer;
    answer.requestId = static_cast<int32_t>(purpose);
    answer.askId = askId;
    answer.accepted = true;
    answer.path = path;
    e.fileDialogs.pushResult(std::move(answer));
}

// The name of the innermost open popup window, or "".
inline std::string topPopup() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int i = g.OpenPopupStack.Size - 1; i >= 0; --i) {
        if (g.OpenPopupStack[i].Window != nullptr) {
            return g.OpenPopupStack[i].Window->Name;
        }
    }
    return g.OpenPopupStack.Size > 0 ? "(opening)" : "";
}

// Puts the pointer on a button of a modal popup: `row` 0 is the last row of the popup, 1 the row
// above; `left` is the button's left edge from the content's left edge. False when the pointer
// there is not over the button of that label; `at` is where it is.
inline bool pointAtPopupButton(EditorHarness& h, const char* popup, const char* label, int row, float left,
                               ImVec2* at, float width = 120) {
    // A popup measures itself in the frame it appears in; its place is known from the next. What
    // the window system sends a new window late (its place, the pointer entering or leaving)
    // may move it or the pointer for a frame: the pointer is put there again until the button is
    // under it, a few frames at most.
    h.frame();
    for (int attempt = 0; attempt < 8; ++attempt) {
        ImGuiWindow* window = ImGui::FindWindowByName(popup);
        if (window == nullptr || !window->Active) {
            return false;
        }
        const ImGuiStyle& style = ImGui::GetStyle();
        const float frameHeight = ImGui::GetFrameHeight();
        at->x = window->Pos.x + style.WindowPadding.x + left + width * 0.5f;
        at->y = window->Pos.y + window->Size.y - style.WindowPadding.y - frameHeight * 0.5f -
                static_cast<float>(row) * (frameHeight + style.ItemSpacing.y);
        h.mouseMove(at->x, at->y);
        h.frame();
        if (ImGui::GetCurrentContext()->HoveredId == ImHashStr(label, 0, window->ID)) {
            return true;
        }
    }
    return false;
}

// Clicks a button of a modal popup (placed as for pointAtPopupButton). False (nothing clicked)
// when the pointer there is not over the button of that label. `frameAfter` draws one more frame
// after the click, in which what the click asked for has come.
inline bool clickPopupButton(EditorHarness& h, const char* popup, const char* label, int row, float left,
                             float width = 120, bool frameAfter = true) {
    ImVec2 at;
    if (!pointAtPopupButton(h, popup, label, row, left, &at, width)) {
        return false;
    }
    h.click(at.x, at.y);
    if (frameAfter) h.frame();
    return true;
}

// Left edge of the k-th button of 120 pixels in a row.
inline float buttonLeft(int k) { return static_cast<float>(k) * (120 + ImGui::GetStyle().ItemSpacing.x); }

// Escape until no popup is open (modal popups close on it).
inline void closePopups(EditorHarness& h) {
    for (int i = 0; i < 4 && !topPopup().empty(); ++i) {
        pressChord(h, ImGuiKey_Escape);
    }
}

// Types text into the focused field and presses Enter.
inline void typeLine(EditorHarness& h, const std::string& text) {
    for (unsigned char c : text) {
        h.character(c);
    }
    h.frame();
    pressChord(h, ImGuiKey_Enter);
}

// Selects the chord's ctrl+A and deletes, so the focused field is empty.
inline void clearField(EditorHarness& h) {
    pressChord(h, ImGuiMod_Ctrl | ImGuiKey_A);
    pressChord(h, ImGuiKey_Backspace);
}

// Where the first row of fields (R, G, B and A) of the colour picker on top lies: the first item
// under its saturation and value square, found by pointing down from the square. `frame` draws
// one frame (a caller may check its rules in each). False when no picker is open.
struct PickerFieldRow {
    float left = 0, middleY = 0, width = 0;
};
inline bool findPickerFieldRow(EditorHarness& h, const std::function<void()>& frame, PickerFieldRow* row) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.Size == 0 || g.OpenPopupStack.back().Window == nullptr) return false;
    ImGuiWindow* picker = g.OpenPopupStack.back().Window;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frameHeight = ImGui::GetFrameHeight();
    const ImVec2 origin(picker->Pos.x + style.WindowPadding.x, picker->Pos.y + style.WindowPadding.y);
    const float square = frameHeight * 12.0f - (frameHeight + style.ItemInnerSpacing.x);
    for (float y = origin.y + square + 1.0f; y < origin.y + square + 3.0f * frameHeight; y += 1.0f) {
        h.mouseMove(origin.x + 4.0f, y);
        frame();
        if (g.HoveredId != 0 && g.HoveredWindow == picker) {
            *row = {origin.x, std::floor(y + frameHeight * 0.5f - 1.0f), square + style.ItemInnerSpacing.x + frameHeight};
            return true;
        }
    }
    return false;
}

}  // namespace kivo::test
