#include <gtest/gtest.h>

#include <cmath>

#include "core/tabs/TabNotes.h"
#include "core/tabs/tests/TabTestSupport.h"

using namespace cadrillo;
using tabtest::tab;

namespace {

struct Note {
    double start;
    int pitch;
    double length;
    int velocity;
    friend bool operator==(const Note&, const Note&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Note& n) {
        return out << "{" << n.start << ", " << n.pitch << ", " << n.length << ", " << n.velocity
                   << "}";
    }
};

struct Bend {
    double position;
    std::int64_t value;
    // Positions are sums of thirds and tenths of beats.
    friend bool operator==(const Bend& a, const Bend& b) {
        return std::abs(a.position - b.position) < 1e-9 && a.value == b.value;
    }
    friend std::ostream& operator<<(std::ostream& out, const Bend& b) {
        return out << "{" << b.position << ", " << b.value << "}";
    }
};

std::vector<Note> notesOf(const TabPart& part) {
    std::vector<Note> out;
    for (const auto& n : TabNotes::notes(part))
        out.push_back({n.start.value(), n.pitch, n.length.value(), n.velocity});
    return out;
}

std::vector<Bend> bendsOf(const TabPart& part) {
    std::vector<Bend> out;
    for (const auto& e : TabNotes::bends(part)) {
        EXPECT_EQ(e.kind, ControllerKind::pitchBend());
        out.push_back({e.position.value(), e.value});
    }
    return out;
}

std::vector<int> pitches(const TabPart& part) {
    std::vector<int> out;
    for (const auto& n : TabNotes::notes(part))
        out.push_back(n.pitch);
    return out;
}

TabPart withCapo(TabPart part, int capo) {
    part.setCapo(capo);
    return part;
}

}  // namespace

TEST(TabNotes, Pitches) {
    struct Case {
        const char* beat;
        int capo;
        std::vector<int> pitches;
    };
    const Case cases[] = {
        {"4 1:0", 0, {64}},     {"4 6:3", 0, {43}},
        {"4 1:0", 2, {66}},     {"4 6:3", 2, {45}},
        {"4 1:12 nh", 0, {76}}, {"4 1:7 nh", 0, {83}},
        {"4 1:6 nh", 0, {70}},  {"4 1:12 nh", 2, {78}},
        {"4 7:0 0:1", 0, {}},  // strings the tuning lacks
        {"4 1:64", 0, {}},     // 128 is no MIDI note
        {"4 1:63", 0, {127}},   {"4 1:3 nh", 0, {95}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pitches(withCapo(tab(std::string("| 1\n") + c.beat), c.capo)), c.pitches)
            << c.beat;

    // A note that could not sound leaves nothing for a tie to hold: the tie plays anew.
    EXPECT_EQ(notesOf(tab("| 1\n4 1:64\n4 1:5 tie\n")), (std::vector<Note>{{1, 69, 1, 100}}));
    // A tuning changed to fewer strings keeps the notes, unplayed.
    TabPart fewer = tab("| 1\n4 1:0 6:0\n");
    fewer.setTuning(Tuning{{28, 33, 38, 43}});
    EXPECT_EQ(pitches(fewer), std::vector<int>{43});
}

TEST(TabNotes, PlayOrder) {
    struct Case {
        const char* measures;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {"| 1\n| 2\nrepeat: start\n| 3\nrepeat: end 3\n", {0, 1, 2, 1, 2, 1, 2}},
        {"| 1\nrepeat: end\n| 2\n| 3\n", {0, 0, 1, 2}},
        {"| 1\n| 2\nrepeat: end\n| 3\n| 4\nrepeat: end\n", {0, 1, 0, 1, 2, 3, 2, 3}},
        // A measure with both marks repeats alone; the next end repeats from after it.
        {"| 1\nrepeat: start\nrepeat: end\n| 2\nrepeat: end\n", {0, 0, 1, 1}},
        // A later start replaces an earlier one.
        {"| 1\nrepeat: start\n| 2\nrepeat: start\n| 3\nrepeat: end\n| 4\nrepeat: end\n",
         {0, 1, 2, 1, 2, 3, 3}},
        // Each end repeats from after the previous finished one.
        {"| 1\nrepeat: end\n| 2\nrepeat: end 3\n", {0, 0, 1, 1, 1}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TabNotes::playOrder(tab(c.measures)), c.order) << c.measures;

    // Performances stop at 10,000 measures: 200 measures played 99 times would be more.
    TabPart long_ = tab("| 1\n");
    long_.measures.resize(200);
    long_.measures.back().repeatEnd = 99;
    const auto order = TabNotes::playOrder(long_);
    EXPECT_EQ(order.size(), 10'000u);
    EXPECT_EQ(order.back(), 9'999u % 200);
}

TEST(TabNotes, BendHalfQuarter) {
    EXPECT_EQ(bendsOf(tab("| 1\n4 3:5 b\xC2\xBD\n")), (std::vector<Bend>{{0, 8192},
                                                                         {0, 8192},
                                                                         {0.125, 9216},
                                                                         {0.25, 10240},
                                                                         {0.375, 11264},
                                                                         {0.5, 12288},
                                                                         {1, 8192}}));
    EXPECT_EQ(TabNotes::bendValue(2), 16383);
    EXPECT_EQ(TabNotes::bendValue(-3), 0);
    EXPECT_EQ(TabNotes::bendValue(0.5), 10240);
}

TEST(TabNotes, BendAndRelease) {
    // A half note (L = 2): up over the first third, held, down over the last third.
    const auto bends = bendsOf(tab("| 1\n2 2:7 br1\n"));
    const double third = 2.0 / 3;
    const std::vector<Bend> expected{{0, 8192},
                                     {0, 8192},
                                     {third / 4, 10240},
                                     {third / 2, 12288},
                                     {third * 3 / 4, 14336},
                                     {third, 16383},
                                     {2 * third, 16383},
                                     {2 * third + third / 4, 14336},
                                     {2 * third + third / 2, 12288},
                                     {2 * third + 3 * third / 4, 10240},
                                     {2, 8192}};
    ASSERT_EQ(bends.size(), expected.size());
    for (std::size_t i = 0; i < bends.size(); ++i) {
        EXPECT_NEAR(bends[i].position, expected[i].position, 1e-9) << i;
        EXPECT_EQ(bends[i].value, expected[i].value) << i;
    }
}

TEST(TabNotes, SlideLegatoAndVelocities) {
    // A slide from 5 to 9 bends up 2 semitones between 0.6 and 0.9 of the first beat.
    const TabPart slide = tab("| 1\n4 2:5 sl\n4 2:9\n");
    EXPECT_EQ(bendsOf(slide), (std::vector<Bend>{{0, 8192},
                                                 {0.6, 8192},
                                                 {0.675, 10240},
                                                 {0.75, 12288},
                                                 {0.825, 14336},
                                                 {0.9, 16383},
                                                 {1, 8192}}));
    EXPECT_EQ(notesOf(slide), (std::vector<Note>{{0, 64, 1, 100}, {1, 68, 1, 70}}));
    // Downwards by one fret.
    EXPECT_EQ(bendsOf(tab("| 1\n4 2:5 sl\n4 2:4\n"))[5], (Bend{0.9, 4096}));
    // A slide into a rest has nowhere to go.
    EXPECT_TRUE(bendsOf(tab("| 1\n4 2:5 sl\n4\n4 2:9\n")).empty());

    // Legato, palm mute: the hammered note is softer and the first rings into it.
    EXPECT_EQ(notesOf(tab("| 1\n4 pm 2:5 h\n4 2:7\n")),
              (std::vector<Note>{{0, 64, 1, 85}, {1, 66, 1, 70}}));
    EXPECT_EQ(notesOf(tab("| 1\n4 2:5 h\n4 2:7 tie\n")), (std::vector<Note>{{0, 64, 2, 100}}));

    struct Case {
        const char* beat;
        Note note;
    };
    const Case cases[] = {
        {"4 1:0 g", {0, 64, 1, 60}},        {"4 1:0 tap", {0, 64, 1, 80}},
        {"4 1:0 g tap", {0, 64, 1, 40}},    {"4 pm 1:0 g tap", {0, 64, 0.5, 25}},
        {"4 pm 1:0 x", {0, 64, 0.125, 40}}, {"2 pm 1:0", {0, 64, 0.5, 85}},
        {"8 pm 1:0", {0, 64, 0.25, 85}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(notesOf(tab(std::string("| 1\n") + c.beat)), std::vector<Note>{c.note}) << c.beat;
}

TEST(TabNotes, TiesAndLetRing) {
    // A tied note after a whole note lengthens it, and its bend reset moves along.
    const TabPart tied = tab("| 1\n1 1:5 b1\n| 2\n4 1:5 tie\n");
    EXPECT_EQ(notesOf(tied), (std::vector<Note>{{0, 69, 5, 100}}));
    EXPECT_EQ(bendsOf(tied).back(), (Bend{5, 8192}));

    // Let ring holds to the next note on the string, or to the end.
    EXPECT_EQ(notesOf(tab("| 1\n8 lr 1:0 2:1\n8 3:2\n4 1:3\n2\n")),
              (std::vector<Note>{
                  {0, 60, 4, 100}, {0, 64, 1, 100}, {0.5, 57, 0.5, 100}, {1, 67, 1, 100}}));
}

TEST(TabNotes, OneBendPerBeat) {
    // Strings 2 and 5 bend together: only string 5 (the lower one, taken first) sounds it.
    const auto bends = bendsOf(tab("| 1\n4 2:7 b1 5:7 b\xC2\xBD\n"));
    EXPECT_EQ(bends[5], (Bend{0.5, 12288}));
    EXPECT_EQ(bends.size(), 7u);

    EXPECT_TRUE(bendsOf(tab("| 1\n4 1:0 h\n4 1:2\n4 pm 2:1 x\n")).empty());

    // Vibrato: three cycles a quarter note, 24 points a quarter.
    const auto vibrato = bendsOf(tab("| 1\n4 1:5 v\n"));
    ASSERT_EQ(vibrato.size(), 1u + 24 + 1);
    EXPECT_EQ(vibrato[1], (Bend{0, 8192}));
    EXPECT_EQ(vibrato[3], (Bend{2.0 / 24, 8192 + 1638}));
    EXPECT_EQ(vibrato.back(), (Bend{1, 8192}));
}

TEST(TabNotes, PositionsOfWrittenBeats) {
    const TabPart part = tab("| 1\n4\n4\n| 2\nrepeat: start\n2\n| 3\nrepeat: end\n1\n");
    EXPECT_EQ(TabNotes::length(part), QuarterNotes(2 + 2 * 6.0));
    const auto starts = TabNotes::beatStarts(part);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], (std::vector<QuarterNotes>{QuarterNotes(0), QuarterNotes(1)}));
    EXPECT_EQ(starts[1], (std::vector<QuarterNotes>{QuarterNotes(2)}));
    EXPECT_EQ(starts[2], (std::vector<QuarterNotes>{QuarterNotes(4)}));

    using Place = std::optional<std::pair<std::size_t, std::size_t>>;
    const std::pair<double, Place> cases[] = {
        {0, Place{{0, 0}}},    {1.5, Place{{0, 1}}}, {3.99, Place{{1, 0}}}, {8.5, Place{{1, 0}}},
        {13.9, Place{{2, 0}}}, {14, std::nullopt},   {-0.1, std::nullopt},
    };
    for (const auto& [x, place] : cases)
        EXPECT_EQ(TabNotes::writtenPosition(part, QuarterNotes(x)), place) << x;

    // A measure never reached within the limit sounds at the end.
    TabPart endless = tab("| 1\nrepeat: end 99\n4\n| 2\n4\n");
    endless.measures[0].repeatEnd = 20'000;
    EXPECT_EQ(TabNotes::beatStarts(endless)[1][0], TabNotes::length(endless));
}
