/*
 * Checks how many queued SDL events one frame takes under KeyEventBatch's rules, feeding made-up
 * events through endsBefore and add the way the run loop does. Each case lists a pending queue and
 * the count the first frame should take; whatever is left would go to later frames. The cases
 * cover a modifier change after a key press, a key or button after pointer motion, an arrival
 * after typed input, and a long burst of chords drained over several frames.
 */
#include "app/key_event_batch.h"

#include <vector>

#include <gtest/gtest.h>

namespace kivo {
namespace {

// Sets only the type, scancode, down flag and modifier state; the window id, key code and every
// other field stay zero-initialised.
SDL_Event key(bool down, SDL_Scancode scancode, SDL_Keymod mod) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.scancode = scancode;
    event.key.down = down;
    event.key.mod = mod;
    return event;
}

// Builds a pointer, text, drop, quit or dialog-answer event by type alone, with every other field
// zero.
SDL_Event other(SDL_EventType type) {
    SDL_Event event{};
    event.type = type;
    return event;
}

// How many of the pending events one frame takes, the way the run loop feeds a frame.
size_t takenInOneFrame(const std::vector<SDL_Event>& pending, uint32_t answerType = 0) {
    // A fresh batch on each call, so nothing carries over from an earlier frame except what the
    // caller has already removed from the pending list.
    KeyEventBatch batch;
    // Zero unless a test names the event type that a dialog's answer comes as; only the arrival
    // test passes one.
    batch.arrivalType = answerType;
    size_t taken = 0;
    // endsBefore is asked before add, so the event that would end the batch is left for the next
    // frame. In "Ctrl held from an earlier frame", S down is added, then Ctrl's release ends the
    // batch, so 1 is taken.
    while (taken < pending.size() && !batch.endsBefore(pending[taken])) {
        batch.add(pending[taken++]);
    }
    // The number of leading events the frame takes; an empty pending list gives 0.
    return taken;
}

TEST(KeyEventBatch, AModifierChangeAfterAKeyPressWaitsForTheNextFrame) {
    constexpr SDL_Scancode ctrl = SDL_SCANCODE_LCTRL, rctrl = SDL_SCANCODE_RCTRL, shift = SDL_SCANCODE_LSHIFT;
    constexpr SDL_Scancode s = SDL_SCANCODE_S, d = SDL_SCANCODE_D;
    constexpr SDL_Keymod none = SDL_KMOD_NONE, lctrl = SDL_KMOD_LCTRL, lshift = SDL_KMOD_LSHIFT;
    const SDL_Keymod bothCtrl = SDL_KMOD_LCTRL | SDL_KMOD_RCTRL;
    struct Case {
        const char* name;
        std::vector<SDL_Event> pending;
        size_t taken;
    };
    // A key's press followed by a change of Ctrl or Shift splits the frame there. The Caps Lock
    // change, a release with Ctrl still held, and a release of the right Ctrl while the left still
    // holds all take the whole queue.
    const Case cases[] = {
        {"a chord in one burst: Ctrl comes up in the next frame",
         {key(true, ctrl, lctrl), key(true, s, lctrl), key(false, ctrl, none), key(false, s, none)}, 2},
        {"Ctrl held from an earlier frame", {key(true, s, lctrl), key(false, ctrl, none), key(false, s, none)}, 1},
        {"Shift+D", {key(true, shift, lshift), key(true, d, lshift), key(false, shift, none)}, 2},
        {"a modifier pressed after the key", {key(true, s, none), key(true, ctrl, lctrl), key(false, s, lctrl)}, 1},
        {"the key comes up with Ctrl still held", {key(true, ctrl, lctrl), key(true, s, lctrl), key(false, s, lctrl)}, 3},
        {"the other Ctrl still holds", {key(true, s, bothCtrl), key(false, rctrl, lctrl), key(false, s, lctrl)}, 3},
        {"modifiers alone", {key(true, ctrl, lctrl), key(true, shift, lctrl | lshift), key(false, ctrl, lshift)}, 3},
        {"Ctrl let go before the key goes down", {key(false, ctrl, none), key(true, s, none), key(false, s, none)}, 3},
        {"Caps Lock is no chord modifier", {key(true, s, none), key(false, s, SDL_KMOD_CAPS)}, 2},
        {"text and a click around a key",
         {key(true, s, none), other(SDL_EVENT_TEXT_INPUT), other(SDL_EVENT_MOUSE_BUTTON_DOWN), key(false, s, none)}, 4},
        {"mouse after the key, then the modifier change",
         {key(true, s, lctrl), other(SDL_EVENT_MOUSE_MOTION), key(false, ctrl, none)}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(takenInOneFrame(c.pending), c.taken) << c.name;
    }
}

// Dear ImGui finds the window under the pointer among the last frame's windows, and a drag ends
// where its release finds it: a key or a button waits until a frame has been drawn with the
// pointer where it moved.
TEST(KeyEventBatch, AKeyOrButtonAfterThePointerMovedWaitsForTheNextFrame) {
    constexpr SDL_Scancode s = SDL_SCANCODE_S;
    constexpr SDL_Keymod none = SDL_KMOD_NONE;
    struct Case {
        const char* name;
        std::vector<SDL_Event> pending;
        size_t taken;
    };
    // In "a release after a move", S down, the text and the move are taken and S up waits, giving
    // 3. Moves with no key or button after them all fit in one frame.
    const Case cases[] = {
        {"a press after a move", {other(SDL_EVENT_MOUSE_MOTION), key(true, s, none), key(false, s, none)}, 1},
        {"a click after a move", {other(SDL_EVENT_MOUSE_MOTION), other(SDL_EVENT_MOUSE_BUTTON_DOWN)}, 1},
        {"the release after a drag's last move",
         {other(SDL_EVENT_MOUSE_MOTION), other(SDL_EVENT_MOUSE_MOTION), other(SDL_EVENT_MOUSE_BUTTON_UP)}, 2},
        {"a click and a key before the pointer moves",
         {other(SDL_EVENT_MOUSE_BUTTON_DOWN), other(SDL_EVENT_MOUSE_BUTTON_UP), key(true, s, none),
          other(SDL_EVENT_MOUSE_WHEEL), other(SDL_EVENT_MOUSE_MOTION)}, 5},
        {"a release after a move",
         {key(true, s, none), other(SDL_EVENT_TEXT_INPUT), other(SDL_EVENT_MOUSE_MOTION), key(false, s, none)}, 3},
        {"moves after the last key", {key(true, s, none), other(SDL_EVENT_MOUSE_MOTION), other(SDL_EVENT_MOUSE_MOTION),
                                      other(SDL_EVENT_MOUSE_WHEEL)}, 4},
        {"a key first in the next frame", {key(true, s, none), other(SDL_EVENT_MOUSE_MOTION)}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(takenInOneFrame(c.pending), c.taken) << c.name;
    }
}

// A dropped file, the close request or a dialog's answer ends the typing of a field; a key or
// text before it in the queue is read by a frame first.
TEST(KeyEventBatch, AnArrivalAfterTypedInputWaitsForTheNextFrame) {
    constexpr SDL_Scancode d = SDL_SCANCODE_D, ctrl = SDL_SCANCODE_LCTRL;
    constexpr SDL_Keymod none = SDL_KMOD_NONE;
    // An arbitrary user event number, passed as the arrivalType of every case below.
    constexpr uint32_t answer = SDL_EVENT_USER + 7;
    struct Case {
        const char* name;
        std::vector<SDL_Event> pending;
        size_t taken;
    };
    // A drop, close, quit or answer ends the frame only after a key press or text. A modifier
    // press, pointer motion, or a key's release alone leaves the whole queue to one frame.
    const Case cases[] = {
        {"a drop after text", {other(SDL_EVENT_TEXT_INPUT), other(SDL_EVENT_DROP_FILE)}, 1},
        {"the close request after a key", {key(true, d, none), other(SDL_EVENT_WINDOW_CLOSE_REQUESTED)}, 1},
        {"a quit after a key and its text",
         {key(true, d, none), other(SDL_EVENT_TEXT_INPUT), key(false, d, none), other(SDL_EVENT_QUIT)}, 3},
        {"a dialog's answer after text", {other(SDL_EVENT_TEXT_INPUT), other(static_cast<SDL_EventType>(answer))}, 1},
        {"an arrival first, then text",
         {other(SDL_EVENT_DROP_FILE), other(SDL_EVENT_TEXT_INPUT), other(SDL_EVENT_WINDOW_CLOSE_REQUESTED)}, 2},
        {"a modifier and the pointer are no typing",
         {key(true, ctrl, SDL_KMOD_LCTRL), other(SDL_EVENT_MOUSE_MOTION), other(SDL_EVENT_DROP_FILE),
          other(static_cast<SDL_EventType>(answer))}, 4},
        {"only a key's release", {key(false, d, none), other(SDL_EVENT_DROP_FILE)}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(takenInOneFrame(c.pending, answer), c.taken) << c.name;
    }
}

// Each frame takes at least one event, so a long burst drains over a few frames.
TEST(KeyEventBatch, ABurstOfChordsDrainsFrameByFrame) {
    // Five Ctrl+S chords in one burst, twenty events in all.
    std::vector<SDL_Event> pending;
    for (int i = 0; i < 5; ++i) {
        pending.push_back(key(true, SDL_SCANCODE_LCTRL, SDL_KMOD_LCTRL));
        pending.push_back(key(true, SDL_SCANCODE_S, SDL_KMOD_LCTRL));
        pending.push_back(key(false, SDL_SCANCODE_LCTRL, SDL_KMOD_NONE));
        pending.push_back(key(false, SDL_SCANCODE_S, SDL_KMOD_NONE));
    }
    std::vector<size_t> frames;
    while (!pending.empty()) {
        const size_t taken = takenInOneFrame(pending);
        // A frame that took nothing would leave this loop spinning forever; the assertion ends the
        // test instead.
        ASSERT_GT(taken, 0u);
        frames.push_back(taken);
        // Drops what the frame took, so the next call sees the queue as the next frame would.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(taken));
    }
    // Ctrl and S together, then Ctrl up, S up and the next chord's Ctrl and S, and so on.
    EXPECT_EQ(frames, (std::vector<size_t>{2, 4, 4, 4, 4, 2}));
}

}  // namespace
}  // namespace kivo
