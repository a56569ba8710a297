// Which of the pending SDL events Dear ImGui reads in one frame, so that a key chord reaches it
// whole. Dear ImGui applies every queued event of a frame before the frame asks for chords, and
// only splits a frame when the same key changes twice. A modifier released just after its key
// went down (a chord sent as one burst: Ctrl down, S down, Ctrl up, S up) would otherwise land in
// the same frame as the key and leave a bare S. The batch ends before the first event that
// changes the modifiers after a key went down; that event waits in SDL's queue for the next
// frame.
// A key or a mouse button that follows a pointer move waits for the next frame as well, as it
// does when frames are quick. Dear ImGui finds the window under the pointer among the windows of
// the frame before, so a key arriving with the move would go to whatever was drawn there a frame
// ago (the panel behind a tab just clicked); and a release arriving with the last move of a drag
// ends the drag before it reaches the place where the button came up.
// Something that arrives from outside the frame (a dropped file, the window's close request, a
// file dialog's answer) waits for the next frame when keys or text came before it in the batch:
// it ends the typing of a field, which must first read every key typed before it. Pointer moves,
// wheel, text and other window events never end a batch.
#pragma once

#include <SDL3/SDL_events.h>

namespace kivo {

// The state of one frame's batch; start a fresh one for every frame.
struct KeyEventBatch {
    uint32_t arrivalType = 0;           // the event type of a file dialog's answer; 0 for none
    bool keyWentDown = false;           // a key other than a modifier went down in this batch
    SDL_Keymod modifiers = SDL_KMOD_NONE;  // Ctrl, Shift, Alt and GUI as of the last key event passed
    bool pointerMoved = false;          // the pointer moved in this batch
    bool textArrived = false;           // text (typed or composed) came in this batch

    // True when `event` must wait for the next frame.
    bool endsBefore(const SDL_Event& event) const;
    // Records an event that was passed to Dear ImGui in this frame.
    void add(const SDL_Event& event);
};

}  // namespace kivo
