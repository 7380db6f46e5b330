#pragma once

#include <QMainWindow>

namespace cadrillo {

// The library window: one window titled "Cadrillo", at least 900 × 560.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int minimumWindowWidth = 900;
    static constexpr int minimumWindowHeight = 560;

    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace cadrillo
