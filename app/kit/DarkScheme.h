#pragma once

// The dark colour scheme both windows prefer, for the application's standard controls.

class QApplication;
class QToolButton;

namespace cadrillo {

void applyDarkScheme(QApplication& application);

// A tool button whose menu opens on a press shows no arrow for it. The application's
// style leaves it out: a style sheet would make the button polish and paint through the
// slower style-sheet style, and cost its page on every build and teardown. A bare button
// also has no panel behind its label, even under the pointer, and no margin around it.
void hideMenuIndicator(QToolButton* button, bool bare = false);

}  // namespace cadrillo
