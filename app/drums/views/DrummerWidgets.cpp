#include "app/drums/views/DrummerWidgets.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include "app/shell/BundledFonts.h"
#include "app/shell/Color.h"
#include "app/shell/PageAccent.h"

namespace cadrillo::DrummerWidgets {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString shownAsIs(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLabel* caption(const QString& text, double size, bool muted, bool bold) {
    auto* label = new QLabel(text);
    label->setFont(bundledFont(bold ? "CourierPrime-Bold" : "CourierPrime-Regular", size));
    Color::followTone(label, [label, muted] {
        Color::setTextColor(label, muted ? Color::mutedInk() : Color::ink());
    });
    return label;
}

QPushButton* chip(const QString& title, bool selected) {
    auto* button = new QPushButton(shownAsIs(title));
    button->setFont(bundledFont("CourierPrime-Bold", 13));
    button->setCheckable(true);
    button->setChecked(selected);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    Color::followTone(button, [button] {
        const QColor accent = PageAccent::of(button);
        const bool on = button->isChecked();
        const QColor fill = on ? accent : Color::surface();
        const QColor ink = on ? Color::ground() : Color::mutedInk();
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; "
                                             "border: none; border-radius: 14px; "
                                             "padding: 7px 12px; }")
                                  .arg(fill.name(), ink.name()));
    });
    return button;
}

QToolButton* menuButton(const QString& title, double size, bool bold) {
    auto* button = new QToolButton;
    button->setText(title);
    button->setFont(bundledFont(bold ? "CourierPrime-Bold" : "CourierPrime-Regular", size));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

QPushButton* plainButton(const QString& title, double size) {
    auto* button = new QPushButton(title);
    button->setFont(bundledFont("CourierPrime-Regular", size));
    return button;
}

QPushButton* segment(const QString& title, double size) {
    auto* button = plainButton(title, size);
    button->setCheckable(true);
    Color::followTone(button, [button] {
        button->setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; color: %2; }")
                                  .arg(PageAccent::of(button).name(), Color::ground().name()));
    });
    return button;
}

QIcon lockIcon(bool shut, const QColor& colour) {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2.4));
    painter.setBrush(Qt::NoBrush);
    // The shackle: an arch, lifted to one side when open.
    const QRectF arch = shut ? QRectF(7, 3, 10, 12) : QRectF(11, 1, 10, 12);
    painter.drawArc(arch, 0, 180 * 16);
    painter.drawLine(QPointF(arch.left(), arch.center().y()), QPointF(arch.left(), 11));
    if (shut) painter.drawLine(QPointF(arch.right(), arch.center().y()), QPointF(arch.right(), 11));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(4, 11, 16, 11), 2, 2);
    return QIcon(picture);
}

}  // namespace cadrillo::DrummerWidgets
