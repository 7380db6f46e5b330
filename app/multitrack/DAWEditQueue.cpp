/*
 * Runs changes to the open session one after the other and keeps the steps that undo and redo
 * them. A job given to enqueue calls apply, which goes through commit to a pool thread and comes
 * back to adopt, where the model takes the new session and plan. What returns is an Inverse, and
 * whether it holds edits decides if a stack grows. apply, undo and redo take no turn in the queue
 * themselves; the job around them does.
 */
#include "app/multitrack/DAWEditQueue.h"

#include <algorithm>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "app/multitrack/DAWFutures.h"
#include "app/multitrack/DAWModel.h"
#include "core/multitrack/DAWError.h"
#include "core/multitrack/DAWLibraryFiles.h"

namespace cadrillo {

namespace {

using Inverse = std::optional<std::vector<DAWEdit>>;

// Only lane mix: every edit a setLane that changes neither sound nor kit.
bool isMixOnly(const std::vector<DAWEdit>& edits) {
    // An empty list passes too, as all_of holds for it. The answer lets adopt leave out the
    // rebuild of the plan.
    return std::all_of(edits.begin(), edits.end(), [](const DAWEdit& edit) {
        const auto* lane = std::get_if<DAWEdit::SetLane>(&edit.operation);
        return lane && !lane->fields.sound && !lane->fields.kit;
    });
}

}  // namespace

void DAWEditQueue::clearStacks() {
    undoStack_.clear();
    redoStack_.clear();
    emit model_.changed();
}

QFuture<void> DAWEditQueue::enqueue(Job job) {
    auto promise = startedPromise<void>();
    const QFuture<void> previous = queue_;
    // The tail is replaced before the job runs, so a job enqueued from inside this one waits
    // behind it. A job must therefore not wait for one it enqueues itself, and must finish its own
    // future even on failure, or the queue stands still.
    queue_ = promise->future();
    auto run = [this, job = std::move(job), promise] {
        whenFinished(job(), &model_, [promise] { promise->finish(); });
    };
    if (!previous.isValid() || previous.isFinished())
        run();
    else
        whenFinished(previous, &model_, std::move(run));
    return promise->future();
}

QFuture<void> DAWEditQueue::apply(std::vector<DAWEdit> edits, std::string name) {
    auto promise = startedPromise<void>();
    // A user's list never writes clip files itself; only the stored steps that restore them do.
    whenFinished(commit(std::move(edits), false), &model_,
                 [this, promise, name = std::move(name)](const Inverse& inverse) {
                     if (inverse) {
                         undoStack_.push_back({name, *inverse});
                         // A fresh change ends the redo line, whose steps were made to follow the
                         // state before it.
                         redoStack_.clear();
                         emit model_.changed();
                     }
                     promise->finish();
                 });
    return promise->future();
}

QFuture<void> DAWEditQueue::undo() {
    return reverse(undoStack_, redoStack_);
}

QFuture<void> DAWEditQueue::redo() {
    return reverse(redoStack_, undoStack_);
}

QFuture<void> DAWEditQueue::reverse(std::vector<Step>& from, std::vector<Step>& to) {
    if (from.empty()) return readyFuture();
    // The step leaves its stack before the commit, not after. Undoing "Split" commits the edits
    // that reverse it, and the inverse of those lands on the redo stack under the same name, so a
    // step can go back and forth between the stacks.
    Step step = std::move(from.back());
    from.pop_back();
    emit model_.changed();
    auto promise = startedPromise<void>();
    // A step whose edits the store refuses is lost from both stacks.
    whenFinished(commit(std::move(step.edits), true), &model_,
                 [this, promise, &to, name = std::move(step.name)](const Inverse& inverse) {
                     if (inverse) {
                         to.push_back({name, *inverse});
                         emit model_.changed();
                     }
                     promise->finish();
                 });
    return promise->future();
}

QFuture<Inverse> DAWEditQueue::commit(std::vector<DAWEdit> edits, bool allowFileWrites) {
    auto promise = startedPromise<Inverse>();
    if (!model_.folder() || !model_.session() || model_.loadError()) {
        finishWith(*promise, Inverse());
        return promise->future();
    }
    const std::string folder = *model_.folder();
    // The edits are meant for this revision. If the stored session has moved past it, the store
    // refuses them and the reload below takes over.
    const std::int64_t revision = model_.session()->revision;
    const bool mixOnly = isMixOnly(edits);
    runInBackground(
        model_.pool(), &model_, TaskPriority::userInitiated,
        [library = model_.library(), song = model_.song(), folder, edits = std::move(edits),
         revision, allowFileWrites]() mutable {
            DAWLibraryFiles files(library, folder, song);
            return files.applyEdits(edits, revision, !allowFileWrites);
        },
        [this, promise, folder, mixOnly](Outcome<DAWApplyResult> outcome) {
            if (!outcome.failed()) {
                adopt(folder, std::move(*outcome.value), mixOnly, promise);
                return;
            }
            try {
                std::rethrow_exception(outcome.error);
            } catch (const DAWError& error) {
                if (error.kind() == DAWError::Kind::refused &&
                    std::string_view(error.what()) == DAWError::revisionMovedMessage) {
                    // The steps were made for a revision that is no longer the stored one, so they
                    // are forgotten. The promise ends only after the reload, which keeps the next
                    // job from starting on the old session. Other errors leave session and stacks
                    // as they are.
                    model_.setNotice(DAWModel::changedElsewhereNotice);
                    clearStacks();
                    whenFinished(model_.sessionList().openSession(folder, false), &model_,
                                 [promise] { finishWith(*promise, Inverse()); });
                    return;
                }
                model_.setNotice(error.what());
            } catch (const std::exception& error) {
                model_.setNotice(error.what());
            }
            finishWith(*promise, Inverse());
        });
    return promise->future();
}

void DAWEditQueue::adopt(const std::string& folder, DAWApplyResult result, bool mixOnly,
                         const std::shared_ptr<QPromise<Inverse>>& promise) {
    // The stored files keep a change that arrives after another session was opened.
    if (model_.folder() != folder) {
        finishWith(*promise, Inverse());
        return;
    }
    model_.adoptRevision(result.session);
    Inverse inverse = std::move(result.inverse);
    // Mix values go straight to the playback, so the plan in use can stay; without a plan the full
    // build below runs.
    if (mixOnly && model_.plan()) {
        model_.playback().applyMix(*model_.session());
        finishWith(*promise, std::move(inverse));
        return;
    }
    // Read here because the session is moved into the background task next.
    const std::int64_t revision = result.session.revision;
    runInBackground(
        model_.pool(), &model_, TaskPriority::userInitiated,
        [library = model_.library(), song = model_.song(), folder,
         session = std::move(result.session)] {
            return DAWModel::buildPlan(library, song, folder, session);
        },
        [this, promise, folder, revision, inverse = std::move(inverse)](Outcome<DAWPlan> plan) {
            // The plan is dropped when it failed or was overtaken, yet the inverse is still handed
            // back: the store has committed the edits, so they need their undo step.
            if (plan.failed() || model_.folder() != folder || !model_.session() ||
                model_.session()->revision != revision) {
                finishWith(*promise, inverse);
                return;
            }
            whenFinished(model_.adoptPlan(std::move(*plan.value)), &model_,
                         [promise, inverse] { finishWith(*promise, inverse); });
        });
}

}  // namespace cadrillo
