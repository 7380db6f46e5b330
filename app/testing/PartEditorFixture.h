#pragma once

// The parts fixture (a real library, fake time, the offline click, the song player and the
// takes model) with the drum parts model beside it, the views' environment over them, and
// a window that holds the page under test.

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <memory>

#include "app/drums/DrumsModel.h"
#include "app/kit/ViewEnvironment.h"
#include "app/parts/PartRecording.h"
#include "app/testing/PartsTakesFixture.h"
#include "core/model/Take.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo::testsupport {

class PartEditorTest : public PartsTakesTest {
  protected:
    void SetUp() override {
        PartsTakesTest::SetUp();
        drums = std::make_unique<DrumsModel>(*model, *parts);
        environment = ViewEnvironment{.model = model,
                                      .models = models.get(),
                                      .metronome = metronome.get(),
                                      .takes = takes.get(),
                                      .nowPlaying = player.get(),
                                      .parts = parts.get(),
                                      .drums = drums.get()};
        window = std::make_unique<QWidget>();
        window->resize(1100, 820);
    }
    void TearDown() override {
        window.reset();
        QApplication::processEvents();
        drums.reset();
        PartsTakesTest::TearDown();
    }

    // The page shown in the window, filling it.
    template <class Page>
    Page& show(Page* page) {
        page->setParent(window.get());
        page->resize(window->size());
        page->show();
        window->show();
        pump();
        return *page;
    }
    void pump() {
        for (int round = 0; round < 3; ++round) {
            settle();
            QApplication::processEvents();
        }
    }

    // A key of the computer keyboard as the system sends it, repeats included.
    static void sendKey(QWidget* to, QEvent::Type type, int key, const QString& text,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        if (type == QEvent::KeyPress) {
            QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers, text, repeat);
            QApplication::sendEvent(to, &shortcut);
            if (shortcut.isAccepted() && !repeat) {
                QKeyEvent press(type, key, modifiers, text, repeat);
                QApplication::sendEvent(to, &press);
                return;
            }
        }
        QKeyEvent event(type, key, modifiers, text, repeat);
        QApplication::sendEvent(to, &event);
    }
    // Typed and let go, one key after another.
    static void type(QWidget* to, const QString& keys) {
        for (const QChar c : keys) {
            const int key = c.toUpper().unicode();
            sendKey(to, QEvent::KeyPress, key, c);
            sendKey(to, QEvent::KeyRelease, key, c);
        }
    }

    // A take of four seconds of silence with a beat every half second.
    Take addTake() {
        writeFloatWAV(songFolder / "takes" / "take.wav", {std::vector<float>(4 * 8000)}, 8000);
        Take take(UUID::random(), "take.wav", "Take 1", Date());
        BeatMap beats;
        for (int i = 0; i < 8; ++i)
            beats.times.push_back(Seconds(0.5 * i));
        beats.barOne = 1;
        take.beats = beats;
        changeSong([&](SongMeta& meta) { meta.takes.push_back(take); });
        return take;
    }
    // The part, now made from the take or one of its stems.
    InstrumentPart madeFrom(const UUID& partID, const Take& take, const std::string& source) {
        changeSong([&](SongMeta& meta) {
            for (InstrumentPart& p : meta.parts)
                if (p.id == partID) p.setMadeFrom(PartSource{take.id, source, 1});
        });
        return part(partID);
    }

    // Starts recording into the part with its page's Record button and runs the count-in
    // up to the downbeat.
    HostTime countIn(const std::function<void()> pressRecord) {
        clock->advance(std::chrono::seconds(1));
        pressRecord();
        play(0.01);
        const HostTime downbeat = click->signal()->downbeat();
        clock->advance(PartRecording::downbeatPoll);
        return downbeat;
    }
    // The clock at a capture position, in quarters from the downbeat at 120.
    void at(HostTime downbeat, double quarter) {
        const auto due = std::chrono::nanoseconds(
            static_cast<std::int64_t>(static_cast<double>(downbeat.value()) + quarter * 0.5e9));
        if (due > clock->now()) clock->advance(due - clock->now());
        QApplication::processEvents();
    }

    std::unique_ptr<DrumsModel> drums;
    ViewEnvironment environment;
    std::unique_ptr<QWidget> window;
};

}  // namespace cadrillo::testsupport
