/*
 * Supplies the palette's colours and applies them to widgets. Colours that depend on the tone are
 * worked out anew at each call, so a caller that stores one keeps the old tone; followTone lets a
 * widget fetch them again when the tone changes. The others are the same in both tones and are
 * built once, on first use.
 */
#include "app/kit/Color.h"

#include <QAbstractScrollArea>
#include <QPalette>
#include <QWidget>

#include "app/base/ThemeTone.h"

namespace cadrillo::Color {

namespace {

bool neutral() {
    return ThemeTone::shared().neutral();
}

QColor grey(double white) {
    return QColor::fromRgbF(static_cast<float>(white), static_cast<float>(white),
                            static_cast<float>(white));
}

}  // namespace

QColor fromRGB(const RGBColor& color, double opacity) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(opacity));
}

QColor ink() {
    return neutral() ? grey(236.0 / 255) : fromRGB(RGBColor::themeInk());
}

QColor mutedInk() {
    return neutral() ? QColor(142, 142, 147) : fromRGB(RGBColor::themeMutedInk());
}

QColor ground() {
    return neutral() ? neutralGround() : fromRGB(RGBColor::themeBackground());
}

QColor surface() {
    return neutral() ? grey(24.0 / 255) : fromRGB(RGBColor::themeSurface());
}

QColor inkTone(double opacity) {
    QColor color = ink();
    // Replaces the ink's alpha and leaves its red, green and blue, so strokes and fills made from
    // it follow the tone.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QColor cardStroke() {
    return inkTone(0.09);
}

QColor cardFill() {
    return inkTone(0.07);
}

QColor faintFill() {
    return inkTone(0.05);
}

QColor defaultAccent() {
    static const QColor accent = fromRGB(RGBColor::themeAccent());
    return accent;
}

QColor warning() {
    static const QColor red = fromRGB(RGBColor::themeWarning());
    return red;
}

QColor neutralGround() {
    static const QColor ground = grey(0.047);
    return ground;
}

QColor panelGround() {
    static const QColor ground = grey(0.09);
    return ground;
}

void followTone(QWidget* widget, std::function<void()> apply) {
    // Run once now, so the widget starts in the current tone, and before the function is moved
    // into the connection below. It may be empty, in which case a change only repaints.
    if (apply) apply();
    // With the widget as context, the connection ends when the widget is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(&ThemeTone::shared(), &ThemeTone::neutralChanged, widget,
                     [widget, apply = std::move(apply)] {
                         if (apply) apply();
                         widget->update();
                     });
}

void clearGround(QWidget* field) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    field->setAutoFillBackground(false);
    // A scroll area's content is painted on its viewport, a separate widget with its own
    // background fill.
    if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(field))
        scrolled->viewport()->setAutoFillBackground(false);
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    // A disabled control must read as one, so its text is the same colour faded.
    QColor faded = color;
    // Scales the colour's own alpha: an opaque colour fades to 0.4, one at 0.5 to 0.2.
    faded.setAlphaF(color.alphaF() * 0.4f);
    // Set again, the same colours would still reach every child of the widget.
    const auto holds = [&palette](QPalette::ColorGroup group, QPalette::ColorRole role,
                                  const QColor& wanted) {
        // A matching colour counts only if the palette has it set explicitly; one that merely
        // happens to be equal doesn't, and is set below.
        return palette.isBrushSet(group, role) && palette.color(group, role) == wanted;
    };
    bool same = true;
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        same = same && holds(QPalette::Active, role, color) &&
               holds(QPalette::Inactive, role, color) && holds(QPalette::Disabled, role, faded);
    // Reached with true only when all three roles hold the wanted colour in all three groups; one
    // mismatch sets them all again.
    if (same) return;
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, color);
        palette.setColor(QPalette::Inactive, role, color);
        palette.setColor(QPalette::Disabled, role, faded);
    }
    widget->setPalette(palette);
}

}  // namespace cadrillo::Color
