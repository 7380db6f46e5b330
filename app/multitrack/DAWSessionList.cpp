/*
 * Lists, opens, creates, renames and deletes the sessions of the model's song. The file work runs
 * in the model's pool on copies of the library, the song and the names, and the model is changed
 * only in the callback that receives the outcome. Creating ends by opening the new session and
 * deleting by loading the list again, which in turn picks a session to open. The returned futures
 * finish after such follow-up work, and they finish in the same way after a failure, which reaches
 * the user through the model instead.
 */
#include "app/multitrack/DAWSessionList.h"

#include <algorithm>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "app/multitrack/DAWFutures.h"
#include "app/multitrack/DAWModel.h"
#include "core/multitrack/DAWLibraryFiles.h"

namespace cadrillo {

QFuture<void> DAWSessionList::loadSessions() {
    auto promise = startedPromise<void>();
    runInBackground(
        model_.pool(), &model_, TaskPriority::utility,
        [library = model_.library(), song = model_.song()]() mutable {
            return DAWLibraryFiles::listSessions(library, song);
        },
        [this, promise](Outcome<std::vector<DAWSessionSummary>> outcome) {
            // A listing that failed counts as an empty one, so it ends in closeSession() below.
            model_.assign(sessions_, outcome.value.value_or(std::vector<DAWSessionSummary>{}));
            const auto done = [promise] { promise->finish(); };
            const auto has = [&](const std::string& folder) {
                return std::any_of(sessions_.begin(), sessions_.end(),
                                   [&](const auto& s) { return s.folder == folder; });
            };
            // The open session has first claim and is read again with its history kept, even when
            // the list calls it unreadable; openSession() then shows why. Otherwise the first
            // readable session is opened, and with none the model is left without a session.
            if (model_.folder() && has(*model_.folder())) {
                whenFinished(openSession(*model_.folder(), true), &model_, done);
                return;
            }
            const auto readable = std::find_if(sessions_.begin(), sessions_.end(),
                                               [](const auto& s) { return s.readable; });
            if (readable != sessions_.end()) {
                whenFinished(openSession(readable->folder, false), &model_, done);
                return;
            }
            closeSession();
            done();
        });
    return promise->future();
}

QFuture<void> DAWSessionList::openSession(const std::string& folder, bool keepHistory) {
    auto promise = startedPromise<void>();
    const bool sameFolder = model_.folder() == folder;
    using Opened = std::pair<DAWSession, DAWPlan>;
    // The session and the plan built from it are made in one background job, so the model receives
    // a pair that belongs together.
    runInBackground(
        model_.pool(), &model_, TaskPriority::userInitiated,
        [library = model_.library(), song = model_.song(), folder]() mutable {
            const DAWLibraryFiles files(library, folder, song);
            DAWSession session = files.readSession();
            DAWPlan plan = DAWModel::buildPlan(library, song, folder, session);
            return Opened{std::move(session), std::move(plan)};
        },
        [this, promise, folder, sameFolder, keepHistory](Outcome<Opened> outcome) {
            if (outcome.failed()) {
                // The playback is stopped before the model turns to the folder that couldn't be
                // read, as it may still be running from the session shown until now.
                model_.transport().stop();
                model_.showUnreadable(
                    folder, std::string(DAWModel::readFailurePrefix) + messageOf(outcome.error));
                promise->finish();
                return;
            }
            auto& [session, plan] = *outcome.value;
            // Undo steps fit only the session state they were made on. Another folder therefore
            // stops the playback and clears both stacks. The same folder plays on, and its stacks
            // survive only if the caller asked for that and the revision hasn't moved: a model at
            // revision 7 that reads revision 8 from the file loses them.
            if (!sameFolder) {
                model_.transport().stop();
                model_.editQueue().clearStacks();
            } else if (!keepHistory ||
                       (model_.session() && model_.session()->revision != session.revision)) {
                model_.editQueue().clearStacks();
            }
            // The promise waits for showSession() too, so a caller's next step finds the session
            // handed over to the model.
            whenFinished(model_.showSession(folder, std::move(session), std::move(plan)), &model_,
                         [promise] { promise->finish(); });
        });
    return promise->future();
}

void DAWSessionList::closeSession() {
    // Stops the playback while the model still has its session, and clears the stacks last so that
    // no undo step outlives it.
    model_.transport().stop();
    model_.showNoSession();
    model_.editQueue().clearStacks();
}

QFuture<void> DAWSessionList::createSession(std::optional<std::string> name) {
    auto promise = startedPromise<void>();
    using Created = std::pair<std::string, std::optional<std::vector<DAWSessionSummary>>>;
    runInBackground(
        model_.pool(), &model_, TaskPriority::userInitiated,
        [library = model_.library(), song = model_.song(), name]() mutable {
            auto created = DAWLibraryFiles::createSession(library, name, song);
            std::optional<std::vector<DAWSessionSummary>> listed;
            // The session is already on disk here. An exception from the listing would report the
            // whole creation as failed, so it is caught, and the new session is opened even though
            // the list stays as it was.
            try {
                listed = DAWLibraryFiles::listSessions(library, song);
            } catch (const std::exception&) {
                // The old list stays.
            }
            return Created{created.folder, std::move(listed)};
        },
        [this, promise](Outcome<Created> outcome) {
            if (outcome.failed()) {
                model_.setNotice(messageOf(outcome.error));
                promise->finish();
                return;
            }
            if (outcome.value->second) model_.assign(sessions_, std::move(*outcome.value->second));
            whenFinished(openSession(outcome.value->first, false), &model_,
                         [promise] { promise->finish(); });
        });
    return promise->future();
}

QFuture<void> DAWSessionList::renameSession(const std::string& folder, const std::string& name) {
    auto promise = startedPromise<void>();
    using Renamed = std::pair<std::string, std::optional<std::vector<DAWSessionSummary>>>;
    runInBackground(
        model_.pool(), &model_, TaskPriority::userInitiated,
        [library = model_.library(), song = model_.song(), folder, name]() mutable {
            DAWLibraryFiles files(library, folder, song);
            // The folder can change with the name, so the one returned is used from here on. As in
            // createSession(), a failed listing doesn't undo the success.
            auto renamed = files.renameSession(name);
            std::optional<std::vector<DAWSessionSummary>> listed;
            try {
                listed = DAWLibraryFiles::listSessions(library, song);
            } catch (const std::exception&) {
                // The old list stays.
            }
            return Renamed{renamed, std::move(listed)};
        },
        [this, promise, folder](Outcome<Renamed> outcome) {
            if (outcome.failed()) {
                model_.setNotice(messageOf(outcome.error));
            } else {
                // The open session only learns its new folder; it isn't read again, and nothing
                // here touches the playback or the undo stacks. The folder is set before the new
                // list, which no longer holds the old one.
                if (model_.folder() == folder) model_.renameFolder(outcome.value->first);
                if (outcome.value->second)
                    model_.assign(sessions_, std::move(*outcome.value->second));
            }
            promise->finish();
        });
    return promise->future();
}

QFuture<void> DAWSessionList::deleteSession(const std::string& folder) {
    auto promise = startedPromise<void>();
    runInBackground(
        model_.pool(), &model_, TaskPriority::userInitiated,
        [library = model_.library(), song = model_.song(), folder]() mutable {
            DAWLibraryFiles(library, folder, song).deleteSession();
            // Outcome needs a value to carry; this one says nothing beyond the deletion having
            // thrown no exception.
            return true;
        },
        [this, promise, folder](Outcome<bool> outcome) {
            if (outcome.failed()) {
                model_.setNotice(messageOf(outcome.error));
                promise->finish();
                return;
            }
            // Closing comes before the new listing, so the playback doesn't run on in a deleted
            // session while the list is read. With no folder open, loadSessions() then goes to the
            // first readable session. Deleting a session that isn't open leaves the open one to be
            // read again with its history.
            if (model_.folder() == folder) closeSession();
            whenFinished(loadSessions(), &model_, [promise] { promise->finish(); });
        });
    return promise->future();
}

}  // namespace cadrillo
