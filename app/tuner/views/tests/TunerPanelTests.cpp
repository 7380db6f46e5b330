/*
 * Runs the real card and layer in a shown window and checks what a user would see: texts,
 * visibility, colours and pixels. The tuner is stepped by hand and the animations are moved to
 * their end, so the tests don't wait for motion. Tests of readings play a real tone into a private
 * sound server and listen to it, which takes real time and is therefore bounded by a deadline.
 * Each fixture settles the sound server and the saved input before the tuner opens.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <chrono>
#include <thread>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/takes/views/InputPicker.h"
#include "app/testing/Pictures.h"
#include "app/tuner/tests/TunerFixture.h"
#include "app/tuner/views/TunerButton.h"
#include "app/tuner/views/TunerMeter.h"
#include "app/tuner/views/TunerPanel.h"
#include "app/tuner/views/TunerPanelLayer.h"
#include "core/testing/Background.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/AudioDevices.h"

extern char** environ;

namespace cadrillo {
namespace {

using namespace std::chrono_literals;
using testsupport::Background;
using testsupport::PrivatePulseAudio;
using testsupport::runTool;

// Set on the window in SetUp(), so that a note or needle in this colour must have looked up the
// page's accent.
const QColor accent(61, 220, 132);

// The tuner over a window's content.
class TunerViews : public testsupport::TunerTest {
  protected:
    void SetUp() override {
        TunerTest::SetUp();
        makeTuner();
        window = std::make_unique<QWidget>();
        window->resize(640, 420);
        window->setAutoFillBackground(true);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, Color::ground());
        window->setPalette(palette);
        PageAccent::set(window.get(), accent);
        // The window owns the layer as its child; the raw pointer only gives access to it.
        layer = new TunerPanelLayer(*tuner, *defaults, window.get());
        window->show();
    }
    void TearDown() override {
        // The window takes the layer with it, whose destructor still closes the tuner. So it goes
        // before the base fixture is torn down.
        window.reset();
        TunerTest::TearDown();
    }

    TunerPanel& panel() const { return *layer->panel(); }
    QColor noteColour() const { return panel().noteLabel()->palette().color(QPalette::WindowText); }
    // Ends the layer's spring and the needle's glide.
    void finishMotion() {
        // Moving to the full duration ends the transition and runs its finished handler, which
        // shows the real card or hides the layer. Until then the card's rows count as invisible.
        layer->transition()->setCurrentTime(layer->transition()->duration());
        panel().meter()->finishGlide();
        // Delivers the posted layout requests, so the card has its final height.
        QApplication::processEvents();
    }
    // The tuner opens, its input opened on the pool and taken in.
    void open() {
        tuner->open();
        settle();
        // Without this the card would still be hidden behind its picture and each isVisible()
        // check on its rows would fail.
        finishMotion();
    }
    // Steps the tuner until the condition holds; sound takes its own time to come in.
    template <class Condition>
    bool stepUntil(Condition condition, std::chrono::seconds bound = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        // The condition is tested before the first step and again after each one. A condition that
        // already holds takes no step, and the tuner stands exactly at the step that fulfilled it.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            step();
            // The sound comes from another process and needs real time between the steps.
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    // The colour in the middle of the needle, as the meter draws it.
    QColor needleColour() const {
        TunerMeter* meter = panel().meter();
        const auto cents = meter->shownCents();
        // Without a needle the colour is invalid. In near() it would count as black, so callers
        // need a reading first.
        if (!cents) return {};
        const QRectF needle = TunerMeter::needleRect(*cents, meter->width(), meter->height());
        return meter->grab().toImage().pixelColor(needle.center().toPoint());
    }

    std::unique_ptr<QWidget> window;
    TunerPanelLayer* layer = nullptr;
};

bool near(const QColor& a, const QColor& b) {
    // Three levels per channel allow for small differences in drawn pixels. Alpha isn't compared.
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

// The saved input is the monitor of a private server's null sink, into which sox plays.
class TunerOnInput : public TunerViews {
  protected:
    void SetUp() override {
        TunerViews::SetUp();
        // PulseAudio names the source that carries a sink's output after the sink, with ".monitor"
        // added. The choice is saved after the base has set up the settings and before a test
        // opens the tuner.
        RecordingInputChoice::save(
            *defaults, RecordingInput{std::string(PrivatePulseAudio::firstSink) + ".monitor", {}});
    }
    static std::unique_ptr<Background> play(double frequency) {
        auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, frequency);
        // An ASSERT would not compile here, as it returns without a value from a function that has
        // to return the tone.
        EXPECT_TRUE(tone->started());
        return tone;
    }
    // Listens until the shown reading comes from the steady tone alone: five analyses
    // of windows that began after the tone was heard.
    void listenSteadily() {
        // The kept readings may still include some from the tone's onset. A failed ASSERT leaves
        // only this helper, so the tests check for a reading themselves.
        ASSERT_TRUE(stepUntil([&] { return tuner->listener().smoother.recent.size() == 5; }));
        const auto heard = feed.counts().received;
        // More than 21120 further samples must come in, so that the windows analysed next lie
        // wholly in the tone. The five steps after it then replace the five kept readings.
        ASSERT_TRUE(stepUntil([&] { return feed.counts().received > heard + 2 * 10560; }));
        for (int analysis = 0; analysis < 5; ++analysis)
            step();
        finishMotion();
    }

    PrivatePulseAudio server;
};

TEST_F(TunerOnInput, ShowsTheNoteCentsAndFrequencyOfASineOnTheInput) {
    struct Case {
        double frequency;
        double reference;
        QString cents;
        QString hertz;  // empty: not checked
        bool inTune;
        std::string picture;
    };
    // The cents are 1200 * log2(frequency / reference). 440.51 against 440 is 2.0 cents and counts
    // as in tune, 441.27 is 5.0 and doesn't, and 434.95 is -20.0. The last case moves the
    // reference instead: 440 against 442 is -7.9, shown as -8.
    const std::vector<Case> cases{
        {440, 440, "+0 cents", "440.0 Hz", true, "tuner-in-tune.png"},
        {440.51, 440, "+2 cents", {}, true, {}},
        {441.27, 440, "+5 cents", {}, false, {}},
        {434.95, 440, "-20 cents", {}, false, "tuner-out-of-tune.png"},
        {440, 442, "-8 cents", "440.0 Hz", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        tuner->setReference(c.reference);
        open();
        ASSERT_TRUE(tuner->engineIsRunning());
        const auto tone = play(c.frequency);
        listenSteadily();
        ASSERT_TRUE(tuner->reading());
        EXPECT_EQ(panel().noteLabel()->text(), "A");
        EXPECT_EQ(panel().octaveLabel()->text(), "4");
        EXPECT_EQ(panel().centsLabel()->text(), c.cents) << tuner->reading()->frequency;
        // An empty text marks a case whose frequency isn't compared.
        if (!c.hertz.isEmpty()) {
            EXPECT_EQ(panel().frequencyLabel()->text(), c.hertz);
        }
        const QColor expected = c.inTune ? accent : Color::ink();
        EXPECT_EQ(noteColour(), expected);
        // The needle must agree with the note's colour. It is read from drawn pixels, so it is
        // compared with a tolerance, while the label's palette must match exactly.
        EXPECT_TRUE(near(needleColour(), expected)) << needleColour().name().toStdString();
        EXPECT_FALSE(panel().statusLabel()->isVisible());
        if (!c.picture.empty()) testsupport::savePicture(window.get(), c.picture);
        // Closing ends the case, so the next one opens with its own reference and tone.
        tuner->close();
    }
}

TEST(TunerPanelText, CentsCarryTheirSignAndAReadingJustFlatReadsPlusZero) {
    // Both zeros and the small negative values meet the special case for "-0"; -0.6 is the nearest
    // one that must keep its minus sign. The values near 50 show the rounding away from zero.
    const std::pair<double, const char*> cases[] = {
        {0.0, "+0 cents"},   {-0.0, "+0 cents"},  {-0.3, "+0 cents"}, {-0.49, "+0 cents"},
        {0.4, "+0 cents"},   {-0.6, "-1 cents"},  {2.4, "+2 cents"},  {-20.2, "-20 cents"},
        {49.6, "+50 cents"}, {-49.6, "-50 cents"}};
    for (const auto& [cents, text] : cases)
        EXPECT_EQ(TunerPanel::centsText(cents), text) << cents;
}

TEST_F(TunerOnInput, SilenceHoldsTheReadingThroughEightMissesThenShowsTheDash) {
    open();
    auto tone = play(440);
    listenSteadily();
    // The spoken text has no plus sign, unlike the label.
    EXPECT_EQ(panel().noteRow()->accessibleName(), "A 4, 0 cents");
    tone->stop();
    bool heldAtEight = false;
    ASSERT_TRUE(stepUntil([&] {
        // The reading is looked at while the count stands at eight, before the condition asks
        // whether it has gone. The flag thus stays false if the reading went too early.
        if (tuner->listener().smoother.misses == 8) heldAtEight = tuner->reading().has_value();
        return !tuner->reading();
    }));
    EXPECT_TRUE(heldAtEight);
    // stepUntil() checks after each step, so the count is still that of the step which dropped the
    // reading: the ninth miss.
    EXPECT_EQ(tuner->listener().smoother.misses, 9);
    EXPECT_EQ(panel().noteLabel()->text(), "\u2014");
    EXPECT_EQ(noteColour(), Color::mutedInk());
    EXPECT_FALSE(panel().octaveLabel()->isVisible());
    EXPECT_EQ(panel().centsLabel()->text(), "play a note");
    EXPECT_EQ(panel().frequencyLabel()->text(), "");
    EXPECT_FALSE(panel().meter()->shownCents()) << "no needle";
    EXPECT_EQ(panel().noteRow()->accessibleName(), "No note");
}

TEST_F(TunerOnInput, ASuspendedSinkShowsNoSoundAfterTwoSeconds) {
    // With its sink suspended, the monitor delivers nothing: the input opens and the engine runs,
    // but no samples arrive.
    ASSERT_EQ(runTool({"pactl", "suspend-sink", PrivatePulseAudio::firstSink, "1"}).status, 0);
    open();
    ASSERT_TRUE(tuner->engineIsRunning());
    // Time is counted in steps. With a limit of 2000 ms and an interval of 100 ms, the loop makes
    // 20 steps that must all stay quiet, and the one after it brings the message.
    for (auto passed = 0ms; passed < TunerModel::silenceBeforeNoSound;
         passed += TunerModel::stepInterval) {
        step();
        ASSERT_FALSE(tuner->noSound()) << passed.count() << " ms";
    }
    step();
    // Shows that the message comes from missing samples and not from quiet ones.
    EXPECT_EQ(feed.counts().received, 0);
    EXPECT_TRUE(tuner->noSound());
    EXPECT_TRUE(panel().statusLabel()->isVisible());
    EXPECT_EQ(panel().statusLabel()->text(), TunerPanel::noSoundMessage);
    testsupport::savePicture(window.get(), "tuner-without-sound.png");
    tuner->close();
}

// The picker's first row, the system's default input, chosen with the mouse.
void chooseDefaultInput(InputPicker* picker) {
    // The pick is queued before the menu opens. It runs once events are handled with the menu up,
    // even if the click on the picker returns only after the menu has closed.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menu->actions().front()).center());
    });
    QTest::mouseClick(picker, Qt::LeftButton);
}

TEST_F(TunerOnInput, AnotherInputRestartsARunningEngineOnlyAndIsUsedAtTheNextStart) {
    open();
    ASSERT_TRUE(tuner->engineIsRunning());
    int engineChanges = 0;
    QObject::connect(tuner.get(), &TunerModel::engineChanged, [&] { ++engineChanges; });
    chooseDefaultInput(panel().inputPicker());
    settle();
    // The default input is saved as an empty object, without a device's name.
    EXPECT_EQ(defaults->data(RecordingInputChoice::key), "{}");
    EXPECT_EQ(engineChanges, 2) << "stopped and started on the new input";
    EXPECT_TRUE(tuner->engineIsRunning());

    // A recording takes the input, and the tuner gives up its engine at the next step. The count
    // is reset after that step, so that only the second choice is measured.
    takes->setPhase(TakesModel::Phase::recording);
    step();
    EXPECT_FALSE(tuner->engineIsRunning());
    engineChanges = 0;
    chooseDefaultInput(panel().inputPicker());
    EXPECT_EQ(engineChanges, 0) << "the recorder owns the input";
}

TEST_F(TunerViews, ARefusedMicrophoneLeavesOnlyTheMessageAndTheReference) {
    // The answer is replaced before open(), which is when the tuner asks for access.
    tuner->requestMicrophoneAccess = [] { return false; };
    open();
    EXPECT_TRUE(panel().refusal()->isVisible());
    EXPECT_EQ(panel().refusal()->text(),
              "Cadrillo isn't allowed to use the microphone. Allow it in your system's privacy "
              "settings for the microphone.");
    // The casts give the list one element type. The cents label speaks for its whole row, since a
    // child of a hidden parent isn't visible.
    for (QWidget* row :
         {static_cast<QWidget*>(panel().noteRow()), static_cast<QWidget*>(panel().meter()),
          static_cast<QWidget*>(panel().centsLabel()),
          static_cast<QWidget*>(panel().statusLabel())})
        EXPECT_FALSE(row->isVisible());
    EXPECT_TRUE(panel().referenceLabel()->isVisible());
    testsupport::savePicture(window.get(), "tuner-refused.png");
}

TEST_F(TunerViews, TheReferenceButtonsStepByOneHertzAndStopAtTheEnds) {
    // With a recording under way the tuner's engine stays off, so this test needs no sound server.
    takes->setPhase(TakesModel::Phase::recording);
    open();
    EXPECT_EQ(panel().referenceLabel()->text(), "440 Hz");
    // One above the lowest value, so a single click reaches the end and must switch the button
    // off. 465 does the same for the upper end.
    tuner->setReference(416);
    QTest::mouseClick(panel().lowerButton(), Qt::LeftButton);
    EXPECT_EQ(panel().referenceLabel()->text(), "415 Hz");
    EXPECT_FALSE(panel().lowerButton()->isEnabled());
    // The new reference is in the settings right after the click.
    EXPECT_EQ(defaults->data(TunerModel::referenceKey), "415");
    tuner->setReference(465);
    QTest::mouseClick(panel().raiseButton(), Qt::LeftButton);
    EXPECT_EQ(tuner->reference(), 466);
    EXPECT_FALSE(panel().raiseButton()->isEnabled());
    EXPECT_TRUE(panel().lowerButton()->isEnabled());
    EXPECT_EQ(panel().lowerButton()->accessibleName(), "Lower the reference A");
    EXPECT_EQ(panel().raiseButton()->accessibleName(), "Raise the reference A");
}

TEST_F(TunerViews, TheMeterPutsAReadingBeyondFiftyCentsOnTheEndTick) {
    const double width = TunerPanel::rowWidth;
    const double k = TunerMeter::pointsPerCent(width);
    // The row is 240 wide, so 50 cents are 112 to either side of the middle at 120. A reading of
    // -62 stays at 8 and one of 70 at 232, the places of the end ticks.
    EXPECT_DOUBLE_EQ(k, 2.24);
    EXPECT_DOUBLE_EQ(TunerMeter::needleRect(-62, width, 36).center().x(), width / 2 - 50 * k);
    EXPECT_DOUBLE_EQ(TunerMeter::needleRect(0, width, 36).center().x(), width / 2);
    EXPECT_DOUBLE_EQ(TunerMeter::needleRect(70, width, 36).center().x(), width / 2 + 50 * k);
}

// No sound server answers: the own engine cannot start.
class TunerViewsWithoutServer : public TunerViews {
  protected:
    void SetUp() override {
        // Must come before the base's SetUp(), which makes the tuner.
        leaveNoServer();
        TunerViews::SetUp();
    }
};

// Without a sound server the panel says so, not that another program holds the microphone.
TEST_F(TunerViewsWithoutServer, AnUnavailableMicrophoneIsNamedWhileNothingIsRead) {
    open();
    EXPECT_TRUE(tuner->micUnavailable());
    EXPECT_TRUE(panel().statusLabel()->isVisible());
    EXPECT_EQ(panel().statusLabel()->text(), QString::fromUtf8(TunerPanel::noSoundServerMessage));
    EXPECT_EQ(panel().statusLabel()->palette().color(QPalette::WindowText), Color::warning());
    testsupport::savePicture(window.get(), "tuner-no-sound-server.png");
}

// A sound server without a single input: the panel names the missing input.
TEST_F(TunerViews, AServerWithoutInputsIsNamedAsNoInput) {
    PrivatePulseAudio server;
    // Unloading the null sink takes its monitor along, the server's one input, while the server
    // itself keeps answering. The message must therefore differ from the one for a missing server.
    ASSERT_EQ(runTool({"pactl", "unload-module", "module-null-sink"}).status, 0);
    open();
    EXPECT_EQ(tuner->unavailable(), TunerModel::Unavailable::noInput);
    EXPECT_EQ(panel().statusLabel()->text(), QString::fromUtf8(TunerPanel::noInputMessage));
    testsupport::savePicture(window.get(), "tuner-no-input.png");
}

TEST_F(TunerViews, TheButtonOpensAndClosesTheScrimClosesAndTheMetronomePanelGoes) {
    takes->setPhase(TakesModel::Phase::recording);
    // The button stands outside the window, so it shares nothing with the layer but the tuner.
    TunerButton button(*tuner);
    int metronomeClosed = 0;
    button.closeMetronomePanel = [&] { ++metronomeClosed; };
    EXPECT_EQ(button.accessibleName(), "Tuner");
    EXPECT_EQ(button.toolTip(), "Tuner");

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(tuner->isOpen());
    EXPECT_EQ(metronomeClosed, 1);
    EXPECT_EQ(button.accessibleName(), "Close the tuner");
    finishMotion();
    EXPECT_TRUE(layer->isVisible());
    EXPECT_TRUE(panel().isVisible());
    // A QRect's right edge is its last pixel, left + width - 1, hence the extra 1: 640 - 1 - 10 =
    // 629.
    EXPECT_EQ(
        layer->cardRect().topRight(),
        QPoint(window->width() - 1 - TunerPanelLayer::trailingInset, TunerPanelLayer::topInset));

    // The click goes straight to the layer, past the card on top of it, to test the layer's own
    // check of the place.
    QTest::mouseClick(layer, Qt::LeftButton, {}, layer->cardRect().center());
    EXPECT_TRUE(tuner->isOpen()) << "a click on the card is the card's";
    // Left of the card, which spans x from 350 to 629, so this is the scrim.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(20, 300));
    EXPECT_FALSE(tuner->isOpen());
    finishMotion();
    EXPECT_FALSE(layer->isVisible());

    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(tuner->isOpen());
    // Of the three clicks on the button only the two that opened the tuner closed the metronome
    // panel.
    EXPECT_EQ(metronomeClosed, 2);
}

TEST_F(TunerViews, HidingOrMinimisingTheWindowAndRemovingTheLayerCloseTheTuner) {
    takes->setPhase(TakesModel::Phase::recording);
    open();
    window->hide();
    // Events are handled first, because the closing needn't happen within hide() itself.
    QApplication::processEvents();
    EXPECT_FALSE(tuner->isOpen());
    window->show();
    open();
    window->showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(tuner->isOpen());
    window->showNormal();
    open();
    // Deleting the layer also takes it out of the window's children, so TearDown() doesn't delete
    // it again.
    delete layer;
    layer = nullptr;
    EXPECT_FALSE(tuner->isOpen());
}

}  // namespace
}  // namespace cadrillo
