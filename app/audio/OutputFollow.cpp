#include "app/audio/OutputFollow.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/audio/AudioNotices.h"
#include "app/base/BackgroundTask.h"
#include "core/model/UserDefaults.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioEngine.h"

namespace cadrillo::OutputFollow {

QMetaObject::Connection follow(const std::weak_ptr<AudioEngine>& engine,
                               const UserDefaults& defaults, QObject* context) {
    if (const auto live = engine.lock()) AudioOutputDevice::apply(*live, defaults);
    return QObject::connect(&AudioNotices::shared(), &AudioNotices::playbackOutputChanged, context,
                            [engine, &defaults] {
                                if (const auto live = engine.lock()) reapply(*live, defaults);
                            });
}

QMetaObject::Connection followLater(const std::weak_ptr<AudioEngine>& engine,
                                    const UserDefaults& defaults, QObject* context,
                                    QThreadPool& pool) {
    // How many notices came: an answer looked up before the last one is out of date.
    auto notices = std::make_shared<int>(0);
    std::optional<std::string> stored = defaults.data(AudioOutputDevice::choiceKey);
    runInBackground(
        pool, context, TaskPriority::userInitiated,
        [stored = std::move(stored)]() -> std::optional<std::string> {
            if (stored) {
                const auto outputs = AudioOutputDevice::all();
                if (std::ranges::any_of(outputs, [&](const auto& o) { return o.uid == *stored; }))
                    return stored;
            }
            const auto device = AudioOutputDevice::defaultDevice();
            return device ? std::optional(device->uid) : std::nullopt;
        },
        [engine, notices](Outcome<std::optional<std::string>> found) {
            const auto live = engine.lock();
            if (!live || *notices > 0 || live->isOffline() || !found.value || !*found.value) return;
            const std::optional<std::string>& uid = *found.value;
            const auto current =
                live->isRunning() ? live->currentOutputDevice() : live->outputDevice();
            if (current != uid) live->setOutputDevice(uid);
        });
    return QObject::connect(&AudioNotices::shared(), &AudioNotices::playbackOutputChanged, context,
                            [engine, &defaults, notices] {
                                ++*notices;
                                if (const auto live = engine.lock()) reapply(*live, defaults);
                            });
}

void reapply(AudioEngine& engine, const UserDefaults& defaults) {
    if (!engine.isRunning()) {
        AudioOutputDevice::apply(engine, defaults);
        return;
    }
    engine.pause();
    AudioOutputDevice::apply(engine, defaults);
    try {
        // An engine that opens its stream in the background does so again, so the window
        // never waits for the sound system here either.
        engine.startAgain();
    } catch (const std::exception&) {
        // The engine stays stopped until its next start.
    }
}

}  // namespace cadrillo::OutputFollow
