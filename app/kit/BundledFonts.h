#pragma once

// The fonts the application ships (Anton for titles, Courier Prime for labels), made
// known to this process only; the views ask for them by role (Font below), and by their
// PostScript names (Font::titleFace, textFace, boldFace) only where a face is chosen
// by name.

#include <QFont>

#include <string_view>

#include "app/base/BundleFonts.h"

namespace cadrillo {

// The registered face with that PostScript name, at a size in points (one point is
// one pixel of the layout). Without it, a stand-in of the same kind: a bold sans-serif
// for Anton, the system's fixed-pitch face for Courier Prime.
QFont bundledFont(std::string_view postScriptName, double size);
// The face with that PostScript name has been registered.
bool hasBundledFont(std::string_view postScriptName);

// The system's font at a size in points, and with a weight.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);

// The type the views are set in, by role, as the palette's colours are (Color.h): Anton
// for titles, Courier Prime for all other text, each at the step of its role
// (Font::text(Font::body), Font::title(Font::pageTitle)) unless the layout works the
// size out.
namespace Font {

enum class Weight { regular, bold };
inline constexpr Weight bold = Weight::bold;

// Courier Prime at a step below, or at a size worked out from the layout.
QFont text(double size, Weight weight = Weight::regular);
// Anton at a title step below, or at a size worked out from the layout.
QFont title(double size);

// ---- Text steps (Courier Prime), smallest first ----

// Ruler and key numbers, footnotes, the smallest captions.
inline constexpr double footnote = 10;
// Hints, readouts and captions under controls.
inline constexpr double caption = 11;
// Control labels, buttons and secondary lines.
inline constexpr double label = 12;
// Row text, messages and fields: the common size.
inline constexpr double body = 13;
// Values and messages of sheets and panels.
inline constexpr double callout = 14;
// Titles of rows and small sheets; name fields.
inline constexpr double heading = 15;
// The lyric and chord sheets' text, and large entry fields.
inline constexpr double sheet = 16;

// ---- Title steps (Anton) ----

// Titles of panels and small sheets.
inline constexpr double panelTitle = 22;
// Titles of sheets.
inline constexpr double sheetTitle = 28;
// Large figures: the tempo, a found key, the beats sheet's title.
inline constexpr double display = 30;
// The titles of pages.
inline constexpr double pageTitle = 44;
// The application's name where it stands alone.
inline constexpr double brand = 48;

}  // namespace Font

}  // namespace cadrillo
