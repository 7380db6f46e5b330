#pragma once

// The audio route button: a menu of the computer's sound outputs, the chosen one checked.
// Choosing one stores it as the playback output and tells every player to move to it.
// The outputs are asked for (DeviceQuestions) as the button comes on screen and as the
// menu opens, which shows them as last read and again once the answer is in. The symbol
// is dim at rest and white while the menu is open.

#include <QToolButton>

#include "app/audio/DeviceQuestions.h"

class QMenu;

namespace cadrillo {

class UserDefaults;

class AirPlayButton : public QToolButton {
    Q_OBJECT

  public:
    static constexpr double side = 34;

    AirPlayButton(UserDefaults& defaults, DeviceQuestions& questions, QWidget* parent = nullptr);

    QMenu* routeMenu() const { return menu_; }
    // Lists the outputs last read into the menu.
    void fillMenu();
    // Asks for the outputs; the menu is filled with the answer.
    void askDevices();

  signals:
    // An answer to askDevices is in the menu.
    void devicesRead();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    UserDefaults& defaults_;
    DeviceQuestions& questions_;
    AudioDeviceList devices_;
    QMenu* menu_;
};

}  // namespace cadrillo
