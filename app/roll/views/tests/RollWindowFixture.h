#pragma once

// The piano roll of a song's part, made through the parts model over a real library
// folder, inside the application's main window on the offscreen platform. Helpers find
// the point of a quarter and a pitch in the grid and read the part's MIDI file back.

#include <QApplication>
#include <QTest>
#include <QVariantAnimation>

#include <filesystem>
#include <string>

#include "app/kit/ViewEnvironment.h"
#include "app/roll/PartRollHost.h"
#include "app/roll/RollController.h"
#include "app/roll/views/PianoRollView.h"
#include "app/roll/views/RollBody.h"
#include "app/roll/views/RollEditor.h"
#include "app/roll/views/RollGrid.h"
#include "app/shell/MainWindow.h"
#include "app/testing/PartsFixture.h"

namespace cadrillo::testsupport {

class RollWindowTest : public PartsTest {
  protected:
    void SetUp() override {
        PartsTest::SetUp();
        environment.model = model;
        environment.models = models.get();
        environment.metronome = metronome.get();
        environment.parts = parts.get();
    }
    void TearDown() override {
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PartsTest::TearDown();
    }

    PianoRollView& open(bool editable = true, QSize size = {1200, 800}) {
        window = std::make_unique<MainWindow>(environment);
        view = new PianoRollView(*parts, part(), song(), editable);
        window->setCentralWidget(view);
        window->resize(size);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        pump();
        return *view;
    }
    void pump() {
        settle();
        for (int round = 0; round < 3; ++round) {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }

    RollBody& body() const { return *view->editor()->body(); }
    RollController& roll() const { return *view->editor()->roll(); }
    QWidget* content() const { return body().grid()->content(); }
    // The middle of the pitch's row at the quarter, in the grid's content.
    QPoint at(double quarter, int pitch) const {
        const RollMetrics m = roll().zoom().metrics();
        return QPointF(m.x(QuarterNotes(quarter)), m.y(pitch) + m.rowHeight / 2).toPoint();
    }
    void click(QPoint point, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(content(), Qt::LeftButton, modifiers, point);
        pump();
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(content(), Qt::LeftButton, {}, from);
        QTest::mouseMove(content(), (from + to) / 2);
        QTest::mouseMove(content(), to);
        QTest::mouseRelease(content(), Qt::LeftButton, {}, to);
        pump();
    }
    // The notes of the part's file as mido reads them: "pitch start length velocity" in
    // ticks, after the ticks per quarter.
    std::vector<std::string> file() const { return midoNotes(midiFile()); }
    static std::string line(int pitch, double start, double length, int velocity) {
        return std::to_string(pitch) + " " + std::to_string(std::llround(start * 960)) + " " +
               std::to_string(std::llround(length * 960)) + " " + std::to_string(velocity);
    }

    // Saves a picture of the widget into the build folder, for people to look at.
    static QImage picture(QWidget* widget, const std::string& name) {
        const std::filesystem::path folder =
            std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        // The picture shows where every running animation ends.
        for (auto* animation : widget->window()->findChildren<QVariantAnimation*>())
            if (animation->state() == QAbstractAnimation::Running)
                animation->setCurrentTime(animation->duration());
        QApplication::sendPostedEvents();
        QImage image = widget->grab().toImage();
        image.save(QString::fromStdString((folder / (name + ".png")).string()));
        return image;
    }

    ViewEnvironment environment;
    PianoRollView* view = nullptr;
    std::unique_ptr<MainWindow> window;
};

}  // namespace cadrillo::testsupport
