// The full player's small controls on their own: the scrub bar's drags and accessibility
// steps, the route menu over a private sound server with two outputs, the speed and key
// chips' texts, and the layout rules.

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "app/audio/AudioNotices.h"
#include "app/base/ManualClock.h"
#include "app/player/views/AirPlayButton.h"
#include "app/player/views/FullPlayerLayout.h"
#include "app/player/views/ScrubBar.h"
#include "app/player/views/SpeedKeyTexts.h"
#include "app/player/views/tests/PlayerViewsFixture.h"
#include "app/testing/ShownText.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/AudioDevices.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

// Keeps the bar's callbacks in the order they came, 'c' for a change and 'e' for the end, so one
// comparison checks order, number and fractions. The callbacks capture this object's address, so
// it must stay in place while the bar can still report.
struct Reported {
    std::vector<std::pair<char, double>> calls;
    void attach(ScrubBar& bar) {
        bar.onChange = [this](double f) { calls.emplace_back('c', f); };
        bar.onEnd = [this](double f) { calls.emplace_back('e', f); };
    }
};

TEST(ScrubBar, AClickReportsOneChangeThenTheEndAtTheSameFractionAndDragsStayWithinTheBar) {
    ScrubBar bar;
    bar.resize(200, 30);
    Reported reported;
    reported.attach(bar);
    // 50 of 200 pixels is 0.25. The press gives the change and the release the end, both at that
    // fraction.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(50, 15));
    EXPECT_EQ(reported.calls, (std::vector<std::pair<char, double>>{{'c', 0.25}, {'e', 0.25}}));

    reported.calls.clear();
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(100, 15));
    // A Qt move event has no button of its own, so the left one goes in as held, which makes it a
    // drag. 260 of 200 would be 1.3 and is reported as 1.0.
    QMouseEvent beyond(QEvent::MouseMove, QPointF(260, 15), bar.mapToGlobal(QPointF(260, 15)),
                       Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &beyond);
    QMouseEvent before(QEvent::MouseMove, QPointF(-40, 15), bar.mapToGlobal(QPointF(-40, 15)),
                       Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &before);
    // Released left of the bar, where -40 of 200 would be -0.2: the end is held to 0.0 just as the
    // last change was.
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(-40, 15));
    EXPECT_EQ(reported.calls, (std::vector<std::pair<char, double>>{
                                  {'c', 0.5}, {'c', 1.0}, {'c', 0.0}, {'e', 0.0}}));
}

TEST(ScrubBar, AccessibilityStepsReportTheEndAloneAndStopAtTheEnds) {
    ScrubBar bar;
    Reported reported;
    reported.attach(bar);
    const struct {
        double fraction;
        bool up;
        // A step is 0.05. From 0.98 it would reach 1.03 and stops at 1.0, and from 0.03 it would
        // reach -0.02 and stops at 0.0.
        double reported;
    } cases[] = {{0.98, true, 1.0}, {0.5, true, 0.55}, {0.03, false, 0.0}, {0.5, false, 0.45}};
    for (const auto& c : cases) {
        // Cleared before setFraction(), so the single call counted below also shows that setting
        // the fraction from code reports nothing.
        reported.calls.clear();
        bar.setFraction(c.fraction);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&bar);
        ASSERT_NE(element, nullptr);
        auto* actions = element->actionInterface();
        ASSERT_NE(actions, nullptr);
        actions->doAction(c.up ? QAccessibleActionInterface::increaseAction()
                               : QAccessibleActionInterface::decreaseAction());
        ASSERT_EQ(reported.calls.size(), 1u) << c.fraction;
        EXPECT_EQ(reported.calls[0].first, 'e');
        EXPECT_DOUBLE_EQ(reported.calls[0].second, c.reported) << c.fraction;
        EXPECT_EQ(element->text(QAccessible::Name), "Position");
    }
}

TEST(ScrubBar, DrawsAFullBarAboveOneAndADotAtZeroWhileTheValueComesFromTheFraction) {
    ScrubBar bar;
    // The spoken value is neither capped nor rounded: 1.257 is 125.7 percent and reads 125, and
    // 0.999 reads 99 instead of 100.
    bar.setFraction(1.257);
    EXPECT_EQ(bar.accessibleValue(), "125 percent");
    bar.setFraction(0.999);
    EXPECT_EQ(bar.accessibleValue(), "99 percent");
    // The drawn width, in contrast, is capped: 1.3 of 200 would be 260 and becomes 200. The last
    // argument is the least width, so 0 and -1 still draw a dot, and it wins even over a bar only
    // 1 wide.
    EXPECT_DOUBLE_EQ(ScrubBar::fillWidth(1.3, 200, 5), 200);
    EXPECT_DOUBLE_EQ(ScrubBar::fillWidth(0, 200, 5), 5);
    EXPECT_DOUBLE_EQ(ScrubBar::fillWidth(-1, 200, 10), 10);
    EXPECT_DOUBLE_EQ(ScrubBar::fillWidth(0.5, 1, 5), 5) << "no width still shows a dot";
    // Being dragged thickens the bar, eased.
    bar.setActive(true);
    // Polled, since the thickness gets there over time. The exact comparison needs the easing to
    // finish on activeThickness itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.thickness() == ScrubBar::activeThickness; }));
}

TEST(FullPlayerLayout, TakesTheWideLayoutFrom821By740AndSizesTheColumnAndArt) {
    // Two conditions. 820 is not wide enough however low the window is, and the width must also
    // exceed the height by enough: 821 is about 1.109 times 740 but only 1.099 times 747, so the
    // limit lies between those ratios.
    EXPECT_FALSE(FullPlayerLayout::isWide(820, 300));
    EXPECT_TRUE(FullPlayerLayout::isWide(821, 740));
    EXPECT_FALSE(FullPlayerLayout::isWide(821, 747));
    EXPECT_DOUBLE_EQ(FullPlayerLayout::mainColumnWidth(1000), 380);
    EXPECT_DOUBLE_EQ(FullPlayerLayout::mainColumnWidth(2000), 480);
    // Wide art goes by the height: 0.48 of 700 is 336, or 0.3 of it, 210, when the flag asks for
    // the smaller art.
    EXPECT_DOUBLE_EQ(FullPlayerLayout::wideArtSide(1000, 700, false), 336);
    EXPECT_DOUBLE_EQ(FullPlayerLayout::wideArtSide(1000, 700, true), 210);
    // Narrow art takes 0.42 of the height, 378 of 900, or 0.24 with the flag, 216. The width
    // limits it too: 500 less 56 leaves 444, although 0.42 of 2000 is 840. With room both ways it
    // stops at 520.
    EXPECT_DOUBLE_EQ(FullPlayerLayout::narrowArtSide(600, 900, false), 378);
    EXPECT_DOUBLE_EQ(FullPlayerLayout::narrowArtSide(600, 900, true), 216);
    EXPECT_DOUBLE_EQ(FullPlayerLayout::narrowArtSide(500, 2000, false), 444);
    EXPECT_DOUBLE_EQ(FullPlayerLayout::narrowArtSide(1200, 2000, false), 520);
}

TEST(SpeedKeyTexts, SayWhatTheChipsShow) {
    const auto cMajor = MusicalKey::parse("C major");
    const auto bMajor = MusicalKey::parse("B major");
    const struct Case {
        // A reading holds, in order, the rate, the half steps, the song's tempo, the tempo at that
        // rate, the song's key, the key reached and the metronome's tempo. An empty tempo is not
        // the same as 0: the first gives a percentage, the second "0 BPM".
        const char* name;
        SpeedKeyReading reading;
        const char* speedValue;
        const char* speedCaption;
        const char* keyValue;
        const char* keyCaption;
        bool revert;
        bool click;
    } cases[] = {
        {"tempo 100 at speed 1",
         {1.0, 0, 100, 100, cMajor, cMajor, 120},
         "100 BPM",
         "tempo",
         "C major",
         "key",
         false,
         false},
        {"a step up from 100",
         {1.01, 0, 100, 101, cMajor, cMajor, 120},
         "101 BPM",
         "from 100",
         "C major",
         "key",
         true,
         true},
        {"the metronome already at 101",
         {1.01, 0, 100, 101, cMajor, cMajor, 101},
         "101 BPM",
         "from 100",
         "C major",
         "key",
         true,
         false},
        {"no tempo at speed 1",
         {1.0, 0, {}, 0, {}, {}, 120},
         "100%",
         "speed",
         "original",
         "key",
         false,
         false},
        {"within a thousandth",
         {1.0009, 0, {}, 0, {}, {}, 120},
         "100%",
         "speed",
         "original",
         "key",
         false,
         false},
        {"the floor with tempo 120",
         {0.5, 0, 120, 60, {}, {}, 120},
         "60 BPM",
         "from 120",
         "original",
         "key",
         true,
         true},
        {"the floor without tempo",
         {0.5, 0, {}, 0, {}, {}, 120},
         "50%",
         "speed",
         "original",
         "key",
         true,
         false},
        {"down a half step from C major",
         {1.0, -1, {}, 0, cMajor, bMajor, 120},
         "100%",
         "speed",
         "-1 · B major",
         "from C major",
         true,
         false},
        {"+2 without a key",
         {1.0, 2, {}, 0, {}, {}, 120},
         "100%",
         "speed",
         "+2",
         "half steps",
         true,
         false},
        {"a stored tempo of 0",
         {1.0, 0, 0, 0, {}, {}, 120},
         "0 BPM",
         "tempo",
         "original",
         "key",
         false,
         false},
    };
    // The revert row needs a changed key or a rate off 1 by more than the tolerance, which 1.0009
    // is not. The click needs a tempo, a changed rate and a metronome that is not yet at the tempo
    // reached, so a key change alone never offers it.
    for (const Case& c : cases) {
        const SpeedKeyTexts texts = SpeedKeyTexts::of(c.reading);
        EXPECT_EQ(texts.speedValue, c.speedValue) << c.name;
        EXPECT_EQ(texts.speedCaption, c.speedCaption) << c.name;
        EXPECT_EQ(texts.keyValue, QString::fromUtf8(c.keyValue)) << c.name;
        EXPECT_EQ(texts.keyCaption, c.keyCaption) << c.name;
        EXPECT_EQ(texts.showsRevertRow, c.revert) << c.name;
        EXPECT_EQ(texts.showsClick, c.click) << c.name;
    }
    // The title names the tempo reached, 101, and not the song's own 100.
    EXPECT_EQ(SpeedKeyTexts::of({1.01, 0, 100, 101, {}, {}, 120}).clickTitle, "Click at 101");
}

// Asks for the outputs and waits until they are in the menu.
void readOutputs(AirPlayButton& button) {
    // The spy is attached before the question goes out. Its wait() counts only signals that come
    // once it has begun, so the answer has to arrive through the event loop and not from within
    // askDevices().
    QSignalSpy read(&button, &AirPlayButton::devicesRead);
    button.askDevices();
    EXPECT_TRUE(read.wait(20000)) << "the outputs were never read";
}

// An output's name with an "&" shows as written (Qt would hide a lone "&" as a shortcut
// letter's mark), and the item so shown chooses it.
TEST(AirPlayButton, AnOutputNamedWithAnAmpersandShowsAsWrittenAndIsChosen) {
    // Declared first and so destroyed last, after the button that reads its outputs.
    PrivatePulseAudio server;
    server.loadSink("amp", "Left&Right");
    MemoryDefaults defaults;
    DeviceQuestions questions(std::make_shared<ManualClock>());
    AirPlayButton button(defaults, questions);
    readOutputs(button);
    QAction* item = shownItem(*button.routeMenu(), "Left&Right");
    ASSERT_TRUE(item);
    item->trigger();
    // What is stored is the sink's name, "amp", and not the label shown in the menu.
    EXPECT_EQ(defaults.data(AudioOutputDevice::choiceKey), "amp");
}

TEST(AirPlayButton, ListsTheOutputsWithTheChosenCheckedAndStoresAndAnnouncesAChoice) {
    PrivatePulseAudio server;
    server.loadSink("second", "Second");
    MemoryDefaults defaults;
    QWidget frame;
    frame.resize(260, 140);
    frame.setStyleSheet("background: #1c1c1e;");
    DeviceQuestions questions(std::make_shared<ManualClock>());
    auto& button = *new AirPlayButton(defaults, questions, &frame);
    button.move(12, 8);
    EXPECT_EQ(button.toolTip(), "Audio Output");
    readOutputs(button);
    QStringList names, checked;
    for (QAction* action : button.routeMenu()->actions()) {
        names << action->text();
        if (action->isChecked()) checked << action->text();
    }
    // The added sink comes on top of the server's default output, so at least two are listed.
    EXPECT_GE(names.size(), 2);
    EXPECT_TRUE(names.contains("Second"));
    ASSERT_EQ(checked.size(), 1) << "the default output until one is chosen";
    EXPECT_NE(checked[0], "Second");

    // Attached just before the choice, so the count of one belongs to that choice alone.
    QSignalSpy notices(&AudioNotices::shared(), &AudioNotices::playbackOutputChanged);
    for (QAction* action : button.routeMenu()->actions())
        if (action->text() == "Second") action->trigger();
    EXPECT_EQ(defaults.data(AudioOutputDevice::choiceKey), "second");
    EXPECT_EQ(notices.count(), 1);
    // Filled again without asking for the devices anew: the check mark must follow the stored
    // choice and leave the former default unchecked.
    button.fillMenu();
    for (QAction* action : button.routeMenu()->actions())
        EXPECT_EQ(action->isChecked(), action->text() == "Second") << action->text().toStdString();

    // The menu as it opens under the button.
    frame.show();
    // popup() returns at once, where exec() would block the test. The events are then processed so
    // that the menu is up before it is grabbed.
    button.routeMenu()->popup(frame.mapToGlobal(QPoint(12, 44)));
    QApplication::processEvents();
    savePicture(button.routeMenu()->grab().toImage(), "route-menu");
    button.routeMenu()->hide();
}

}  // namespace
