/*
 * Drives the controls of the lane headers with mouse and key events on a shown window and checks
 * what each one changes. Most fixture tests compare three places: the widget itself, the strip
 * settings that playback uses now, and the session read back from its file. While the button is
 * held, a gesture may change only a draft and the strip; the release writes the file and adds one
 * undo step. The helpers therefore let a test stop halfway through a drag, and each change is
 * followed by an idle wait before the file is read. The plain tests at the side check rounding,
 * labels and curve geometry through static functions, without a window.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionSlider>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/kit/SymbolIcons.h"
#include "app/multitrack/views/DAWEQCurve.h"
#include "app/multitrack/views/DAWEQEditor.h"
#include "app/multitrack/views/DAWLaneHeader.h"
#include "app/multitrack/views/DAWPanKnob.h"
#include "app/multitrack/views/tests/DAWViewFixture.h"
#include "core/multitrack/DAWPlan.h"

namespace cadrillo::testsupport {
namespace {

class LaneHeadersTest : public DAWViewTest {
  protected:
    // The base set-up must come first, because it makes the library and the model that threeLanes
    // works on. A fatal failure in either one keeps the test body from running, so the tests can
    // count on rows 0 to 2.
    void SetUp() override {
        DAWViewTest::SetUp();
        threeLanes();
    }
    // Rows: 0 the drummer lane, 1 the instrument lane, 2 the audio lane.
    DAWLaneHeader& header(std::size_t row) const { return *section->lanes()->headers().at(row); }
    // Reads the session from disk on each call and returns a copy, while lane(row) gives the
    // model's lane in memory. Call it after an idle wait, or the file may still hold the value
    // from before the change.
    DAWLane storedLane(std::size_t row) const { return stored().lanes.at(row); }
    // The raw text of the file, so that a comparison also notices a rewrite that changes only the
    // text and not the lanes.
    std::string sessionFile() const {
        std::ifstream in(dawFolder() / *daw().folder() / "session.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The tests take back() as the latest change.
    std::vector<std::string> steps() const { return stepNames(daw().editQueue().undoStack()); }
    // A null point means the middle of the widget. QPoint(0, 0) is also null, so the top left
    // pixel cannot be asked for here.
    void clickOn(QWidget* widget, QPoint at = {}) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
        idle();
    }
    // What the lane's strip plays now.
    StripSettings strip(std::size_t row) { return *daw().playback().stripSettings(lane(row).id); }
    // The linear gain the strip gets for the lane at this volume.
    double gainAt(std::size_t row, double volumeDB) const {
        // The volume is changed in a copy, so the model's session stays as it is. The gains are
        // worked out from the whole session, with the other lanes as they stand.
        DAWSession copy = *daw().session();
        copy.lanes.at(row).volumeDB = volumeDB;
        return laneGains(copy).at(lane(row).id);
    }

    // Where a slider's handle centre sits for a value.
    static QPoint handleAt(QSlider* slider, int value) {
        // The option is filled by hand because QSlider's own initStyleOption is protected. The
        // handle rectangle belongs to the present value, so only its width and height position are
        // used; x is worked out for the value asked for.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                             QStyle::SC_SliderHandle, slider);
        const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                             QStyle::SC_SliderGroove, slider);
        // The handle's left edge travels over the groove less one handle width. With a groove of
        // 100, a handle of 10 and a range of 0 to 100, value 50 puts the left edge at 45 and the
        // centre at 50 from the groove's start.
        const int span = groove.width() - handle.width();
        const int x =
            groove.x() +
            QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span) +
            handle.width() / 2;
        return {x, handle.center().y()};
    }
    // Presses the handle and moves it through each value, as a hand does; released when
    // asked.
    static void dragSlider(QSlider* slider, std::initializer_list<int> through,
                           bool release = true) {
        // The press must land on the handle where it is now, or the slider would not take it as a
        // drag. An empty list gives a press and release on the same spot. With release false the
        // button stays down, and the caller has to send the release.
        QPoint at = handleAt(slider, slider->value());
        QTest::mousePress(slider, Qt::LeftButton, {}, at);
        for (const int value : through) {
            at = handleAt(slider, value);
            QTest::mouseMove(slider, at);
        }
        if (release) QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    }
};

TEST_F(LaneHeadersTest, EachKindShowsItsSymbolAndOnlyAudioLanesCanBeArmed) {
    const struct {
        std::size_t row;
        const char* symbol;
        bool arm;
    } cases[] = {{0, "music.quarternote.3", false}, {1, "pianokeys", false}, {2, "waveform", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_STREQ(DAWLaneHeader::kindSymbol(lane(c.row).kind), c.symbol);
        // The right name is not enough: the symbol must also give a picture, and the header must
        // hold one.
        EXPECT_FALSE(SymbolIcons::symbol(c.symbol, 11, Qt::white).isNull());
        EXPECT_FALSE(header(c.row).kindIcon()->pixmap().isNull());
        // isVisible is true only for a widget in a window that is shown, which threeLanes has seen
        // to.
        EXPECT_EQ(header(c.row).armToggle()->isVisible(), c.arm);
        EXPECT_EQ(header(c.row).findChild<QLabel*>("laneName")->text(),
                  QString::fromStdString(lane(c.row).name));
    }
}

// A take's lane is named after the take: a long title ends in "…" within the header and
// is its help text, never cut off in the middle of a letter.
TEST_F(LaneHeadersTest, ALongLaneNameEndsInAnEllipsisAndIsItsHelp) {
    // The file's name without its ending becomes the name of the lane, so the long name is set
    // here.
    const fs::path file = dir / "Band Demo from the Rehearsal Room.wav";
    fs::copy_file(dir / "sine.wav", file);
    bringInTake(file);
    // bringInTake waits for the lane in the session, not for its header. Without this wait
    // header(3) could throw, since it reads the list with at().
    ASSERT_TRUE(waitFor([&] { return section->lanes()->headers().size() == 4; }));
    idle();
    auto* name = header(3).findChild<QLabel*>("laneName");
    // The label keeps the full name as its text; only the name as drawn, from shownName, is
    // shortened.
    EXPECT_EQ(name->text(), "Band Demo from the Rehearsal Room");
    const QString shown = header(3).shownName();
    EXPECT_TRUE(shown.startsWith("Band")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8("…"))) << shown.toStdString();
    EXPECT_LE(name->fontMetrics().horizontalAdvance(shown), name->contentsRect().width());
    EXPECT_EQ(name->toolTip(), "Band Demo from the Rehearsal Room");
    EXPECT_EQ(header(0).shownName(), QString::fromStdString(lane(0).name)) << "a short name whole";
    EXPECT_TRUE(header(0).findChild<QLabel*>("laneName")->toolTip().isEmpty());
    savePicture(section->lanes(), "headers-long-name.png");
}

TEST_F(LaneHeadersTest, ArmingPicksOneAudioLaneAndWritesNothing) {
    // A second audio lane is needed to see that arming one disarms the other.
    bringInTake(dir / "sine.wav");
    ASSERT_TRUE(waitFor([&] { return section->lanes()->headers().size() == 4; }));
    // Taken after the import, which itself changes the session, so that any later difference comes
    // from arming.
    const std::string before = sessionFile();
    const auto stepsBefore = steps();

    clickOn(header(2).armToggle());
    EXPECT_EQ(daw().transport().armed(), lane(2).id);
    EXPECT_EQ(header(2).armToggle()->toolTip(), "Disarm");
    clickOn(header(3).armToggle());
    EXPECT_EQ(daw().transport().armed(), lane(3).id) << "arming one lane disarms the other";
    EXPECT_EQ(header(2).armToggle()->toolTip(), "Arm for recording");
    savePicture(section->lanes(), "headers-armed.png");
    clickOn(header(3).armToggle());
    EXPECT_EQ(daw().transport().armed(), std::nullopt);
    EXPECT_EQ(steps(), stepsBefore);
    EXPECT_EQ(sessionFile(), before);

    // From the start of a recording until it is saved the armed lane must not change, so the
    // toggle is disabled in each of these phases and comes back only at idle.
    for (const auto phase : {DAWRecordPhase::starting, DAWRecordPhase::countingIn,
                             DAWRecordPhase::recording, DAWRecordPhase::saving}) {
        daw().transport().setRecordPhase(phase);
        idle();
        EXPECT_FALSE(header(2).armToggle()->isEnabled());
    }
    daw().transport().setRecordPhase(DAWRecordPhase::idle);
    idle();
    EXPECT_TRUE(header(2).armToggle()->isEnabled());
}

TEST_F(LaneHeadersTest, MuteAndSoloAreOneStepEachAndAMutedHeaderIsDimmed) {
    clickOn(header(1).muteToggle());
    EXPECT_TRUE(storedLane(1).muted);
    EXPECT_EQ(steps().back(), "Mute");
    EXPECT_EQ(header(1).muteToggle()->toolTip(), "Unmute");
    // The effect sits on the whole header, so its controls are dimmed with it. A header that is
    // not muted carries no effect at all, rather than one at full opacity.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(header(1).graphicsEffect());
    ASSERT_TRUE(dim);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.6);
    EXPECT_FALSE(header(0).graphicsEffect());

    clickOn(header(0).soloToggle());
    EXPECT_TRUE(storedLane(0).solo);
    EXPECT_EQ(steps().back(), "Solo");
    EXPECT_EQ(header(0).soloToggle()->toolTip(), "Unsolo");
    savePicture(section->lanes(), "headers-muted-soloed.png");

    // The step is named after what the click does, so the same button gives "Mute" and then
    // "Unmute".
    clickOn(header(1).muteToggle());
    EXPECT_FALSE(storedLane(1).muted);
    EXPECT_EQ(steps().back(), "Unmute");
    EXPECT_FALSE(header(1).graphicsEffect());
    clickOn(header(0).soloToggle());
    EXPECT_FALSE(storedLane(0).solo);
    EXPECT_EQ(steps().back(), "Unsolo");
}

TEST_F(LaneHeadersTest, TheVolumePreviewsEachMoveAndStoresWholeDecibelsOnce) {
    QSlider* slider = header(1).volumeSlider();
    const auto stepCount = daw().editQueue().undoStack().size();
    // The slider counts in hundredths of a decibel, so -640 is -6.4 dB. The button stays down to
    // look at the state in the middle of the drag.
    dragSlider(slider, {-300, -640}, false);
    idle();
    ASSERT_TRUE(header(1).volumeDraft());
    const double draft = *header(1).volumeDraft();
    EXPECT_NEAR(draft, -6.4, 0.4) << "the pointer lands on a pixel near -6.4";
    // Makes sure that the pixel reached still rounds to -6, which the help text and the stored
    // value below depend on.
    EXPECT_EQ(std::lround(draft), -6);
    EXPECT_DOUBLE_EQ(strip(1).gain, gainAt(1, draft)) << "the preview is not rounded";
    EXPECT_EQ(storedLane(1).volumeDB, 0) << "nothing is stored while dragging";
    EXPECT_EQ(daw().editQueue().undoStack().size(), stepCount);
    EXPECT_EQ(slider->toolTip(), "Volume -6 dB");

    // Released where the handle already is, so the release itself does not move the value. The
    // draft near -6.4 is rounded to -6 only now, on its way to the file.
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handleAt(slider, slider->value()));
    idle();
    EXPECT_EQ(storedLane(1).volumeDB, -6);
    EXPECT_EQ(daw().editQueue().undoStack().size(), stepCount + 1);
    EXPECT_EQ(steps().back(), "Change Volume");
    EXPECT_FALSE(header(1).volumeDraft());
    EXPECT_EQ(slider->value(), -600) << "the slider shows the stored value again";

    // A press and release without a move stores nothing.
    dragSlider(slider, {});
    idle();
    EXPECT_EQ(daw().editQueue().undoStack().size(), stepCount + 1);

    // Rounding is to the nearest whole decibel with halves away from zero: -0.5 gives -1 and 0.5
    // gives 1. -0.4 must read "0", not "-0".
    const std::pair<double, const char*> helps[] = {{-0.4, "Volume 0 dB"},
                                                    {-0.5, "Volume -1 dB"},
                                                    {0.5, "Volume 1 dB"},
                                                    {-60, "Volume -60 dB"}};
    for (const auto& [volume, help] : helps)
        EXPECT_EQ(DAWLaneHeader::volumeHelp(volume), help) << volume;
}

TEST_F(LaneHeadersTest, ThePanKnobDragsDoubleClicksToCentreAndTakesOnlyItsCircle) {
    DAWPanKnob* knob = header(1).panKnob();
    const QPoint centre = knob->rect().center();
    // Leaves the button down so that the draft can be read; each use must be followed by a release
    // at the same offset. The offset counts from the press, so the first move of one pixel adds
    // nothing to the result.
    const auto drag = [&](QPoint by) {
        QTest::mousePress(knob, Qt::LeftButton, {}, centre);
        QTest::mouseMove(knob, centre + QPoint(1, 0));
        QTest::mouseMove(knob, centre + by);
        idle();
    };
    // A hundred points make a full side, so 50 to the right is 0.5.
    drag({50, 0});
    EXPECT_EQ(header(1).panDraft(), 0.5);
    EXPECT_EQ(strip(1).pan, 0.5) << "the preview sounds at once";
    EXPECT_EQ(storedLane(1).pan, 0);
    QTest::mouseRelease(knob, Qt::LeftButton, {}, centre + QPoint(50, 0));
    idle();
    EXPECT_EQ(storedLane(1).pan, 0.5);
    EXPECT_EQ(steps().back(), "Change Pan");
    EXPECT_FALSE(header(1).panDraft());
    EXPECT_EQ(knob->toolTip(), "Pan R 50 (drag, or double-click to center)");

    const auto before = daw().editQueue().undoStack().size();
    QTest::mouseDClick(knob, Qt::LeftButton, {}, QPoint(1, 1));
    idle();
    EXPECT_EQ(daw().editQueue().undoStack().size(), before) << "a corner is outside the circle";
    QTest::mouseDClick(knob, Qt::LeftButton, {}, centre);
    idle();
    EXPECT_EQ(storedLane(1).pan, 0);
    EXPECT_EQ(steps().back(), "Change Pan");

    // The pan is back at 0 here. 30 to the right less 20 down leaves 10 points, which is 0.1.
    drag({30, 20});
    EXPECT_EQ(header(1).panDraft(), 0.1) << "down lowers the pan";
    QTest::mouseRelease(knob, Qt::LeftButton, {}, centre + QPoint(30, 20));
    idle();
    EXPECT_EQ(storedLane(1).pan, 0.1);

    // The arrow keys stand for the adjust actions: a nudge of 0.05, stored at once.
    knob->setFocus();
    QTest::keyClick(knob, Qt::Key_Right);
    idle();
    // 0.1 from the drag plus one nudge of 0.05.
    EXPECT_EQ(storedLane(1).pan, 0.15);
    EXPECT_EQ(steps().back(), "Change Pan");
}

// The result is the start plus (right minus down) / 100, rounded to hundredths and held within -1
// to 1. From -0.9, 40 down would give -1.3 and stops at -1; 12.5 to the right is 0.125 and becomes
// 0.13.
TEST(DAWPanKnobValues, DragsRoundToHundredthsAwayFromZeroAndLabelsNameTheSide) {
    const struct {
        double start;
        QPointF by;
        double reported;
    } drags[] = {{0, {50, 0}, 0.5},    {0, {30, 20}, 0.1},   {0, {150, 0}, 1},
                 {0.5, {-10, 0}, 0.4}, {0, {12.5, 0}, 0.13}, {0, {-12.5, 0}, -0.13},
                 {-0.9, {0, 40}, -1},  {0, {0, -20}, 0.2}};
    for (const auto& d : drags)
        EXPECT_DOUBLE_EQ(DAWPanKnob::dragged(d.start, d.by), d.reported)
            << d.start << " by " << d.by.x() << "," << d.by.y();
    // 0.98 plus a nudge would be 1.03, so it stops at the end of the range.
    EXPECT_DOUBLE_EQ(DAWPanKnob::adjusted(0.98, true), 1);
    EXPECT_DOUBLE_EQ(DAWPanKnob::adjusted(-1, false), -1);
    EXPECT_DOUBLE_EQ(DAWPanKnob::adjusted(0.2, false), 0.15);

    // The value is rounded to a whole percent before the side is chosen: 0.004 becomes 0 and reads
    // "C", while 0.005 becomes 1 and reads "R 1".
    const std::pair<double, const char*> labels[] = {
        {-0.25, "L 25"}, {1, "R 100"}, {0, "C"}, {0.004, "C"}, {-0.4, "L 40"}, {0.005, "R 1"}};
    for (const auto& [value, label] : labels)
        EXPECT_EQ(DAWPanKnob::panLabel(value), label) << value;
}

TEST_F(LaneHeadersTest, TheEQPopupStoresCutsGestureEndsAndFlat) {
    EXPECT_EQ(header(1).eqButton()->toolTip(), "EQ (flat)");
    clickOn(header(1).eqButton());
    DAWEQEditor* editor = header(1).eqEditor();
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->findChild<QLabel*>("eqTitle")->text(),
              "EQ · " + QString::fromStdString(lane(1).name));
    EXPECT_FALSE(editor->flatButton()->isEnabled());
    EXPECT_EQ(editor->curve()->accessibleName(), "EQ curve, flat");
    EXPECT_FALSE(editor->control("Low Cut").slider->isEnabled());
    EXPECT_EQ(editor->control("Low Cut").label->text(), "80 Hz") << "shown while the cut is off";

    clickOn(editor->lowCutBox());
    // A lane with a flat EQ has none stored, so this must hold before the lines below reach into
    // it.
    ASSERT_TRUE(storedLane(1).eq);
    EXPECT_TRUE(storedLane(1).eq->lowCut.on);
    EXPECT_EQ(storedLane(1).eq->lowCut.freq, 80);
    EXPECT_EQ(steps().back(), "Change EQ");
    EXPECT_TRUE(editor->flatButton()->isEnabled());
    EXPECT_EQ(editor->curve()->accessibleName(), "EQ curve");
    EXPECT_TRUE(editor->control("Low Cut").slider->isEnabled());
    EXPECT_EQ(header(1).eqButton()->toolTip(), "EQ");

    const auto before = daw().editQueue().undoStack().size();
    QSlider* gain = editor->control("Mid Gain").slider;
    // In hundredths of a decibel again: 650 is 6.5 dB. The low cut ticked above stays on, which
    // makes two stages with the bell; the flat bands add none.
    dragSlider(gain, {300, 650}, false);
    idle();
    EXPECT_EQ(daw().editQueue().undoStack().size(), before) << "moving only previews";
    EXPECT_EQ(strip(1).stages.size(), 2u) << "the high-pass and the bell sound at once";
    QTest::mouseRelease(gain, Qt::LeftButton, {}, handleAt(gain, gain->value()));
    idle();
    EXPECT_EQ(daw().editQueue().undoStack().size(), before + 1);
    EXPECT_EQ(steps().back(), "Change EQ");
    const double stored = storedLane(1).eq->mid.gainDB;
    EXPECT_NEAR(stored, 6.5, 0.5);
    EXPECT_DOUBLE_EQ(stored, editor->eq().mid.gainDB);
    // Ten times a value kept to tenths is a whole number, so rounding it must change nothing.
    EXPECT_DOUBLE_EQ(stored * 10, std::round(stored * 10)) << "gains are kept to a tenth";
    EXPECT_EQ(editor->control("Mid Gain").label->text(), DAWEQEditor::gainText(stored));
    savePicture(editor, "eq-popup.png");
    editor->close();
    idle();
    EXPECT_FALSE(header(1).eqEditor());
    savePicture(section->lanes(), "headers-eq-shaped.png");

    clickOn(header(1).eqButton());
    // The header has no editor once the popup is closed, so the pointer from before must not be
    // used again; the new popup is fetched here.
    editor = header(1).eqEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->lowCutBox()->isChecked()) << "it opens on the lane's EQ";
    clickOn(editor->flatButton());
    EXPECT_FALSE(storedLane(1).eq) << "a flat EQ is no EQ";
    EXPECT_EQ(editor->curve()->accessibleName(), "EQ curve, flat");
    EXPECT_FALSE(editor->flatButton()->isEnabled());
    EXPECT_EQ(header(1).eqButton()->toolTip(), "EQ (flat)");
    editor->close();
    idle();
}

// The text is made from the stored value, not from the slider's: 999.6 is stored as 1000 and so
// reads "1.0 kHz". Low values go to whole hertz (80.4 to 80), higher ones more coarsely (1234 to
// 1230).
TEST(DAWEQEditorValues, SliderValuesAreStoredRoundedAndShownInTheirUnits) {
    const struct {
        double slider;
        double stored;
        const char* text;
    } frequencies[] = {{999.6, 1000, "1.0 kHz"}, {1234, 1230, "1.2 kHz"},  {15996, 16000, "16 kHz"},
                       {80.4, 80, "80 Hz"},      {12000, 12000, "12 kHz"}, {9996, 10000, "10 kHz"}};
    for (const auto& f : frequencies) {
        EXPECT_DOUBLE_EQ(DAWEQEditor::storedFrequency(f.slider), f.stored) << f.slider;
        EXPECT_EQ(DAWEQEditor::frequencyText(f.stored), f.text) << f.slider;
    }
    // A gain that rounds to zero must lose its sign, so 0.04 and -0.04 both read "0.0 dB", without
    // plus or minus.
    const struct {
        double slider;
        double stored;
        const char* text;
    } gains[] = {{2.96, 3, "+3.0 dB"},
                 {0.04, 0, "0.0 dB"},
                 {-0.04, 0, "0.0 dB"},
                 {-6, -6, "-6.0 dB"},
                 {3.54, 3.5, "+3.5 dB"}};
    for (const auto& g : gains) {
        EXPECT_DOUBLE_EQ(DAWEQEditor::storedTenths(g.slider), g.stored) << g.slider;
        EXPECT_EQ(DAWEQEditor::gainText(DAWEQEditor::storedTenths(g.slider)), g.text) << g.slider;
    }
    EXPECT_EQ(DAWEQEditor::qText(0.7), "Q 0.7");
}

TEST(DAWEQCurvePoints, TheCurveIsTheResponseClippedSixPointsInside) {
    // With a height of 110 the zero line is at 55. Six points stay free at the top and bottom,
    // which leaves 49 points for 18 dB each way.
    const QSizeF size(408, 110);
    ChannelEQ eq;
    for (const QPointF& point : DAWEQCurve::points(eq, size))
        EXPECT_DOUBLE_EQ(point.y(), 55) << "a flat EQ lies on the zero line";

    // The shelf and the bell overlap, so their boosts add up to more than the 18 dB that either
    // one has.
    eq.lowShelf = {200, 18};
    eq.mid = {300, 18, 1};
    eq.highCut.on = true;
    const auto points = DAWEQCurve::points(eq, size);
    const auto frequencies = DAWEQCurve::frequencies();
    const auto gains = eq.response(frequencies, 48000);
    // Fatal, because the loop below uses the index of a frequency to pick its point.
    ASSERT_EQ(points.size(), 121);
    EXPECT_DOUBLE_EQ(frequencies.front(), 20);
    EXPECT_NEAR(frequencies.back(), 20000, 1e-9);
    bool clipped = false;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        const auto at = points[static_cast<qsizetype>(i)];
        // The axis is logarithmic over three decades, 20 Hz to 20 kHz: 200 Hz lies at a third of
        // the width, 136 of 408.
        EXPECT_NEAR(at.x(), size.width() * std::log(frequencies[i] / 20) / std::log(1000.0), 1e-9);
        // A gain of 9 dB lies at 55 - 24.5 = 30.5; one of 30 dB is held at 18 and lies at 6.
        const double expected = 55 - 49 * std::clamp(gains[i], -18.0, 18.0) / 18;
        EXPECT_NEAR(at.y(), expected, 1e-9) << frequencies[i];
        EXPECT_GE(at.y(), 6);
        EXPECT_LE(at.y(), 104);
        // Without this flag the two bounds above would also hold for a curve that never reaches
        // the limit.
        clipped = clipped || (gains[i] > 18 && at.y() == 6);
    }
    EXPECT_TRUE(clipped) << "the summed boost passes 18 dB and is held 6 points below the top";
}

}  // namespace
}  // namespace cadrillo::testsupport
