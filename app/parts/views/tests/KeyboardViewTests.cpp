// The on-screen keyboard by mouse: which keys a drag plays and lets go of, and the key
// held when the range moves.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <string>
#include <vector>

#include "app/parts/views/KeyboardView.h"
#include "app/testing/Pictures.h"

namespace cadrillo {
namespace {

class Keyboard : public ::testing::Test {
  protected:
    // The view is 560 pixels wide, which gives 14 white keys of 40 pixels each: x 20 is the middle
    // of the first and x 60 the middle of the second. Both callbacks write into one list, so a
    // test checks the order of downs and ups as well as their number.
    Keyboard() {
        view.resize(7 * 2 * 40, 150);
        view.onDown = [this](std::uint8_t pitch, std::uint8_t velocity) {
            events.push_back("down " + std::to_string(pitch) + " " + std::to_string(velocity));
        };
        view.onUp = [this](std::uint8_t pitch) { events.push_back("up " + std::to_string(pitch)); };
        view.show();
    }
    // The first move repeats the press position, so a drag also checks that a second event on the
    // held key adds no second "down". The moves name no changed button but report the left one as
    // held, as in a real drag.
    void drag(const std::vector<QPointF>& points) {
        QTest::mousePress(&view, Qt::LeftButton, {}, points.front().toPoint());
        for (const QPointF& p : points) {
            QMouseEvent move(QEvent::MouseMove, p, view.mapToGlobal(p), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&view, &move);
        }
        QTest::mouseRelease(&view, Qt::LeftButton, {}, points.back().toPoint());
    }

    KeyboardView view;
    std::vector<std::string> events;
};

TEST_F(Keyboard, ADragFromCToDPlaysTheBlackKeyOnlyThroughTheUpperPart) {
    const struct {
        double y;
        std::vector<std::string> expected;
    } cases[] = {
        {30, {"down 48 100", "up 48", "down 49 100", "up 49", "down 50 100", "up 50"}},
        {130, {"down 48 100", "up 48", "down 50 100", "up 50"}},
    };
    for (const auto& c : cases) {
        // One view serves both cases, so what the first drag recorded has to go before the second.
        events.clear();
        std::vector<QPointF> points;
        for (double x = 20; x <= 60; x += 2)
            points.emplace_back(x, c.y);
        drag(points);
        EXPECT_EQ(events, c.expected) << "at y " << c.y;
    }
}

TEST_F(Keyboard, MovingTheRangeLetsGoOfTheHeldKeyAndThePlacesPast127PlayNothing) {
    // Pitch 48 is still held when the range moves, so its "up" has to come from setLowest() and
    // not from the release.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 130));
    view.setLowest(60);
    EXPECT_EQ(events, (std::vector<std::string>{"down 48 100", "up 48"}));
    EXPECT_EQ(view.held(), std::nullopt);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(20, 130));
    EXPECT_EQ(events.size(), 2u) << "nothing more on the release";

    events.clear();
    // One octave from 120 has 127, the highest MIDI pitch, as its fifth white key; the white
    // places after it have no pitch to play.
    view.setOctaves(1);
    view.setLowest(120);
    view.setHighlighted({124});
    testsupport::savePicture(&view, "keyboard-top.png");
    // 128 would be the sixth white key.
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      QPoint(static_cast<int>(view.width() / 7 * 5.5), 130));
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace cadrillo
