/*
 * Wraps a content widget in a Qt::Popup frame, places it by an anchor and reports once when it is
 * hidden. The frame takes ownership of the content and deletes itself on close, so callers must
 * not use either pointer afterwards.
 */
#include "app/roll/views/RollPopover.h"

#include <QScreen>
#include <QVBoxLayout>

#include <utility>

#include "app/kit/Color.h"

namespace cadrillo {

RollPopover::RollPopover(QWidget* content, int padding, std::function<void()> closed,
                         QWidget* parent)
    : QFrame(parent, Qt::Popup), content_(content), closed_(std::move(closed)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Color::surface());
    setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    content->setParent(this);
    layout->addWidget(content);
}

void RollPopover::popUp(QWidget* anchor) {
    // The size must be settled first, since the placement below uses width() and height().
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() / 2 - width() / 2, anchor->height()));
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps clamp's upper bound from falling below the lower one, so a panel
        // wider than the screen starts at its left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
}

void RollPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // closed_ is emptied before the call, so a second or nested hide does not report again.
    if (auto closed = std::exchange(closed_, nullptr)) closed();
}

}  // namespace cadrillo
