// The key strip's reading of the chords card on fake time, its caption, and the marked
// chord sheet's lines (margin markers, tinted outside chords and their help).

#include <gtest/gtest.h>

#include <memory>

#include "app/base/ManualClock.h"
#include "app/songtools/ChordSheetMarkup.h"
#include "app/songtools/KeyStripModel.h"

using namespace cadrillo;
using namespace std::chrono_literals;

namespace {

// C major with Fm and Bb borrowed from C minor on its second line.
const char* twoOutside = "C Am F G C\nC Fm Bb C\nC F G C";

TEST(KeyStripModel, ReadsTheTextHalfASecondAfterItsLastChange) {
    auto clock = std::make_shared<ManualClock>();
    KeyStripModel strip(clock);
    int noChords = 0;
    QObject::connect(&strip, &KeyStripModel::noChordsFound, [&] { ++noChords; });
    strip.start();
    clock->advance(500ms);
    EXPECT_FALSE(strip.analysis());
    EXPECT_EQ(noChords, 1);

    std::string typed;
    for (const char key : std::string("Em C G D")) {
        typed += key;
        strip.setText(typed);
        clock->advance(300ms);
        EXPECT_FALSE(strip.analysis()) << "read while still typing: " << typed;
    }
    clock->advance(199ms);
    EXPECT_FALSE(strip.analysis());
    clock->advance(1ms);
    ASSERT_TRUE(strip.analysis());
    EXPECT_EQ(strip.keyLine(), "E minor");
    EXPECT_EQ(strip.caption(), "(a guess)");
    EXPECT_EQ(strip.analysis()->chordCount, 4);

    // Until the next pause the strip keeps the last reading.
    strip.setText("");
    clock->advance(499ms);
    EXPECT_TRUE(strip.analysis());
    clock->advance(1ms);
    EXPECT_FALSE(strip.analysis());
    EXPECT_EQ(noChords, 2);

    // A stopped strip reads nothing; a started one reads the newest text.
    strip.stop();
    strip.setText("Em C G D");
    clock->advance(2s);
    EXPECT_FALSE(strip.analysis());
    strip.start();
    clock->advance(500ms);
    EXPECT_TRUE(strip.analysis());
}

// The card's text as first read from its file shows its key at once, shown or not yet;
// what is typed after, or read again, waits for the pause, and the same text read back
// after a save keeps the wait it is in.
TEST(KeyStripModel, TheTextFirstReadFromTheFileIsReadAtOnce) {
    auto clock = std::make_shared<ManualClock>();
    KeyStripModel strip(clock);
    strip.setReadText("Em C G D");
    ASSERT_TRUE(strip.analysis());
    EXPECT_EQ(strip.keyLine(), "E minor");
    strip.start();
    EXPECT_FALSE(strip.isWaiting()) << "read already";

    strip.setText("C F G C");
    strip.setReadText("C F G C");
    EXPECT_TRUE(strip.isWaiting());
    EXPECT_EQ(strip.keyLine(), "E minor");
    clock->advance(500ms);
    EXPECT_EQ(strip.keyLine(), "C major");

    // Changed in another program and read again: after the pause.
    strip.setReadText("");
    EXPECT_TRUE(strip.analysis());
    clock->advance(500ms);
    EXPECT_FALSE(strip.analysis());
}

TEST(KeyStripModel, TheCaptionCountsTheOutsideChords) {
    auto clock = std::make_shared<ManualClock>();
    struct Case {
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {"C F G C\nC F Fm C\nC Am F G", "(a guess) \u00B7 1 outside chord"},
        {twoOutside, "(a guess) \u00B7 2 outside chords"},
        {"C Am F G C\nC Fm Bb C\nC Am D7 G\nC F G C", "(a guess) \u00B7 3 outside chords"},
        {"C F G C", "(a guess)"},
    };
    for (const Case& c : cases) {
        KeyStripModel strip(clock);
        strip.setText(c.text);
        strip.start();
        clock->advance(500ms);
        ASSERT_TRUE(strip.analysis()) << c.text;
        EXPECT_EQ(strip.caption(), c.caption) << c.text;
        EXPECT_EQ(strip.keyLine(), "C major") << c.text;
    }
}

TEST(ChordSheetMarkup, MarksKeyChangesInTheMarginAndTintsOutsideChords) {
    using Line = ChordSheetMarkup::Line;
    struct Case {
        const char* name;
        std::string text;
        std::vector<Line> lines;
    };
    // A verse in C major, then a bridge in A major.
    const std::string bridge = "[Verse]\nC F G C\nC F G C\n[Bridge]\nA D E A\nA D E A";
    const std::vector<Line> bridgeLines{{"[Verse]", "", {}, ""},
                                        {"C F G C", "", {}, ""},
                                        {"C F G C", "", {}, ""},
                                        {"[Bridge]", "", {}, ""},
                                        {"A D E A", "\u25B8 A major", {}, ""},
                                        {"A D E A", "", {}, ""}};
    const auto then = [](std::vector<Line> lines, const std::vector<Line>& more) {
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    const std::vector<Case> cases{
        {"two outside chords on one line",
         twoOutside,
         {{"C Am F G C", "", {}, ""},
          {"C Fm Bb C",
           "",
           {{2, 4}, {5, 7}},
           "Fm: iv in C major, borrowed from C minor\nBb: bVII in C major, borrowed from C minor"},
          {"C F G C", "", {}, ""}}},
        {"a blank line keeps a line's height",
         "C F G C\n\nC F G C\n",
         {{"C F G C", "", {}, ""}, {" ", "", {}, ""}, {"C F G C", "", {}, ""}, {" ", "", {}, ""}}},
        {"a span and the return of the main key", bridge + "\n[Chorus]\nC F G C",
         then(bridgeLines, {{"[Chorus]", "", {}, ""}, {"C F G C", "\u25C2 C major", {}, ""}})},
        {"a span that runs to the last chord", bridge, bridgeLines},
        {"two spans in a row", bridge + "\n[Solo]\nEb Ab Bb Eb\nEb Ab Bb Eb\n[Chorus]\nC F G C",
         then(bridgeLines, {{"[Solo]", "", {}, ""},
                            {"Eb Ab Bb Eb", "\u25B8 Eb major", {}, ""},
                            {"Eb Ab Bb Eb", "", {}, ""},
                            {"[Chorus]", "", {}, ""},
                            {"C F G C", "\u25C2 C major", {}, ""}})},
        {"markers on one line stand side by side",
         "C  Eb  Bb  C",
         {{"C  Eb  Bb  C", "\u25B8 Eb major \u25C2 C major", {}, ""}}},
        {"no chords", "Just words\n", {{"Just words", "", {}, ""}, {" ", "", {}, ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChordSheetMarkup::of(c.text).lines, c.lines) << c.name;
}

TEST(ChordSheetMarkup, PassesOverOutsideChordsTheSheetDoesNotHave) {
    const ChordSheet sheet(twoOutside);
    const auto analysis = KeyFinder::analyze(sheet);
    ASSERT_TRUE(analysis);
    auto outside = analysis->outsideChords;
    outside.push_back({99, analysis->key, "IX", "made up"});
    outside.push_back({-1, analysis->key, "IX", "made up"});
    const auto byLine = ChordSheetMarkup::outsideChordsByLine(sheet, outside);
    ASSERT_EQ(byLine.size(), 1u);
    ASSERT_EQ(byLine.at(1).size(), 2u);
    EXPECT_EQ(byLine.at(1)[0], analysis->outsideChords[0]);
}

}  // namespace
