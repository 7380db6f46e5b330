#include "app/audio/OutputFollow.h"

#include "app/audio/AudioNotices.h"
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
