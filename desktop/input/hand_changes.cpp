/*
 * Makes a set of hand changes undoable by saving snapshots of the images on both sides of the
 * write and restoring one or the other.
 */
#include "input/hand_changes.h"

#include <QUndoStack>

namespace velmora::desktop {

HandChangeCommand::HandChangeCommand(const QString& text, std::vector<hand_decisions::Snapshot> before,
                                     std::vector<hand_decisions::Snapshot> after, ChangedImages changed)
    : QUndoCommand(text),
      before_(std::move(before)),
      after_(std::move(after)),
      changed_(std::move(changed)) {}

void HandChangeCommand::undo() { put_back(before_); }

void HandChangeCommand::redo() {
    // QUndoStack::push() calls redo() at once; skipping that call avoids a second write and a
    // callback for the first doing.
    if (applied_) {
        applied_ = false;
        return;
    }
    put_back(after_);
}

void HandChangeCommand::put_back(const std::vector<hand_decisions::Snapshot>& state) {
    hand_decisions::restore(state);
    std::vector<qint64> ids;
    for (const auto& s : state) ids.push_back(s.image_id);
    // Called after restore(), so a receiver that reads the catalogue sees the restored state.
    if (changed_) changed_(ids);
}

void push_hand_change(QUndoStack& stack, const QString& text,
                      const std::vector<hand_decisions::HandChange>& changes, ChangedImages changed) {
    std::vector<std::int64_t> ids;
    for (const auto& change : changes) ids.push_back(change.image_id);
    // Must be taken before apply(); if that throws, push() is not reached.
    auto before = hand_decisions::snapshot(ids);
    hand_decisions::apply(changes);
    stack.push(
        new HandChangeCommand(text, std::move(before), hand_decisions::snapshot(ids), std::move(changed)));
}

}  // namespace velmora::desktop
