/*
 * Runs the metronome's transport and keeps its settings, both for the audible click and for parts
 * that only need its clock. isPlaying_ and partsPlaying_ share one transport in the renderer: the
 * first to start calls startFresh, the other joins it, and stopTransport waits until neither needs
 * it. Every change of settings goes through setSettings, which limits, applies, stores and
 * announces it. A song that arrives while either plays is held in pendingSong_.
 */
#include "app/metronome/MetronomeModel.h"

#include <chrono>

#include "core/model/LibraryJSON.h"
#include "core/model/UserDefaults.h"

namespace cadrillo {

namespace {

// Missing or unreadable bytes both give the default settings, so a damaged entry never keeps the
// model from being built.
MetronomeSettings storedSettings(const UserDefaults& defaults) {
    const auto bytes = defaults.data(MetronomeModel::settingsKey);
    if (!bytes) return {};
    try {
        return MetronomeSettings::fromJSON(JSONValue::parse(*bytes));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

MetronomeModel::MetronomeModel(UserDefaults& defaults, std::unique_ptr<ClickEngine> engine,
                               std::shared_ptr<AppClock> clock, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      engine_(engine ? std::move(engine) : std::make_unique<ClickEngine>(defaults)),
      clock_(clock ? std::move(clock) : std::make_shared<QtAppClock>()),
      settings_(storedSettings(defaults)) {
    engine_->onStartFailure = [this](const QString& reason) { engineFailed(reason); };
}

void MetronomeModel::engineFailed(const QString& reason) {
    // Noted now because setPlaying(false) below clears it. The message is only for a click that
    // was running; when just the parts were, startFailed alone reports it.
    const bool clicked = isPlaying_;
    auto& renderer = engine_->renderer();
    renderer.setPlaying(false);
    renderer.disarm();
    engine_->isRunning = false;
    setPlaying(false);
    setPartsPlaying(false);
    if (clicked)
        setErrorMessage(QString::fromUtf8(startFailurePrefix.data(),
                                          static_cast<qsizetype>(startFailurePrefix.size())) +
                        reason);
    emit startFailed(reason);
}

void MetronomeModel::setSettings(MetronomeSettings settings) {
    // Limited before the comparison, so an out-of-range value that ends up at the current one
    // causes neither a write nor a signal.
    settings.clamp();
    if (settings == settings_) return;
    settings_ = std::move(settings);
    engine_->renderer().setSettings(settings_);
    save();
    emit settingsChanged();
}

void MetronomeModel::save() {
    try {
        LibraryJSONEncoder compact(JSONTextStyle{.pretty = false});
        defaults_.setData(settingsKey, compact.encode(settings_.toJSON()));
    } catch (const std::exception&) {
        // The settings stay in memory; the next change tries again.
    }
}

void MetronomeModel::setPendingSong(std::optional<PendingSong> song) {
    // Any new or cleared song drops the promise to switch when the parts stop; adoptSong makes it
    // again after this call where it applies.
    pendingUntilPartsStop_ = false;
    pendingSong_ = std::move(song);
    emit pendingSongChanged();
}

void MetronomeModel::setErrorMessage(std::optional<QString> message) {
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void MetronomeModel::setPanelOpen(bool open) {
    if (open == panelOpen_) return;
    panelOpen_ = open;
    emit panelOpenChanged();
}

void MetronomeModel::setPlaying(bool playing) {
    if (playing == isPlaying_) return;
    // A song that waited for the parts now waits for the click as well.
    if (playing) pendingUntilPartsStop_ = false;
    isPlaying_ = playing;
    emit isPlayingChanged();
}

void MetronomeModel::setPartsPlaying(bool playing) {
    if (playing == partsPlaying_) return;
    partsPlaying_ = playing;
    emit partsPlayingChanged();
}

void MetronomeModel::startFresh(QuarterNotes quarter, std::optional<std::int64_t> armBars) {
    auto& renderer = engine_->renderer();
    // Settings loaded by the constructor have not passed through setSettings, so this is where the
    // renderer first gets them.
    renderer.setSettings(settings_);
    renderer.requestRestart(quarter);
    if (armBars) renderer.arm(*armBars, Seconds(0));
    engine_->startEngine();
}

void MetronomeModel::stopTransport() {
    auto& renderer = engine_->renderer();
    renderer.setPlaying(false);
    renderer.disarm();
    engine_->isRunning = false;
    // Take layers sound on the same engine, and pausing it would silence them too.
    if (!engine_->isPlayingTakes) engine_->pauseEngine();
}

void MetronomeModel::toggle() {
    auto& renderer = engine_->renderer();
    if (isPlaying_) {
        // With the parts still playing the click only falls silent; stopping the transport would
        // take their clock away.
        if (partsPlaying_)
            renderer.setAudible(false);
        else
            stopTransport();
        setPlaying(false);
        return;
    }
    if (partsPlaying_) {
        // The click joins the parts' transport where it is.
        renderer.setAudible(true);
        setPlaying(true);
        return;
    }
    startFresh(QuarterNotes(0), std::nullopt);
    renderer.setAudible(true);
    renderer.setPlaying(true);
    // Tells the engine that it is wanted, so a change of output device starts it again.
    engine_->isRunning = true;
    setPlaying(true);
}

void MetronomeModel::startClick(std::int64_t bars) {
    auto& renderer = engine_->renderer();
    if (isPlaying_ || partsPlaying_) {
        // A running transport is not restarted: the bars are armed a little ahead of the current
        // position. A fresh start arms them with no lead.
        renderer.arm(bars, Seconds(runningArmLead));
        renderer.setAudible(true);
    } else {
        startFresh(QuarterNotes(0), bars);
        renderer.setAudible(true);
        renderer.setPlaying(true);
        engine_->isRunning = true;
    }
    setPlaying(true);
}

void MetronomeModel::stop() {
    if (!isPlaying_) return;
    if (partsPlaying_)
        engine_->renderer().setAudible(false);
    else
        stopTransport();
    setPlaying(false);
}

void MetronomeModel::start(QuarterNotes quarter) {
    // When the click already runs, the parts join it where it is and quarter goes unused.
    // Otherwise the transport starts anew at quarter, even if parts were playing.
    if (!isPlaying_) {
        auto& renderer = engine_->renderer();
        startFresh(quarter, std::nullopt);
        // Silenced before the transport plays, so that no click slips out when only the parts were
        // asked for.
        renderer.setAudible(false);
        renderer.setPlaying(true);
        engine_->isRunning = true;
    }
    setPartsPlaying(true);
}

void MetronomeModel::stopParts() {
    setPartsPlaying(false);
    if (isPlaying_) return;
    stopTransport();
    // The song selected while only the parts played is the click's from now on.
    if (pendingUntilPartsStop_) switchToPendingSong();
}

void MetronomeModel::tap() {
    const auto now = std::chrono::duration<double>(clock_->now()).count();
    tapTempo_.tap(Seconds(now));
    // Until the taps yield a tempo the settings stay as they are; once they do, it is limited and
    // stored like any other change.
    if (const auto bpm = tapTempo_.bpm()) {
        MetronomeSettings changed = settings_;
        changed.bpm = *bpm;
        setSettings(std::move(changed));
    }
    const auto steadiness = tapTempo_.steadiness();
    if (steadiness != tapSteadiness_) {
        tapSteadiness_ = steadiness;
        emit tapSteadinessChanged();
    }
}

void MetronomeModel::adoptSong(const UUID& id, const SongMeta& meta) {
    // The earlier waiting song goes even when the new one has no tempo or already matches, since
    // it is no longer the one selected.
    setPendingSong(std::nullopt);
    if (!meta.bpm || settings_.matches(meta)) return;
    if (isPlaying_ || partsPlaying_) {
        // Playing parts keep their own song's tempo, as a playing click does.
        setPendingSong(PendingSong{id, meta});
        // Has to follow setPendingSong, which clears the flag. It is true only when parts play
        // without the click: a playing click keeps its tempo until the user switches.
        pendingUntilPartsStop_ = !isPlaying_;
    } else {
        setSettings(settings_.withSong(meta));
    }
}

void MetronomeModel::switchToPendingSong() {
    if (!pendingSong_) return;
    // The song is read before it is cleared, and listeners to settingsChanged still find it
    // pending.
    setSettings(settings_.withSong(pendingSong_->meta));
    setPendingSong(std::nullopt);
}

}  // namespace cadrillo
