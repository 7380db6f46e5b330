#include <QApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

#include "app/entry/CadrillworkApp.h"
#include "app/shell/MainWindow.h"
#include "app/window/LibraryRootView.h"
#include "platform/webauth/RuntimeFolder.h"
#include "platform/webauth/SignInHandoff.h"

int main(int argc, char** argv) {
    // A write to a pipe or socket whose reader is gone (the sound server's connection, a
    // second start's socket) fails with EPIPE and is handled where it is made; it never
    // ends the process with what it had not written.
    std::signal(SIGPIPE, SIG_IGN);
    // Started by the browser with a sign-in callback: hand it to the running Cadrillo
    // and leave; with none running, the URL is dropped.
    if (argc == 2 && cadrillo::SignInHandoff::isCallbackArgument(argv[1])) {
        if (const auto socket = cadrillo::SignInHandoff::defaultSocket())
            cadrillo::SignInHandoff::forward(*socket, argv[1]);
        return 0;
    }
    // A second start brings the running Cadrillo forward and leaves: two instances never
    // write one library. Without a private runtime folder it can't here, and says why;
    // the locks of the user's settings and of the library still meet the running one
    // below. Asked briefly: one that does not answer at once is waited for in a window.
    const auto runtime = cadrillo::RuntimeFolder::find();
    if (!runtime.folder) std::fprintf(stderr, "Cadrillo: %s\n", runtime.startNote.c_str());
    const auto socket = runtime.folder
                            ? std::optional(cadrillo::SignInHandoff::socketIn(*runtime.folder))
                            : std::nullopt;
    if (socket && cadrillo::SignInHandoff::activate(*socket, std::chrono::milliseconds(300)))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cadrillo"));
    QApplication::setOrganizationDomain(QStringLiteral("cadrillo.app"));
    QApplication::setDesktopFileName(QStringLiteral("app.cadrillo.Cadrillo"));
    QApplication::setApplicationVersion(QStringLiteral(CADRILLO_VERSION));
    cadrillo::LibraryRootView::install();
    cadrillo::CadrillworkApp cadrillo;
    const bool quitAfterFirstPaint =
        argc == 2 && std::strcmp(argv[1], "--quit-after-first-paint") == 0;
    // The same, but the window stays: for checks of starts that meet it.
    const bool reportFirstPaint =
        quitAfterFirstPaint || (argc == 2 && std::strcmp(argv[1], "--report-first-paint") == 0);
    // For checks of the start: say when a start waits for another Cadrillo.
    std::function<void(QWidget&)> waiting;
    if (reportFirstPaint)
        waiting = [](QWidget& shown) {
            shown.repaint();
            std::printf("waiting\n");
            std::fflush(stdout);
        };
    // The user's and the library's locks: held by a running Cadrillo, which came forward,
    // or given up waiting for it.
    if (!cadrillo.claimStartingLibrary(socket, runtime.problem, waiting)) return 0;
    cadrillo::MainWindow& window = cadrillo.mainWindow();
    window.show();
    // For checks of the start: once the start-up has settled, say what the window shows
    // after painting it, and quit when asked to.
    QTimer settled;
    if (reportFirstPaint) {
        QObject::connect(
            &settled, &QTimer::timeout, &app, [&window, &settled, quitAfterFirstPaint] {
                // The library window's root, alone or behind the cloud gate.
                const QWidget* content = window.centralWidget();
                if (auto* library = content->findChild<cadrillo::LibraryRootView*>())
                    content = library;
                const char* shown = cadrillo::LibraryRootView::contentName(content);
                if (std::strcmp(shown, "startup") == 0 || std::strcmp(shown, "ground") == 0) return;
                settled.stop();
                window.repaint();
                std::printf("%s\n", shown);
                std::fflush(stdout);
                if (quitAfterFirstPaint) QApplication::quit();
            });
        settled.start(20);
    }
    if (reportFirstPaint) cadrillo.followTestCommands();
    const int code = app.exec();
    // What must be written is; a sound still loading, or a follow, is not waited for.
    if (cadrillo.finishWrites()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
