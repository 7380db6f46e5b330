#pragma once

// What the input picker decides: the rows of its menu (the system's default input, then
// each input device, with a submenu of its channel options when it has several), which
// row carries the checkmark, and the help text. A choice is saved at once under
// "recordingInput", where the recorder and the tuner read it when they start listening.
//
// The choice is read from the settings once, when the picker is made; the device list
// only when the picker comes on screen (`refreshDevices`, or `readDevices` on another
// thread and `setDevices`), never watched.

#include <QString>

#include <optional>
#include <vector>

#include "core/analysis/RecordingInput.h"
#include "platform/audio/AudioDevices.h"

namespace cadrillo {

class UserDefaults;

class InputPickerModel {
  public:
    // One row of the menu. A row with options is a submenu; one without a choice is the
    // divider.
    struct Row {
        QString title;
        bool checked = false;
        std::optional<RecordingInput> choice;
        std::vector<Row> options;

        bool isDivider() const { return !choice && options.empty(); }
        friend bool operator==(const Row&, const Row&) = default;
    };

    static constexpr const char* label = "Input";
    static constexpr const char* symbol = "mic";

    explicit InputPickerModel(UserDefaults& defaults);

    struct Devices {
        std::vector<AudioInputDevice> all;
        std::optional<AudioInputDevice> systemDefault;
    };
    // The input devices and the system's default input as the sound system has them now:
    // a question to the sound server, which may take long on a busy machine.
    static Devices readDevices();
    void setDevices(Devices devices);
    // Reads the input devices and the system's default input afresh.
    void refreshDevices() { setDevices(readDevices()); }
    const std::vector<AudioInputDevice>& devices() const { return devices_; }
    const RecordingInput& choice() const { return choice_; }

    // The default row, a divider, then one row per device in the system's order.
    std::vector<Row> rows() const;
    // "System Default", with the default device's name in brackets when there is one.
    QString defaultTitle() const;
    // What the picker records from, in words.
    QString summary() const;
    // The tooltip: "Record from: " and the summary.
    QString help() const;

    // Makes the input the choice and saves it.
    void choose(const RecordingInput& input);

  private:
    UserDefaults& defaults_;
    RecordingInput choice_;
    std::vector<AudioInputDevice> devices_;
    std::optional<AudioInputDevice> defaultDevice_;
};

}  // namespace cadrillo
