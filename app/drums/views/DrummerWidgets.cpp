/*
 * Each builder returns a new Qt widget without a parent, so the caller owns it until it is put
 * into a layout or under a parent. Fonts are set once, while colours that depend on the tone or
 * page accent are worked out inside a callback given to Color::followTone.
 */
#include "app/drums/views/DrummerWidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/MenuText.h"
#include "app/kit/PageAccent.h"

namespace cadrillo::DrummerWidgets {

// The length comes from the view, so the bytes need no terminating zero; an empty view gives an
// empty string.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QLabel* caption(const QString& text, double size, bool muted, bool bold) {
    auto* label = new QLabel(text);
    label->setFont(Font::text(size, bold ? Font::Weight::bold : Font::Weight::regular));
    Color::followTone(label, [label, muted] {
        Color::setTextColor(label, muted ? Color::mutedInk() : Color::ink());
    });
    return label;
}

QPushButton* chip(const QString& title, bool selected) {
    auto* button = new QPushButton(MenuText::asIs(title));
    button->setFont(Font::text(Font::body, Font::bold));
    button->setCheckable(true);
    // Qt ignores setChecked() on a button that is not checkable, so this has to follow
    // setCheckable().
    button->setChecked(selected);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The checked state is read when this callback runs and baked into the style sheet, unlike
    // segment(), whose :checked rule lets Qt choose.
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
    button->setFont(Font::text(size, bold ? Font::Weight::bold : Font::Weight::regular));
    // The press goes to the menu, not to an action of the button's own; the caller attaches that
    // menu.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

QPushButton* plainButton(const QString& title, double size) {
    auto* button = new QPushButton(title);
    button->setFont(Font::text(size));
    return button;
}

QPushButton* segment(const QString& title, double size) {
    auto* button = plainButton(title, size);
    button->setCheckable(true);
    Color::followTone(button, [button] {
        // Only the checked look is overridden, so an unchecked segment keeps the ordinary button
        // style.
        button->setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; color: %2; }")
                                  .arg(PageAccent::of(button).name(), Color::ground().name()));
    });
    return button;
}

}  // namespace cadrillo::DrummerWidgets
