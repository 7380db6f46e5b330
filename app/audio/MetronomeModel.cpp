/*
 * Holds the metronome's state and passes it on to the store, the renderer and listeners. Every
 * settings change, tapped tempos included, goes through setSettings, so the three stay in step.
 * toggle drives renderer and engine together, and isPlaying turns true only after the engine has
 * started.
 */
#include "app/audio/MetronomeModel.h"

#include <chrono>

#include "core/model/LibraryJSON.h"
#include "core/model/UserDefaults.h"

namespace cadrillo {

namespace {

MetronomeSettings storedSettings(const UserDefaults& defaults) {
    const auto bytes = defaults.data(MetronomeModel::settingsKey);
    if (!bytes) return {};
    // Stored bytes that don't parse count as no settings, so a damaged entry cannot stop the
    // launch.
    try {
        return MetronomeSettings::fromJSON(JSONValue::parse(*bytes));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

MetronomeModel::MetronomeModel(UserDefaults& defaults, std::unique_ptr<ClickEngine> engine,
                               QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      engine_(engine ? std::move(engine) : std::make_unique<ClickEngine>(defaults)),
      settings_(storedSettings(defaults)) {
    engine_->renderer().setSettings(settings_);
}

void MetronomeModel::setSettings(MetronomeSettings settings) {
    // Clamped before the comparison: a value that clamps to the current one writes and emits
    // nothing.
    settings.clamp();
    if (settings == settings_) return;
    settings_ = std::move(settings);
    LibraryJSONEncoder compact(JSONTextStyle{.pretty = false});
    defaults_.setData(settingsKey, compact.encode(settings_.toJSON()));
    engine_->renderer().setSettings(settings_);
    emit settingsChanged();
}

void MetronomeModel::setErrorMessage(std::optional<QString> message) {
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void MetronomeModel::setPlaying(bool playing) {
    if (playing == isPlaying_) return;
    isPlaying_ = playing;
    emit isPlayingChanged();
}

void MetronomeModel::toggle() {
    auto& renderer = engine_->renderer();
    if (isPlaying_) {
        renderer.setPlaying(false);
        engine_->isRunning = false;
        // Takes sound through the same engine, so pausing it while they play would silence them
        // too.
        if (!engine_->isPlayingTakes) engine_->pauseEngine();
        setPlaying(false);
        return;
    }
    // The renderer is set up before the engine starts, so the first audio rendered can already
    // carry the click from quarter note 0.
    renderer.requestRestart(QuarterNotes(0));
    renderer.setAudible(true);
    renderer.setPlaying(true);
    try {
        engine_->startEngine();
    } catch (const std::exception& error) {
        // Taken back so the click doesn't sound when something else starts the engine later;
        // isPlaying_ is still false, so the next toggle tries again.
        renderer.setPlaying(false);
        setErrorMessage(QString::fromUtf8(startFailurePrefix.data(),
                                          static_cast<qsizetype>(startFailurePrefix.size())) +
                        QString::fromStdString(error.what()));
        return;
    }
    engine_->isRunning = true;
    setPlaying(true);
}

void MetronomeModel::tap() {
    // A steady clock, so a change of the system time between two taps cannot distort their
    // spacing.
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    tapTempo_.tap(Seconds(std::chrono::duration<double>(since).count()));
    const auto steadiness = tapTempo_.steadiness();
    if (steadiness != tapSteadiness_) {
        tapSteadiness_ = steadiness;
        emit tapSteadinessChanged();
    }
    if (const auto bpm = tapTempo_.bpm()) {
        MetronomeSettings changed = settings_;
        changed.bpm = MeterBPM(*bpm);  // the taps count the metronome's beats
        setSettings(std::move(changed));
    }
}

}  // namespace cadrillo
