#pragma once

// The questions the device pickers ask the sound system: its inputs, outputs and defaults.
// A sound server may take long to answer, or never (one that has stopped holds libpulse
// for its own bound), so each question runs on a thread of its own, never on a pool the
// rest of the application waits on nor on the main thread: a hang holds nothing else. One
// question is in flight at a time; whoever asks meanwhile shares its answer. An asker waits
// at most `deadline`: then it hears what was last known (no devices before the first
// answer, so the picker offers the default), and the answer itself once it comes.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "app/base/AppClock.h"
#include "app/base/BackgroundTask.h"
#include "platform/audio/AudioDevices.h"

namespace cadrillo {

class DeviceQuestions : public QObject {
    Q_OBJECT

  public:
    using Read = std::function<AudioDeviceList()>;
    using Answer = std::function<void(const AudioDeviceList& devices)>;

    static constexpr std::chrono::seconds deadline{3};

    // Deadlines go by `clock`; `read` asks the sound system (on a question's own thread).
    explicit DeviceQuestions(std::shared_ptr<AppClock> clock, Read read = &AudioDeviceList::read,
                             QObject* parent = nullptr);

    // The application's, on the steady clock; made on first use, on the main thread.
    static DeviceQuestions& shared();

    // Main thread. `answer` runs on the main thread with the devices read, or at the
    // deadline with what was last known and then again with the devices read; never once
    // `asker` has gone.
    void ask(QObject* asker, Answer answer);
    // The devices as last read; none before the first answer.
    const AudioDeviceList& lastKnown() const { return lastKnown_; }
    // A question is in flight.
    bool isAsking() const { return asking_; }

  private:
    struct Waiting {
        QPointer<QObject> asker;
        Answer answer;
        std::shared_ptr<AppClock::Timer> deadline;
        bool toldLastKnown = false;
    };

    void start();
    void answered(Outcome<AudioDeviceList> outcome);
    void deadlinePassed(std::uint64_t id);

    std::shared_ptr<AppClock> clock_;
    Read read_;
    AudioDeviceList lastKnown_;
    bool asking_ = false;
    std::uint64_t lastID_ = 0;
    std::map<std::uint64_t, Waiting> waiting_;
};

}  // namespace cadrillo
