#pragma once

// How the sync's steps share its lock, for the files that make up AppSync.

#include <string>
#include <utility>

#include "app/sync/actor/AppSync.h"
#include "core/model/UserError.h"

namespace cadrillo {

// The lock of one public operation, for as long as it runs.
class AppSyncStep {
  public:
    AppSyncStep(std::mutex& mutex, std::unique_lock<std::mutex>*& held)
        : held_(held), lock_(mutex) {
        held_ = &lock_;
    }
    ~AppSyncStep() { held_ = nullptr; }
    AppSyncStep(const AppSyncStep&) = delete;
    AppSyncStep& operator=(const AppSyncStep&) = delete;

  private:
    std::unique_lock<std::mutex>*& held_;
    std::unique_lock<std::mutex> lock_;
};

template <class Work>
decltype(auto) AppSync::outside(Work&& work) {
    // Another step may take the sync while this one waits; it leaves `held_` empty
    // when it ends, and this step puts its own lock back once it holds it again.
    struct Relock {
        AppSync& sync;
        Lock* lock;
        ~Relock() {
            lock->lock();
            sync.held_ = lock;
        }
    } relock{*this, held_};
    held_ = nullptr;
    relock.lock->unlock();
    return std::forward<Work>(work)();
}

// The default textual form of an action, for the log.
std::string describeAction(const SyncAction& action);
// "<action> failed: <error>" in the sync log.
void logActionFailure(const SyncAction& action, const std::exception& error);

template <class Body>
void AppSync::perform(Context& context, const SyncAction& action, std::stop_token stop,
                      Body&& body) {
    const auto failed = [&](const std::exception& error) {
        logActionFailure(action, error);
        if (action.is<SyncAction::DeleteRemote>()) return;
        if (action.is<SyncAction::Upload>()) {
            const auto it = uploadRetry_.find(action.path());
            const int failures = it == uploadRetry_.end() ? 1 : it->second.failures + 1;
            uploadRetry_[action.path()] = UploadRetry{failures, now() + uploadWait(failures)};
            return;
        }
        context.remoteOk = false;
    };
    try {
        if (stop.stop_requested()) throw Cancelled();
        std::forward<Body>(body)();
    } catch (const SyncError& error) {
        if (error.kind() == SyncError::Kind::offline || error.kind() == SyncError::Kind::signedOut)
            throw;
        failed(error);
    } catch (const Cancelled&) {
        throw Cancelled();
    } catch (const std::exception& error) {
        failed(error);
    }
    ++context.done;
    if (context.done % saveEvery == 0) saveState(true);
}

}  // namespace cadrillo
