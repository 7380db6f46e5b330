/*
 * Runs the tuner's cycle: `open` turns the feed on and starts `step`, which ticks and arms the app
 * clock for the next step until `close`. A tick first looks after the input engine, then hands a
 * window of the feed's samples to the pool. Analyses return through `applyResult` and engine
 * starts through `adopt`. The pool tasks work on copies, the feed and the engine, and leave the
 * model's members alone. `generation_` ties a result to its opening, while `detecting_` and
 * `opening_` hold back a second analysis or start.
 */
#include "app/tuner/TunerModel.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QThreadPool>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/audio/TunerFeed.h"
#include "app/takes/TakesModel.h"
#include "core/analysis/RecordingInput.h"
#include "core/model/UserDefaults.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/AudioInputEngine.h"
#include "platform/audio/SoundSystem.h"

namespace cadrillo {

namespace {

// The whole text must parse: "442" gives 442, while "442 Hz" or "fast" falls back to 440. A value
// in range is taken unrounded, so "441.5" stays 441.5.
double storedReference(const UserDefaults& defaults) {
    const auto text = defaults.data(TunerModel::referenceKey);
    if (!text) return TunerModel::standardReference;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value) ||
        value < TunerModel::lowestReference || value > TunerModel::highestReference)
        return TunerModel::standardReference;
    return value;
}

}  // namespace

TunerModel::TunerModel(TakesModel& takes, UserDefaults& defaults, std::shared_ptr<AppClock> clock,
                       QThreadPool* pool, TunerFeed* feed, QObject* parent)
    : QObject(parent),
      takes_(takes),
      defaults_(defaults),
      clock_(std::move(clock)),
      pool_(pool ? pool : QThreadPool::globalInstance()),
      feed_(feed ? *feed : TunerFeed::shared()),
      reference_(storedReference(defaults)) {}

void TunerModel::watchSight(bool watch) {
    // Linux reports no hidden application: the application is out of sight when every one
    // of its windows is hidden or minimised. Every event passes a filter on the
    // application, so it stands only while the tuner is open.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return;
    if (watch)
        application->installEventFilter(this);
    else
        application->removeEventFilter(this);
}

bool TunerModel::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // Something went out of sight; whether it was the last window is asked once the change
    // has settled, as a window hides before the next one shows.
    if (isOpen_ && !sightCheckQueued_ &&
        (type == QEvent::Hide || type == QEvent::WindowStateChange)) {
        // One check stands for a burst of events: three windows hiding together queue it once.
        sightCheckQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                sightCheckQueued_ = false;
                if (isOpen_ && everyWindowOutOfSight()) applicationDidHide();
            },
            Qt::QueuedConnection);
    }
    // The base returns false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

bool TunerModel::everyWindowOutOfSight() {
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType type = window->type();
        // Popups and tooltips don't count, so one left showing can't keep the tuner open.
        const bool ofTheApplication =
            type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
        if (ofTheApplication && window->isVisible() &&
            !(window->windowStates() & Qt::WindowMinimized))
            return false;
    }
    return true;
}

TunerModel::~TunerModel() {
    if (loop_) loop_->cancel();
    stopEngine();
}

void TunerModel::setReference(double reference) {
    if (!std::isfinite(reference)) return;
    // Rounding comes before the limits: 441.5 becomes 442, and 414 becomes 415.
    const double whole = std::clamp(std::round(reference), lowestReference, highestReference);
    if (whole == reference_) return;
    reference_ = whole;
    defaults_.setData(referenceKey, QByteArray::number(whole).toStdString());
    emit referenceChanged();
}

void TunerModel::open() {
    if (isOpen_) return;
    isOpen_ = true;
    watchSight(true);
    emit isOpenChanged();
    setReading(std::nullopt);
    setMicUnavailable(Unavailable::no);
    setNoSound(false);
    nextTry_.reset();
    // Sets this opening apart from earlier ones. `detecting_` and `opening_` are not reset here,
    // since work of an earlier opening may still be on the pool and clears them when it returns.
    ++generation_;
    listener_.reset();
    feed_.setOn(true);
    // A refusal leaves the tuner open with no loop armed, so nothing asks again until it is closed
    // and reopened.
    if (requestMicrophoneAccess && !requestMicrophoneAccess()) {
        setMicRefused(true);
        return;
    }
    setMicRefused(false);
    step();
}

void TunerModel::close() {
    if (!isOpen_) return;
    isOpen_ = false;
    watchSight(false);
    emit isOpenChanged();
    if (loop_) loop_->cancel();
    loop_.reset();
    stopEngine();
    feed_.setOn(false);
    setReading(std::nullopt);
}

void TunerModel::applicationDidHide() {
    close();
}

void TunerModel::step() {
    if (!isOpen_) return;
    tick();
    // Armed after the tick, one shot at a time, so slow ticks can't pile up. `close` cancels it
    // through `loop_`.
    loop_ = clock_->singleShot(stepInterval, this, [this] { step(); });
}

void TunerModel::tick() {
    if (takes_.phase() == TakesModel::Phase::idle) {
        // Stays true at later steps while a start is on the pool; `startEngine` turns those calls
        // away.
        if (!engine_ && (!nextTry_ || clock_->now() >= *nextTry_)) startEngine();
    } else {
        // The recorder owns the input now; its tap feeds the tuner.
        stopEngine();
    }
    const auto counts = feed_.counts();
    // `listeningSince_` outlives its engine, so the engine is asked for too. The limit is strict:
    // at exactly 2 s the flag is still down.
    setNoSound(engine_ && listeningSince_ &&
               clock_->now() - *listeningSince_ > silenceBeforeNoSound && counts.received == 0);
    if (!detecting_ && counts.filled >= 1) analyse();
}

void TunerModel::analyse() {
    const double rate = feed_.counts().sampleRate;
    // At 48000 Hz this is 48000 * 0.22 = 10560 samples. The limit at zero keeps a negative rate
    // out of the unsigned cast.
    const auto wanted = std::min(static_cast<std::size_t>(std::max(0.0, rate * windowSeconds)),
                                 TunerFeed::capacity);
    if (wanted == 0) return;
    auto window = feed_.window(wanted);
    if (!window) return;
    // Set only once a window is in hand: the finished handler alone clears it, so an early return
    // after this would end all analysing.
    detecting_ = true;
    const auto generation = generation_;
    auto* watcher = new QFutureWatcher<TunerListener::Heard>(this);
    // Connected before the future is set, so a quick finish is not missed. The watcher belongs to
    // the model, and goes with it if the model is destroyed first.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        applyResult(generation, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(
        pool_, [samples = std::move(window->samples), rate, reference = reference_] {
            return TunerListener::reading(samples, rate, reference);
        }));
}

void TunerModel::applyResult(std::int64_t generation, TunerListener::Heard heard) {
    // Cleared even for a result about to be dropped, or a reopened tuner would never analyse
    // again.
    detecting_ = false;
    // `close` leaves the generation alone, so both tests are needed: the first catches a closed
    // tuner, the second one reopened, say from 1 to 2.
    if (!isOpen_ || generation != generation_) return;
    setReading(listener_.add(heard.reading, heard.level));
}

void TunerModel::startEngine() {
    if (opening_) return;
    opening_ = true;
    const std::int64_t generation = generation_;
    auto* watcher = new QFutureWatcher<Opened>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        opening_ = false;
        adopt(generation, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(
        QtConcurrent::run(pool_, [saved = RecordingInputChoice::saved(defaults_), feed = &feed_] {
            return openEngine(saved, feed);
        }));
}

TunerModel::Opened TunerModel::openEngine(const std::optional<RecordingInput>& saved,
                                          TunerFeed* feed) {
    auto engine = std::make_shared<AudioInputEngine>();
    const auto [device, input] = RecordingInputChoice::resolve(saved);
    // Tells a missing sound system from one without an input, as the two are shown differently.
    if (!device)
        return {nullptr, SoundSystem::current() == SoundSystem::Kind::none
                             ? Unavailable::noSoundServer
                             : Unavailable::noInput};
    std::optional<std::vector<std::int64_t>> savedChannels;
    if (input.deviceUID) {
        try {
            engine->select(device->uid);
            // Reached only if `select` didn't throw, so channels saved for one device are not
            // applied to the default input.
            savedChannels = input.channels;
        } catch (const AudioInputEngine::StartFailure&) {
            // The default input it is, said nowhere.
        }
    }
    // Counted after the selection, which decides whose channels these are.
    const std::optional<std::vector<std::int64_t>> channels =
        RecordingInput::resolvedChannels(engine->channelCount(), savedChannels);
    // Installed before the start, so the first buffers already reach the feed.
    engine->installTap(tapFrames,
                       [feed, channels](std::span<const float* const> buffer, SampleFrames frames,
                                        HostTime first, double sampleRate) {
                           feed->write(buffer, frames, first, sampleRate, channels);
                       });
    try {
        engine->start();
    } catch (const std::exception&) {
        engine->removeTap();
        return {nullptr, Unavailable::notStarted};
    }
    return {std::move(engine), Unavailable::no};
}

void TunerModel::adopt(std::int64_t generation, Opened opened) {
    // Closed, reopened or given over to a take meanwhile: the engine is not wanted.
    if (!isOpen_ || generation != generation_ || takes_.phase() != TakesModel::Phase::idle) {
        // A start that failed brings no engine, and its reason is dropped too: an outdated failure
        // neither shows nor delays the next try.
        if (opened.engine) letGo(std::move(opened.engine));
        return;
    }
    if (!opened.engine) return markUnavailable(opened.unavailable);
    // Lets go of an engine already held, as `startEngine` can also be called from outside the
    // loop.
    stopEngine();
    engine_ = std::move(opened.engine);
    setMicUnavailable(Unavailable::no);
    listeningSince_ = clock_->now();
    emit engineChanged();
}

void TunerModel::stopEngine() {
    if (!engine_) return;
    letGo(std::move(engine_));
    engine_.reset();
    // Sent once `engine_` is empty, so whoever hears it finds `engineIsRunning` false.
    emit engineChanged();
}

void TunerModel::letGo(std::shared_ptr<AudioInputEngine> engine) {
    // Stopping asks the sound system; the feed, which may go with this model, hears
    // nothing from it once delivering has stopped.
    engine->stopDelivering();
    QThreadPool* pool = pool_;
    // The task holds its own reference to the engine and nothing of the model, so it may finish
    // after the model is gone.
    pool->start([engine = std::move(engine)] {
        engine->stop();
        engine->removeTap();
    });
}

void TunerModel::markUnavailable(Unavailable why) {
    setMicUnavailable(why);
    // Counted from when the failure is taken in: at 3 s the next try is due at 4 s, and the steps
    // between skip it.
    nextTry_ = clock_->now() + retryDelay;
}

void TunerModel::setReading(std::optional<TunerReading> reading) {
    // An unchanged value sends no signal, here and in the setters below; `tick` calls `setNoSound`
    // at each step.
    if (reading == reading_) return;
    reading_ = reading;
    emit readingChanged();
}

void TunerModel::setMicRefused(bool value) {
    if (value == micRefused_) return;
    micRefused_ = value;
    emit micRefusedChanged();
}

void TunerModel::setMicUnavailable(Unavailable value) {
    if (value == micUnavailable_) return;
    micUnavailable_ = value;
    emit micUnavailableChanged();
}

void TunerModel::setNoSound(bool value) {
    if (value == noSound_) return;
    noSound_ = value;
    emit noSoundChanged();
}

}  // namespace cadrillo
