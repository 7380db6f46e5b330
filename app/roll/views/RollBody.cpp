/*
 * Lays out one piano roll and keeps its widgets in step with the controller's signals: a change of
 * editability sets whether the body can hold the focus, a display change slides the lane in or
 * out, and a menu change opens or closes the Repeat sheet. Key presses and Edit menu actions go
 * the other way, as commands handed to the controller's perform. The mouse monitor is installed on
 * show and removed on hide, and works with the frames of the grid and keyboard in window
 * coordinates, which updateFrames gives it.
 */
#include "app/roll/views/RollBody.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "app/roll/RollController.h"
#include "app/roll/RollKeyPress.h"
#include "app/roll/RollNotesMenu.h"
#include "app/roll/views/RollEdges.h"
#include "app/roll/views/RollGrid.h"
#include "app/roll/views/RollHeader.h"
#include "app/roll/views/RollLane.h"
#include "app/roll/views/RollMenuItems.h"
#include "app/roll/views/RollMotion.h"
#include "app/roll/views/RollMouseMonitor.h"
#include "app/roll/views/RollRepeatSheet.h"

namespace cadrillo {

namespace {

QColor grey(double white) {
    return QColor::fromRgbF(float(white), float(white), float(white));
}

QWidget* filled(QWidget* widget, double white) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, grey(white));
    widget->setPalette(palette);
    return widget;
}

RollKeyPress pressOf(const QKeyEvent& event) {
    return RollKeyPress::from(event.key(), event.text(), event.modifiers());
}

}  // namespace

RollBody::RollBody(RollController& roll, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), roll_(roll), mouse_(new RollMouseMonitor(defaults, this)) {
    setObjectName(QStringLiteral("rollBody"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    header_ = new RollHeader(roll_, this);
    outer->addWidget(header_);

    frame_ = new QWidget(this);
    auto* frame = new QVBoxLayout(frame_);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    auto* corner = filled(new QWidget(frame_), 0.12);
    // The corner takes the keyboard's width, so that the overview and the ruler begin above the
    // grid's left edge.
    corner->setFixedSize(RollKeyboard::keyboardWidth, 48);
    top->addWidget(corner);
    auto* strips = new QVBoxLayout;
    strips->setSpacing(0);
    auto* overviewPad = filled(new QWidget(frame_), 0.12);
    auto* padLayout = new QVBoxLayout(overviewPad);
    padLayout->setContentsMargins(2, 3, 2, 3);
    overview_ = new RollOverview(roll_, overviewPad);
    padLayout->addWidget(overview_);
    strips->addWidget(overviewPad);
    ruler_ = new RollRuler(roll_, frame_);
    strips->addWidget(ruler_);
    top->addLayout(strips, 1);
    frame->addLayout(top);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    keyboard_ = new RollKeyboard(roll_, frame_);
    row->addWidget(keyboard_);
    grid_ = new RollGrid(
        roll_,
        [this] {
            // Key presses are handled by the body, so the grid is given a way to hand it the
            // focus.
            if (roll_.editable()) setFocus(Qt::MouseFocusReason);
        },
        frame_);
    row->addWidget(grid_, 1);
    frame->addLayout(row, 1);
    outer->addWidget(frame_, 1);
    frame_->installEventFilter(this);

    connect(grid_, &RollGrid::frameChanged, this, &RollBody::updateFrames);
    connect(&roll_, &RollController::editableChanged, this, &RollBody::editableChanged);
    connect(&roll_, &RollController::displayChanged, this, &RollBody::updateLane);
    connect(&roll_, &RollController::menusChanged, this, &RollBody::updateRepeatSheet);
    // The signals tell only of later changes; these two calls bring the focus policy and the lane
    // in line with the controller's present state.
    editableChanged();
    updateLane();
}

RollBody::~RollBody() {
    // A body destroyed while on screen may not get to its own hideEvent, so the monitor is taken
    // off here as well.
    mouse_->remove();
}

void RollBody::editableChanged() {
    setFocusPolicy(roll_.editable() ? Qt::StrongFocus : Qt::NoFocus);
    // Setting the policy to NoFocus does not take away a focus already held.
    if (!roll_.editable() && hasFocus()) clearFocus();
}

bool RollBody::handleKeyPress(const RollKeyPress& press) {
    const std::optional<RollCommand> command = roll_.handleKey(press);
    if (!command) return false;
    roll_.perform(*command);
    return true;
}

bool RollBody::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const RollKeyPress press = pressOf(*key);
        // Escape over the open tool menu closes it on the press itself; asking now would
        // close it early.
        const bool closesMenu =
            press.key == RollKeyPress::Key::escape && roll_.menus().toolMenuAt();
        // Accepting the override makes Qt send the key as an ordinary press instead of firing a
        // shortcut bound to it. The command runs on that press, in keyPressEvent, which asks
        // handleKey again.
        if (!closesMenu && roll_.editable() && roll_.handleKey(press)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void RollBody::keyPressEvent(QKeyEvent* event) {
    // A held key runs its command once, since its repeats are turned away. An ignored press goes
    // on to the parent widget.
    if (event->isAutoRepeat() || !roll_.editable() || !handleKeyPress(pressOf(*event))) {
        event->ignore();
        return;
    }
    event->accept();
}

void RollBody::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    mouse_->install(roll_, *grid_->viewport());
    updateFrames();
}

void RollBody::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    mouse_->remove();
    roll_.gesture().cancelInteraction();
}

void RollBody::updateFrames() {
    QWidget* top = window();
    const QWidget* view = grid_->viewport();
    mouse_->gridFrame = QRectF(QRect(view->mapTo(top, QPoint()), view->size()));
    mouse_->keyboardFrame = QRectF(QRect(keyboard_->mapTo(top, QPoint()), keyboard_->size()));
}

void RollBody::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(frame_->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5), 8, 8);
    painter.strokePath(outline, QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 1));
}

bool RollBody::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == frame_) {
            // Everything in the frame is cut to its rounded corners.
            QPainterPath corners;
            corners.addRoundedRect(QRectF(frame_->rect()), 8, 8);
            frame_->setMask(QRegion(corners.toFillPolygon().toPolygon()));
        } else if (auto* slot = qobject_cast<QWidget*>(watched)) {
            // The lane sits in its slot without a layout, so its width has to follow the slot's
            // here; its height stays as it is.
            if (auto* lane = slot->findChild<RollLane*>())
                lane->resize(slot->width(), lane->height());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RollBody::updateLane() {
    // Other display changes arrive here too; nothing happens while lane_ already agrees with
    // showLane.
    if (roll_.display().showLane() == (lane_ != nullptr)) return;
    if (!roll_.display().showLane()) {
        lane_ = nullptr;
        // Both members are cleared before the slide starts, so lane() is none at once while the
        // old slot slides out on its own. A lane asked for meanwhile gets a new slot.
        slideLane(*std::exchange(laneSlot_, nullptr), false);
        return;
    }
    laneSlot_ = new QWidget(frame_);
    laneSlot_->setObjectName(QStringLiteral("laneSlot"));
    lane_ = new RollLane(roll_, laneSlot_);
    lane_->setGraphicsEffect(new QGraphicsOpacityEffect(lane_));
    laneSlot_->installEventFilter(this);
    frame_->layout()->addWidget(laneSlot_);
    laneSlot_->show();
    slideLane(*laneSlot_, true);
}

// The lane moves in from the frame's bottom edge as it fades in, the grid above making room
// as it rises, and leaves the same way; a lane that has left takes its slot with it.
void RollBody::slideLane(QWidget& slot, bool in) {
    auto* lane = slot.findChild<RollLane*>();
    const auto place = [&slot, lane](double shown) {
        // Only the slot's height follows the motion: at 0.25 of an 80-point lane the slot is 20
        // points high and shows the lane's top quarter, while the rest of the lane is cut off at
        // the slot's bottom edge.
        slot.setFixedHeight(static_cast<int>(std::lround(shown * lane->height())));
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(lane->graphicsEffect()))
            fade->setOpacity(shown);
        lane->setGeometry(0, 0, slot.width(), lane->height());
    };
    const double from = RollMotion::progress(slot, "slide", in ? 0 : 1);
    RollMotion::run(slot, "slide", from, in ? 1 : 0, RollMotion::lane, RollMotion::laneSpring(),
                    place, [&slot, in] {
                        if (in) return;
                        slot.hide();
                        // deleteLater leaves the slot alive until control is back in the event
                        // loop, as the motion running on it is what calls this step.
                        slot.deleteLater();
                    });
    if (!in) lane->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RollBody::updateRepeatSheet() {
    // The flag in the menus leads and the sheet follows it; a sheet the user closes clears the
    // flag through finished. The sheet deletes itself on closing, which sets repeatSheet_ to null
    // and lets a later request make a new one.
    if (roll_.menus().askingRepeat() && !repeatSheet_) {
        auto* sheet = new RollRepeatSheet(roll_, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &QDialog::finished, this, [this] { roll_.menus().setAskingRepeat(false); });
        repeatSheet_ = sheet;
        sheet->open();
    } else if (!roll_.menus().askingRepeat() && repeatSheet_) {
        repeatSheet_->close();
    }
}

std::optional<std::string> RollBody::undoName() const {
    return roll_.host().history().undoName();
}

std::optional<std::string> RollBody::redoName() const {
    return roll_.host().history().redoName();
}

bool RollBody::perform(Action action) {
    // A roll that can't be edited turns down every action, Copy and Select All among them.
    // Otherwise the answer is true, whatever the command found to do.
    if (!roll_.editable()) return false;
    roll_.perform(RollCommand::of(RollNotesMenu::rollCommand(action)));
    return true;
}

void RollBody::fillMenu(const QString& title, QMenu& menu) {
    RollMenuItems::fill(title, menu, roll_);
}

void RollBody::undo() {
    perform(Action::undo);
}
void RollBody::redo() {
    perform(Action::redo);
}
void RollBody::cut() {
    perform(Action::cut);
}
void RollBody::copy() {
    perform(Action::copy);
}
void RollBody::paste() {
    perform(Action::paste);
}
void RollBody::selectAll() {
    perform(Action::selectAll);
}

}  // namespace cadrillo
