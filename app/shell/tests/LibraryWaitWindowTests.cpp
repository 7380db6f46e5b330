// The window of a start that waits for the last Cadrillo: what it says, and that closing
// it gives the start up.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/shell/LibraryWaitWindow.h"
#include "app/testing/Pictures.h"
#include "app/testing/ShellFixture.h"

namespace cadrillo {
namespace {

class WaitWindow : public testsupport::ShellTest {};

TEST_F(WaitWindow, SaysWhatItWaitsForAndQuitGivesTheStartUp) {
    LibraryWaitWindow window(QStringLiteral("Cadrillwork"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "Cadrillo");
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Waiting for the last Cadrillo to finish\u2026",
                                  "Another Cadrillo still has \u201CCadrillwork\u201D open. Your "
                                  "library opens here as soon as that one has finished."}));
    // Every word shows: the explanation wraps within the window.
    EXPECT_LE(window.explanationLabel()->geometry().right(), window.width());
    EXPECT_GE(window.explanationLabel()->height(),
              window.explanationLabel()->heightForWidth(window.explanationLabel()->width()));
    testsupport::savePicture(&window, "library-wait-window.png");

    QSignalSpy givenUp(&window, &LibraryWaitWindow::givenUp);
    auto* quit = window.findChild<QPushButton*>();
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), "Quit");
    QTest::mouseClick(quit, Qt::LeftButton);
    EXPECT_EQ(givenUp.count(), 1);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace cadrillo
