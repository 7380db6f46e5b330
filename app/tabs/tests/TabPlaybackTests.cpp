// Practising a tab on the parts model's player over an offline click engine: the tempo of
// the practice speed, the measures a loop plays, the beat that sounds through a count-in
// and an edit, and what stops playing.

#include "app/tabs/tests/TabsFixture.h"

namespace cadrillo::testsupport {
namespace {

using Kind = TabCommand::Kind;

TEST(TabPracticeTempo, ASlowerSpeedHandsOverTheRoundedTempoOfAtLeast20) {
    struct Case {
        int speed;
        std::optional<std::int64_t> songTempo;
        std::optional<std::int64_t> handed;
    };
    for (const Case c : {Case{75, 120, 90}, Case{25, 60, 20}, Case{50, std::nullopt, 60},
                         Case{70, 99, 69}, Case{100, 120, std::nullopt}}) {
        const auto song = c.songTempo ? std::optional(MeterBPM(*c.songTempo)) : std::nullopt;
        const auto tempo = TabPlayback::practiceTempo(c.speed, song);
        EXPECT_EQ(tempo ? std::optional(tempo->value()) : std::nullopt, c.handed) << c.speed;
    }
}

class TabPractice : public TabsTest {
  protected:
    // Two bars of quarters: frets 1 to 8 on string 1.
    void SetUp() override {
        TabsTest::SetUp();
        for (int fret = 1; fret <= 8; ++fret) {
            wait(1);
            run(TabCommand::digit(fret % 10));
            if (fret < 8) run(Kind::right);
        }
        ASSERT_EQ(stored().measures.size(), 2u);
    }
    void playStop() { run(Kind::playStop); }
    std::optional<std::pair<std::int64_t, std::int64_t>> beat() {
        return tabs->playback().playingBeat(ref());
    }
};

TEST_F(TabPractice, ASpeedBelowFullPlaysTheSongSlower) {
    tabs->practice().setSpeed(75);
    playStop();
    EXPECT_TRUE(tabs->playback().isPlaying(tabID));
    EXPECT_EQ(metronome->settings().bpm, MeterBPM(90));
    playStop();
    EXPECT_FALSE(tabs->playback().isPlaying(tabID));
    EXPECT_EQ(parts->playing(), std::nullopt);
}

TEST_F(TabPractice, TheWholeTabPlaysFromTheCursorsBeat) {
    tabs->setState(tabID, [&] {
        TabState s = state();
        s.cursor = {1, 2, 1};
        return s;
    }());
    playStop();
    EXPECT_FALSE(tabs->playback().playingRange().contains(tabID));
    play(0.1);
    EXPECT_EQ(beat(), (std::pair<std::int64_t, std::int64_t>{1, 2}));
}

TEST_F(TabPractice, NoBeatSoundsDuringTheCountIn) {
    tabs->practice().setCountIn(true);
    tabs->setState(tabID, [&] {
        TabState s = state();
        s.cursor = {1, 0, 1};
        return s;
    }());
    playStop();
    ASSERT_TRUE(tabs->playback().isPlaying(tabID));
    EXPECT_EQ(tabs->playback().playingRange().at(tabID), (TabPlayback::Range{1, 1}));
    EXPECT_EQ(beat(), std::nullopt);
    play(1.9);  // a 4/4 bar at 120 lasts 2 s
    EXPECT_EQ(beat(), std::nullopt);
    play(0.6);
    // Measures count in the whole tab, though only its second plays.
    EXPECT_EQ(beat(), (std::pair<std::int64_t, std::int64_t>{1, 1}));
}

TEST_F(TabPractice, ABarLoopStaysInTheCursorsMeasure) {
    tabs->practice().setPracticeLoop(TabLoop::bar());
    playStop();  // the cursor is in the second measure, where typing ended
    EXPECT_EQ(tabs->playback().playingRange().at(tabID), (TabPlayback::Range{1, 1}));
    for (int step = 0; step < 8; ++step) {
        play(0.7);
        ASSERT_TRUE(beat().has_value());
        EXPECT_EQ(beat()->first, 1);
    }
}

TEST_F(TabPractice, AnEditWhilePlayingIsHeardWithoutARestart) {
    playStop();
    play(1.2);
    const auto before = beat();
    const QuarterNotes origin = parts->currentOrigin();
    ASSERT_TRUE(before.has_value());
    run(Kind::up);
    run(TabCommand::digit(9));
    EXPECT_TRUE(tabs->playback().isPlaying(tabID));
    EXPECT_EQ(beat(), before);
    EXPECT_EQ(parts->currentOrigin(), origin);
}

TEST_F(TabPractice, DeletingThePlayingTabStopsIt) {
    playStop();
    ASSERT_TRUE(tabs->playback().isPlaying(tabID));
    tabs->remove(tabID, song());
    settle();
    EXPECT_EQ(parts->playing(), std::nullopt);
    EXPECT_FALSE(metronome->partsPlaying());
}

}  // namespace
}  // namespace cadrillo::testsupport
