#pragma once

// The audio route button: a menu of the computer's sound outputs, the chosen one checked.
// Choosing one stores it as the playback output and tells every player to move to it.
// The symbol is dim at rest and white while the menu is open.

#include <QToolButton>

class QMenu;

namespace cadrillo {

class UserDefaults;

class AirPlayButton : public QToolButton {
    Q_OBJECT

  public:
    static constexpr double side = 34;

    explicit AirPlayButton(UserDefaults& defaults, QWidget* parent = nullptr);

    QMenu* routeMenu() const { return menu_; }
    // Lists the outputs afresh into the menu (done each time it opens).
    void fillMenu();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    UserDefaults& defaults_;
    QMenu* menu_;
};

}  // namespace cadrillo
