#pragma once

// The look of a sheet over a window, whatever the window manager draws or leaves out:
// while the sheet shows, a shade dims the window it belongs to, and the sheet itself
// carries a 1-point outline in the card stroke, so it never reads as part of the page.

class QDialog;
class QWidget;

namespace cadrillo::SheetFrame {

// The shade's opacity of black over the window.
inline constexpr double shadeOpacity = 0.4;

// Gives the sheet its shade and outline from now on; the shade goes when the sheet hides.
void attach(QDialog& sheet);
// The shade over the window while the sheet shows, else none.
QWidget* shade(const QDialog& sheet);
QWidget* outline(const QDialog& sheet);

}  // namespace cadrillo::SheetFrame
