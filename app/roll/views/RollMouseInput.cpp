/*
 * Filters the grid's events and tracks one open left press in down_. A press sets the flag, and a
 * release or cancel() clears it, so one press never yields both a pointerUp and a
 * cancelInteraction. A second filter on the grid's window serves only to notice that a press was
 * lost. The cursor is worked out afresh whenever the controller signals a change of tool, pointer
 * or gesture.
 */
#include "app/roll/views/RollMouseInput.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>

#include <cmath>
#include <utility>

#include "app/roll/RollController.h"
#include "app/roll/views/RollPointerShape.h"

namespace cadrillo {

namespace {

RollPoint point(QPointF p) {
    return {p.x(), p.y()};
}

}  // namespace

RollMouseInput::RollMouseInput(RollController& roll, QWidget& grid, std::function<void()> onFocus)
    : QObject(&grid), roll_(roll), grid_(&grid), onFocus_(std::move(onFocus)) {
    // Without tracking, Qt sends moves only while a button is held, and hovering would never reach
    // the controller.
    grid.setMouseTracking(true);
    grid.setContextMenuPolicy(Qt::DefaultContextMenu);
    grid.installEventFilter(this);
    connect(&roll_, &RollController::toolsChanged, this, &RollMouseInput::updateCursor);
    connect(&roll_, &RollController::pointerChanged, this, &RollMouseInput::updateCursor);
    connect(&roll_, &RollController::gestureChanged, this, &RollMouseInput::updateCursor);
    updateCursor();
}

RollMouseInput::~RollMouseInput() {
    // window_ is a QPointer, so it is null here when the window was destroyed first.
    if (window_) window_->removeEventFilter(this);
}

bool RollMouseInput::onNote() const {
    const NoteSelection& selection =
        roll_.gesture().preview() ? roll_.gesture().preview()->selection : roll_.host().selection();
    return !selection.empty() && roll_.gesture().hoverZone().has_value();
}

void RollMouseInput::updateCursor() {
    // The controller can still signal after the grid is destroyed; the QPointer is null by then.
    if (!grid_) return;
    const RollTool tool = RollPointerShape::toolInEffect(roll_.tool(), roll_.commandTool(),
                                                         QGuiApplication::keyboardModifiers());
    grid_->setCursor(
        RollPointerShape::cursor(RollPointerShape::shape(tool, roll_.gesture().hoverZone(),
                                                         roll_.gesture().interaction().has_value()),
                                 tool));
}

void RollMouseInput::cancel() {
    if (!down_) return;
    // Cleared before the gesture is told, so a nested cancel() returns at once.
    down_ = false;
    roll_.gesture().cancelInteraction();
}

bool RollMouseInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grid_) {
        // The grid's window keeps the mouse under a press; when it leaves or loses
        // activation, a popup or another window took it and no release will come.
        if (watched == window_ &&
            (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Leave))
            cancel();
        return false;
    }
    // The window is found late: the grid may be reparented after it is made.
    if (grid_->window() != window_) {
        if (window_) window_->removeEventFilter(this);
        window_ = grid_->window();
        if (window_ && window_ != grid_) window_->installEventFilter(this);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            // A press that finds the last one still open ends that gesture first, so the
            // controller never gets two pointerDowns in a row.
            if (down_) cancel();
            down_ = true;
            start_ = mouse->position();
            if (onFocus_) onFocus_();
            roll_.gesture().pointerDown(mouse->modifiers(), point(start_));
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Hover is reported only while no press is open, and the move still goes on to the
            // grid.
            if (!down_) {
                roll_.gesture().setHover(point(mouse->position()));
                return false;
            }
            if (!mouse->buttons().testFlag(Qt::LeftButton)) {
                // The release went elsewhere.
                cancel();
                roll_.gesture().setHover(point(mouse->position()));
                return false;
            }
            const QPointF moved = mouse->position() - start_;
            // The distance is taken from the press, not from the last move: (1, 1) is about 1.41
            // away and sends nothing, (2, 0) does. Coming back within 2 points also sends nothing,
            // so the previous drag position stands.
            if (std::hypot(moved.x(), moved.y()) >= 2)
                roll_.gesture().pointerDragged(mouse->modifiers(), point(mouse->position()));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // After a cancel the late release finds down_ false and is passed on without a
            // pointerUp.
            if (mouse->button() != Qt::LeftButton || !down_) return false;
            down_ = false;
            roll_.gesture().pointerUp(point(mouse->position()));
            return true;
        }
        case QEvent::Leave:
            // Under a press the grid keeps the mouse; leaving then means something took it.
            cancel();
            roll_.gesture().setHover(std::nullopt);
            return false;
        case QEvent::Hide:
        case QEvent::UngrabMouse:
            cancel();
            return false;
        case QEvent::ContextMenu: {
            auto* menu = static_cast<QContextMenuEvent*>(event);
            // For a right click, RollMouseMonitor has already set the selection and hover from the
            // press, and onNote() reads both.
            emit shortcutMenuRequested(menu->globalPos(), onNote());
            return true;
        }
        default:
            return false;
    }
}

}  // namespace cadrillo
