#pragma once

// The colours of the library window beyond the shell's palette (Color), following the
// page tone as those do.

#include <QColor>

namespace cadrillo::WindowColors {

// Lines, borders and the chevrons of section headers: (99, 99, 102), or (92, 113, 91).
QColor line();

}  // namespace cadrillo::WindowColors
