#pragma once

// A score view in the real main window over the "Lead" part of the parts fixture (four
// bars of organ on a treble staff in C), on the offscreen platform with the bundle's
// fonts; pictures go to the build folder.

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <filesystem>

#include "app/library/LibraryModels.h"
#include "app/score/views/ScorePageArea.h"
#include "app/score/views/ScoreView.h"
#include "app/score/views/ScoreZoom.h"
#include "app/shell/MainWindow.h"
#include "app/testing/ScoreFixture.h"

namespace cadrillo::testsupport {

class ScoreViewTest : public ScoreTest {
  protected:
    void TearDown() override {
        window.reset();
        ScoreTest::TearDown();
    }

    ViewEnvironment environment() {
        ViewEnvironment made;
        made.model = model;
        made.models = models.get();
        made.metronome = metronome.get();
        made.parts = parts.get();
        return made;
    }

    // The view of the part in a window whose page area is that many points wide.
    ScoreView& open(const std::string& title = "Lead", int pageWidth = 800) {
        window = std::make_unique<MainWindow>(environment());
        // The view at its own size in the window's content, narrower than the window can be.
        auto* content = new QWidget;
        view = new ScoreView(environment(), song(), part(title), nullptr, nullptr, std::nullopt,
                             content);
        window->setCentralWidget(content);
        window->resize(1200, 760);
        view->setGeometry(0, 0, 1000, 700);
        window->show();
        settleView();
        setPageWidth(pageWidth);
        return *view;
    }

    void setPageWidth(double width) {
        for (int round = 0; round < 3; ++round) {
            const int now = view->pageArea()->viewport()->width();
            const int wanted = static_cast<int>(std::ceil(width));
            if (now == wanted) break;
            view->resize(view->width() + wanted - now, view->height());
            settleView();
        }
    }

    void settleView() {
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
    }

    // Types characters as the keyboard gives them.
    void type(const QString& characters) {
        for (const QChar c : characters) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : view;
            QTest::keyClick(target, c.toLatin1());
            settleView();
        }
    }

    double storedZoom() { return ScoreZoom::stored(*defaults); }

    static QImage picture(QWidget& widget, const std::string& name) {
        QApplication::processEvents();
        QImage image = widget.grab().toImage();
        const std::filesystem::path folder =
            std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        image.save(QString::fromStdString((folder / (name + ".png")).string()));
        return image;
    }

    std::unique_ptr<MainWindow> window;
    ScoreView* view = nullptr;
};

}  // namespace cadrillo::testsupport
