/*
 * Bridges engine threads and the main thread. One function registers a single routine that stops
 * the shared reaper when the application object goes; the other wraps the owner's callbacks so an
 * engine thread only posts them.
 */
#include "app/audio/EngineThreads.h"

#include <QCoreApplication>

#include <utility>

#include "app/base/BackgroundTask.h"
#include "platform/audio/AudioEngine.h"

#include "platform/audio/ThreadReaper.h"

namespace cadrillo::EngineThreads {

namespace {

bool endArranged = false;

}  // namespace

void endWithApplication() {
    if (endArranged) return;
    endArranged = true;
    qAddPostRoutine([] {
        // Cleared so a later application object in the same process can register again.
        endArranged = false;
        ThreadReaper::shared().stop(endBound);
    });
}

void answerOwner(AudioEngine& engine, QObject* owner, std::function<void()> configurationChanged,
                 std::function<void(std::uint64_t start, const std::string& reason)> startFailed) {
    const MainThreadAnswer answer(owner);
    engine.onConfigurationChange = [answer, changed = std::move(configurationChanged)] {
        answer.post(changed);
    };
    engine.onStartFailure = [answer, failed = std::move(startFailed)](std::uint64_t start,
                                                                      std::string reason) {
        // The reason travels inside the posted call, which runs after the engine's own call has
        // returned.
        answer.post([failed, start, reason = std::move(reason)] { failed(start, reason); });
    };
}

}  // namespace cadrillo::EngineThreads
