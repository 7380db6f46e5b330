#pragma once

// The palette every page, card and sheet is drawn from. The tone colours follow the
// page tone (ThemeTone) and are made anew on every call; the fixed ones are the same in
// both tones.

#include <QColor>

#include <functional>

#include "core/theory/RGBColor.h"

class QWidget;

namespace cadrillo::Color {

// An opaque sRGB colour from its channels, at the given opacity.
QColor fromRGB(const RGBColor& color, double opacity = 1);

// Main text and strokes: white 236/255, or the tinted ink.
QColor ink();
// Secondary text and captions: (142, 142, 147), or the tinted muted ink.
QColor mutedInk();
// The darkest ground of windows and sheets: white 0.047, or the tinted ground.
QColor ground();
// Raised surfaces: white 24/255, or the tinted surface.
QColor surface();
// The ink at an opacity.
QColor inkTone(double opacity);
// The 1-point outline of cards and fields.
QColor cardStroke();
// The fill of cards, fields and secondary page buttons.
QColor cardFill();
// The faintest fills (song list rows, take rows).
QColor faintFill();

// The bright green accent where no art gives one.
QColor defaultAccent();
// The warning red.
QColor warning();
// The neutral tone's ground: white 0.047.
QColor neutralGround();
// The dark grey ground of the multitrack lanes and transport: white 0.09.
QColor panelGround();

// Runs `apply` now and again whenever the page tone changes, for as long as the widget
// lives; a widget that only paints with tone colours passes nothing and is repainted.
void followTone(QWidget* widget, std::function<void()> apply = {});
// Gives the widget's text the colour (its palette's window text and text roles), faded
// while the widget is disabled.
void setTextColor(QWidget* widget, const QColor& color);
// A text field with no ground of its own: the card behind it shows through. Through the
// palette, not a style sheet, which would make the field polish and paint slowly.
void clearGround(QWidget* field);

}  // namespace cadrillo::Color
