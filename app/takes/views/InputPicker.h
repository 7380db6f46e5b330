#pragma once

// The input picker: a small menu button "Input" with a microphone that chooses what
// recordings and the tuner listen to (the system's default input, a device, or one
// channel or a stereo pair of a device). A choice is saved at once under
// "recordingInput", then `changed` runs. The devices are asked for (DeviceQuestions) each
// time the picker comes on screen, and shown once the answer is in; until then it shows
// what was last known. Its tooltip says what it records from.
//
// The Takes card shows it plain; the tuner panel bordered (`setBordered`), restarting its
// listening in `changed`.

#include <QToolButton>

#include <functional>

#include "app/audio/DeviceQuestions.h"
#include "app/takes/InputPickerModel.h"

class QMenu;

namespace cadrillo {

class UserDefaults;

class InputPicker : public QToolButton {
    Q_OBJECT

  public:
    InputPicker(UserDefaults& defaults, DeviceQuestions& devices, std::function<void()> changed,
                QWidget* parent = nullptr);

    const InputPickerModel& decisions() const { return model_; }
    // The menu as it stands; it is filled anew each time it opens.
    QMenu* pickerMenu() const { return menu_; }
    // With the bordered button look (the tuner panel), else borderless.
    void setBordered(bool bordered);

  signals:
    // The devices asked for as the picker came on screen are in its menu: those read, or at
    // the deadline those last known.
    void devicesRead();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void showDevices(const AudioDeviceList& devices);
    void fillMenu();
    void choose(const RecordingInput& input);
    void showChoice();

    InputPickerModel model_;
    DeviceQuestions& devices_;
    std::function<void()> changed_;
    QMenu* menu_;
};

}  // namespace cadrillo
