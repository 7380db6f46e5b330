#pragma once

// The way back from a page to the place it was opened from: a flat, bold button with a
// left chevron and that place's title, pressed by Ctrl+[ too anywhere on the page.

#include <QString>

class QPushButton;
class QWidget;

namespace cadrillo {

// `title` as a menu would show it (MenuText); the caller connects the click.
QPushButton* backButton(const QString& title, QWidget* page);

}  // namespace cadrillo
