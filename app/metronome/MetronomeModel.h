#pragma once

// The metronome: its settings (kept in the settings file), the one click engine of the
// process, tap tempo and the click transport, which the click shares with the parts.
// Made at launch, kept for the life of the process; main thread only.
//
// The transport is (isPlaying, partsPlaying): idle, click (audible), parts (silent),
// both. The engine's device opens in the background: one that fails to open stops the
// transport again and is announced with startFailed.

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "app/base/AppClock.h"
#include "app/metronome/ClickEngine.h"
#include "core/model/SongMeta.h"
#include "core/model/UUID.h"
#include "core/render/MetronomeSettings.h"
#include "core/render/TapTempo.h"

namespace cadrillo {

class UserDefaults;

class MetronomeModel : public QObject {
    Q_OBJECT

  public:
    static constexpr std::string_view settingsKey = "metronomeSettings";
    static constexpr std::string_view startFailurePrefix = "The click couldn't start: ";
    // How far ahead a running click arms its downbeat.
    static constexpr double runningArmLead = 0.25;

    // A selected song whose tempo the playing click has not taken over.
    struct PendingSong {
        UUID id;
        SongMeta meta;
    };

    // Reads the settings from the store (defaults for what is missing or unreadable);
    // they reach the renderer at the first start or change. Without an engine, a click
    // engine on the chosen output device; without a clock, the steady clock.
    explicit MetronomeModel(UserDefaults& defaults, std::unique_ptr<ClickEngine> engine = nullptr,
                            std::shared_ptr<AppClock> clock = nullptr, QObject* parent = nullptr);

    const MetronomeSettings& settings() const { return settings_; }
    // Clamps the settings; when they differ from the current ones, hands them to the
    // renderer, saves them and announces them.
    void setSettings(MetronomeSettings settings);
    bool isPlaying() const { return isPlaying_; }
    bool partsPlaying() const { return partsPlaying_; }
    const std::optional<PendingSong>& pendingSong() const { return pendingSong_; }
    // Announced on every assignment, equal or not.
    void setPendingSong(std::optional<PendingSong> song);
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);
    const std::optional<TapTempo::Steadiness>& tapSteadiness() const { return tapSteadiness_; }
    bool panelOpen() const { return panelOpen_; }
    void setPanelOpen(bool open);
    ClickEngine& engine() const { return *engine_; }
    // The clock taps are timed on and the views' frames run on.
    const std::shared_ptr<AppClock>& clock() const { return clock_; }

    // The click on or off; a failure to start shows in errorMessage. While parts play
    // the click only turns audible or silent on the running transport.
    void toggle();
    // One tap of tap tempo at the clock's time.
    void tap();
    // Makes the click audible and arms a downbeat `bars` bars after the next bar line
    // (at once from a fresh start, at least runningArmLead ahead on a running transport).
    void startClick(std::int64_t bars);
    // The click off; while parts play the transport keeps running silently.
    void stop();
    // Runs the transport for part playback, silently from `quarter` when the click is
    // off; a playing click is joined where it is.
    void start(QuarterNotes quarter);
    // The parts stopped; the transport stops unless the click plays.
    void stopParts();
    // The song the selection became: its tempo becomes the settings, or the pending
    // song while the click or parts play (taken over once parts that played without the
    // click stop); a song without a tempo changes nothing.
    void adoptSong(const UUID& id, const SongMeta& meta);
    // Takes over the pending song's tempo, meter, subdivision and accents.
    void switchToPendingSong();
    // Stores the settings as compact JSON; a failure keeps them in memory only.
    void save();

  signals:
    // The engine's device could not open: the transport stopped, and the click (when it was
    // on) said so in errorMessage; what else ran on the transport says its own.
    void startFailed(QString reason);
    void settingsChanged();
    void isPlayingChanged();
    void partsPlayingChanged();
    void pendingSongChanged();
    void errorMessageChanged();
    void tapSteadinessChanged();
    void panelOpenChanged();

  private:
    void setPlaying(bool playing);
    void setPartsPlaying(bool playing);
    // Settings and restart handed over, then the engine started.
    void startFresh(QuarterNotes quarter, std::optional<std::int64_t> armBars);
    void stopTransport();
    void engineFailed(const QString& reason);

    UserDefaults& defaults_;
    std::unique_ptr<ClickEngine> engine_;
    std::shared_ptr<AppClock> clock_;
    MetronomeSettings settings_;
    bool isPlaying_ = false;
    bool partsPlaying_ = false;
    std::optional<PendingSong> pendingSong_;
    // The pending song waits only for the parts, not for a click the user started.
    bool pendingUntilPartsStop_ = false;
    std::optional<TapTempo::Steadiness> tapSteadiness_;
    std::optional<QString> errorMessage_;
    bool panelOpen_ = false;
    TapTempo tapTempo_;
};

}  // namespace cadrillo
