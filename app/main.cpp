#include <QApplication>

#include "app/entry/CadrillworkApp.h"
#include "app/shell/MainWindow.h"
#include "platform/webauth/SignInHandoff.h"

int main(int argc, char** argv) {
    // Started by the browser with a sign-in callback: hand it to the running Cadrillo
    // and leave; with none running, the URL is dropped.
    if (argc == 2 && cadrillo::SignInHandoff::isCallbackArgument(argv[1])) {
        if (const auto socket = cadrillo::SignInHandoff::defaultSocket())
            cadrillo::SignInHandoff::forward(*socket, argv[1]);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cadrillo"));
    QApplication::setOrganizationDomain(QStringLiteral("cadrillo.app"));
    QApplication::setDesktopFileName(QStringLiteral("app.cadrillo.Cadrillo"));
    QApplication::setApplicationVersion(QStringLiteral(CADRILLO_VERSION));
    cadrillo::CadrillworkApp cadrillo;
    cadrillo.mainWindow().show();
    return app.exec();
}
