#include "app/shell/MainWindow.h"

#include <QLabel>

namespace cadrillo {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Cadrillo"));
    setObjectName(QStringLiteral("main"));
    setMinimumSize(minimumWindowWidth, minimumWindowHeight);
    auto* placeholder = new QLabel(QStringLiteral("Cadrillo"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
}

}  // namespace cadrillo
