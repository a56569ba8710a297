/*
 * Undo and redo share one helper that takes the newest entry off one stack and files the displaced
 * live state on the other under the same label, while push trims the oldest entries.
 */
#include "document/undo_history.h"

#include <utility>

namespace kivo {

namespace {

bool moveBetween(std::deque<UndoEntry>& from, std::deque<UndoEntry>& to, SceneState& live) {
    if (from.empty()) return false;
    UndoEntry entry = std::move(from.back());
    from.pop_back();
    // The live state reaches the other stack before being replaced, so undoing "Delete" puts
    // "Delete" on top of the redo stack.
    to.push_back(UndoEntry{entry.label, std::move(live)});
    live = std::move(entry.state);
    return true;
}

}  // namespace

void UndoHistory::push(std::string label, SceneState state) {
    undoStack.push_back(UndoEntry{std::move(label), std::move(state)});
    while (undoStack.size() > limit) undoStack.pop_front();
    redoStack.clear();
}

bool UndoHistory::undo(SceneState& live) { return moveBetween(undoStack, redoStack, live); }

bool UndoHistory::redo(SceneState& live) { return moveBetween(redoStack, undoStack, live); }

std::string UndoHistory::undoLabel() const { return undoStack.empty() ? std::string() : undoStack.back().label; }

std::string UndoHistory::redoLabel() const { return redoStack.empty() ? std::string() : redoStack.back().label; }

void UndoHistory::clear() {
    undoStack.clear();
    redoStack.clear();
}

}  // namespace kivo
