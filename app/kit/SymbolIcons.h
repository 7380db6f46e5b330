#pragma once

// The symbols the views name (the names of the original design's symbol set), drawn
// by us so they look the same on every desktop and take the colour of their text.

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <string_view>

namespace cadrillo::SymbolIcons {

// The symbol at a size in points, in the colour; a null pixmap for a name we do not draw.
QPixmap symbol(std::string_view name, double size, const QColor& color,
               double devicePixelRatio = 1);
// The symbol as an icon, drawn for screens of twice the density.
QIcon icon(std::string_view name, double size, const QColor& color);

}  // namespace cadrillo::SymbolIcons
