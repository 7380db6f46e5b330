/*
 * Shows a short message near the bottom of its parent and hides it again by timer. The event
 * filter on the parent keeps a visible notice in place and on top.
 */
#include "app/window/WindowNotice.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

namespace {

constexpr int horizontalPadding = 16;
constexpr int noticeHeight = 34;
constexpr int bottomMargin = 24;

QFont noticeFont() {
    return Font::text(Font::body, Font::bold);
}

}  // namespace

// The parent is required, as it is used here and in place() without a check. Clicks pass through
// the notice to the page below.
WindowNotice::WindowNotice(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("windowNotice"));
    hide_.setSingleShot(true);
    hide_.setInterval(shownMilliseconds);
    connect(&hide_, &QTimer::timeout, this, &QWidget::hide);
    parent->installEventFilter(this);
    hide();
}

QString WindowNotice::partsMadeText(int count) {
    return count == 1 ? QStringLiteral("Made 1 part.")
                      : QStringLiteral("Made %1 parts.").arg(count);
}

// The text is stored first because place() measures it. Starting a running timer restarts it, so a
// second message gets its full time.
void WindowNotice::showMessage(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    place();
    show();
    raise();
    update();
    hide_.start();
}

// A text 100 wide in an 800 by 600 parent gives a notice 132 wide at x 334, y 542. In a parent 120
// wide it is held to 88, and painting shortens the text.
void WindowNotice::place() {
    const QWidget* owner = parentWidget();
    const int width =
        std::min(QFontMetrics(noticeFont()).horizontalAdvance(text_) + 2 * horizontalPadding,
                 std::max(0, owner->width() - 2 * horizontalPadding));
    setGeometry((owner->width() - width) / 2, owner->height() - noticeHeight - bottomMargin, width,
                noticeHeight);
}

// Events are only observed here, so the parent still handles them.
bool WindowNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && isVisible()) {
        if (event->type() == QEvent::Resize) place();
        // A page made while the message shows goes under it.
        if (event->type() == QEvent::ChildAdded) raise();
    }
    return QWidget::eventFilter(watched, event);
}

void WindowNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the one-pixel outline inside the widget, where it is not clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), noticeHeight / 2.0,
                         noticeHeight / 2.0);
    painter.fillPath(shape, Color::surface());
    painter.setPen(QPen(Color::cardStroke(), 1));
    painter.drawPath(shape);
    painter.setFont(noticeFont());
    painter.setPen(Color::ink());
    // A little room beyond the padding: the text's advance is measured, its pixels rounded.
    const QRect area = rect().adjusted(horizontalPadding - 4, 0, 4 - horizontalPadding, 0);
    // A notice 132 wide leaves 108 here for a text of 100, so rounding does not cut it.
    const QString shown =
        QFontMetrics(noticeFont()).elidedText(text_, Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignCenter, shown);
}

}  // namespace cadrillo
