/*
 * Splits one frame's pending events at the first event that must wait. The caller asks endsBefore
 * about each event, and if it may pass, hands it to add. add folds the event into four flags, and
 * endsBefore reads them for the next event, so the order of the two calls decides which events
 * share a frame.
 */
#include "app/key_event_batch.h"

namespace kivo {

namespace {

bool isKeyEvent(const SDL_Event& event) {
    return event.type == SDL_EVENT_KEY_DOWN || event.type == SDL_EVENT_KEY_UP;
}

bool isModifierKey(SDL_Scancode scancode) {
    // In SDL's scancode table the left and right Ctrl, Shift, Alt and GUI keys form one contiguous
    // run, so a single range test covers all eight.
    return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) || scancode == SDL_SCANCODE_MODE;
}

// Each of Ctrl, Shift, Alt and GUI as held or not, whichever side holds it: what Dear ImGui's
// SDL backend reads from every key event.
SDL_Keymod chordModifiers(SDL_Keymod mod) {
    const SDL_Keymod sides[] = {SDL_KMOD_CTRL, SDL_KMOD_SHIFT, SDL_KMOD_ALT, SDL_KMOD_GUI};
    SDL_Keymod held = SDL_KMOD_NONE;
    for (const SDL_Keymod both : sides) {
        if (mod & both) {
            held |= both;
        }
    }
    return held;
}

}  // namespace

bool KeyEventBatch::endsBefore(const SDL_Event& event) const {
    if (event.type == SDL_EVENT_DROP_FILE || event.type == SDL_EVENT_QUIT ||
        event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED || (arrivalType != 0 && event.type == arrivalType)) {
        return keyWentDown || textArrived;
    }
    if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN || event.type == SDL_EVENT_MOUSE_BUTTON_UP) {
        return pointerMoved;
    }
    if (!isKeyEvent(event)) {
        return false;
    }
    // Ctrl down then S down leaves modifiers at CTRL with keyWentDown set, so a following Ctrl up,
    // whose mod reads NONE, ends the batch.
    return pointerMoved || (keyWentDown && chordModifiers(event.key.mod) != modifiers);
}

void KeyEventBatch::add(const SDL_Event& event) {
    if (event.type == SDL_EVENT_MOUSE_MOTION) {
        pointerMoved = true;
    }
    if (event.type == SDL_EVENT_TEXT_INPUT || event.type == SDL_EVENT_TEXT_EDITING) {
        textArrived = true;
    }
    if (!isKeyEvent(event)) {
        return;
    }
    modifiers = chordModifiers(event.key.mod);
    // A modifier going down does not set keyWentDown, so Ctrl down followed by Shift down before
    // any key still shares one batch.
    if (event.type == SDL_EVENT_KEY_DOWN && !isModifierKey(event.key.scancode)) {
        keyWentDown = true;
    }
}

}  // namespace kivo
