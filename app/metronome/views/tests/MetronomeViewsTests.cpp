// The metronome circle, its panel layer, the panel and the settings view, used with the
// mouse and the keyboard as a user would.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>

#include "app/kit/Stepper.h"
#include "app/metronome/views/BeatDots.h"
#include "app/metronome/views/FrameTimeline.h"
#include "app/metronome/views/MetronomeSettingsView.h"
#include "app/metronome/views/tests/MetronomeViewFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

using Circle = MetronomeViewTest;

// Tries three ways out, each on a freshly opened panel: Escape, the scrim, then the circle.
// Closing has two stages that are checked apart: the model reports closed at once, while the layer
// is gone after its spring has ended.
TEST_F(Circle, OpensThePanelWhichEscapeTheScrimAndTheCircleClose) {
    openWindow();
    EXPECT_FALSE(layer->isVisible());
    MetronomePanel& panel = openPanel();
    EXPECT_TRUE(metronome->panelOpen());
    EXPECT_TRUE(layer->isVisible());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.width(), MetronomePanel::panelWidth);
    // QRect's right() is x plus width minus 1, hence the last 1: with an inset of 20, say, a 900
    // wide window would give 879.
    EXPECT_EQ(panel.geometry().right(), window->width() - MetronomePanelLayer::trailingInset - 1);
    EXPECT_EQ(panel.y(), MetronomePanelLayer::topInset);

    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(metronome->panelOpen());
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents)) << "takes no clicks";
    // Ending the spring and delivering the posted events leaves panel() null, so the reference
    // `panel` must not be used after this.
    layer->finishAnimation();
    settleWidgets();
    EXPECT_FALSE(layer->isVisible());
    EXPECT_EQ(layer->panel(), nullptr);

    openPanel();
    // The point is far to the left of the panel, which sits by the right edge, so the click meets
    // the scrim.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(40, 400));
    EXPECT_FALSE(metronome->panelOpen()) << "the scrim closes it";
    layer->finishAnimation();

    openPanel();
    QTest::mouseClick(circle, Qt::LeftButton);
    EXPECT_FALSE(metronome->panelOpen()) << "a second click on the circle";
}

// The link under test is made by closeEachOther in openWindow. Both directions are tried: opening
// the panel closes the tuner, then opening the tuner closes the panel.
TEST_F(Circle, ThePanelAndTheTunerCloseEachOther) {
    openWindow();
    tuner->open();
    openPanel();
    EXPECT_FALSE(tuner->isOpen());
    tuner->open();
    EXPECT_FALSE(metronome->panelOpen());
    // No finishAnimation comes before this check, so a layer that still ran its closing spring
    // would fail it.
    EXPECT_FALSE(layer->isVisible()) << "at once, without the spring";
}

// The click has to be playing before adoptSong, so that the song is left pending instead of being
// taken over; the assertion guards that precondition. After that the selection alone decides
// whether the badge shows.
TEST_F(Circle, TheBadgeShowsOnThePendingSongsPageAndItsPartsOnly) {
    openWindow();
    metronome->toggle();
    metronome->adoptSong(songA, model->snapshot().song(songA)->meta);
    ASSERT_TRUE(metronome->pendingSong());
    struct Case {
        const char* name;
        std::optional<SidebarItem> selection;
        bool badge;
    };
    // The part's id is random and belongs to no real part, so the badge must follow from the
    // song's id in the selection. The album holds the pending song and still shows no badge.
    const Case cases[] = {
        {"its page", SidebarItem::song(songA), true},
        {"a part page", SidebarItem::part(songA, UUID::random()), true},
        {"its album", SidebarItem::album(albumFirst), false},
        {"another song", SidebarItem::song(songB), false},
        {"nothing", std::nullopt, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        models->selection.setSelection(test.selection);
        EXPECT_EQ(circle->face()->showsBadge(), test.badge);
    }
}

// 120 BPM is the tempo of fresh settings. No event is processed between a toggle and its check, so
// the name has to change within the toggle itself.
TEST_F(Circle, TellsTheTempoAndWhetherItPlays) {
    openWindow();
    EXPECT_EQ(circle->toolTip(),
              "Metronome: 120 BPM. Click for the tempo, play, tap and settings.");
    EXPECT_EQ(circle->accessibleName(), "Metronome, 120 BPM");
    metronome->toggle();
    EXPECT_EQ(circle->accessibleName(), "Metronome, 120 BPM, playing");
    metronome->toggle();
    EXPECT_EQ(circle->accessibleName(), "Metronome, 120 BPM");
}

// Two times run independently here: play() moves the audio on and publishes beats, while the fake
// clock fires the face's frames. A beat shows after both have moved, in that order.
TEST_F(Circle, TheFacePulsesOnEachBeatOnlyWhileTheClickPlays) {
    openWindow();
    MetronomeCircleFace& face = *circle->face();
    EXPECT_FALSE(face.timeline().isRunning());
    metronome->toggle();
    ASSERT_TRUE(face.timeline().isRunning());
    play(0.01);  // the first beat starts
    // One interval gives the timeline one frame. That frame is the first to see the beat, so the
    // pulse's age is 0 and its level is at the peak.
    clock->advance(face.timeline().interval());
    EXPECT_DOUBLE_EQ(face.level(), 1) << "the bar's first beat at its peak";
    clock->advance(200ms);
    EXPECT_EQ(face.level(), 0) << "the pulse lasts 0.18 s at 120";
    // The audio now stands at 0.51 s. At 120 BPM the second beat falls at 0.5 s, so it has just
    // been published; being a normal beat, it peaks at 0.45 instead of 1.
    play(0.5);  // the second beat
    clock->advance(face.timeline().interval());
    EXPECT_DOUBLE_EQ(face.level(), 0.45);
    metronome->toggle();
    EXPECT_EQ(face.level(), 0) << "at rest at once";
    EXPECT_FALSE(face.timeline().isRunning());
}

using Panel = MetronomeViewTest;

// Drags the tempo number 80 points up in ten moves, `milliseconds` apart.
void dragUp(QWidget* number, int milliseconds) {
    // Positions are computed from the start point rather than from the last move, so the steps
    // cannot drift: the tenth is 8 * 10 = 80 points up.
    const QPoint start = number->rect().center();
    QTest::mousePress(number, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(number, start - QPoint(0, 8 * step), milliseconds);
    // The release repeats the last move's position and so adds no distance of its own.
    QTest::mouseRelease(number, Qt::LeftButton, {}, start - QPoint(0, 80), milliseconds);
}

// The same 80 points are dragged at two speeds. Slowly they are worth 10 BPM, one for 8 points,
// taking 120 to 130; at 5 ms a move, 1600 points a second, they are worth 50, taking 120 to 170.
TEST_F(Panel, DraggingTheTempoJumpsFurtherWhenFast) {
    openWindow();
    MetronomePanel& panel = openPanel();
    dragUp(panel.tempoNumber(), 100);
    EXPECT_EQ(metronome->settings().bpm, MeterBPM(130)) << "80 points a second";
    setBPM(120);
    dragUp(panel.tempoNumber(), 5);
    EXPECT_EQ(metronome->settings().bpm, MeterBPM(170));
    // A slow drag from 390 adds 10 and ends on 400, the top of the range.
    setBPM(390);
    dragUp(panel.tempoNumber(), 100);
    EXPECT_EQ(metronome->settings().bpm, MeterBPM(400));
    EXPECT_EQ(panel.typingField(), nullptr) << "a drag is no click";
}

// The cases run in order on one metronome, so a rejected text is expected to leave the tempo of
// the case before: "12a" and the empty text both keep the 100 set by "+100". Spaces around the
// number and a plus sign are accepted, and 900 and 5 land on the limits 400 and 20.
TEST_F(Panel, ATypedTempoIsTakenWhenItIsAWholeNumberAndClamped) {
    openWindow();
    MetronomePanel& panel = openPanel();
    const struct {
        const char* typed;
        std::int64_t bpm;
    } cases[] = {{" 96 ", 96}, {"+100", 100}, {"12a", 100}, {"", 100}, {"900", 400}, {"5", 20}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.typed);
        QTest::mouseClick(panel.tempoNumber(), Qt::LeftButton);
        QLineEdit* field = panel.typingField();
        ASSERT_NE(field, nullptr);
        // The field opens with the current tempo in it, which is why the text is selected and
        // erased before typing; otherwise the empty case would submit the old number.
        EXPECT_EQ(field->text(), QString::number(metronome->settings().bpm.value()));
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromUtf8(test.typed));
        QTest::keyClick(field, Qt::Key_Return);
        settleWidgets();
        EXPECT_EQ(metronome->settings().bpm, MeterBPM(test.bpm));
        EXPECT_EQ(panel.typingField(), nullptr) << "the popover closed";
    }

    // Escape is pressed with 33 typed but not submitted. The tempo stays at the 20 left by the
    // last case, and the key closes just the popover, not the panel behind it.
    QTest::mouseClick(panel.tempoNumber(), Qt::LeftButton);
    QTest::keyClicks(panel.typingField(), QStringLiteral("33"));
    QTest::keyClick(panel.typingField(), Qt::Key_Escape);
    settleWidgets();
    EXPECT_EQ(panel.typingField(), nullptr);
    EXPECT_EQ(metronome->settings().bpm, MeterBPM(20)) << "dismissed: the text is dropped";
    EXPECT_TRUE(metronome->panelOpen());

    // The Up key on the number itself adds one BPM, and the accessible name follows at once.
    QTest::keyClick(panel.tempoNumber(), Qt::Key_Up);
    EXPECT_EQ(metronome->settings().bpm, MeterBPM(21));
    EXPECT_EQ(panel.tempoNumber()->accessibleName(), "21 BPM");
}

// A press steps once immediately and then repeats on the fake clock, so the held time is exact and
// the test does not wait.
TEST_F(Panel, HeldStepButtonsRepeatAndStopAtTheLimits) {
    openWindow();
    MetronomePanel& panel = openPanel();
    setBPM(399);
    QTest::mousePress(panel.faster(), Qt::LeftButton);
    EXPECT_EQ(metronome->settings().bpm, MeterBPM(400));
    // The press has already reached 400; two more seconds of repeats must not pass it.
    clock->advance(2s);
    QTest::mouseRelease(panel.faster(), Qt::LeftButton);
    EXPECT_EQ(metronome->settings().bpm, MeterBPM(400));

    // The press takes 30 to 29, then repeats at 0.3, 0.4, 0.5, 0.6, 0.7 and 0.8 s take it to 23.
    setBPM(30);
    QTest::mousePress(panel.slower(), Qt::LeftButton);
    clock->advance(800ms);  // after 0.3 s a step every 0.1 s: six by 0.8 s
    QTest::mouseRelease(panel.slower(), Qt::LeftButton);
    // Another second after the release would add ten steps if the repeat were still running.
    clock->advance(1s);
    EXPECT_EQ(metronome->settings().bpm, MeterBPM(30 - 1 - 6));
}

TEST_F(Panel, TheDotsFollowTheBarUpToTwelve) {
    openWindow();
    MetronomePanel& panel = openPanel();
    // Seven beats get seven dots, while thirteen are cut to twelve; the metre line below still
    // tells the full 13/8.
    for (const auto& [beats, dots] : {std::pair{7, 7}, std::pair{13, 12}}) {
        MetronomeSettings settings = metronome->settings();
        settings.timeSignature = TimeSignature{beats, 8};
        metronome->setSettings(settings);
        EXPECT_EQ(panel.dots()->dotCount(), dots);
    }
    EXPECT_EQ(panel.metreLine()->text(), "BPM · 13/8");
    // A stopped click has no current beat, which differs from beat 0, the first of the bar.
    EXPECT_FALSE(panel.dots()->currentBeat());
    metronome->toggle();
    play(0.01);
    EXPECT_EQ(panel.dots()->currentBeat(), 0);
}

// Three taps half a second apart are enough to be judged steady.
TEST_F(Panel, TapsTellHowSteadyTheyAre) {
    openWindow();
    MetronomePanel& panel = openPanel();
    EXPECT_EQ(panel.tapButton()->toolTip(), "Tap along to set the tempo");
    for (int tap = 0; tap < 3; ++tap) {
        QTest::mouseClick(panel.tapButton(), Qt::LeftButton);
        clock->advance(500ms);
    }
    EXPECT_EQ(panel.tapButton()->toolTip(), "Tap tempo: your taps are steady");
    // With the half second after the third tap, the pause is 3.5 s. The next tap then begins a new
    // series, and a single tap says nothing of steadiness, so the first hint returns.
    clock->advance(3s);
    QTest::mouseClick(panel.tapButton(), Qt::LeftButton);
    EXPECT_EQ(panel.tapButton()->toolTip(), "Tap along to set the tempo");
}

// The tooltip carries the shortcut and the accessible name does not, so both are checked after the
// state changes.
TEST_F(Panel, ThePlayButtonStartsAndStopsTheClick) {
    openWindow();
    MetronomePanel& panel = openPanel();
    EXPECT_EQ(panel.playButton()->toolTip(), "Start the click (Ctrl+K)");
    QTest::mouseClick(panel.playButton(), Qt::LeftButton);
    EXPECT_TRUE(metronome->isPlaying());
    EXPECT_EQ(panel.playButton()->toolTip(), "Stop the click (Ctrl+K)");
    EXPECT_EQ(panel.playButton()->accessibleName(), "Stop the click");
}

TEST_F(Panel, TheSaveRowWritesTheFourFieldsIntoTheSongAndKeepsTheRest) {
    openWindow();
    // Song B has no tempo of its own, so the settings below differ from it and the row offers to
    // save them.
    models->selection.setSelection(SidebarItem::song(songB));
    MetronomeSettings settings = metronome->settings();
    settings.bpm = MeterBPM(132);
    settings.timeSignature = TimeSignature{6, 8};
    settings.subdivision = Subdivision::triplets;
    settings.accents = {BeatAccent::accent, BeatAccent::mute};
    // The volume is changed as well although it is not among the saved fields, so that writing it
    // into the song would show up in the comparison.
    settings.volume = 0.3;
    metronome->setSettings(settings);
    MetronomePanel& panel = openPanel();
    ASSERT_TRUE(panel.songRow()->isVisible());
    EXPECT_EQ(panel.songRow()->text(), "Save this tempo to “B”");
    EXPECT_EQ(panel.songRow()->toolTip(),
              "Save this tempo, time signature, subdivision and accents to “B”");
    // Read before the click, as the state that the other fields are compared with.
    const SongMeta before = storedB();

    QTest::mouseClick(panel.songRow(), Qt::LeftButton);
    const SongMeta after = storedB();
    EXPECT_EQ(after.bpm, MeterBPM(132));
    EXPECT_EQ(after.timeSignature, (TimeSignature{6, 8}));
    EXPECT_EQ(after.subdivision, Subdivision::triplets);
    EXPECT_EQ(after.accents, settings.accents);
    // The copy is written to once more and then gets its four musical fields back from `before`.
    // It equals `before` only if neither the row nor writeToSong touched anything else.
    SongMeta rest = after;
    settings.writeToSong(rest);
    rest.bpm = before.bpm;
    rest.timeSignature = before.timeSignature;
    rest.subdivision = before.subdivision;
    rest.accents = before.accents;
    EXPECT_EQ(rest, before) << "every other field as it was";
    EXPECT_EQ(after.unknownFields.at("laterKey"), JSONValue(std::string("kept")));
    // The library is read again in the background after the write, and the row can compare the
    // song's new fields once that is done.
    settleWidgets();
    EXPECT_FALSE(panel.songRow()->isVisible()) << "the song now matches";
}

// Adopting a song while the click plays leaves it pending, and the row then offers the switch
// instead of a save.
TEST_F(Panel, TheSwitchRowTakesThePendingSongsTempo) {
    openWindow();
    metronome->toggle();
    models->selection.setSelection(SidebarItem::song(songA));
    metronome->adoptSong(songA, model->snapshot().song(songA)->meta);
    MetronomePanel& panel = openPanel();
    ASSERT_TRUE(panel.songRow()->isVisible());
    EXPECT_EQ(panel.songRow()->text(), "“A” is 96 BPM: switch to it");
    QTest::mouseClick(panel.songRow(), Qt::LeftButton);
    // The switch takes the time signature along with the tempo, and the row hides without waiting
    // for background work, since no file is written.
    EXPECT_EQ(metronome->settings().bpm, MeterBPM(96));
    EXPECT_EQ(metronome->settings().timeSignature, (TimeSignature{3, 4}));
    EXPECT_FALSE(panel.songRow()->isVisible());
}

using Settings = MetronomeViewTest;

// Collects the names in the row's order, so one comparison covers the number of buttons, their
// numbering and their accents.
QStringList beatNames(const MetronomeSettingsView& view) {
    QStringList names;
    for (const auto* button : view.beatButtons())
        names << button->accessibleName();
    return names;
}

TEST_F(Settings, BeatButtonsCycleAndRefitTheAccents) {
    openWindow();
    MetronomePanel& panel = openPanel();
    QTest::mouseClick(panel.disclosure(), Qt::LeftButton);
    ASSERT_TRUE(panel.showingMore());
    MetronomeSettingsView& view = *panel.settingsView();
    EXPECT_EQ(beatNames(view), (QStringList{"Beat 1, accent", "Beat 2, normal", "Beat 3, normal",
                                            "Beat 4, normal"}));
    // The third button has index 2. One click takes it from normal to mute and leaves its
    // neighbours alone.
    QTest::mouseClick(view.beatButtons()[2], Qt::LeftButton);
    EXPECT_EQ(metronome->settings().accents, (std::vector{BeatAccent::accent, BeatAccent::normal,
                                                          BeatAccent::mute, BeatAccent::normal}));
    EXPECT_EQ(view.beatButtons()[2]->dotSize(), 12);
    EXPECT_TRUE(beatNames(view)[2].endsWith(", mute"));

    // Seven accents for seven beats, all normal, so that the bar can then be made shorter than its
    // accents.
    MetronomeSettings seven = metronome->settings();
    seven.accents.assign(7, BeatAccent::normal);
    seven.timeSignature = TimeSignature{7, 4};
    metronome->setSettings(seven);
    // One click here and three in the loop take the beats from 7 to 3.
    QTest::mouseClick(view.beatsStepper()->minus(), Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(view.beatsStepper()->minus(), Qt::LeftButton);
    EXPECT_EQ(metronome->settings().timeSignature.beats, 3);
    EXPECT_EQ(view.beatButtons().size(), 3u);
    EXPECT_EQ(metronome->settings().accents.size(), 7u) << "kept until a beat is tapped";
    // The tap first cuts the seven accents to the bar's three, then moves the tapped one from
    // normal to mute.
    QTest::mouseClick(view.beatButtons()[0], Qt::LeftButton);
    EXPECT_EQ(metronome->settings().accents,
              (std::vector{BeatAccent::mute, BeatAccent::normal, BeatAccent::normal}));
}

// Indexes stand for values here: unit 2 is an eighth, subdivision 3 sixteenths, count-in 2 two
// bars, sound 1 wood, and the slider counts thousandths, so 250 is 0.25.
TEST_F(Settings, EachControlWritesItsField) {
    openWindow();
    MetronomePanel& panel = openPanel();
    panel.setShowingMore(true);
    MetronomeSettingsView& view = *panel.settingsView();
    // Emits the signal that a user's choice would send; the box's own current index is not changed
    // by it.
    view.unitPicker()->activated(2);
    QTest::mouseClick(view.subdivisionButton(3), Qt::LeftButton);
    view.countInPicker()->activated(2);
    view.soundPicker()->activated(1);
    view.volumeSlider()->setValue(250);
    QTest::mouseClick(view.flashOnly(), Qt::LeftButton);
    const MetronomeSettings& s = metronome->settings();
    EXPECT_EQ(s.timeSignature, (TimeSignature{4, 8}));
    EXPECT_EQ(s.subdivision, Subdivision::sixteenths);
    EXPECT_EQ(s.countInBars, 2);
    EXPECT_EQ(s.sound, ClickSound::wood);
    EXPECT_DOUBLE_EQ(s.volume, 0.25);
    EXPECT_TRUE(s.muted);

    // The stepper has to show a large bar that came from elsewhere without cutting it to a smaller
    // number.
    MetronomeSettings song = s;
    song.timeSignature = TimeSignature{32, 32};
    metronome->setSettings(song);
    EXPECT_EQ(view.beatsStepper()->text(), "32") << "shown as it is";
}

}  // namespace
}  // namespace cadrillo
