// What practising a tab sounds like through the parts model's player and the real guitar
// sound, rendered offline: chords of several strings at once stay below full scale, and a
// loop started after a stop begins as cleanly as the first time, with nothing before its
// first note.

#include <algorithm>
#include <cmath>

#include "app/tabs/tests/TabsFixture.h"

namespace cadrillo::testsupport {
namespace {

using Kind = TabCommand::Kind;

// Peak, RMS (in dBFS) and samples at or above 0.99 over both channels.
struct Level {
    double peakDB = -200;
    double rmsDB = -200;
    std::size_t nearCeiling = 0;
};

Level levelOf(const Rendered& out) {
    double peak = 0, squares = 0;
    std::size_t count = 0;
    Level level;
    for (const auto* channel : {&out.left, &out.right}) {
        for (const float s : *channel) {
            const double a = std::abs(static_cast<double>(s));
            peak = std::max(peak, a);
            squares += a * a;
            if (a >= 0.99) ++level.nearCeiling;
        }
        count += channel->size();
    }
    if (peak > 0) level.peakDB = 20 * std::log10(peak);
    if (squares > 0) level.rmsDB = 10 * std::log10(squares / static_cast<double>(count));
    return level;
}

class TabSound : public TabsTest {
  protected:
    // The tab's measures replaced by the text's, as another writer would, and read again.
    void writeMeasures(std::string_view measures) {
        TabPart part = stored();
        part.measures = TabFile::read("cadrillo-tab 1\n\n" + std::string(measures)).measures;
        writeOutside(part);
        refresh();
    }
    void moveCursorTo(int measure, int beat) {
        tabs->setState(tabID, [&] {
            TabState s = state();
            s.cursor = {measure, beat, 1};
            return s;
        }());
    }
    void playStop() { run(Kind::playStop); }
};

TEST_F(TabSound, ChordsOfSeveralStringsKeepHeadroom) {
    struct Case {
        const char* name;
        const char* measures;
    };
    const Case cases[] = {
        {"six-string chords",
         "| 1\n4 6:0 5:2 4:2 3:1 2:0 1:0\n4 6:3 5:2 4:0 3:0 2:0 1:3\n"
         "4 5:0 4:2 3:2 2:2 1:0\n4 4:0 3:2 2:3 1:2\n"
         "| 2\n8 6:0 5:2 4:2 3:1 2:0 1:0\n8 6:0 5:2 4:2 3:1 2:0 1:0\n"
         "8 6:3 5:2 4:0 3:0 2:0 1:3\n8 6:3 5:2 4:0 3:0 2:0 1:3\n"
         "2 6:0 5:2 4:2 3:1 2:0 1:0\n"},
        {"chords left ringing",
         "| 1\n4 lr 6:0 5:2 4:2 3:1 2:0 1:0\n4 lr 6:3 5:2 4:0 3:0 2:0 1:3\n"
         "4 lr 5:0 4:2 3:2 2:2 1:0\n4 lr 6:0 5:2 4:2 3:1 2:0 1:0\n"},
        {"power chords on the low strings",
         "| 1\n8 6:0 5:2 4:2\n8 6:0 5:2 4:2\n8 6:3 5:5 4:5\n8 6:3 5:5 4:5\n"
         "8 6:5 5:7 4:7\n8 6:5 5:7 4:7\n4 6:0 5:2 4:2\n"},
    };
    for (const Case& c : cases) {
        writeMeasures(c.measures);
        moveCursorTo(0, 0);
        playStop();
        ASSERT_TRUE(tabs->playback().isPlaying(tabID)) << c.name;
        const Level level = levelOf(play(6));
        playStop();
        EXPECT_LT(level.peakDB, -1.0) << c.name;
        EXPECT_EQ(level.nearCeiling, 0u) << c.name;
        EXPECT_GT(level.peakDB, -30.0) << c.name << ": it is heard";
    }
}

TEST_F(TabSound, ALoopStartedAfterAStopBeginsAsItDoesTheFirstTime) {
    // A low E in the first bar, a high one in the second.
    writeMeasures("| 1\n1 6:0\n| 2\n4 1:12\n4 1:12\n4 1:12\n4 1:12\n");
    tabs->practice().setPracticeLoop(TabLoop::bar());
    moveCursorTo(1, 0);
    playStop();
    const Rendered first = play(0.5);
    playStop();

    // The whole tab from its start, stopped while the low E rings.
    tabs->practice().setPracticeLoop(TabLoop::whole());
    moveCursorTo(0, 0);
    playStop();
    ASSERT_GT(levelOf(play(1.2)).peakDB, -40.0) << "the low E sounds";
    playStop();

    tabs->practice().setPracticeLoop(TabLoop::bar());
    moveCursorTo(1, 0);
    playStop();
    const Rendered again = play(0.5);
    playStop();
    ASSERT_EQ(again.left.size(), first.left.size());
    double worst = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < first.left.size(); ++i) {
        const double d = std::max(std::abs(first.left[i] - again.left[i]),
                                  std::abs(first.right[i] - again.right[i]));
        if (d > worst) worst = d, at = i;
    }
    EXPECT_LT(worst, 1e-4) << "first differs at frame " << at;
}

TEST_F(TabSound, NothingSoundsBeforeTheLoopsFirstNote) {
    // A low E ringing through the first bar; the second rests a beat before its first note.
    writeMeasures("| 1\n1 6:0\n| 2\n4\n4 1:12\n4 1:12\n4 1:12\n");
    const double beat = 60.0 / static_cast<double>(song().meta.bpm.value_or(MeterBPM(120)).value());
    const auto loopBarTwice = [&](const char* when) {
        tabs->practice().setPracticeLoop(TabLoop::bar());
        moveCursorTo(1, 0);
        playStop();
        ASSERT_TRUE(tabs->playback().isPlaying(tabID))
            << when << ": " << parts->errorMessage().value_or(QString()).toStdString();
        // Short of the note by a little, for the render's block.
        EXPECT_LT(levelOf(play(beat - 0.02)).peakDB, -80.0) << when << ": the rest is silent";
        EXPECT_GT(levelOf(play(0.3)).peakDB, -40.0) << when << ": its first note sounds";
        playStop();
    };
    loopBarTwice("first");
    // The whole tab from its start, stopped while the low E rings.
    tabs->practice().setPracticeLoop(TabLoop::whole());
    moveCursorTo(0, 0);
    playStop();
    ASSERT_GT(levelOf(play(1.2)).peakDB, -40.0) << "the low E sounds";
    playStop();
    loopBarTwice("after the low E");
}

}  // namespace
}  // namespace cadrillo::testsupport
