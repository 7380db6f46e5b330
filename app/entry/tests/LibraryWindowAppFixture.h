#pragma once

// The application as main() builds it: the main window's content is the library window.

#include <QApplication>

#include "app/shell/MainWindow.h"
#include "app/shell/tests/ShellFixture.h"
#include "app/window/LibraryRootView.h"

namespace cadrillo::testsupport {

class LibraryWindowAppTest : public ShellTest {
  protected:
    LibraryWindowAppTest() { LibraryRootView::install(); }
    ~LibraryWindowAppTest() override { MainWindow::setRootContentFactory({}); }

    // Lets background work and posted events run out, without moving time.
    void pump() {
        for (int round = 0; round < 5; ++round) {
            settle();
            QApplication::processEvents();
        }
    }
};

}  // namespace cadrillo::testsupport
