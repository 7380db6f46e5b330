/*
 * Checks multitrack editing, grid, recording and bounce arithmetic against numbers worked out by
 * hand. The sessions, lanes and clips are built in memory, and the edits are compared as values or
 * unpacked with std::get, which throws if the operation is of another kind. Where new ids are
 * needed for clips, a counting generator makes them predictable, so an expected list also fixes
 * the order in which ids are taken. Positions and lengths are in quarter notes unless a case uses
 * Seconds.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/model/Take.h"
#include "core/multitrack/DAWBounce.h"
#include "core/multitrack/DAWClipActions.h"
#include "core/multitrack/DAWGrid.h"
#include "core/multitrack/DAWNewLane.h"
#include "core/multitrack/DAWRecording.h"
#include "core/multitrack/tests/DAWTestSession.h"

namespace cadrillo {
namespace {

using testsupport::clip;
using testsupport::lane;
using testsupport::uuidFrom;

constexpr const char* laneA = "AAAAAAAA-0000-0000-0000-000000000001";
constexpr const char* laneB = "AAAAAAAA-0000-0000-0000-000000000002";

// Pads n to the twelve digits of the last group, so nth(1) ends in 000000000001. The parse result
// is dereferenced unchecked, so n must not be negative: its sign would take a digit's place.
UUID nth(int n) {
    return *UUID::parse("EEEEEEEE-0000-0000-0000-" + fmt::format("{:012}", n));
}

// Ids 1, 2, 3 … in the order they are asked for.
DAWClipActions::MakeID counting() {
    // The counter lives in the returned lambda, so each call of counting() starts again at 1 and
    // the cases below don't depend on one another.
    return [n = 0]() mutable { return nth(++n); };
}

TEST(DAWClipActions, SplitDuplicateCopyAndPaste) {
    // With two passes of 4 this clip covers 0 to 8, so the points tried below are its start, the
    // seam between the passes and the middle of the second pass.
    DAWClip a = clip("CCCCCCCC-0000-0000-0000-000000000001", laneA, 0, 4, "a.mid");
    a.loops = 2;
    const DAWClip b = clip("CCCCCCCC-0000-0000-0000-000000000002", laneB, 2, 6, "b.mid");
    // Only a point inside a clip's first pass splits it.
    for (double at : {0.0, 4.0, 6.0})
        EXPECT_TRUE(DAWClipActions::split({a}, counting(), QuarterNotes(at)).empty()) << at;
    // The point 3 lies inside both a (0 to 4) and b (2 to 8), and the new ids are handed out in
    // the order of the clips.
    EXPECT_EQ(DAWClipActions::split({a, b}, counting(), QuarterNotes(3)),
              (std::vector<DAWEdit>{DAWEdit::splitClip(a.id, QuarterNotes(3), nth(1)),
                                    DAWEdit::splitClip(b.id, QuarterNotes(3), nth(2))}));

    DAWClip c = clip("CCCCCCCC-0000-0000-0000-000000000003", laneA, 2, 3, "c.mid");
    c.loops = 2;
    // The copy starts where the last repeat ends: 2 + 2 × 3 = 8.
    const auto [edits, ids] = DAWClipActions::duplicate({c}, counting());
    EXPECT_EQ(edits, (std::vector<DAWEdit>{DAWEdit::duplicateClip(c.id, nth(1), QuarterNotes(8))}));
    EXPECT_EQ(ids, (std::vector<UUID>{nth(1)}));

    DAWClip five = clip("CCCCCCCC-0000-0000-0000-000000000004", laneA, 9, 1, "d.mid");
    DAWClip nine = clip("CCCCCCCC-0000-0000-0000-000000000005", laneB, 5, 1, "e.mid");
    // Offsets count from the earliest start, here 5, and not from the first clip in the list: the
    // clip at 9 gets 4 and the clip at 5 gets 0.
    const auto copied = DAWClipActions::copy({five, nine});
    EXPECT_EQ(copied, (std::vector<DAWClipActions::Copied>{{five.id, five.lane, QuarterNotes(4)},
                                                           {nine.id, nine.lane, QuarterNotes(0)}}));
    EXPECT_TRUE(DAWClipActions::copy({}).empty());
    // Pasting at 12 adds each offset back, giving 12 + 4 = 16 and 12 + 0 = 12, so the clips keep
    // their spacing and their lanes.
    EXPECT_EQ(DAWClipActions::paste(copied, counting(), QuarterNotes(12)).first,
              (std::vector<DAWEdit>{
                  DAWEdit::duplicateClip(five.id, nth(1), QuarterNotes(16), five.lane),
                  DAWEdit::duplicateClip(nine.id, nth(2), QuarterNotes(12), nine.lane)}));

    // What left the session, or whose lane did, can't be pasted any more.
    DAWSession session(UUID::random(), "S", QuarterBPM(120), {4, 4});
    // Only laneA exists here, so the copy from laneB drops out although its clip is still in the
    // session.
    session.lanes = {lane(laneA, DAWLaneKind::instrument, InstrumentPreset::grandPiano)};
    session.clips = {five, nine};
    EXPECT_EQ(DAWClipActions::pasteable(copied, session),
              (std::vector<DAWClipActions::Copied>{copied[0]}));
    // Now the first clip is gone, while the second is present but still has no lane.
    session.clips = {nine};
    EXPECT_TRUE(DAWClipActions::pasteable(copied, session).empty());
}

TEST(DAWClipDrag, KindsAndArithmetic) {
    using K = DAWClipDrag::Kind;
    struct KindCase {
        double x, y, width;
        K kind;
    };
    // On a clip 100 wide the edge zones reach 8 inwards, with 8 still inside and 8.5 outside. The
    // right edge loops at y 10 and trims at y 20. A clip 24 wide has no edge zones, so that it can
    // still be moved.
    for (const auto& c : {KindCase{92, 10, 100, K::loop}, KindCase{92, 20, 100, K::trimRight},
                          KindCase{8, 10, 100, K::trimLeft}, KindCase{8.5, 10, 100, K::move},
                          KindCase{1, 1, 24, K::move}, KindCase{23, 1, 24, K::move}})
        EXPECT_EQ(DAWClipDrag::kind(c.x, c.y, c.width, 44), c.kind) << c.x << "," << c.y;

    DAWClip c = clip("CCCCCCCC-0000-0000-0000-000000000001", laneA, 3.4, 2, "a.mid");
    // The moved start is what snaps, not the distance: 3.4 + 0.3 = 3.7 lands on 4. A start below 0
    // becomes 0, and a move leaves the length empty.
    EXPECT_EQ(DAWClipDrag::move(c, QuarterNotes(0.3), QuarterNotes(1)).start, QuarterNotes(4));
    EXPECT_EQ(DAWClipDrag::move(c, QuarterNotes(-10), QuarterNotes(1)).start, QuarterNotes(0));
    EXPECT_EQ(DAWClipDrag::move(c, QuarterNotes(0.3), QuarterNotes(1)).length, std::nullopt);

    DAWClip d = clip("CCCCCCCC-0000-0000-0000-000000000002", laneA, 4, 2, "a.mid");
    d.offset = QuarterNotes(1);
    // Only 1 quarter of material is hidden before the clip, so a drag of −3 stops after 1. The end
    // stays at 6: the start falls to 3 while the length grows to 3.
    const auto left = DAWClipDrag::trimLeft(d, QuarterNotes(-3), QuarterNotes(0));
    EXPECT_EQ(left.start, QuarterNotes(3));
    EXPECT_EQ(left.offset, QuarterNotes(0));
    EXPECT_EQ(left.length, QuarterNotes(3));
    DAWClip e = clip("CCCCCCCC-0000-0000-0000-000000000003", laneA, 4, 1, "a.mid");
    // The end at 5 is fixed and 0.25 is the shortest length left, so the start stops at 4.75
    // instead of reaching 6.
    EXPECT_EQ(DAWClipDrag::trimLeft(e, QuarterNotes(2), QuarterNotes(0)).start, QuarterNotes(4.75));
    EXPECT_EQ(DAWClipDrag::trimLeft(e, QuarterNotes(2), QuarterNotes(0)).length,
              QuarterNotes(0.25));
    // The last argument caps the length, here at 2.5. A cap below the present length, as 0.1 in
    // the next case, does not shorten the clip, which stays at 1.
    EXPECT_EQ(
        DAWClipDrag::trimRight(e, QuarterNotes(100), QuarterNotes(1), QuarterNotes(2.5)).length,
        QuarterNotes(2.5));
    EXPECT_EQ(
        DAWClipDrag::trimRight(e, QuarterNotes(100), QuarterNotes(1), QuarterNotes(0.1)).length,
        QuarterNotes(1));

    DAWClip f = clip("CCCCCCCC-0000-0000-0000-000000000004", laneA, 0, 2, "a.mid");
    // The dragged length is rounded to whole passes of 2: 2.9 / 2 = 1.45 gives 1 and 3.1 / 2 =
    // 1.55 gives 2. The result stays within 1 and 999.
    for (const auto& [by, loops] :
         std::vector<std::pair<double, std::int64_t>>{{0.9, 1}, {1.1, 2}, {-5, 1}, {10000, 999}})
        EXPECT_EQ(DAWClipDrag::loop(f, QuarterNotes(by)).loops, loops) << by;

    DAWClip g = clip("CCCCCCCC-0000-0000-0000-000000000005", laneA, 8, 2, "a.mid");
    g.loops = 3;
    g.offset = QuarterNotes(0.5);
    // 11.5 is 3.5 into the clip, so 1.5 into its second pass, and the offset 0.5 makes that 2. The
    // clip ends at 8 + 3 × 2 = 14, which is already outside.
    EXPECT_EQ(g.sourcePosition(QuarterNotes(11.5)), QuarterNotes(2.0));
    EXPECT_EQ(g.sourcePosition(QuarterNotes(14)), std::nullopt);
}

TEST(DAWClip, MapsTheSessionPlayheadIntoItsMaterialAndBack) {
    DAWClip c = clip("CCCCCCCC-0000-0000-0000-000000000006", laneA, 8, 4, "a.mid");
    c.offset = QuarterNotes(2);
    c.loops = 2;
    // 13 is 5 into the clip, so 1 into the second pass of 4, plus the offset 2.
    EXPECT_EQ(c.sourcePosition(QuarterNotes(13)), QuarterNotes(3.0));
    EXPECT_EQ(c.sourcePosition(QuarterNotes(16)), std::nullopt);
    EXPECT_EQ(c.sourcePosition(QuarterNotes(7.9)), std::nullopt);
    // Playing from an editor's cursor starts inside the first pass, clamped to the clip.
    EXPECT_EQ(c.sessionPosition(QuarterNotes(1)), QuarterNotes(8.0));
    // 3.5 lies 1.5 past the offset, so it maps to 8 + 1.5. Material before the offset gives the
    // clip's start, and material past the first pass gives that pass's end, 12.
    EXPECT_EQ(c.sessionPosition(QuarterNotes(3.5)), QuarterNotes(9.5));
    EXPECT_EQ(c.sessionPosition(QuarterNotes(9)), QuarterNotes(12.0));
}

TEST(DAWGrid, EditorBarsRoundUpAndAreAtLeastOne) {
    struct Case {
        double length;
        TimeSignature meter;
        std::int64_t bars;
    };
    // A 6/8 bar lasts 3 quarters, so 9 fills three bars. An excess of 1e-10 opens no new bar, and
    // zero, negative and NaN lengths still give one.
    for (const auto& c : {Case{8, {4, 4}, 2}, Case{8.5, {4, 4}, 3}, Case{0, {4, 4}, 1},
                          Case{9, {6, 8}, 3}, Case{8 + 1e-10, {4, 4}, 2}, Case{-3, {4, 4}, 1},
                          Case{NAN, {4, 4}, 1}, Case{4, {0, 0}, 1}})
        EXPECT_EQ(DAWGrid::editorBars(QuarterNotes(c.length), c.meter), c.bars) << c.length;
}

TEST(DAWGrid, SnapsToTheMeter) {
    const TimeSignature fourFour{4, 4};
    // Halfway between two beats rounds up. Turning the snap off keeps the exact position, yet a
    // negative one still becomes 0.
    EXPECT_EQ(DAWGrid::snap(QuarterNotes(1.5), DAWSnap::beat, fourFour), QuarterNotes(2));
    EXPECT_EQ(DAWGrid::snap(QuarterNotes(-0.4), DAWSnap::beat, fourFour), QuarterNotes(0));
    EXPECT_EQ(DAWGrid::snap(QuarterNotes(1.37), DAWSnap::off, fourFour), QuarterNotes(1.37));
    EXPECT_EQ(DAWGrid::snap(QuarterNotes(-2), DAWSnap::off, fourFour), QuarterNotes(0));
    // A beat of 6/8 is an eighth, 0.5 quarters, so its half is 0.25.
    EXPECT_EQ(DAWGrid::step(DAWSnap::half, {6, 8}), QuarterNotes(0.25));
    // A 0/0 meter still has a positive bar and beat, so dividing by either stays defined.
    EXPECT_EQ(DAWGrid::barQuarters({0, 0}), QuarterNotes(4));
    EXPECT_EQ(DAWGrid::beatQuarters({0, 0}), QuarterNotes(4));
    EXPECT_EQ(label(DAWSnap::half), "½ Beat");
}

TEST(DAWNewLane, LanesRegionsAndTakes) {
    DAWSession s(UUID::random(), "S", QuarterBPM(120), {4, 4});
    for (const char* id : {laneA, laneB, "AAAAAAAA-0000-0000-0000-000000000003"})
        s.lanes.push_back(lane(id, DAWLaneKind::audio, InstrumentPreset::grandPiano));
    DAWClip top = clip("CCCCCCCC-0000-0000-0000-000000000001", laneA, 0, 4, "x.m4a");
    top.top = 6;
    s.clips = {top};

    const UUID id = UUID::random();
    const auto drummer =
        std::get<DAWEdit::AddLane>(DAWNewLane::edits(DAWLaneKind::drummer, s, id).operation);
    // Index 3 appends after the three lanes. The region lasts 8 bars of 4 quarters, and its top is
    // 0 because the new lane holds nothing to lie above.
    EXPECT_EQ(drummer.index, 3);
    ASSERT_EQ(drummer.clips.size(), 1u);
    EXPECT_EQ(drummer.clips[0].length, QuarterNotes(32));
    EXPECT_EQ(drummer.clips[0].top, 0);
    EXPECT_EQ(drummer.clips[0].file, drummer.clips[0].id.text() + ".drums");
    EXPECT_TRUE(isDrumKit(drummer.lane.sound));

    s.timeSignature = {6, 8};
    const auto keys =
        std::get<DAWEdit::AddLane>(DAWNewLane::edits(DAWLaneKind::instrument, s, id).operation);
    // Four bars of 3 quarters: the length follows the session's meter.
    EXPECT_EQ(keys.clips[0].length, QuarterNotes(12));
    EXPECT_TRUE(keys.clips[0].file.ends_with(".mid"));

    s.timeSignature = {4, 4};
    const DAWLane instrument = lane(laneB, DAWLaneKind::instrument, InstrumentPreset::grandPiano);
    auto region =
        std::get<DAWEdit::AddClip>(DAWNewLane::clipEdit(instrument, s, QuarterNotes(9.7)).operation)
            .clip;
    // 9.7 falls back to the start of its bar, 8. The top is one above 6, the highest in the
    // session, although that clip is on another lane.
    EXPECT_EQ(region.start, QuarterNotes(8));
    EXPECT_EQ(region.length, QuarterNotes(16));
    EXPECT_EQ(region.top, 7);
    EXPECT_EQ(
        std::get<DAWEdit::AddClip>(DAWNewLane::clipEdit(instrument, s, QuarterNotes(-1)).operation)
            .clip.start,
        QuarterNotes(0));

    EXPECT_EQ(recordedQuarters(Seconds(30), QuarterBPM(120)), QuarterNotes(60));
    // An infinite duration gives 0.25, not an endless clip.
    EXPECT_EQ(recordedQuarters(Seconds(INFINITY), QuarterBPM(120)), QuarterNotes(0.25));
}

TEST(DAWRecording, PlacesRecordingsAndMakesTakesInTheMeterUnit) {
    const TimeSignature fourFour{4, 4};
    // A playhead a rounding error short of the bar line counts as on it; 5 goes back to its bar's
    // start at 4.
    EXPECT_EQ(DAWRecording::start(0, fourFour, QuarterNotes(7.9999999999)).quarter,
              QuarterNotes(8));
    EXPECT_EQ(DAWRecording::start(0, fourFour, QuarterNotes(5)).quarter, QuarterNotes(4));
    // The 2 is a number of bars: recording belongs at bar start 0, and the second value lies 2 × 4
    // quarters before it.
    EXPECT_EQ(DAWRecording::start(2, fourFour, QuarterNotes(2)),
              (DAWRecording::Start{QuarterNotes(0), QuarterNotes(-8)}));
    // At 120 a quarter lasts half a second. From 3.6 the line at 4 is just 0.2 seconds away and is
    // passed over for 8; from 3.4 it is 0.3 seconds away and is used.
    EXPECT_EQ(DAWRecording::startWhilePlaying(QuarterBPM(120), fourFour, QuarterNotes(3.6)),
              QuarterNotes(8));
    EXPECT_EQ(DAWRecording::startWhilePlaying(QuarterBPM(120), fourFour, QuarterNotes(3.4)),
              QuarterNotes(4));

    DAWLane vox = lane(laneA, DAWLaneKind::audio, InstrumentPreset::grandPiano);
    EXPECT_EQ(DAWRecording::inputChannels(vox), std::nullopt);
    vox.input = std::vector<std::int64_t>{1, 2};
    // Lanes number inputs from 1, the result from 0.
    EXPECT_EQ(DAWRecording::inputChannels(vox), (std::vector<std::int64_t>{0, 1}));

    DAWSession s(UUID::random(), "Demo", QuarterBPM(90), fourFour);
    Take take = DAWRecording::take("Take 3", s);
    take.file = "Take 3.m4a";
    const auto placed =
        std::get<DAWEdit::AddClip>(
            DAWRecording::clipEdit(take, vox.id, s, Seconds(2.5), QuarterNotes(16)).operation)
            .clip;
    EXPECT_EQ(placed.start, QuarterNotes(16));
    // 2.5 seconds at 90 quarters a minute are 2.5 × 1.5 = 3.75 quarters.
    EXPECT_EQ(placed.length, QuarterNotes(3.75));
    EXPECT_EQ(placed.take, take.id);
    EXPECT_EQ(placed.file, "Take 3.m4a");

    // A session counts quarter notes a minute, a take beats of its meter's unit.
    struct Tempo {
        std::int64_t bpm;
        TimeSignature meter;
        std::optional<std::int64_t> take;
    };
    // The take's tempo is the session's times unit / 4: 120 × 8 / 4 = 240 and 120 × 2 / 4 = 60.
    // 300 in 6/8 would be 600, and the take gets no tempo. The unit 3 leaves 120 unscaled.
    for (const auto& c : {Tempo{120, {4, 4}, 120}, Tempo{120, {6, 8}, 240}, Tempo{120, {3, 2}, 60},
                          Tempo{300, {6, 8}, std::nullopt}, Tempo{120, {4, 3}, 120}}) {
        DAWSession session(UUID::random(), "Demo", QuarterBPM(c.bpm), c.meter);
        const auto expected = c.take ? std::optional<MeterBPM>(*c.take) : std::nullopt;
        EXPECT_EQ(DAWRecording::take("T", session).bpm, expected)
            << c.meter.beats << "/" << c.meter.unit;
        EXPECT_EQ(DAWBounce::take("b.m4a", session).bpm, expected);
    }
}

TEST(DAWBounce, LengthLimitAndNames) {
    // 2392 quarters at 120 last 1196 seconds, and a bounce adds 2 more. The limit of 1200 is
    // itself allowed; 2398 quarters reach 1201 and are refused.
    EXPECT_EQ(DAWBounce::length(QuarterNotes(2392), QuarterBPM(120)), Seconds(1198));
    EXPECT_FALSE(DAWBounce::isTooLong(DAWBounce::length(QuarterNotes(2392), QuarterBPM(120))));
    EXPECT_FALSE(DAWBounce::isTooLong(Seconds(1200)));
    EXPECT_TRUE(DAWBounce::isTooLong(DAWBounce::length(QuarterNotes(2398), QuarterBPM(120))));
    // A tempo of 0 counts as 1, so one quarter lasts 60 seconds plus the 2 added.
    EXPECT_EQ(DAWBounce::length(QuarterNotes(1), QuarterBPM(0)), Seconds(62));
    EXPECT_EQ(DAWBounce::tooLongMessage, "That session is too long to bounce (over 20 minutes).");
    // Slash and colon are dropped from the name, and a blank session name or an empty song name is
    // replaced by a default word.
    EXPECT_EQ(DAWBounce::exportName("My/Song: Live", "  ", "wav"), "MySong Live - Session.wav");
    EXPECT_EQ(DAWBounce::exportName("", "Mix", "wav"), "Song - Mix.wav");
    const DAWSession s(UUID::random(), "Demo", QuarterBPM(120), {4, 4});
    const Take take = DAWBounce::take("Demo Bounce.m4a", s);
    EXPECT_EQ(take.title, "Demo Bounce");
    EXPECT_EQ(take.file, "Demo Bounce.m4a");
    EXPECT_EQ(DAWBounce::doneMessage(take.title), "Bounced to “Demo Bounce” in Takes.");
}

}  // namespace
}  // namespace cadrillo
