#pragma once

// A line of text fitted to a width without cutting a word: the words that fit, then "…";
// nothing where not even the first word and "…" fit, since a word cut to a few letters
// reads as another word.

#include <QFontMetricsF>
#include <QString>

namespace cadrillo {

QString elideAtWords(const QString& text, const QFontMetricsF& metrics, double width);

}  // namespace cadrillo
