#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>

#include "app/audio/ClickEngine.h"
#include "core/render/MetronomeSettings.h"
#include "core/render/TapTempo.h"

namespace cadrillo {

class UserDefaults;

// The metronome: its settings (kept in the settings file), the one click engine of the
// process, tap tempo and whether the click is on. Made at launch, kept for the life of
// the process.
class MetronomeModel : public QObject {
    Q_OBJECT

  public:
    static constexpr std::string_view settingsKey = "metronomeSettings";
    static constexpr std::string_view startFailurePrefix = "The click couldn't start: ";

    // Reads the settings from the store (defaults for what is missing or unreadable).
    // Without an engine, a click engine on the chosen output device.
    explicit MetronomeModel(UserDefaults& defaults, std::unique_ptr<ClickEngine> engine = nullptr,
                            QObject* parent = nullptr);

    const MetronomeSettings& settings() const { return settings_; }
    // Clamps, stores and announces the settings when they differ.
    void setSettings(MetronomeSettings settings);
    bool isPlaying() const { return isPlaying_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);
    const std::optional<TapTempo::Steadiness>& tapSteadiness() const { return tapSteadiness_; }
    ClickEngine& engine() const { return *engine_; }

    // Turns the click off when it is on (pausing the engine unless takes play); otherwise
    // starts the click from the bar's start, or leaves it off and says why.
    void toggle();
    // One tap of tap tempo at the monotonic clock's time.
    void tap();

  signals:
    void settingsChanged();
    void isPlayingChanged();
    void errorMessageChanged();
    void tapSteadinessChanged();

  private:
    void setPlaying(bool playing);

    UserDefaults& defaults_;
    std::unique_ptr<ClickEngine> engine_;
    MetronomeSettings settings_;
    bool isPlaying_ = false;
    std::optional<QString> errorMessage_;
    std::optional<TapTempo::Steadiness> tapSteadiness_;
    TapTempo tapTempo_;
};

}  // namespace cadrillo
