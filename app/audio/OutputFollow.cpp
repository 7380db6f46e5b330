#include "app/audio/OutputFollow.h"

#include <QCoreApplication>

#include "app/audio/AudioNotices.h"
#include "app/audio/EngineThreads.h"
#include "app/base/BackgroundTask.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioEngine.h"

namespace cadrillo::OutputFollow {

namespace {

// The answer goes to the main thread while the context lives.
AudioOutputDevice::ToOwner toMainThread(QObject* context) {
    return [answer = MainThreadAnswer(context)](std::function<void()> step) {
        answer.post(std::move(step));
    };
}

}  // namespace

QMetaObject::Connection follow(const std::weak_ptr<AudioEngine>& engine,
                               const UserDefaults& defaults, QObject* context) {
    EngineThreads::endWithApplication();
    if (const auto live = engine.lock())
        AudioOutputDevice::apply(live, defaults, toMainThread(context));
    return QObject::connect(&AudioNotices::shared(), &AudioNotices::playbackOutputChanged, context,
                            [engine, &defaults, context] {
                                if (const auto live = engine.lock())
                                    reapply(live, defaults, context);
                            });
}

void reapply(const std::shared_ptr<AudioEngine>& engine, const UserDefaults& defaults,
             QObject* context) {
    AudioOutputDevice::apply(engine, defaults, toMainThread(context),
                             [](AudioEngine& live, const std::string& uid) {
                                 if (!live.isRunning()) {
                                     live.setOutputDevice(uid);
                                     return;
                                 }
                                 live.pause();
                                 live.setOutputDevice(uid);
                                 try {
                                     // An engine that opens its stream in the background does so
                                     // again, so the window never waits for the sound system here
                                     // either.
                                     live.startAgain();
                                 } catch (const std::exception&) {
                                     // The engine stays stopped until its next start.
                                 }
                             });
}

}  // namespace cadrillo::OutputFollow
