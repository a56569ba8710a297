// Undo and redo stacks of whole scene states. An entry holds the state as it was before a
// command, under the command's label; undo and redo swap it with the live state by moving,
// never copying. The undo stack keeps at most `limit` entries, dropping the oldest.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "scene/scene_state.h"

namespace kivo {

struct UndoEntry {
    std::string label;  // the command's name as the Edit menu shows it
    SceneState state;   // the state before the command
};

struct UndoHistory {
    std::deque<UndoEntry> undoStack;  // newest at the back
    std::deque<UndoEntry> redoStack;  // newest at the back
    size_t limit = 100;

    // Appends the entry, drops the oldest ones beyond `limit` and ends the redo chain.
    void push(std::string label, SceneState state);
    // Swaps the live state with the newest undo entry, which moves to the redo stack under its
    // label. False when there is nothing to undo.
    bool undo(SceneState& live);
    // The mirror image of undo; the undo stack is not trimmed here.
    bool redo(SceneState& live);
    // Label of the newest entry, or an empty string.
    std::string undoLabel() const;
    std::string redoLabel() const;
    void clear();
};

}  // namespace kivo
