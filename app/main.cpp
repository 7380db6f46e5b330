#include <QApplication>

#include "app/shell/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cadrillo"));
    QApplication::setOrganizationDomain(QStringLiteral("cadrillo.app"));
    QApplication::setDesktopFileName(QStringLiteral("app.cadrillo.Cadrillo"));
    cadrillo::MainWindow window;
    window.show();
    return app.exec();
}
