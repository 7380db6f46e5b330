#pragma once

// Watches the roll's window before its widgets see an event: a right click selects the
// note under it before the shortcut menu opens, the wheel zooms (Ctrl: time, Alt: pitch)
// and scrolls over the keyboard, the middle button pans, and the back and forward buttons
// click and turn the wheel as the Settings window chose. An application event filter,
// installed while the roll is shown; other windows, and a window under a modal dialog,
// pass untouched.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "app/base/SideButtonActions.h"
#include "core/editing/RollGeometry.h"

class QWindow;

namespace cadrillo {

class RollController;
class UserDefaults;

class RollMouseMonitor : public QObject {
    Q_OBJECT

  public:
    // One event as the monitor decides on it.
    struct Event {
        enum class Type { rightDown, wheel, otherDown, otherUp, otherDragged, other };
        Type type = Type::other;
        const QWindow* window = nullptr;  // the window it arrived in
        bool blocked = false;             // another window is modal
        // In the window, y from the top; none when it has no window.
        std::optional<QPointF> location;
        int button = 0;  // 2 middle, 3 back, 4 forward
        // The wheel: lines, or points when precise; a drag: the movement.
        QPointF delta;
        bool precise = false;
        Qt::KeyboardModifiers modifiers;
    };
    static constexpr double lineZoom = 1.18;
    // Points a wheel step scrolls sideways: three lines of 20.
    static constexpr double wheelStep = 60;

    RollMouseMonitor(UserDefaults& defaults, QObject* parent = nullptr);
    ~RollMouseMonitor() override;

    // The window is the grid's window.
    void install(RollController& roll, QWidget& grid);
    void remove();
    bool installed() const { return installed_; }

    // In the window's coordinates.
    QRectF gridFrame;
    QRectF keyboardFrame;

    // True: consumed.
    bool handle(const Event& event);
    void performClick(SideButtonClick click, RollPoint point);

    bool panning() const { return panning_; }
    std::optional<int> heldSideButton() const { return heldSideButton_; }

    // The event as the monitor sees it; none for one it never looks at.
    static std::optional<Event> describe(QObject* watched, QEvent* event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void zoomAt(bool time, double factor, RollPoint point);

    UserDefaults& defaults_;
    QPointer<RollController> roll_;
    QPointer<QWidget> grid_;
    bool installed_ = false;
    bool panning_ = false;
    std::optional<int> heldSideButton_;
    bool scrolledWhileHeld_ = false;
    std::optional<QPointF> lastPan_;
};

}  // namespace cadrillo
