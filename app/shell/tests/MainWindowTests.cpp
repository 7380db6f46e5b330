/*
 * Builds a real application and main window, checks the title and the least size, then runs the
 * event loop once to a clean exit code.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "app/shell/MainWindow.h"

TEST(MainWindow, ShowsTitledWindowWithItsMinimumSize) {
    int argc = 1;
    char name[] = "cadrillo_app_tests";
    char* argv[] = {name, nullptr};
    // QApplication keeps references to argc and argv, so both are declared before it and outlive
    // it. The window comes after it and is destroyed first.
    QApplication app(argc, argv);
    cadrillo::MainWindow window;
    window.show();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Cadrillo"));
    EXPECT_GE(window.minimumWidth(), 900);
    EXPECT_GE(window.minimumHeight(), 560);
    EXPECT_GE(window.width(), 900);
    EXPECT_GE(window.height(), 560);
    // The timer fires only once exec() is running; without it exec() would not return.
    QTimer::singleShot(0, &app, &QApplication::quit);
    EXPECT_EQ(app.exec(), 0);
}
