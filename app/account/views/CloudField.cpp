/*
 * Styles a line edit with a style sheet built from the current tone's colours and makes the small
 * label that goes above it. Colours are written into the sheet as text, so the sheet is rebuilt in
 * the tone callback.
 */
#include "app/account/views/CloudField.h"

#include <QLineEdit>

#include "app/account/views/CloudText.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo::CloudField {

namespace {

// Red, green and blue are written as 0 to 255, but alpha as a fraction from 0 to 1.
QString css(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

}  // namespace

void applyStyle(QLineEdit* field) {
    field->setFrame(false);
    field->setFont(systemFont(fontSize));
    field->setMinimumHeight(minimumHeight);
    Color::followTone(field, [field] {
        // The border takes 1 pixel of the side room, so the padding is 12 - 1 = 11 and the text
        // still starts 12 in.
        field->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: %3px; "
                           "padding: 0 %4px; color: %5; selection-background-color: %6; }")
                .arg(css(Color::cardFill()), css(Color::cardStroke()))
                .arg(cornerRadius)
                .arg(horizontalPadding - 1)
                .arg(css(Color::ink()), css(Color::inkTone(0.3))));
        // The sheet names no placeholder colour, so that one goes through the palette.
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText, Color::mutedInk());
        field->setPalette(palette);
    });
}

QLabel* label(const QString& text, QWidget* parent) {
    return toneLabel(text, Font::text(labelSize), &Color::mutedInk, Qt::AlignLeft, parent);
}

}  // namespace cadrillo::CloudField
