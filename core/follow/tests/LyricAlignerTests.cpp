/*
 * Words that a recogniser heard, with their times, are laid onto the written lyrics so that every
 * lyric word gets a time. The tests follow the steps upward: spelling is normalised, pairs of
 * words are scored, the two sequences are matched in order, and the alignment then fills the words
 * that were not heard and rejects heard ones that would tear a line apart. The last test makes up
 * a whole performance with known times, damages it in a regular pattern and measures how close the
 * result comes to the truth.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "core/follow/LyricAligner.h"
#include "core/testing/SampleLyrics.h"

namespace cadrillo {
namespace {

TEST(LyricAligner, NormalizesWords) {
    // Lyrics and recogniser may write a number differently, so digits are spelled out and both
    // sides meet at one form: "21" and "Twenty-one" both give "twentyone". Punctuation is removed,
    // and a word made of nothing else becomes empty. Digits mixed with letters, as in "3rd", stay
    // as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"Twenty-one", "twentyone"},
        {"21", "twentyone"},
        {"100", "onehundred"},
        {"007", "seven"},
        {"Don't", "dont"},
        {"runnin'", "runnin"},
        {"-", ""},
        {"...", ""},
        {"Caf\u00e9!", "caf\u00e9"},
        {"3rd", "3rd"},
        {"\u0663", "\u0663"},
        {"CAPS", "caps"},
        {"99999999999999999999", "99999999999999999999"},  // past 64 bits: digits kept
        {"1,000", "onethousand"},
    };
    for (const auto& [word, normalized] : cases)
        EXPECT_EQ(LyricAligner::normalizedWord(word), normalized) << word;
}

TEST(LyricAligner, ScoresWordPairs) {
    // 2 means equal, 1 close enough to match, and -1 no match.
    struct Case {
        const char *a, *b;
        int score;
    };
    // A near match needs the same first letter. "cat" and "bat" are one change apart, just like
    // "cat" and "cap", yet they do not match, and neither do "knight" and "night". Two empty words
    // do not match either, so punctuation cannot pair up with punctuation.
    const Case cases[] = {
        {"twentyone", "twentyone", 2},
        {"runnin", "running", 1},  // a shared beginning, both longer than 3
        {"cat", "cap", 1},         // distance 1 of 3
        {"cat", "bat", -1},        // first letters differ
        {"", "", -1},
        {"a", "", -1},
        {"run", "running", -1},  // too short for the prefix rule, too far apart
        {"letters", "letter", 1},
        {"morning", "mourning", 1},
        {"knight", "night", -1},
        {"\u00e9t\u00e9", "\u00e9te", 1},  // characters, not bytes
    };
    // Both orders are checked because the score must not depend on which word was written and
    // which was heard.
    for (const auto& c : cases) {
        EXPECT_EQ(LyricAligner::wordScore(c.a, c.b), c.score) << c.a << " " << c.b;
        EXPECT_EQ(LyricAligner::wordScore(c.b, c.a), c.score) << c.b << " " << c.a;
    }
    EXPECT_EQ(LyricAligner::editDistance("kitten", "sitting"), 3u);
    EXPECT_EQ(LyricAligner::editDistance("", "abc"), 3u);
    // A letter and its combining accent count as one character, so this is a single replacement
    // and not a removed code point.
    EXPECT_EQ(LyricAligner::editDistance("e\u0301te", "ete"), 1u);
}

TEST(LyricAligner, MatchesInOrderAndSkipsSubstitutions) {
    using Matches = std::vector<std::optional<std::size_t>>;
    // The result has one entry per lyric word, holding the index of the heard word or nothing.
    EXPECT_EQ(LyricAligner::match({"a", "b"}, {}), (Matches{std::nullopt, std::nullopt}));
    // "big" and "huge" face each other between two matches, but a score of -1 leaves the lyric
    // word open instead of giving it a wrong partner.
    EXPECT_EQ(LyricAligner::match({"hello", "big", "world"}, {"hello", "huge", "world"}),
              (Matches{0, std::nullopt, 2}));
    // Two heard words could go to any two of the three equal lyric words. The expected answer
    // takes the last two.
    EXPECT_EQ(LyricAligner::match({"la", "la", "la"}, {"uh", "la", "la"}),
              (Matches{std::nullopt, 1, 2}));
    // Matching compares words as they are given, so both sides have to be normalised beforehand.
    EXPECT_EQ(LyricAligner::match({"twentyone"}, {LyricAligner::normalizedWord("21")}),
              (Matches{0}));
}

// Every heard word lasts 0.25 s. Filling starts at the end of a heard word, so a word at 1.0 lets
// the next one begin at 1.25.
std::vector<HeardWord> heardAt(std::initializer_list<std::pair<const char*, double>> words) {
    std::vector<HeardWord> out;
    for (const auto& [w, t] : words)
        out.push_back({w, Seconds(t), Seconds(t + 0.25)});
    return out;
}

TEST(LyricAligner, FillsUnheardWords) {
    // Three unheard words of 1, 2 and 3 letters share the 1.2 s between two anchors.
    auto timings = LyricAligner::align("go a be cat now", heardAt({{"go", 1.0}, {"now", 2.45}}));
    ASSERT_EQ(timings.size(), 1u);
    // This refers into the timings, which are assigned anew further down, so it must not be used
    // after that.
    const auto& w = timings[0].words;
    ASSERT_EQ(w.size(), 5u);
    // The gap runs from 1.25, the end of "go", to 2.45. That is 1.2 s for six letters, or 0.2 s a
    // letter, so the three words start at 1.25, 1.45 and 1.85.
    EXPECT_DOUBLE_EQ(w[1].value(), 1.25);
    EXPECT_NEAR((w[2] - w[1]).value(), 0.2, 1e-12);
    EXPECT_NEAR((w[3] - w[2]).value(), 0.4, 1e-12);
    EXPECT_NEAR((w[4] - w[3]).value(), 0.6, 1e-12);
    EXPECT_EQ(timings[0].heard, (std::vector<bool>{true, false, false, false, true}));
    EXPECT_DOUBLE_EQ(timings[0].end.value(), 2.7);

    // An unheard first word never starts before 0.
    timings = LyricAligner::align("oh hello there", heardAt({{"hello", 0.2}, {"there", 0.6}}));
    ASSERT_EQ(timings.size(), 1u);
    // "hello" begins at 0.2, too early to leave a full word's time before it, so the start is held
    // at 0.
    EXPECT_EQ(timings[0].words[0], Seconds(0));
    EXPECT_EQ(timings[0].start, Seconds(0));

    // Only the first word of each line heard, 10 s apart: line 1 runs on at 0.3 s a word.
    timings = LyricAligner::align("one two three\nfour five six",
                                  heardAt({{"one", 1.0}, {"four", 11.0}}));
    ASSERT_EQ(timings.size(), 2u);
    // "two" begins where "one" ends, at 1.25, "three" follows at 1.55 and the line ends at 1.85.
    // Spreading the words up to the next anchor at 11 would stretch the line across the whole
    // break.
    EXPECT_NEAR(timings[0].words[1].value(), 1.25, 1e-12);
    EXPECT_NEAR(timings[0].words[2].value(), 1.55, 1e-12);
    EXPECT_NEAR(timings[0].end.value(), 1.85, 1e-12);
    EXPECT_EQ(timings[1].words[0], Seconds(11.0));
    // The last line unheard after the first word: 0.3 s a word after the word before.
    EXPECT_NEAR(timings[1].words[1].value(), 11.25, 1e-12);
    EXPECT_NEAR(timings[1].words[2].value(), 11.55, 1e-12);
    EXPECT_NEAR(timings[1].end.value(), 11.85, 1e-12);

    // A lyric word of punctuation only is timed by filling.
    timings = LyricAligner::align("wait - for me", heardAt({{"wait", 1}, {"for", 2}, {"me", 3}}));
    ASSERT_EQ(timings.size(), 1u);
    // The dash normalises to nothing and so cannot match a heard word. It still gets an entry,
    // placed at the end of "wait", which keeps the words and the heard flags the same length.
    EXPECT_EQ(timings[0].heard, (std::vector<bool>{true, false, true, true}));
    EXPECT_DOUBLE_EQ(timings[0].words[1].value(), 1.25);
}

TEST(LyricAligner, NothingToAlign) {
    EXPECT_TRUE(LyricAligner::align("", heardAt({{"a", 1}})).empty());
    EXPECT_TRUE(LyricAligner::align("[Chorus]\n\n", heardAt({{"a", 1}})).empty());
    // Without a single match there is no anchor to fill from, so the result is empty and not a set
    // of invented times. The next check reaches the same end with words that were heard but fit
    // nothing.
    EXPECT_TRUE(LyricAligner::align("hello world", {}).empty());
    EXPECT_TRUE(LyricAligner::align("hello world", heardAt({{"xyz", 1}, {"qqq", 2}})).empty());
}

TEST(LyricAligner, LinesFollowTheSharedLineRule) {
    auto timings = LyricAligner::align("[Verse 1]\nHello world\n\n[Chorus]\nLa la la",
                                       heardAt({{"hello", 1}, {"la", 5}}));
    // Headings and blank lines get no entry, so an index here counts sung lines and not lines of
    // the text.
    ASSERT_EQ(timings.size(), 2u);
    EXPECT_EQ(timings[0].line, "Hello world");
    EXPECT_EQ(timings[1].line, "La la la");
    for (const auto& t : timings)
        EXPECT_FALSE(t.fixed);
}

TEST(LyricAligner, AHeardWordCannotPullItsLineSecondsAway) {
    // Four words a line, 0.4 s apart; line 0 at 2 s, line 1 right after it, then a break
    // of ten seconds before line 2 at 16 s.
    const char* lyrics = "walking down the road\ncounting every star\nholding on tonight now";
    // Builds the clean performance with some words changed: a given time moves the word there, and
    // a negative time leaves it out as not heard.
    const auto sung = [](std::initializer_list<std::pair<const char*, double>> changed) {
        std::vector<std::pair<std::string, double>> words{
            {"walking", 2.0},  {"down", 2.4},     {"the", 2.8},  {"road", 3.2},
            {"counting", 3.6}, {"every", 4.0},    {"star", 4.4}, {"holding", 16.0},
            {"on", 16.4},      {"tonight", 16.8}, {"now", 17.2}};
        for (const auto& [word, at] : changed)
            for (auto& w : words)
                if (w.first == word) w.second = at;
        std::vector<HeardWord> heard;
        for (const auto& [word, at] : words)
            if (at >= 0) heard.push_back({word, Seconds(at), Seconds(at + 0.3)});
        // A moved word may pass others, and the aligner should get its words in the order a
        // recogniser would deliver them.
        std::sort(heard.begin(), heard.end(),
                  [](const HeardWord& a, const HeardWord& b) { return a.start < b.start; });
        return heard;
    };
    struct Case {
        const char* name;
        std::vector<HeardWord> heard;
        std::size_t line;
        double start, end;
        std::vector<bool> heardWords;
    };
    // A word far from the rest of its line is treated as unheard and placed again beside its
    // neighbours. "holding" at 9 goes back to 0.3 s before "on", so the line starts at 16.1.
    // "star" at 10 goes to the end of "every" at 4.3, so the line ends at 4.6. In the tie just two
    // words of the line are left, and "counting" at 3.6 wins because the line before ends at 3.5.
    // In the first line "down" at 0.5 is rejected, and two words of 0.3 s before 2.8 give 2.2.
    const Case cases[] = {
        {"a line's first word heard in the break before it",
         sung({{"holding", 9.0}}),
         2,
         16.1,
         17.5,
         {false, true, true, true}},
        {"a line's last word heard in the break after it",
         sung({{"star", 10.0}}),
         1,
         3.6,
         4.6,
         {true, true, false}},
        {"a tie goes to the word nearer where the neighbouring lines put it",
         sung({{"every", -1}, {"star", 10.0}}),
         1,
         3.6,
         4.5,
         {true, false, false}},
        {"the first line's words after a long wait in the intro",
         sung({{"walking", -1}, {"down", 0.5}}),
         0,
         2.2,
         3.5,
         {false, false, true, true}},
        {"nothing moves when every word is where it was sung",
         sung({}),
         2,
         16.0,
         17.5,
         {true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto timings = LyricAligner::align(lyrics, c.heard);
        ASSERT_EQ(timings.size(), 3u);
        const auto& line = timings[c.line];
        // The tolerance is half the length of a heard word, so it allows small differences in
        // filling but not a line that is off by a word.
        EXPECT_NEAR(line.start.value(), c.start, 0.15);
        EXPECT_NEAR(line.end.value(), c.end, 0.15);
        EXPECT_EQ(line.heard, c.heardWords);
    }

    // A slow song keeps its pace: words 1.5 s apart, every one heard.
    std::vector<HeardWord> slow;
    double t = 1;
    for (const char* word : {"walking", "down", "the", "road", "counting", "every", "star"}) {
        // Each word ends 0.3 s before the next starts. Even spacing this wide must not look like a
        // stray word.
        slow.push_back({word, Seconds(t), Seconds(t + 1.2)});
        t += 1.5;
    }
    const auto slowTimings = LyricAligner::align(lyrics, slow);
    // The last line was not heard at all but still gets an entry.
    ASSERT_EQ(slowTimings.size(), 3u);
    EXPECT_EQ(slowTimings[0].heard, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(slowTimings[1].heard, (std::vector<bool>{true, true, true}));
}

// A song sung with known word times, heard with the faults a recogniser makes.
struct SungSong {
    std::string lyrics;
    // There is one list per line that the aligner counts as sung, so an index here fits its result
    // directly.
    std::vector<std::vector<double>> truth;  // word starts per lyric line
    std::vector<HeardWord> heard;
    std::size_t unheardLine = 0;
};

SungSong singWithFaults() {
    SungSong song;
    song.lyrics = testsupport::sampleLyrics;
    // The test looks at the lines on both sides of this one, so the sample needs at least eight
    // lyric lines.
    song.unheardLine = 6;
    // These keys are words as written in the lyrics, while the keys of the next map are
    // normalised. The look-ups below use the matching form for each.
    const std::map<std::string, std::string> digits{{"Twenty-one", "21"}, {"Seven", "7"}};
    const std::map<std::string, std::string> homophones{
        {"road", "rode"},  {"night", "knight"}, {"your", "you're"}, {"close", "clothes"},
        {"knows", "nose"}, {"rain", "reign"},   {"by", "buy"},      {"home", "hum"},
        {"the", "a"},      {"all", "awl"},      {"town", "down"},   {"light", "lite"}};
    // Every fifth word is dropped, swapped for a near-homophone or split, in turn.
    std::size_t counted = 0;
    const auto lines = LyricAligner::lyricLines(song.lyrics);
    double t = 1.5;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        std::vector<double> starts;
        for (const auto& word : LyricAligner::words(lines[l])) {
            // The true start is noted before a fault is chosen, so words that are dropped or
            // swapped still have one.
            starts.push_back(t);
            const double end = t + 0.35;
            std::string spoken = LyricAligner::normalizedWord(word);
            if (auto d = digits.find(word); d != digits.end()) spoken = d->second;
            const std::size_t k = counted++;
            // Of each five words the third is faulty, and the kind of fault rotates: word 2 is
            // dropped, word 7 swapped, word 12 split, word 17 dropped again. 3 means heard as
            // sung.
            const int f = k % 5 == 2 ? static_cast<int>((k / 5) % 3) : 3;
            // Splitting a word of one letter would give an empty half, so it is dropped instead.
            // Time and count still move on.
            if (l == song.unheardLine || f == 0 || (f == 2 && spoken.size() < 2)) {
                // not heard
            } else if (f == 1) {
                // A word outside the table gets a different last letter if it is longer than 3,
                // and a shorter one is left right.
                auto h = homophones.find(spoken);
                std::string swapped = spoken;
                if (h != homophones.end())
                    swapped = h->second;
                else if (swapped.size() > 3)
                    swapped.back() = swapped.back() == 'e' ? 'a' : 'e';
                song.heard.push_back({swapped, Seconds(t), Seconds(end)});
            } else if (f == 2) {
                const std::size_t half = spoken.size() / 2;
                // The halves leave 0.01 s between them and together fill the 0.35 s of the whole
                // word.
                song.heard.push_back({spoken.substr(0, half), Seconds(t), Seconds(t + 0.17)});
                song.heard.push_back({spoken.substr(half), Seconds(t + 0.18), Seconds(end)});
            } else {
                song.heard.push_back({spoken, Seconds(t), Seconds(end)});
            }
            t += 0.4;
        }
        song.truth.push_back(std::move(starts));
        t += l == 3 || l == 7 ? 6.0 : 1.2;  // breaks between sections
    }
    // Breath noises the recogniser took for words.
    song.heard.insert(song.heard.begin() + 10, HeardWord{"uh", Seconds(5.1), Seconds(5.2)});
    // The noise above is inserted at a constant position and time that do not follow the lyrics,
    // so check both when the sample or the pattern of faults changes.
    song.heard.push_back({"yeah", Seconds(t), Seconds(t + 0.3)});
    return song;
}

TEST(LyricAligner, PlacesHeardLinesOfAFaultySongWithinAThirdOfASecond) {
    const SungSong song = singWithFaults();
    const auto timings = LyricAligner::align(song.lyrics, song.heard);
    // The line nobody heard is included: it has to be placed too, not left out.
    ASSERT_EQ(timings.size(), song.truth.size());
    double worst = 0;
    for (std::size_t l = 0; l < timings.size(); ++l) {
        const auto& timing = timings[l];
        ASSERT_EQ(timing.words.size(), song.truth[l].size()) << l;
        ASSERT_EQ(timing.heard.size(), timing.words.size()) << l;
        // Filled and heard words together must not run backwards. Equal starts are allowed.
        for (std::size_t w = 1; w < timing.words.size(); ++w)
            EXPECT_LE(timing.words[w - 1], timing.words[w]) << l;
        const bool anyHeard =
            std::find(timing.heard.begin(), timing.heard.end(), true) != timing.heard.end();
        if (l == song.unheardLine) {
            EXPECT_FALSE(anyHeard);
            continue;
        }
        ASSERT_TRUE(anyHeard) << l;
        // Words start 0.4 s apart, so 0.3 s is tight enough to catch a line that is placed one
        // word too early or too late.
        EXPECT_NEAR(timing.start.value(), song.truth[l].front(), 0.3) << timing.line;
        worst = std::max(worst, std::abs(timing.start.value() - song.truth[l].front()));
    }
    // The largest error goes into the test report, so a slow loss of accuracy can be seen before
    // the limit is reached.
    RecordProperty("worstLineStart", std::to_string(worst));

    // The unheard line lies between its neighbours, its words spread by their lengths.
    const auto& gap = timings[song.unheardLine];
    // The lower bound is the start of the last word before the gap, not its end.
    EXPECT_GE(gap.start, timings[song.unheardLine - 1].words.back());
    EXPECT_LE(gap.end, timings[song.unheardLine + 1].start);
    const auto words = LyricAligner::words(gap.line);
    // Each step compares two neighbouring intervals, which needs three words. Writing the limit as
    // w + 2 keeps the unsigned count from wrapping on a short line.
    for (std::size_t w = 0; w + 2 < gap.words.size(); ++w) {
        // Sharing by length means the same time per letter for each word. The divisor is the
        // normalised length, so the words compared here need at least one letter or digit.
        const double perLetter = (gap.words[w + 1] - gap.words[w]).value() /
                                 static_cast<double>(LyricAligner::normalizedWord(words[w]).size());
        const double nextPerLetter =
            (gap.words[w + 2] - gap.words[w + 1]).value() /
            static_cast<double>(LyricAligner::normalizedWord(words[w + 1]).size());
        EXPECT_NEAR(perLetter, nextPerLetter, 1e-9) << w;
    }
}

}  // namespace
}  // namespace cadrillo
