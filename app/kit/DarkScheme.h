#pragma once

// The dark colour scheme both windows prefer, for the application's standard controls.

class QApplication;

namespace cadrillo {

void applyDarkScheme(QApplication& application);

}  // namespace cadrillo
