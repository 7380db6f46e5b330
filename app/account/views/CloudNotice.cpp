/*
 * A wrapping, centred label whose colour is looked up again through the tone callback, from a
 * warning flag fixed at construction.
 */
#include "app/account/views/CloudNotice.h"

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

CloudNotice::CloudNotice(const QString& text, bool warning, QWidget* parent)
    : QLabel(parent), warning_(warning) {
    // Set before the text, so that QLabel does not guess the format and render markup in a
    // message.
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setFont(systemFont(fontSize));
    Color::followTone(this, [this] {
        Color::setTextColor(this, warning_ ? Color::warning() : Color::mutedInk());
    });
    if (warning_) setAccessibleDescription(QStringLiteral("static text"));
}

}  // namespace cadrillo
