#pragma once

// The growing text editor's height comes from a hidden copy of its text, the mirror,
// laid out like the editor's own text: the mirror always has one line more than the text,
// so the editor has room for the line being typed.

#include <QString>

namespace cadrillo::GrowingTextLayout {

// The text and a line break; a single space for an empty text.
QString mirrorText(const QString& text);

// The text's inset inside the mirror's frame.
constexpr double horizontalInset = 5;
constexpr double verticalInset = 8;
// The whole reaches this far past its frame on the left and the right, so the text lines
// up with the card's other content.
constexpr double outset = 5;

// The growing form: the mirror's laid-out lines and the insets, at least `minHeight`.
double growingHeight(int mirrorLines, double lineSpacing, double minHeight);

// The filling form: never lower than this, with this inset on every side, on a rounded
// surface of this radius.
constexpr double fillingMinHeight = 60;
constexpr double fillingInset = 8;
constexpr double fillingRadius = 8;

}  // namespace cadrillo::GrowingTextLayout
