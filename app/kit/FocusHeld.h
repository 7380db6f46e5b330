#pragma once

// While a page moves its widgets to other parents (its columns change as the window
// narrows or widens), the widget with the keyboard focus would, as it hides, hand the
// focus on to the next one of the window, maybe the sidebar, which then takes what is
// typed next. For as long as this lives the focus waits on a widget that stays; then it
// goes back where it was, when that widget still shows.

#include <QPointer>
#include <QWidget>

namespace cadrillo {

class FocusHeld {
  public:
    // `holder` stays where it is while what lies inside `moving` moves.
    FocusHeld(QWidget* holder, const QWidget* moving);
    ~FocusHeld();
    FocusHeld(const FocusHeld&) = delete;
    FocusHeld& operator=(const FocusHeld&) = delete;

  private:
    QPointer<QWidget> holder_;
    QPointer<QWidget> focused_;
};

}  // namespace cadrillo
