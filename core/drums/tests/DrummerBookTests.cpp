/*
 * Pins down the figures in DrummerBook, which answers a piece, a style and a generator number with
 * a list of named options. An option holds lines, each with a voice, a main string and an extra
 * string with one character per step, and may add an open line. Generators up to 2 give the first
 * set and those from 3 on the revised one, falling back to the first where a style has no
 * revision. Some tests compare exact names and strings, while others count hits or check rules
 * that hold for the whole book. The last test covers the helpers that build and merge lines.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/drums/DrummerBook.h"

namespace cadrillo {
namespace {

using S = DrummerStyle;
using P = DrummerPiece;
using V = DrumVoice;

// Keeps the order of the list, so a comparison of names also fails when options are merely
// reordered.
std::vector<std::string> names(const std::vector<PieceOption>& options) {
    std::vector<std::string> out;
    for (const auto& o : options)
        out.push_back(o.name);
    return out;
}

using Names = std::vector<std::string>;

// Works as a checksum over the kick and snare tables: adding or dropping a single hit changes a
// count without every string being repeated here. A deliberate change to the first set needs both
// its row and the totals updated.
TEST(DrummerBook, KickAndSnareFiguresOfTheFirstSet) {
    struct Row {
        S style;
        int options, lines, hits, marks;
    };
    const Row rows[] = {
        {S::rock, 6, 12, 38, 17},    {S::indie, 5, 10, 29, 6}, {S::pop, 5, 10, 29, 5},
        {S::dance, 5, 12, 30, 9},    {S::funk, 5, 10, 28, 24}, {S::rnb, 5, 10, 29, 6},
        {S::hipHop, 5, 10, 26, 2},   {S::jazz, 5, 10, 13, 16}, {S::brushes, 5, 10, 26, 11},
        {S::lofi, 5, 10, 27, 6},     {S::punk, 5, 10, 42, 0},  {S::heavy, 6, 12, 58, 8},
        {S::mathRock, 5, 10, 40, 0},
    };
    int options = 0, lines = 0, hits = 0, marks = 0;
    for (const auto& r : rows) {
        // Generator 2 selects the first set, which is the one these numbers describe.
        const auto& list = DrummerBook::options(P::kickSnare, r.style, 2);
        int l = 0, h = 0, m = 0;
        for (const auto& o : list) {
            for (const auto& line : o.lines) {
                ++l;
                // Hits and accents in the main string count alike. Marks in the extra string are
                // counted apart, since a line can consist of nothing else.
                h += static_cast<int>(std::count_if(line.main.begin(), line.main.end(),
                                                    [](char c) { return c == 'x' || c == 'X'; }));
                m += static_cast<int>(std::count(line.extra.begin(), line.extra.end(), 'x'));
            }
        }
        EXPECT_EQ(static_cast<int>(list.size()), r.options) << enumName(r.style);
        EXPECT_EQ(l, r.lines) << enumName(r.style);
        EXPECT_EQ(h, r.hits) << enumName(r.style);
        EXPECT_EQ(m, r.marks) << enumName(r.style);
        options += r.options;
        lines += l;
        hits += h;
        marks += m;
    }
    EXPECT_EQ(options, 67);
    EXPECT_EQ(lines, 136);
    EXPECT_EQ(hits, 415);
    EXPECT_EQ(marks, 110);
}

TEST(DrummerBook, KickAndSnareNames) {
    struct Row {
        S style;
        Names first, revised;
    };
    // Equal names do not mean equal figures: rock lists the same six names in both sets, though
    // its third option differs between them. Order matters as well, as pop moves Bounce from third
    // to fifth place.
    const Row rows[] = {
        {S::rock,
         {"Basic", "Push", "Driving", "Syncopated", "Busy", "Double Kick"},
         {"Basic", "Push", "Driving", "Syncopated", "Busy", "Double Kick"}},
        {S::pop,
         {"Straight", "Lift", "Bounce", "Groove", "Busy"},
         {"Straight", "Lift", "Push", "Groove", "Bounce", "Busy"}},
        {S::dance,
         {"Four on the Floor", "Snare & Clap", "Pumping", "Disco", "Breakbeat"},
         {"Four on the Floor", "Snare", "Pumping", "Disco", "Breakbeat"}},
        {S::punk,
         {"Straight", "Drive", "Skank", "Skank Push", "Blast"},
         {"Straight", "Drive", "Gallop", "Skank", "Skank Push", "Blast"}},
        {S::mathRock,
         {"Linear", "Threes", "Stagger", "Lurch", "Tumble"},
         {"Backbeat", "Push", "3-3-2", "Displaced", "Stagger", "Groups"}},
        {S::hipHop,
         {"Boom Bap", "Head Nod", "Bounce", "Chop", "Half-Time"},
         {"Boom Bap", "Head Nod", "Bounce", "Chop", "Half-Time"}},
        {S::brushes,
         {"Ballad", "Stir", "Swing", "Two-Beat", "Walking"},
         {"Ballad", "Stir", "Swing", "Two-Beat", "Walking"}},
    };
    for (const auto& r : rows) {
        // Generator 1 is used here and generator 2 in the other tests; both lead to the first set.
        EXPECT_EQ(names(DrummerBook::options(P::kickSnare, r.style, 1)), r.first)
            << enumName(r.style);
        EXPECT_EQ(names(DrummerBook::options(P::kickSnare, r.style, 3)), r.revised)
            << enumName(r.style);
    }
    // Every generator of 3 or more is the revised set; indie has no revision.
    EXPECT_EQ(DrummerBook::options(P::kickSnare, S::indie, 7),
              DrummerBook::options(P::kickSnare, S::indie, 2));
    EXPECT_EQ(DrummerBook::options(P::kickSnare, S::punk, 99),
              DrummerBook::options(P::kickSnare, S::punk, 3));
    // A generator below 1 is no error and gives the first set too.
    EXPECT_EQ(DrummerBook::options(P::kickSnare, S::punk, 0),
              DrummerBook::options(P::kickSnare, S::punk, 2));
}

TEST(DrummerBook, RevisedKickAndSnareLines) {
    const auto& first = DrummerBook::options(P::kickSnare, S::rock, 2);
    const auto& revised = DrummerBook::options(P::kickSnare, S::rock, 3);
    // Only index 2 was revised, so the comparison must be false there and true everywhere else.
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i] == revised[i], i != 2) << i;
    // Snare hits on steps 4 and 12, the second and fourth beats, with no extra marks. Several
    // revised options are compared with this one line.
    const auto backbeat = DrumLine::fromGroups(V::snare, "----|x---|----|x---");
    EXPECT_EQ(revised[2].lines[0], first[2].lines[0]);
    EXPECT_EQ(revised[2].lines[1], backbeat);
    EXPECT_EQ(revised[2].lines[1].extra, std::string(16, '-'));

    // The revised dance options carry the plain backbeat on the snare. The second one is down to a
    // kick and a snare line, in keeping with its shorter name.
    const auto& dance = DrummerBook::options(P::kickSnare, S::dance, 3);
    ASSERT_EQ(dance[1].lines.size(), 2u);
    EXPECT_EQ(dance[1].lines[0].voice, V::kick);
    EXPECT_EQ(dance[1].lines[1], backbeat);
    EXPECT_EQ(dance[0].lines[1], backbeat);
    ASSERT_EQ(dance[2].lines.size(), 3u);
    EXPECT_EQ(dance[2].lines[1], backbeat);
    // A second snare line that holds only extra marks, on steps 13 and 15. Two lines of one option
    // may therefore share a voice.
    EXPECT_EQ(dance[2].lines[2],
              DrumLine::fromGroups(V::snare, "----|----|----|----", "----|----|----|-x-x"));

    const auto& pop = DrummerBook::options(P::kickSnare, S::pop, 3);
    EXPECT_EQ(pop[2].lines[0], DrumLine::fromGroups(V::kick, "x---|--x-|x---|----"));
    // Groove is the same option in both sets and Bounce is reused from index 2, because the
    // revised list puts a new figure there.
    EXPECT_EQ(pop[3], DrummerBook::kickSnareOptions(S::pop)[3]);
    EXPECT_EQ(pop[4], DrummerBook::kickSnareOptions(S::pop)[2]);
    EXPECT_EQ(DrummerBook::options(P::kickSnare, S::punk, 3)[2].lines[0],
              DrumLine::fromGroups(V::kick, "x---|--x-|x-x-|----"));
    // The second snare hit sits on step 14 instead of 12, and the extra mark on step 11 comes
    // before it.
    EXPECT_EQ(DrummerBook::options(P::kickSnare, S::mathRock, 3)[3].lines[1],
              DrumLine::fromGroups(V::snare, "----|x---|----|--x-", "----|----|---x|----"));
    // No value means that the style has no revision, which is different from an empty list.
    EXPECT_EQ(DrummerBook::revisedKickSnareOptions(S::funk), std::nullopt);
}

TEST(DrummerBook, KickAndSnareEdgeCases) {
    const auto& heavy = DrummerBook::options(P::kickSnare, S::heavy, 2);
    EXPECT_EQ(heavy[4].name, "Double Kick 16ths");
    EXPECT_EQ(heavy[4].lines[0].main, std::string(16, 'x'));
    const auto& jazz = DrummerBook::options(P::kickSnare, S::jazz, 2);
    // In these three jazz options the snare has an empty main string and plays through its extra
    // marks alone. Code that looked only at the main string would take the line for silent.
    for (std::size_t i : {0u, 1u, 4u}) {
        const auto& snare = jazz[i].lines[1];
        EXPECT_EQ(snare.voice, V::snare);
        EXPECT_EQ(snare.main, std::string(12, '-')) << i;
        EXPECT_NE(snare.extra.find('x'), std::string::npos) << i;
    }
    const auto& dance = DrummerBook::options(P::kickSnare, S::dance, 2);
    ASSERT_EQ(dance[2].lines.size(), 3u);
    // In the first set this line belongs to the clap; the revised set has the snare backbeat in
    // the same place.
    EXPECT_EQ(dance[2].lines[1].voice, V::clap);
    EXPECT_EQ(dance[2].lines[2].main, std::string(16, '-'));
}

// Walks through every style and piece with one generator from each set, so a new table entry is
// covered without a test of its own.
TEST(DrummerBook, EveryLineFitsItsGrid) {
    for (auto style : DrummerStyles::all)
        for (auto piece : DrummerPieces::all)
            for (std::int64_t generator : {2, 3}) {
                const auto& list = DrummerBook::options(piece, style, generator);
                ASSERT_FALSE(list.empty());
                // Four beats take 3 steps each in a triplet style and 4 in the others, which gives
                // 12 or 16.
                const std::size_t steps = DrummerBook::isTripletStyle(style) ? 12 : 16;
                // Names have to be unique within one list only, so the set starts afresh for each.
                // Quarters, for one, occurs in many lists.
                std::set<std::string> seen;
                for (const auto& o : list) {
                    EXPECT_TRUE(seen.insert(o.name).second) << o.name;
                    for (const auto& line : o.lines) {
                        EXPECT_EQ(line.main.size(), steps) << enumName(style) << " " << o.name;
                        EXPECT_EQ(line.extra.size(), steps) << enumName(style) << " " << o.name;
                        // The main string knows three kinds of mark besides the dash, the extra
                        // string just one.
                        EXPECT_EQ(line.main.find_first_not_of("xXo-"), std::string::npos) << o.name;
                        EXPECT_EQ(line.extra.find_first_not_of("x-"), std::string::npos) << o.name;
                    }
                    EXPECT_TRUE(o.openLine.empty() || o.openLine.size() == steps) << o.name;
                    // The open line and its interval come together: either both are set or the
                    // line is empty and the interval 0.
                    EXPECT_EQ(o.openLine.empty(), o.openEvery == 0) << o.name;
                }
            }
}

TEST(DrummerBook, HandLists) {
    EXPECT_EQ(names(DrummerBook::options(P::hiHat, S::rock, 2)),
              (Names{"Quarters", "8ths", "Lift", "Open on 2&", "16ths", "Busy 16ths"}));
    const auto& rock = DrummerBook::options(P::hiHat, S::rock, 3);
    // The revised rock list is the first one with an option added at the end, seven instead of
    // six.
    ASSERT_EQ(rock.size(), 7u);
    EXPECT_EQ(rock.back().name, "Syncopated");
    EXPECT_EQ(rock.back().openLine, "--------------x-");
    EXPECT_EQ(rock.back().openEvery, 2);
    EXPECT_EQ(rock.back().lines[0], DrumLine::fromGroups(V::closedHat, "X--x|--x-|X--x|--x-"));
    EXPECT_EQ(names(DrummerBook::options(P::hiHat, S::dance, 2)),
              (Names{"Offbeats", "8ths", "Offbeats & 16ths", "16ths", "Busy 16ths"}));
    EXPECT_EQ(names(DrummerBook::options(P::hiHat, S::hipHop, 2)),
              (Names{"Quarters", "8ths", "Lazy 8ths", "16ths", "Funky 16ths", "Busy 16ths"}));
    EXPECT_EQ(names(DrummerBook::options(P::hiHat, S::heavy, 2)),
              (Names{"Quarters", "Driving 8ths", "8ths", "Open 8ths", "16ths"}));
    // Heavy accents all four quarters, while rock accents the first and third and plays the others
    // plain.
    EXPECT_EQ(DrummerBook::options(P::hiHat, S::heavy, 2)[0].lines[0].main, "X---X---X---X---");
    EXPECT_EQ(DrummerBook::options(P::hiHat, S::rock, 2)[0].lines[0].main, "X---x---X---x---");
    // The hi-hat revision leaves the triplet style as it was, so both generators give the same
    // list.
    EXPECT_EQ(DrummerBook::options(P::hiHat, S::jazz, 3),
              DrummerBook::options(P::hiHat, S::jazz, 2));
    EXPECT_EQ(names(DrummerBook::options(P::hiHat, S::jazz, 3)),
              (Names{"Quarters", "Shuffle", "Skip", "Triplets"}));
    // Two triplet styles can differ in their extra marks: jazz has none here, while lofi marks the
    // middle step of each beat, 1, 4, 7 and 10.
    EXPECT_EQ(DrummerBook::options(P::hiHat, S::jazz, 2)[1].lines[0].extra, "------------");
    EXPECT_EQ(DrummerBook::options(P::hiHat, S::lofi, 2)[1].lines[0].extra, "-x--x--x--x-");
    const auto& sixteenths = DrummerBook::options(P::hiHat, S::pop, 2)[4];
    // The extra marks fall on the odd steps, between the eighths.
    EXPECT_EQ(sixteenths.lines[0].extra, "-x-x-x-x-x-x-x-x");
    EXPECT_EQ(sixteenths.openEvery, 4);
    // The o is a mark of its own in the main string, here on the third sixteenth of each beat. The
    // counts in the first test do not include it.
    EXPECT_EQ(DrummerBook::options(P::hiHat, S::dance, 2)[0].lines[0].main, "--o---o---o---o-");

    EXPECT_EQ(DrummerBook::options(P::cymbals, S::lofi, 3),
              DrummerBook::options(P::cymbals, S::lofi, 2));
    EXPECT_EQ(names(DrummerBook::options(P::cymbals, S::lofi, 3)),
              (Names{"Quarters", "Spang-a-Lang", "Feathered Spang", "Triplets"}));
    const auto& heavy = DrummerBook::options(P::cymbals, S::heavy, 3);
    EXPECT_EQ(names(heavy), (Names{"Quarters", "8ths", "Upbeats", "8ths & 16ths",
                                   "Driving Quarters", "Syncopated"}));
    // The name is the same as in the hi-hat list, but this version is played on the ride and has
    // no open line or interval.
    EXPECT_EQ(heavy.back().lines[0].voice, V::ride);
    EXPECT_TRUE(heavy.back().openLine.empty());
    EXPECT_EQ(heavy.back().openEvery, 0);
}

TEST(DrummerBook, TomAndPercussionLists) {
    // The argument picks the triplet list, which brushes receive as a 12-step style.
    EXPECT_EQ(DrummerBook::options(P::toms, S::brushes, 1), DrummerBook::tomOptions(true));
    EXPECT_EQ(names(DrummerBook::tomOptions(true)),
              (Names{"Quarters", "Shuffle", "Rolling", "Triplets"}));
    EXPECT_EQ(names(DrummerBook::options(P::toms, S::punk, 3)),
              (Names{"Quarters", "8ths", "Tribal", "16ths"}));
    EXPECT_EQ(DrummerBook::options(P::toms, S::punk, 3)[2].lines[0],
              DrumLine::fromGroups(V::floorTom, "X-xx|x-x-|X-xx|x-x-"));
    const auto& funk = DrummerBook::options(P::percussion, S::funk, 0);
    // The list starts with an option that has no lines, so choosing no percussion is an ordinary
    // choice and needs no special case.
    EXPECT_EQ(funk.front(), DrummerBook::noneOption());
    EXPECT_TRUE(funk.front().lines.empty());
    EXPECT_EQ(names(funk), (Names{"None", "Tambourine on 2 & 4", "Tambourine 8ths", "Shaker 16ths",
                                  "Clap with the Snare", "Cowbell Quarters"}));
    EXPECT_EQ(funk[2].lines[0].main, "x-x-x-x-x-x-x-x-");
    // The triplet list has as many entries, but a shuffle and a plain shaker stand where the
    // others have eighths and sixteenths.
    EXPECT_EQ(names(DrummerBook::options(P::percussion, S::lofi, 3)),
              (Names{"None", "Tambourine on 2 & 4", "Tambourine Shuffle", "Shaker",
                     "Clap with the Snare", "Cowbell Quarters"}));
    EXPECT_EQ(DrummerBook::options(P::percussion, S::lofi, 3)[4].lines[0].voice, V::clap);
}

TEST(DrummerBook, PercussionOptions) {
    // A case without a name expects no option at all, so its voice and main string are not looked
    // at.
    struct Case {
        Percussion percussion;
        S style;
        std::optional<std::string> name;
        V voice;
        const char* main;
    };
    const Case cases[] = {
        {Percussion::shaker(0), S::rock, "Shaker 8ths", V::shaker, "X-x-X-x-X-x-X-x-"},
        {Percussion::claps(9), S::jazz, "Claps, Busy", V::clap, "---x-x---x-x"},
        {Percussion::tambourine(2), S::pop, "Tambourine 8ths", V::tambourine, "x-x-X-x-x-x-X-x-"},
        {Percussion::tambourine(3), S::lofi, "Tambourine Triplets", V::tambourine, "xxxXxxxxxXxx"},
        {Percussion::shaker(3), S::funk, "Shaker Push", V::shaker, "x-Xxx-Xxx-Xxx-Xx"},
        {Percussion::shaker(1), S::brushes, "Shaker Quarters", V::shaker, "X--x--X--x--"},
        {Percussion::claps(2), S::dance, "Claps, Pickup", V::clap, "----x-------x-x-"},
        {Percussion::none(), S::rock, std::nullopt, V::kick, ""},
    };
    for (const auto& c : cases) {
        // The style decides the grid: jazz, lofi and brushes get 12 steps, the rest 16. The name
        // can follow it too, as with the triplet tambourine.
        auto o = DrummerBook::percussionOption(c.percussion, c.style);
        ASSERT_EQ(o.has_value(), c.name.has_value()) << c.percussion.text();
        // Both sides are known to agree by now, so an absent option is the expected result and
        // leaves nothing more to compare.
        if (!o) continue;
        EXPECT_EQ(o->name, *c.name);
        ASSERT_EQ(o->lines.size(), 1u);
        EXPECT_EQ(o->lines[0].voice, c.voice);
        EXPECT_EQ(o->lines[0].main, c.main);
        EXPECT_TRUE(o->openLine.empty());
    }
}

TEST(DrummerBook, Construction) {
    // The bars between groups are for reading and take no step. Without a second string, the extra
    // marks are filled with dashes to the length of the main string.
    const auto straight = DrumLine::fromGroups(V::kick, "x---|----|x---|----");
    EXPECT_EQ(straight.main, "x-------x-------");
    EXPECT_EQ(straight.extra, std::string(16, '-'));
    // Spaces are dropped like the bars, so four groups of three still make 12 steps.
    const auto triplet = DrumLine::fromGroups(V::kick, "x--|---|x--| ---");
    EXPECT_EQ(triplet.main.size(), 12u);
    EXPECT_EQ(triplet.extra, std::string(12, '-'));
    // Filling in the fields directly skips that clean-up: the bar stays in the string and the
    // extra string stays empty. Grouped text therefore has to go through fromGroups.
    const DrumLine plain{V::kick, "x|-", ""};
    EXPECT_EQ(plain.main, "x|-");
    EXPECT_EQ(plain.extra, "");
    // The open line may be written in groups as well and is stripped to marks on steps 6 and 14.
    EXPECT_EQ(PieceOption::make("Open", {}, "----|--x-|----|--x-", 2).openLine, "------x-------x-");
    EXPECT_EQ(DrummerBook::stripGroups("a | b|c"), "abc");
    // The set holds plain text spelled as in the option lists, such as Open on 2& for the rock
    // hi-hat. Renaming an option there does not carry over to it.
    EXPECT_EQ(DrummerBook::autoSkippedNames(),
              (std::set<std::string>{"Lift", "Upbeats", "Syncopated", "Lazy 8ths", "Open on 2&",
                                     "Open 8ths"}));

    // Clap and snare strike the same steps here, so one snare line can stand for both. Only the
    // clap has an extra mark, on step 15, which makes it visible whether the merge keeps it.
    const auto merged = DrummerBook::mergingClapIntoSnare(PieceOption::make(
        "Snare & Clap, Snare & Clap",
        {DrumLine::fromGroups(V::clap, "----|x---|----|x---", "----|----|----|---x"),
         DrumLine::fromGroups(V::snare, "----|x---|----|x---"),
         DrumLine::fromGroups(V::kick, "x---|----|----|----")},
        "x---", 2));
    // The clap is taken out of the name wherever it occurs, not just the first time.
    EXPECT_EQ(merged.name, "Snare, Snare");
    ASSERT_EQ(merged.lines.size(), 2u);
    // The merged snare comes first, and lines of other voices follow unchanged in voice.
    EXPECT_EQ(merged.lines[0].voice, V::snare);
    EXPECT_EQ(merged.lines[0].extra, "---------------x");
    EXPECT_EQ(merged.lines[1].voice, V::kick);
    // The merged option has no open line or interval, even though the one passed in had both.
    EXPECT_TRUE(merged.openLine.empty());
    EXPECT_EQ(merged.openEvery, 0);
}

}  // namespace
}  // namespace cadrillo
