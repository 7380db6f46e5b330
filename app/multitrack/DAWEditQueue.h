#pragma once

// The edit path of a song's multitrack model: every change to the open session goes through
// one queue (jobs run one at a time, in call order) and is committed to the store, which
// hands back the edits that reverse it; those make the undo and redo stacks. A companion of
// the model, keeping the stacks; it adopts what the store committed through the model.

#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/multitrack/DAWApplier.h"
#include "core/multitrack/DAWEdit.h"

namespace cadrillo {

class DAWModel;

class DAWEditQueue {
  public:
    // One undo or redo entry: the edits that reverse the step.
    struct Step {
        std::string name;
        std::vector<DAWEdit> edits;
        friend bool operator==(const Step&, const Step&) = default;
    };
    using Job = std::function<QFuture<void>()>;

    explicit DAWEditQueue(DAWModel& model) : model_(model) {}

    // Runs the job after every job enqueued before it; the future ends with the job.
    QFuture<void> enqueue(Job job);
    QFuture<void> apply(std::vector<DAWEdit> edits, std::string name);
    QFuture<void> undo();
    QFuture<void> redo();
    // Sends one edit list to the store and adopts the result: its inverse edits, or none
    // when nothing was applied.
    QFuture<std::optional<std::vector<DAWEdit>>> commit(std::vector<DAWEdit> edits,
                                                        bool allowFileWrites);
    const std::vector<Step>& undoStack() const { return undoStack_; }
    const std::vector<Step>& redoStack() const { return redoStack_; }

    // Forgets every step, when another session or another revision of it opens.
    void clearStacks();

  private:
    // Commits the last step of `from` and puts its reverse onto `to`.
    QFuture<void> reverse(std::vector<Step>& from, std::vector<Step>& to);
    void adopt(const std::string& folder, DAWApplyResult result, bool mixOnly,
               const std::shared_ptr<QPromise<std::optional<std::vector<DAWEdit>>>>& promise);

    DAWModel& model_;
    std::vector<Step> undoStack_;
    QFuture<void> queue_;
    std::vector<Step> redoStack_;
};

}  // namespace cadrillo
