/*
 * Checks how drum groove text is decoded, first on small hand-written strings and then on the
 * stored library. Records are split by # into a header, a colon and bars split by |, and a bar is
 * read as five-character hits that become a voice, step, velocity and offset. Damaged hits are
 * dropped quietly, as the small tests fix in detail. The library tests therefore compare raw
 * character counts with decoded hits, so that a typo in the stored text shows up.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/drums/GrooveLibrary.h"
#include "core/text/Split.h"

namespace cadrillo {
namespace {

using S = DrummerStyle;
using V = DrumVoice;

// The header is two characters of complexity, two of intensity, a lead letter and the tempo, so
// 1981h065 gives 19, 81, hi-hat and 65. An unknown lead letter falls back to the hi-hat, and an
// unreadable or absent tempo becomes 0. Unreadable complexity or intensity, a tempo cut short as
// in 1234h12, or an empty body rejects the whole record.
TEST(GroovePhrase, Headers) {
    struct Case {
        const char* record;
        bool parses;
        std::int64_t complexity, intensity, bpm;
        HandLead lead;
    };
    const Case cases[] = {
        {"1981h065:k0...", true, 19, 81, 65, HandLead::hiHat},
        {"3947c102:k03de", true, 39, 47, 102, HandLead::cymbals},
        {"0099t:k0...", true, 0, 99, 0, HandLead::toms},
        {"1234x12a:k0...", true, 12, 34, 0, HandLead::hiHat},
        {"::5050c120:k0...", true, 50, 50, 120, HandLead::cymbals},
        {"+1-2h100:k0...", true, 1, -2, 100, HandLead::hiHat},
        {"12ab h:k0...", false, 0, 0, 0, HandLead::hiHat},
        {"1234h12:k0...", false, 0, 0, 0, HandLead::hiHat},
        {"1234h065:", false, 0, 0, 0, HandLead::hiHat},
        {"1234h065", false, 0, 0, 0, HandLead::hiHat},
        {"+-34h065:k0...", false, 0, 0, 0, HandLead::hiHat},
        {"", false, 0, 0, 0, HandLead::hiHat},
    };
    for (const auto& c : cases) {
        auto p = GroovePhrase::parse(c.record);
        ASSERT_EQ(p.has_value(), c.parses) << c.record;
        if (!p) continue;
        EXPECT_EQ(p->complexity, c.complexity) << c.record;
        EXPECT_EQ(p->intensity, c.intensity) << c.record;
        EXPECT_EQ(p->bpm, MeterBPM(c.bpm)) << c.record;
        EXPECT_EQ(p->lead, c.lead) << c.record;
    }
}

// Empty bars of a phrase are kept, unlike empty pieces of a fill text: the gap in || and the end
// after the last | both count, which gives four bars.
TEST(GroovePhrase, Bars) {
    auto p = GroovePhrase::parse("1010h090:k070i||s46bi:x|");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->bars.size(), 4u);
    EXPECT_EQ(p->bars[0], (std::vector<GrooveHit>{{V::kick, 0, 112, 0}}));
    EXPECT_TRUE(p->bars[1].empty());
    // The body keeps a later ":"; "s46bi:x" holds one hit and a short rest.
    EXPECT_EQ(p->bars[2], (std::vector<GrooveHit>{{V::snare, 4, 107, 0}}));
    EXPECT_TRUE(p->bars[3].empty());
}

// A hit is a voice letter, one hex digit of step, two hex digits of velocity and an offset letter
// counted in sixteenths from i. So hA40a is step 10, velocity 64 and offset -8 / 16 = -0.5, while
// q gives 0.5. A group that fails in one field is skipped whole and reading goes on at the next
// group of five.
TEST(GrooveLibrary, ParseBar) {
    struct Case {
        const char* what;
        const char* bar;
        std::vector<GrooveHit> hits;
    };
    // Groups are counted in characters, not bytes: an accented letter of two bytes is one
    // character, and so is a carriage return with its line feed. Counting bytes would shift the
    // s46bi that follows out of its group and lose the snare.
    const Case cases[] = {
        {"a short bar", "k07", {}},
        {"thirteen characters give two hits",
         "k070is46bih65",
         {{V::kick, 0, 112, 0}, {V::snare, 4, 107, 0}}},
        {"an unknown letter is skipped", "z070is46bi", {{V::snare, 4, 107, 0}}},
        {"a step that is no digit", "kg70is46bi", {{V::snare, 4, 107, 0}}},
        {"a velocity that is no number", "k07zis46bi", {{V::snare, 4, 107, 0}}},
        {"a lone sign", "k-70is4+zi", {}},
        {"a signed zero", "k0-0i", {{V::kick, 0, 0, 0}}},
        {"a signed velocity", "k0-fis4+5i", {{V::kick, 0, -15, 0}, {V::snare, 4, 5, 0}}},
        {"an offset that is not ASCII", "k070\xc3\xa9s46bi", {{V::snare, 4, 107, 0}}},
        {"a letter that is not ASCII",
         "\xc3\xa9"
         "070is46bi",
         {{V::snare, 4, 107, 0}}},
        {"a line break is one character",
         "k070i\r\n1234s46bi",
         {{V::kick, 0, 112, 0}, {V::snare, 4, 107, 0}}},
        {"uppercase and lowercase steps",
         "hA40ahb40q",
         {{V::closedHat, 10, 64, -0.5}, {V::closedHat, 11, 64, 0.5}}},
        {"hits at one step are all kept",
         "s060js060j",
         {{V::snare, 0, 96, 0.0625}, {V::snare, 0, 96, 0.0625}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GrooveLibrary::parseBar(c.bar), c.hits) << c.what;

    // Letters are case-sensitive: s in the bars above is the snare, S the side stick. The five
    // voices in the loop have no letter, so no letter in a bar can name them.
    const auto& letters = GrooveLibrary::voiceLetters();
    EXPECT_EQ(letters.size(), 16u);
    EXPECT_EQ(letters.at('S'), V::sideStick);
    EXPECT_EQ(letters.at('P'), V::pedalHat);
    EXPECT_EQ(letters.at('C'), V::crash2);
    EXPECT_EQ(letters.at('n'), V::china);
    EXPECT_EQ(letters.at('b'), V::rideBell);
    for (auto v : {V::clap, V::tambourine, V::cowbell, V::shaker, V::rideCrash})
        EXPECT_TRUE(
            std::none_of(letters.begin(), letters.end(), [&](auto& e) { return e.second == v; }));
}

// The two parsers treat bad pieces differently. The unreadable record "bad" vanishes from the
// phrases, but a fill whose only hit is invalid stays as an empty fill, so zzzzz still takes index
// 1.
TEST(GrooveLibrary, TextsAreSplitIntoRecordsAndFills) {
    auto phrases = GrooveLibrary::parsePhrases("#1010h090:k070i##bad#2020c100:s46bi#");
    ASSERT_EQ(phrases.size(), 2u);
    EXPECT_EQ(phrases[1].complexity, 20);
    auto fills = GrooveLibrary::parseFills("|s060j||zzzzz|k070i|");
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_TRUE(fills[1].empty());
}

// Expected figures for one style's stored phrases. hiHat and cymbals count phrases by lead and add
// up to records, as in 23 + 13 = 36 for rock. Adding a phrase changes its row here and the phrase
// total checked at the end.
struct StyleShape {
    S style;
    std::size_t records, hiHat, cymbals;
    std::int64_t slowest, fastest;
};

constexpr StyleShape shapes[] = {
    {S::rock, 36, 23, 13, 50, 145},  {S::indie, 36, 29, 7, 60, 145},
    {S::pop, 36, 31, 5, 50, 148},    {S::dance, 12, 12, 0, 120, 137},
    {S::funk, 36, 27, 9, 81, 112},   {S::rnb, 36, 33, 3, 80, 148},
    {S::hipHop, 28, 23, 5, 67, 90},  {S::jazz, 24, 9, 15, 93, 290},
    {S::brushes, 10, 4, 6, 93, 290}, {S::lofi, 16, 15, 1, 67, 90},
    {S::punk, 36, 16, 20, 50, 128},  {S::heavy, 36, 16, 20, 50, 128},
};

TEST(GrooveLibrary, StoredShapePerStyle) {
    std::size_t characters = 0, phraseCount = 0, fillCount = 0;
    for (const auto& shape : shapes) {
        const auto name = enumName(shape.style);
        const auto [phraseText, fillText] = GrooveLibrary::texts(shape.style);
        characters += phraseText.size();
        const auto& phrases = GrooveLibrary::phrases(shape.style);
        phraseCount += phrases.size();
        // Nothing dropped: one phrase per record, one hit per five characters.
        const auto records = text::splitDroppingEmpty(phraseText, '#');
        ASSERT_EQ(records.size(), phrases.size()) << name;
        EXPECT_EQ(phrases.size(), shape.records) << name;
        std::size_t hiHat = 0, cymbals = 0;
        std::int64_t slowest = 1000, fastest = 0;
        std::int64_t lowC = 99, highC = 0, lowI = 99, highI = 0;
        for (std::size_t i = 0; i < phrases.size(); ++i) {
            const auto& p = phrases[i];
            const auto colon = records[i].find(':');
            EXPECT_EQ(colon, 8u) << name << " " << i;
            const auto bars = text::splitDroppingEmpty(records[i].substr(colon + 1), '|');
            ASSERT_EQ(p.bars.size(), 4u) << name << " " << i;
            ASSERT_EQ(bars.size(), 4u) << name << " " << i;
            const char lead = records[i][4];
            // Read from the raw text because the parser turns an unknown lead letter into the
            // hi-hat, so a typo would not show in p.lead.
            EXPECT_TRUE(lead == 'h' || lead == 'c') << name << " " << i;
            (p.lead == HandLead::hiHat ? hiHat : cymbals) += 1;
            slowest = std::min(slowest, p.bpm.value());
            fastest = std::max(fastest, p.bpm.value());
            lowC = std::min(lowC, p.complexity);
            highC = std::max(highC, p.complexity);
            lowI = std::min(lowI, p.intensity);
            highI = std::max(highI, p.intensity);
            for (std::size_t b = 0; b < 4; ++b) {
                // parseBar drops bad groups and a short remainder without reporting them. Only
                // both checks together show that nothing was lost: 50 characters leave no
                // remainder and must give 10 hits.
                EXPECT_EQ(bars[b].size() % 5, 0u) << name << " " << i;
                EXPECT_EQ(p.bars[b].size(), bars[b].size() / 5) << name << " " << i;
                EXPECT_GE(p.bars[b].size(), 10u) << name << " " << i;
                EXPECT_LE(p.bars[b].size(), 36u) << name << " " << i;
                std::int64_t lastStep = 0;
                for (const auto& hit : p.bars[b]) {
                    EXPECT_GE(hit.velocity, 5);
                    EXPECT_LE(hit.velocity, 127);
                    EXPECT_LE(std::abs(hit.offset), 0.5);
                    // Steps may repeat, since several voices can hit together, but they must not
                    // go back within a bar. Fills get no such check.
                    EXPECT_GE(hit.step, lastStep) << name << " " << i;
                    lastStep = hit.step;
                    // Triplet styles write four beats of three steps.
                    if (swings(shape.style)) {
                        EXPECT_LT(hit.step, 12) << name;
                    }
                }
            }
        }
        EXPECT_EQ(hiHat, shape.hiHat) << name;
        EXPECT_EQ(cymbals, shape.cymbals) << name;
        EXPECT_EQ(slowest, shape.slowest) << name;
        EXPECT_EQ(fastest, shape.fastest) << name;
        EXPECT_EQ(lowC, 0) << name;
        EXPECT_EQ(highC, 99) << name;
        EXPECT_EQ(lowI, 0) << name;
        EXPECT_EQ(highI, 99) << name;

        const auto& fills = GrooveLibrary::fills(shape.style);
        const auto fillBars = text::splitDroppingEmpty(fillText, '|');
        EXPECT_EQ(fills.size(), 40u) << name;
        ASSERT_EQ(fillBars.size(), fills.size()) << name;
        fillCount += fills.size();
        for (std::size_t i = 0; i < fills.size(); ++i) {
            EXPECT_EQ(fills[i].size(), fillBars[i].size() / 5) << name << " fill " << i;
            EXPECT_EQ(fillBars[i].size() % 5, 0u) << name << " fill " << i;
            EXPECT_GE(fills[i].size(), 4u) << name << " fill " << i;
            EXPECT_LE(fills[i].size(), 43u) << name << " fill " << i;
            for (const auto& hit : fills[i]) {
                EXPECT_GE(hit.velocity, 5);
                EXPECT_LE(hit.velocity, 127);
                EXPECT_LE(std::abs(hit.offset), 0.5);
                if (swings(shape.style)) {
                    EXPECT_LT(hit.step, 12) << name;
                }
            }
        }
    }
    EXPECT_EQ(phraseCount, 342u);
    EXPECT_EQ(fillCount, 480u);

    // Ten fill texts: jazz and brushes share one, punk and heavy another.
    std::set<const char*> fillTexts;
    // The set holds pointers, so it tells texts apart by address and not by content. A text shared
    // by two styles is added to characters once, and twelve styles with two sharing pairs leave
    // ten texts.
    for (auto style : DrummerStyles::all)
        if (auto fills = GrooveLibrary::texts(style).second; !fills.empty()) {
            if (fillTexts.insert(fills.data()).second) characters += fills.size();
        }
    EXPECT_EQ(fillTexts.size(), 10u);
    EXPECT_EQ(GrooveLibrary::texts(S::jazz).second, GrooveLibrary::texts(S::brushes).second);
    EXPECT_EQ(GrooveLibrary::texts(S::punk).second, GrooveLibrary::texts(S::heavy).second);
    EXPECT_NE(GrooveLibrary::texts(S::rock).second, GrooveLibrary::texts(S::indie).second);
    EXPECT_GT(characters, 140000u);
    EXPECT_LT(characters, 180000u);
}

// Math rock keeps its key in the phrase table with an empty list, so a lookup finds no phrases
// instead of no entry. It is the thirteenth style beside the twelve in shapes.
TEST(GrooveLibrary, MathRockHasNone) {
    EXPECT_TRUE(GrooveLibrary::texts(S::mathRock).first.empty());
    EXPECT_TRUE(GrooveLibrary::texts(S::mathRock).second.empty());
    EXPECT_TRUE(GrooveLibrary::phrases(S::mathRock).empty());
    EXPECT_TRUE(GrooveLibrary::fills(S::mathRock).empty());
    EXPECT_EQ(GrooveLibrary::phrases().size(), 13u);
    EXPECT_EQ(GrooveLibrary::fills().size(), 13u);
    EXPECT_TRUE(GrooveLibrary::phrases().at(S::mathRock).empty());
    // Built once: the same tables on every read.
    EXPECT_EQ(&GrooveLibrary::phrases(), &GrooveLibrary::phrases());
    EXPECT_EQ(GrooveLibrary::build().first, GrooveLibrary::phrases());
}

TEST(GrooveLibrary, DecodedExamples) {
    const auto rockText = GrooveLibrary::texts(S::rock).first;
    // In k736g the kick falls on step 7 with velocity hex 36 = 54, and g lies two letters before
    // i, so the offset is -2 / 16 = -0.125.
    EXPECT_TRUE(rockText.starts_with("1981h065:P036ih060ik070ih257ih45dis46bih659ik736g"));
    const auto& rock = GrooveLibrary::phrases(S::rock).front();
    EXPECT_EQ(rock.complexity, 19);
    EXPECT_EQ(rock.intensity, 81);
    EXPECT_EQ(rock.lead, HandLead::hiHat);
    EXPECT_EQ(rock.bpm, MeterBPM(65));
    const std::vector<GrooveHit> rockStart{{V::pedalHat, 0, 54, 0},  {V::closedHat, 0, 96, 0},
                                           {V::kick, 0, 112, 0},     {V::closedHat, 2, 87, 0},
                                           {V::closedHat, 4, 93, 0}, {V::snare, 4, 107, 0},
                                           {V::closedHat, 6, 89, 0}, {V::kick, 7, 54, -0.125}};
    // This form of std::equal reads as many hits from the bar as rockStart holds, so the bar needs
    // at least eight. StoredShapePerStyle asks for ten.
    EXPECT_TRUE(std::equal(rockStart.begin(), rockStart.end(), rock.bars[0].begin()));

    const auto& jazz = GrooveLibrary::phrases(S::jazz).front();
    EXPECT_EQ(jazz.complexity, 39);
    EXPECT_EQ(jazz.intensity, 47);
    EXPECT_EQ(jazz.lead, HandLead::cymbals);
    EXPECT_EQ(jazz.bpm, MeterBPM(102));
    EXPECT_TRUE(GrooveLibrary::texts(S::jazz).first.starts_with("3947c102:k03der057hs209k"));
    const std::vector<GrooveHit> jazzStart{
        {V::kick, 0, 61, -0.25}, {V::ride, 0, 87, -0.0625}, {V::snare, 2, 9, 0.125}};
    EXPECT_TRUE(std::equal(jazzStart.begin(), jazzStart.end(), jazz.bars[0].begin()));

    for (auto style : {S::jazz, S::brushes}) {
        EXPECT_TRUE(GrooveLibrary::texts(style).second.starts_with("s060jP13ep"));
        const auto& fill = GrooveLibrary::fills(style).front();
        EXPECT_EQ(fill[0], (GrooveHit{V::snare, 0, 96, 0.0625}));
        EXPECT_EQ(fill[1], (GrooveHit{V::pedalHat, 1, 62, 0.4375}));
    }
}

}  // namespace
}  // namespace cadrillo
