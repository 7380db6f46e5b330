#pragma once

// The tuner: the pitch of the audio input against a reference A. Made on first use and
// kept for the life of the process.
//
// While open it takes a step every 0.05 s on the app clock: it runs an input engine of
// its own only while the takes model is idle (during a count-in, a recording or its save
// the recorder's tap feeds the same TunerFeed), and starts one pitch analysis at a time on
// the thread pool. A result that comes back after the tuner closed or reopened is dropped.
//
// The tuner and the metronome panel are never open together: the metronome's layer
// closes the tuner when its panel opens and the panel when the tuner opens, and the
// tuner's button closes the panel before it opens the tuner. Once every window of the
// application is hidden or minimised it calls `applicationDidHide`.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/base/AppClock.h"
#include "core/analysis/TunerListener.h"
#include "core/analysis/TunerReading.h"

class QThreadPool;

namespace cadrillo {

class AudioInputEngine;
struct RecordingInput;
class TakesModel;
class TunerFeed;
class UserDefaults;

class TunerModel : public QObject {
    Q_OBJECT

  public:
    static constexpr std::string_view referenceKey = "tunerReference";
    static constexpr double lowestReference = 415;
    static constexpr double highestReference = 466;
    static constexpr double standardReference = 440;
    static constexpr std::chrono::milliseconds stepInterval{50};
    static constexpr std::chrono::seconds retryDelay{1};
    static constexpr std::chrono::seconds silenceBeforeNoSound{2};
    static constexpr std::size_t tapFrames = 2048;
    static constexpr double windowSeconds = 0.22;

    // Reads the reference pitch from the settings: 415 to 466 Hz, else 440. The analyses
    // run on the pool (the global one when none is given); the feed is the process's
    // unless a test gives its own.
    TunerModel(TakesModel& takes, UserDefaults& defaults, std::shared_ptr<AppClock> clock,
               QThreadPool* pool = nullptr, TunerFeed* feed = nullptr, QObject* parent = nullptr);
    ~TunerModel() override;

    TakesModel& takes() const { return takes_; }
    TunerFeed& feed() const { return feed_; }
    // Where its work runs, and the views' beside it.
    QThreadPool& pool() const { return *pool_; }

    bool isOpen() const { return isOpen_; }
    const std::optional<TunerReading>& reading() const { return reading_; }
    bool micRefused() const { return micRefused_; }
    // Why the tuner's own input didn't start, as the panel tells it.
    enum class Unavailable {
        no,
        noSoundServer,  // no sound system answers at all
        noInput,        // one answers, but it has no input device
        notStarted,     // the input is there and wouldn't start (another program may hold it)
    };
    bool micUnavailable() const { return micUnavailable_ != Unavailable::no; }
    Unavailable unavailable() const { return micUnavailable_; }
    bool noSound() const { return noSound_; }
    double reference() const { return reference_; }
    // Rounds to whole hertz, keeps 415...466 and saves a change.
    void setReference(double reference);
    bool engineIsRunning() const { return engine_ != nullptr; }
    // The smoother's state, for those who watch misses go by.
    const TunerListener& listener() const { return listener_; }

    // Each does nothing when the tuner already is in that state.
    void open();
    void close();
    // The tuner's own input engine on the chosen recording input (else the default one),
    // opened on the pool and taken in here, and stopped there: the main thread never waits
    // for the sound system. A start that fails marks the microphone unavailable and
    // retries a second later.
    void startEngine();
    void stopEngine();
    // The application's windows went out of sight: the tuner closes.
    void applicationDidHide();

    // Asked each time the tuner opens. Linux has no microphone permission, so the
    // answer is yes; tests answer no to see the refusal.
    std::function<bool()> requestMicrophoneAccess = [] { return true; };

  signals:
    void isOpenChanged();
    void readingChanged();
    void micRefusedChanged();
    void micUnavailableChanged();
    void noSoundChanged();
    void referenceChanged();
    void engineChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using TimePoint = AppClock::Duration;

    static bool everyWindowOutOfSight();
    void watchSight(bool watch);

    void step();
    void tick();
    void analyse();
    void applyResult(std::int64_t generation, TunerListener::Heard heard);
    // What a start on the pool came to: a running engine, or why there is none.
    struct Opened {
        std::shared_ptr<AudioInputEngine> engine;
        Unavailable unavailable = Unavailable::no;
    };
    static Opened openEngine(const std::optional<RecordingInput>& saved, TunerFeed* feed);
    void adopt(std::int64_t generation, Opened opened);
    // Stops the engine on the pool, once it delivers no more to the feed.
    void letGo(std::shared_ptr<AudioInputEngine> engine);
    void markUnavailable(Unavailable why);
    void setReading(std::optional<TunerReading> reading);
    void setMicRefused(bool value);
    void setMicUnavailable(Unavailable value);
    void setNoSound(bool value);

    TakesModel& takes_;
    UserDefaults& defaults_;
    std::shared_ptr<AppClock> clock_;
    QThreadPool* pool_;
    TunerFeed& feed_;

    bool isOpen_ = false;
    std::optional<TunerReading> reading_;
    bool micRefused_ = false;
    Unavailable micUnavailable_ = Unavailable::no;
    bool noSound_ = false;
    std::optional<TimePoint> listeningSince_;  // none: never
    double reference_;
    std::shared_ptr<AudioInputEngine> engine_;
    // A start is opening on the pool.
    bool opening_ = false;
    std::shared_ptr<AppClock::Timer> loop_;
    TunerListener listener_;
    bool detecting_ = false;
    std::int64_t generation_ = 0;
    std::optional<TimePoint> nextTry_;  // none: at once
    bool sightCheckQueued_ = false;
};

}  // namespace cadrillo
