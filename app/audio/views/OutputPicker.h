#pragma once

// The output picker of the Takes card: a small menu of the system default and each output
// device. A choice is stored under "playbackOutput" (or removed for the default) and the
// playback-output notice goes out once, so every playing engine moves to it. The devices
// are read on the pool each time the picker comes on screen.

#include <QThreadPool>
#include <QToolButton>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

    // The devices are read on `pool`: the application's, never Qt's global pool, on which
    // the window's painting waits.
    OutputPicker(UserDefaults& defaults, QThreadPool& pool, QWidget* parent = nullptr);

    // What the help text says the sound plays through.
    static QString description(const std::optional<std::string>& choice,
                               const std::vector<AudioOutputDevice>& devices);

    const std::optional<std::string>& choice() const { return choice_; }
    const std::vector<AudioOutputDevice>& devices() const { return devices_; }
    QMenu* pickerMenu() const { return menu_; }
    void choose(std::optional<AudioOutputDevice> device);

  signals:
    // The devices read as the picker came on screen are in its help and menu.
    void devicesRead();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void fillMenu();
    void refreshHelp();

    UserDefaults& defaults_;
    QThreadPool& pool_;
    std::optional<std::string> choice_;
    std::vector<AudioOutputDevice> devices_;
    QMenu* menu_;
    std::uint64_t devicesAsked_ = 0;
};

}  // namespace cadrillo
