#pragma once

// The symbols of the library window's rows, buttons and menus, drawn by us in the
// colour of their text; names the shell draws come from SymbolIcons.

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <string_view>

namespace cadrillo::WindowSymbols {

// The symbol at a size in points; a null pixmap for a name nobody draws.
QPixmap symbol(std::string_view name, double size, const QColor& color,
               double devicePixelRatio = 2);
QIcon icon(std::string_view name, double size, const QColor& color);

}  // namespace cadrillo::WindowSymbols
