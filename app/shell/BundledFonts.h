#pragma once

// The fonts the application ships (Anton for titles, Courier Prime for labels), made
// known to this process only, and asked for by their PostScript names as the views
// name them ("Anton-Regular", "CourierPrime-Regular", "CourierPrime-Bold").

#include <QFont>

#include <string_view>

#include "app/export/BundleFonts.h"

namespace cadrillo {

// The registered face with that PostScript name, at a size in points (one point is
// one pixel of the layout). Without it, a stand-in of the same kind: a bold sans-serif
// for Anton, the system's fixed-pitch face for Courier Prime.
QFont bundledFont(std::string_view postScriptName, double size);
// The face with that PostScript name has been registered.
bool hasBundledFont(std::string_view postScriptName);

// The system's font at a size in points, and with a weight.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);

}  // namespace cadrillo
