#pragma once

class QApplication;

namespace cadrillo {

// The dark colour scheme both windows prefer, for the application's standard controls.
void applyDarkScheme(QApplication& application);

}  // namespace cadrillo
