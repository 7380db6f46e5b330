#pragma once

// The input picker: a small menu button "Input" with a microphone that chooses what
// recordings and the tuner listen to (the system's default input, a device, or one
// channel or a stereo pair of a device). A choice is saved at once under
// "recordingInput", then `changed` runs. The devices are read on the pool each time the
// picker comes on screen, and shown once the answer is in; its tooltip says what it
// records from.
//
// The Takes card shows it plain; the tuner panel bordered (`setBordered`), restarting its
// listening in `changed`.

#include <QThreadPool>
#include <QToolButton>

#include <cstdint>
#include <functional>

#include "app/takes/InputPickerModel.h"

class QMenu;

namespace cadrillo {

class UserDefaults;

class InputPicker : public QToolButton {
    Q_OBJECT

  public:
    // The devices are read on `pool`: the application's, never Qt's global pool, on which
    // the window's painting waits.
    InputPicker(UserDefaults& defaults, QThreadPool& pool, std::function<void()> changed,
                QWidget* parent = nullptr);

    const InputPickerModel& decisions() const { return model_; }
    // The menu as it stands; it is filled anew each time it opens.
    QMenu* pickerMenu() const { return menu_; }
    // With the bordered button look (the tuner panel), else borderless.
    void setBordered(bool bordered);

  signals:
    // The devices read as the picker came on screen are in its menu.
    void devicesRead();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void fillMenu();
    void choose(const RecordingInput& input);
    void showChoice();

    InputPickerModel model_;
    QThreadPool& pool_;
    std::function<void()> changed_;
    QMenu* menu_;
    std::uint64_t devicesAsked_ = 0;
};

}  // namespace cadrillo
