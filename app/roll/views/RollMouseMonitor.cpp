/*
 * Turns window events into a small Event value in describe(), then lets handle() decide whether
 * the roll consumes them. eventFilter() joins the two, and returning true stops Qt from delivering
 * the event further. Pans and held side buttons span several events, so the panning, button and
 * scroll flags carry state from press to release. handle() places the pointer by gridFrame and
 * keyboardFrame, so these must follow every layout change.
 */
#include "app/roll/views/RollMouseMonitor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

#include "app/roll/RollController.h"

namespace cadrillo {

namespace {

// A move event carries Qt::NoButton and so becomes 5; the drag case in handle() does not read the
// number.
int buttonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::RightButton:
            return 1;
        case Qt::MiddleButton:
            return 2;
        case Qt::BackButton:
            return 3;
        case Qt::ForwardButton:
            return 4;
        default:
            return 5;
    }
}

}  // namespace

RollMouseMonitor::RollMouseMonitor(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {}

RollMouseMonitor::~RollMouseMonitor() {
    remove();
}

void RollMouseMonitor::install(RollController& roll, QWidget& grid) {
    // The targets are replaced even when the filter is already in place, so a second call switches
    // to another roll without adding a filter.
    roll_ = &roll;
    grid_ = &grid;
    if (installed_) return;
    QCoreApplication::instance()->installEventFilter(this);
    installed_ = true;
}

void RollMouseMonitor::remove() {
    if (!installed_) return;
    // The application object may already be gone when the monitor is destroyed at exit.
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
    installed_ = false;
}

std::optional<RollMouseMonitor::Event> RollMouseMonitor::describe(QObject* watched, QEvent* event) {
    // Seen once, at the window, before any widget: consuming it there keeps it from them all.
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window) return std::nullopt;
    Event out;
    out.window = window;
    const QWindow* modal = QGuiApplication::modalWindow();
    out.blocked = modal && modal != window;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            out.location = mouse->position();
            out.modifiers = mouse->modifiers();
            out.button = buttonNumber(mouse->button());
            if (event->type() == QEvent::MouseMove) {
                // Plain hovering, and drags with only the left or right button, are left to the
                // widgets.
                if (!(mouse->buttons() & (Qt::MiddleButton | Qt::BackButton | Qt::ForwardButton)))
                    return std::nullopt;
                out.type = Event::Type::otherDragged;
            } else if (mouse->button() == Qt::LeftButton) {
                return std::nullopt;
            } else if (event->type() == QEvent::MouseButtonPress) {
                out.type = mouse->button() == Qt::RightButton ? Event::Type::rightDown
                                                              : Event::Type::otherDown;
            } else {
                // handle() never consumes a right press, so its release needs no matching step
                // here.
                if (mouse->button() == Qt::RightButton) return std::nullopt;
                out.type = Event::Type::otherUp;
            }
            return out;
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            out.type = Event::Type::wheel;
            out.location = wheel->position();
            out.modifiers = wheel->modifiers();
            // Touchpads and similar devices fill pixelDelta, which is used as points. Otherwise
            // angleDelta counts 120 for one wheel step, so 240 becomes 2 lines.
            out.precise = !wheel->pixelDelta().isNull();
            out.delta =
                out.precise ? QPointF(wheel->pixelDelta()) : QPointF(wheel->angleDelta()) / 120.0;
            return out;
        }
        default:
            return std::nullopt;
    }
}

bool RollMouseMonitor::eventFilter(QObject* watched, QEvent* event) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!installed_) return false;
    const auto described = describe(watched, event);
    return described && handle(*described);
}

void RollMouseMonitor::zoomAt(bool time, double factor, RollPoint point) {
    if (time)
        roll_->zoom().zoomHorizontally(factor, point.x);
    else
        roll_->zoom().zoomVertically(factor, point.y);
}

bool RollMouseMonitor::handle(const Event& event) {
    // Both are QPointers and turn null when the roll or the grid is destroyed while the filter is
    // still installed.
    if (!roll_ || !grid_) return false;
    QWidget* window = grid_->window();
    // windowHandle() is null until the native window exists; testing event.window first keeps two
    // nulls from counting as a match.
    if (!event.window || !window || event.window != window->windowHandle()) return false;
    if (event.blocked || !event.location) return false;

    const QPointF l = *event.location;
    const bool inGrid = gridFrame.contains(l);
    const bool overKeyboard = keyboardFrame.contains(l);
    const RollRect& viewport = roll_->zoom().viewport();
    // From window to content coordinates: with the grid starting at x 80 and scrolled by 500, a
    // pointer at x 300 is at content x 720.
    const RollPoint p{l.x() - gridFrame.left() + viewport.x, l.y() - gridFrame.top() + viewport.y};

    switch (event.type) {
        // Every path returns false: the press only prepares selection and hover, then travels on
        // so the shortcut menu can open.
        case Event::Type::rightDown: {
            if (!inGrid) return false;
            const auto hit =
                RollGesture::grab(roll_->zoom().metrics(), roll_->host().notes(), false, p);
            if (!hit) return false;
            const auto index = static_cast<std::int64_t>(hit->index);
            const NoteSelection& selection = roll_->gesture().preview()
                                                 ? roll_->gesture().preview()->selection
                                                 : roll_->host().selection();
            // A note already selected keeps the whole selection, so the menu can act on all of it;
            // a note outside it becomes the only one selected.
            if (!selection.contains(index)) roll_->host().setSelection({index});
            // Sets the hover zone that RollMouseInput::onNote() reads when the menu event arrives.
            roll_->gesture().setHover(p);
            return false;
        }
        case Event::Type::wheel: {
            // During a pan the pointer may be outside both frames, and the wheel still works.
            if (!inGrid && !overKeyboard && !panning_) return false;
            // Qt can report a wheel turned with Alt held as horizontal, so the sideways amount
            // stands in when there is no vertical one.
            const double d = event.delta.y() != 0 ? event.delta.y() : event.delta.x();
            // Precise scrolling zooms smoothly: 10 points give exp(0.1), about 1.105, and -10
            // points undo it exactly. A stepped wheel uses only the sign, giving 1.18 or 1/1.18
            // however large the step, and 1 for no movement.
            const double factor =
                event.precise ? std::exp(0.01 * d) : std::pow(lineZoom, (d > 0) - (d < 0));
            // A held side button is tested before the modifiers and so overrides them. The turn is
            // noted even when the setting is nothing, so the release then performs no click.
            if (heldSideButton_) {
                scrolledWhileHeld_ = true;
                const SideButtonWheel wheel = *heldSideButton_ == 3
                                                  ? SideButtons::backButtonWheel(defaults_)
                                                  : SideButtons::forwardButtonWheel(defaults_);
                if (wheel == SideButtonWheel::nothing) return false;
                // With nothing ruled out above, any choice other than zoomTime zooms pitch.
                zoomAt(wheel == SideButtonWheel::zoomTime, factor, p);
                return true;
            }
            // The first matching modifier wins: Ctrl with Shift zooms time and does not scroll.
            if (event.modifiers.testFlag(Qt::ControlModifier)) {
                zoomAt(true, factor, p);
                return true;
            }
            if (event.modifiers.testFlag(Qt::AltModifier)) {
                zoomAt(false, factor, p);
                return true;
            }
            if (event.modifiers.testFlag(Qt::ShiftModifier)) {
                // Shift turns the wheel sideways, over the grid and the keys alike.
                roll_->zoom().scrollBy(-d * (event.precise ? 1 : wheelStep), 0);
                return true;
            }
            // A plain wheel over the grid is passed on to the widgets; only the keyboard strip is
            // scrolled here.
            if (!overKeyboard) return false;
            // One line moves one row: a delta of 1 with rows 16 high scrolls by -16. It reads
            // delta.y() rather than d, so a purely sideways turn does not move the rows.
            const double rows = event.precise ? 1 : roll_->zoom().rowHeight();
            roll_->zoom().scrollBy(0, -event.delta.y() * rows);
            return true;
        }
        case Event::Type::otherDown:
            // Only the press must start inside a frame. Drags and releases skip this test, so a
            // pan can run past the edges and still end.
            if (!inGrid && !overKeyboard) return false;
            if (event.button == 2) {
                panning_ = true;
                // Gives the first drag a position to measure from.
                lastPan_ = l;
                return true;
            }
            // Nothing is performed yet: whether this is a click or a held wheel modifier is known
            // only at the release.
            if (event.button == 3 || event.button == 4) {
                heldSideButton_ = event.button;
                scrolledWhileHeld_ = false;
                return true;
            }
            return false;
        case Event::Type::otherUp: {
            if (event.button == 2 && panning_) {
                panning_ = false;
                lastPan_.reset();
                return true;
            }
            // An empty optional equals no number, so a release without a press passes through. If
            // forward is pressed while back is held, 4 replaces 3 and the release of back is
            // passed on.
            if (heldSideButton_ != event.button) return false;
            heldSideButton_.reset();
            if (!scrolledWhileHeld_) {
                performClick(event.button == 3 ? SideButtons::backButtonClick(defaults_)
                                               : SideButtons::forwardButtonClick(defaults_),
                             p);
            }
            return true;
        }
        case Event::Type::otherDragged: {
            if (!panning_) return false;
            // A value from the event itself wins; else the movement since the last one.
            QPointF moved = event.delta;
            // describe() leaves delta empty for moves, so the difference is used: from x 100 to
            // 110 the view scrolls by -10 and the content follows the pointer.
            if (moved.isNull() && lastPan_) moved = l - *lastPan_;
            lastPan_ = l;
            roll_->zoom().scrollBy(-moved.x(), -moved.y());
            return true;
        }
        case Event::Type::other:
            return false;
    }
    return false;
}

// The point is in content coordinates and matters only to the tool menu; the other choices become
// roll commands.
void RollMouseMonitor::performClick(SideButtonClick click, RollPoint point) {
    if (!roll_) return;
    const auto run = [&](RollCommand::Case kind) { roll_->perform(RollCommand::of(kind)); };
    switch (click) {
        case SideButtonClick::undo:
            return run(RollCommand::Case::undo);
        case SideButtonClick::redo:
            return run(RollCommand::Case::redo);
        case SideButtonClick::toolMenu:
            return roll_->menus().setToolMenuAt(point);
        case SideButtonClick::fit:
            return run(RollCommand::Case::zoomToFit);
        case SideButtonClick::playStop:
            return run(RollCommand::Case::togglePlay);
        case SideButtonClick::selectAll:
            return run(RollCommand::Case::selectAll);
        case SideButtonClick::nothing:
            return;
    }
}

}  // namespace cadrillo
