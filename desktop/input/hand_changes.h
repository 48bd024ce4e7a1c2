// Hand verdicts and stars as undoable steps. A step remembers what its
// images held before and after, so undo and redo put back exactly that,
// however many images one step touched ("keep this one" touches a group).
#pragma once

#include <QUndoCommand>
#include <functional>
#include <vector>

#include "catalogue/hand_decisions.h"

class QUndoStack;

namespace velmora::desktop {

// Told which images a step has just changed (done, undone or redone).
using ChangedImages = std::function<void(const std::vector<qint64>& image_ids)>;

class HandChangeCommand : public QUndoCommand {
public:
    HandChangeCommand(const QString& text, std::vector<hand_decisions::Snapshot> before,
                      std::vector<hand_decisions::Snapshot> after, ChangedImages changed);
    void undo() override;
    void redo() override;

private:
    void put_back(const std::vector<hand_decisions::Snapshot>& state);

    std::vector<hand_decisions::Snapshot> before_, after_;
    ChangedImages changed_;
    bool applied_ = true;  // the first redo comes from push, after the change was made
};

// Applies `changes` as one step and puts it on `stack`; a change the
// catalogue refuses throws and leaves both the catalogue and the stack as
// they were. `changed` is told after an undo or redo, not for this first doing.
void push_hand_change(QUndoStack& stack, const QString& text,
                      const std::vector<hand_decisions::HandChange>& changes, ChangedImages changed);

}  // namespace velmora::desktop
