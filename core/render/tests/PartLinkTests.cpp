/*
 * Checks how a part of notes stays tied to the recording it came from. A title leads back to the
 * take and stem, reanchoring moves notes and controllers when bar one shifts, and rendering turns
 * quarter positions into seconds along the take's beats. A fingerprint of the same inputs tells
 * whether an earlier rendering still fits. Positions inside a part count from the start of its
 * first bar, so the bar number and the note starts must change together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/render/PartLink.h"

using namespace cadrillo;

namespace {

// Ids are random, so the tests compare takes by id and never by a fixed value.
Take take(std::string title, std::optional<UUID> stemOf = std::nullopt,
          std::optional<StemPart> part = std::nullopt) {
    Take t(UUID::random(), title + ".m4a", title, distantPast);
    t.stemOf = stemOf;
    t.stemPart = part;
    return t;
}

BeatMap beatsAt(std::vector<Seconds> times, std::int64_t barOne = 0) {
    BeatMap map;
    map.times = std::move(times);
    map.barOne = barOne;
    return map;
}

PartNote note(double start, double length, std::uint8_t pitch = 60, bool muted = false) {
    PartNote n(pitch, QuarterNotes(start), QuarterNotes(length), 100);
    n.muted = muted;
    return n;
}

}  // namespace

TEST(PartLink, FindsTheTakeATitleNames) {
    const auto song = take("Verse idea");
    const auto other = take("Verse idea from home");
    const auto drums = take("Verse idea (Drums)", song.id, StemPart::drums);
    const auto bass = take("Verse idea (Bass)", song.id, StemPart::bass);
    // The stem comes before its song, so the search cannot simply take the first entry.
    const std::vector<Take> takes{drums, song, other, bass};

    auto found = PartLink::sourceFromTitle("Notes from Verse idea", takes);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->take.id, song.id);
    EXPECT_EQ(found->source, NoteSource::whole());
    // A stem title names the song, not the stem's own title; the stem is found through its link to
    // that song.
    found = PartLink::sourceFromTitle("Drums from Verse idea", takes);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->take.id, drums.id);
    EXPECT_EQ(found->source, NoteSource::ofStem(StemPart::drums));
    // The take title may hold " from " itself.
    found = PartLink::sourceFromTitle("Notes from Verse idea from home", takes);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->take.id, other.id);

    // The match is exact, including upper and lower case. A stem cannot be reached through "Notes
    // from" with its own title, and an empty take title finds nothing.
    for (const char* title :
         {"Piano from Verse idea", "notes from Verse idea", "Notes from verse idea",
          "Keys from Verse idea", "Notes of Verse idea", "Notes from Verse idea (Drums)",
          "Notes from "})
        EXPECT_FALSE(PartLink::sourceFromTitle(title, takes)) << title;
}

TEST(PartLink, ReanchorKeepsTheFirstNoteInTheFirstBar) {
    struct Case {
        const char* name;
        std::vector<double> starts;
        std::int64_t shiftBeats;
        std::int64_t firstBar;
        std::vector<double> movedStarts;
    };
    // Starts move back by the shift, then by whole bars until the first note lies in its bar: 0.5
    // less 1 is -0.5, so the part begins a bar earlier and the note is at 3.5. With a shift of
    // -41, 0 becomes 41, which is ten bars and 1. A start within a millionth of a quarter of a bar
    // line counts as on it and may stay slightly negative.
    const Case cases[] = {
        {"bar one one beat later", {0.5, 2}, 1, 0, {3.5, 5}},
        {"bar one one beat earlier", {0.5}, -1, 1, {1.5}},
        {"just inside the first bar", {4 - 0.000002}, 0, 1, {4 - 0.000002}},
        {"within a millionth of the next bar", {4 - 0.0000005}, 0, 2, {-0.0000005}},
        {"a hair before the start stays", {-0.0000005}, 0, 1, {-0.0000005}},
        {"before the start moves a bar", {-0.000002}, 0, 0, {4 - 0.000002}},
        {"many bars later", {0}, -41, 11, {1}},
    };
    for (const auto& c : cases) {
        std::vector<PartNote> notes;
        for (double s : c.starts)
            notes.push_back(note(s, 1));
        const auto r = PartLink::reanchor(notes, {}, 1, c.shiftBeats, 4, 1);
        EXPECT_EQ(r.firstBar, c.firstBar) << c.name;
        ASSERT_EQ(r.notes.size(), c.movedStarts.size());
        for (std::size_t i = 0; i < c.movedStarts.size(); ++i)
            EXPECT_NEAR(r.notes[i].start.value(), c.movedStarts[i], 1e-12) << c.name;
    }
}

TEST(PartLink, ReanchorMovesControllersAndCountsBars) {
    const std::vector<ControllerEvent> controllers{{ControllerKind::cc(1), QuarterNotes(0.5), 3},
                                                   {ControllerKind::cc(1), QuarterNotes(3), 4}};
    // With no notes there is nothing to choose a bar by, so the bar stays, the length is one bar
    // and the controllers just move back by the beat.
    auto empty = PartLink::reanchor({}, controllers, 3, 1, 4, 1);
    EXPECT_EQ(empty.firstBar, 3);
    EXPECT_EQ(empty.bars, 1);
    EXPECT_EQ(empty.controllers[0].position, QuarterNotes(0));  // clamped at 0
    EXPECT_EQ(empty.controllers[1].position, QuarterNotes(2));
    EXPECT_EQ(empty.controllers[1].value, 4);

    struct Case {
        double end;
        std::int64_t bars;
    };
    // Bars are rounded up, except for a tiny overhang such as 8.000000002, and kept within 1 to
    // 999; 5000 quarters would be 1250 bars.
    for (const auto& c :
         {Case{8, 2}, Case{8.000000002, 2}, Case{8.5, 3}, Case{5000, 999}, Case{0.5, 1}}) {
        const auto r = PartLink::reanchor({note(0, c.end)}, {}, 1, 0, 4, 1);
        EXPECT_EQ(r.bars, c.bars) << c.end;
    }
    // 6/8: bars of three quarters.
    EXPECT_EQ(PartLink::reanchor({note(0, 4)}, {}, 1, 0, 6, 0.5).bars, 2);
    // A note that is not finite moves nothing and ends no loop.
    const auto odd =
        PartLink::reanchor({note(std::numeric_limits<double>::infinity(), 1)}, {}, 1, 0, 4, 1);
    EXPECT_EQ(odd.firstBar, 1);
}

TEST(PartLink, RendersNotesOnTheTakesBeats) {
    // Beats half a second apart from 1 s; bar one on beat 1 (1.5 s).
    const auto beats =
        beatsAt({Seconds(1.0), Seconds(1.5), Seconds(2.0), Seconds(2.5), Seconds(3.0)}, 1);
    // Quarter 0 falls on beat index 1, at 1.5 s. Notes outside the known beats use the half-second
    // spacing carried on: quarter -2 gives 0.5 s, and quarter 8 gives 5.5 s. The muted note is
    // left out and the rest come out in order of start time, whatever order they were given in.
    const std::vector<PartNote> notes{note(1, 1, 64),       note(0, 1, 62),  note(0, 0.5, 60),
                                      note(2, 1, 70, true), note(-2, 1, 50), note(4, 4, 72)};
    const auto events = PartLink::render(notes, beats, 1, 4, 1);
    EXPECT_EQ(events, (std::vector<PartLink::RenderEvent>{{Seconds(0.5), Seconds(1.0), 50, 100},
                                                          {Seconds(1.5), Seconds(1.75), 60, 100},
                                                          {Seconds(1.5), Seconds(2.0), 62, 100},
                                                          {Seconds(2.0), Seconds(2.5), 64, 100},
                                                          {Seconds(3.5), Seconds(5.5), 72, 100}}));
    // firstBar 2 starts a bar of four beats later; 6/8 counts half quarters a beat.
    EXPECT_DOUBLE_EQ(PartLink::time(QuarterNotes(0), beats, 2, 4, 1).value(), 3.5);
    // One quarter is two beats of half a quarter each, so it lands on beat index 3, at 2.5 s.
    EXPECT_DOUBLE_EQ(PartLink::time(QuarterNotes(1), beats, 1, 6, 0.5).value(), 2.5);

    // With nothing to sound, the beats are not needed and too few of them is no error.
    EXPECT_TRUE(PartLink::render({}, beatsAt({}), 1, 4, 1).empty());
    EXPECT_TRUE(PartLink::render({note(0, 1, 60, true)}, beatsAt({Seconds(1)}), 1, 4, 1).empty());
    try {
        // A single beat has no spacing to carry on from, so a sounding note cannot be placed.
        PartLink::render({note(0, 1)}, beatsAt({Seconds(1)}), 1, 4, 1);
        FAIL();
    } catch (const PartLinkError& e) {
        EXPECT_EQ(e.kind(), PartLinkError::Kind::tooFewBeats);
    }
    EXPECT_THROW(PartLink::time(QuarterNotes(0), beatsAt({}), 1, 4, 1), PartLinkError);
}

TEST(PartLink, FingerprintCoversWhatTheRenderingDependsOn) {
    // Pins the result for an empty part, so a change in how the fingerprint is computed shows even
    // if the comparisons below still hold. Such a change would make stored fingerprints stop
    // matching.
    EXPECT_EQ(PartLink::fingerprint({}, beatsAt({}), 1, InstrumentPreset::grandPiano),
              "95adceb03e055f43");
    const auto beats = beatsAt({Seconds(0.5), Seconds(1.0), Seconds(1.5)}, 0);
    const std::vector<PartNote> notes{note(0, 1), note(1, 1, 62)};
    const auto base = PartLink::fingerprint(notes, beats, 1, InstrumentPreset::grandPiano);
    EXPECT_EQ(base, PartLink::fingerprint(notes, beats, 1, InstrumentPreset::grandPiano));
    auto muted = notes;
    muted[1].muted = true;
    auto moved = beats;
    // A beat moved by a single microsecond must already count as a change.
    moved.times[2] = Seconds(1.500001);
    // How the beats were found, and whether they were moved by hand, does not affect the sound and
    // so must not alter the fingerprint.
    auto otherOrigin = beats;
    otherOrigin.origin = BeatMap::Origin::click;
    otherOrigin.movedByHand = true;
    for (const auto& other : {PartLink::fingerprint(muted, beats, 1, InstrumentPreset::grandPiano),
                              PartLink::fingerprint(notes, moved, 1, InstrumentPreset::grandPiano),
                              PartLink::fingerprint(notes, beats, 2, InstrumentPreset::grandPiano),
                              PartLink::fingerprint(notes, beats, 1, InstrumentPreset::organ)})
        EXPECT_NE(other, base);
    EXPECT_EQ(PartLink::fingerprint(notes, otherOrigin, 1, InstrumentPreset::grandPiano), base);
    EXPECT_LE(base.size(), 16u);

    // 1e13 is finite but still refused, so there is a limit on size as well as a check for NaN and
    // infinity; both apply to note starts and to beat times.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e13}) {
        EXPECT_THROW(PartLink::fingerprint({note(bad, 1)}, beats, 1, InstrumentPreset::grandPiano),
                     PartLinkError)
            << bad;
        EXPECT_THROW(PartLink::fingerprint({}, beatsAt({Seconds(0), Seconds(bad)}), 1,
                                           InstrumentPreset::grandPiano),
                     PartLinkError)
            << bad;
    }
}
