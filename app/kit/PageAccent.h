#pragma once

// The page's accent colour, handed down the widget tree as the views' environment: a
// widget reads the value set on it or on its nearest ancestor, else the default accent.

#include <QColor>

class QWidget;

namespace cadrillo::PageAccent {

// Sets the accent for the widget and everything inside it, and repaints them when it
// changed.
void set(QWidget* widget, const QColor& accent);
// Removes the widget's own accent, so it reads its ancestors' again.
void clear(QWidget* widget);
QColor of(const QWidget* widget);

}  // namespace cadrillo::PageAccent
