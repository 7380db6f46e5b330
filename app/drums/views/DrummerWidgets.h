#pragma once

// Small pieces the Drummer editor's views share: texts in the editor's fonts and tones,
// the chips of the main tab and menu buttons.

#include <QString>

#include <string_view>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace cadrillo::DrummerWidgets {

QString text(std::string_view s);
// A label in Courier Prime at the size, in muted ink (following the tone) or in ink.
QLabel* caption(const QString& text, double size, bool muted = true, bool bold = false);
// A capsule that shows whether it is selected in the page accent.
QPushButton* chip(const QString& title, bool selected);
// A flat button whose menu opens on a press.
QToolButton* menuButton(const QString& title, double size = 13, bool bold = false);
// A plain text button.
QPushButton* plainButton(const QString& title, double size = 13);
// One segment of a segmented picker: checkable, the chosen one in the page accent.
QPushButton* segment(const QString& title, double size = 13);

}  // namespace cadrillo::DrummerWidgets
