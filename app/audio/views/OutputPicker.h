#pragma once

// The output picker of the Takes card: a small menu of the system default and each output
// device. A choice is stored under "playbackOutput" (or removed for the default) and the
// playback-output notice goes out once, so every playing engine moves to it. The devices
// are asked for (DeviceQuestions) each time the picker comes on screen; its menu shows
// them as last read.

#include <QToolButton>

#include <optional>
#include <string>
#include <vector>

#include "app/audio/DeviceQuestions.h"
#include "platform/audio/AudioDevices.h"

class QMenu;

namespace cadrillo {

class UserDefaults;

class OutputPicker : public QToolButton {
    Q_OBJECT

  public:
    static constexpr const char* defaultDescription =
        "the computer's default output (Settings › Sound)";
    static constexpr const char* missingDescription =
        "an output that isn't plugged in (using the default)";

    OutputPicker(UserDefaults& defaults, DeviceQuestions& questions, QWidget* parent = nullptr);

    // What the help text says the sound plays through.
    static QString description(const std::optional<std::string>& choice,
                               const std::vector<AudioOutputDevice>& devices);

    const std::optional<std::string>& choice() const { return choice_; }
    const std::vector<AudioOutputDevice>& devices() const { return devices_; }
    QMenu* pickerMenu() const { return menu_; }
    void choose(std::optional<AudioOutputDevice> device);

  signals:
    // The devices asked for as the picker came on screen are in its help and menu: those
    // read, or at the deadline those last known.
    void devicesRead();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void fillMenu();
    void refreshHelp();

    UserDefaults& defaults_;
    DeviceQuestions& questions_;
    std::optional<std::string> choice_;
    std::vector<AudioOutputDevice> devices_;
    std::optional<AudioOutputDevice> defaultDevice_;
    QMenu* menu_;
};

}  // namespace cadrillo
