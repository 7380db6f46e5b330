#pragma once

// Labels of the account screens. Every text may come from the service (names, e-mails,
// device names, error sentences), so labels never read it as rich text.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

#include <functional>

class QLayout;

namespace cadrillo {

using ToneColor = std::function<QColor()>;

// A plain-text label in the font, coloured by the tone colour (again whenever the page
// tone changes), wrapping onto as many lines as it needs.
QLabel* toneLabel(const QString& text, const QFont& font, ToneColor color,
                  Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

// Space of a fixed height in a vertical layout.
void addSpace(QLayout* layout, int points);

}  // namespace cadrillo
