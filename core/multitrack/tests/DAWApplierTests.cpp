/*
 * Checks how a list of DAWEdit values turns into a new session, a set of clip file changes and an
 * inverse list that undoes it. The Mixed fixture builds one small session by applying edits. The
 * tests then ask for the message of a refusal, look at a result through dryRun, which leaves the
 * session as it was, or call apply when a later step has to read what was stored. Positions and
 * lengths are quarter notes and the session starts in 4/4, so the limit of 999 bars lies at 3996,
 * and many of the numbers sit just inside or just past it. The last part has EditMaker propose
 * random edits against the session as the list so far leaves it, then applies, undoes and redoes
 * the accepted ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/model/MIDIFile.h"
#include "core/multitrack/DAWApplier.h"
#include "core/multitrack/DAWDrumsContent.h"
#include "core/multitrack/tests/DAWTestSession.h"
#include "core/text/Unicode.h"

namespace cadrillo {
namespace {

using testsupport::clip;
using testsupport::lane;
using testsupport::SessionLibrary;
using testsupport::uuidFrom;

// The ids are fixed so that expected ids and the file names derived from them can be written out
// in full.
constexpr const char* drumLaneID = "AAAAAAAA-0000-0000-0000-000000000001";
constexpr const char* keysLaneID = "AAAAAAAA-0000-0000-0000-000000000002";
constexpr const char* voxLaneID = "AAAAAAAA-0000-0000-0000-000000000003";
constexpr const char* beatID = "CCCCCCCC-0000-0000-0000-000000000001";
constexpr const char* chordsID = "CCCCCCCC-0000-0000-0000-000000000002";
constexpr const char* takeClipID = "CCCCCCCC-0000-0000-0000-000000000003";
constexpr const char* bassID = "CCCCCCCC-0000-0000-0000-000000000004";
constexpr const char* takeID = "DDDDDDDD-0000-0000-0000-000000000001";
// No lane or clip of Mixed has this id. It therefore serves both as the id of something to add and
// as one that can't be found.
constexpr const char* newID = "EEEEEEEE-0000-0000-0000-000000000001";

// An audio clip is refused without a take, so this one gets the shared take id along with its file
// name.
DAWClip audioClip(const char* id, double start, double length) {
    return clip(id, voxLaneID, start, length, "Take 1.m4a", uuidFrom(takeID));
}

// A session with a Drummer, an instrument and an audio lane, each with clips, and real
// clip files made by applying the edits that make them.
struct Mixed : SessionLibrary {
    Mixed() {
        DAWLane drums = lane(drumLaneID, DAWLaneKind::drummer, InstrumentPreset::standardKit);
        // The few values that differ from a plain lane are there to be noticed. The pan of 0.25,
        // for one, has to come back in the inverse of a later edit.
        drums.volumeDB = -3;
        DAWLane keys = lane(keysLaneID, DAWLaneKind::instrument, InstrumentPreset::grandPiano);
        keys.pan = 0.25;
        DAWLane vox = lane(voxLaneID, DAWLaneKind::audio, InstrumentPreset::grandPiano);
        vox.input = std::vector<std::int64_t>{1, 2};
        // Two passes of 8 from 4 reach 20, with the pass boundary at 12. The bass clip at 8 to 12
        // lies over the first pass on the same lane, which the test of clip stacking depends on.
        DAWClip chords = clip(chordsID, keysLaneID, 4, 8, "chords.mid");
        chords.loops = 2;
        // An edit sees what the ones before it left, so the lanes and their clips must come ahead
        // of the setNotes edits that name those clips. The clips end up in the order beat, chords,
        // bass, take, and the tests index them as 0 to 3.
        apply({DAWEdit::addLane(drums, 0, {clip(beatID, drumLaneID, 0, 16, "beat.drums")}),
               DAWEdit::addLane(keys, 1, {chords, clip(bassID, keysLaneID, 8, 4, "bass line.mid")}),
               DAWEdit::addLane(vox, 2, {audioClip(takeClipID, 2, 20)}),
               DAWEdit::setNotes(uuidFrom(chordsID),
                                 {PartNote(60, QuarterNotes(0), QuarterNotes(3), 90),
                                  PartNote(64, QuarterNotes(2), QuarterNotes(1), 80),
                                  PartNote(67, QuarterNotes(5), QuarterNotes(2), 70)}),
               DAWEdit::setNotes(uuidFrom(bassID),
                                 {PartNote(36, QuarterNotes(0), QuarterNotes(1), 100)})});
    }
};

// Starts from fields that are all unset, so the edit carries just what the callback fills in. That
// matters for the inverse too, which restores exactly the fields given.
DAWLaneFields laneFields(auto&& set) {
    DAWLaneFields f;
    set(f);
    return f;
}

// Works as laneFields does, for the fields of a clip.
DAWClipFields clipFields(auto&& set) {
    DAWClipFields f;
    set(f);
    return f;
}

// Takes the lane by value, so the caller's constant stays valid and can be spoiled in another way
// for the next case.
DAWLane withSound(DAWLane l, InstrumentPreset p) {
    l.sound = p;
    return l;
}

DAWLane withVolume(DAWLane l, double v) {
    l.volumeDB = v;
    return l;
}

// Has an allowed .mid name, no take and a lane that exists, so a refusal comes from the start or
// the length passed in.
DAWClip keysClip(double start, double length) {
    return clip(newID, keysLaneID, start, length, "new.mid");
}

// Begins with a clip at 0 to 4 that would be accepted and lets the callback change what the case
// is about.
DAWClip keysClipWith(auto&& set) {
    DAWClip c = keysClip(0, 4);
    set(c);
    return c;
}

DAWEdit loopEdit(double a, double b) {
    DAWSessionFields f;
    // The range is wrapped in its own optional because a loop field has three states: left alone,
    // set to no loop, or set to a range.
    f.loop = std::optional<DAWRange>(DAWRange{QuarterNotes(a), QuarterNotes(b)});
    return DAWEdit::setSession(f);
}

DAWEdit meterEdit(std::int64_t beats, std::int64_t unit) {
    DAWSessionFields f;
    f.timeSignature = TimeSignature{beats, unit};
    return DAWEdit::setSession(f);
}

// Edits the Mixed session refuses, with the message of the refusal.
struct RefusalCase {
    // Applied in order as one list. In the case with the clip at 3900 to 3990, the clip fits under
    // 3996 in 4/4, and the change to 3/4 then lowers the limit to 999 bars of 3, or 2997, so the
    // second edit is the one refused.
    std::vector<DAWEdit> edits;
    std::string message;
    // Passed on to refusalOf. With it set, a list that holds a fileWrite is refused, even when an
    // ordinary edit comes first.
    bool refuseFileWrites = false;
};

std::vector<RefusalCase> refusalCases() {
    // The ids are turned into UUIDs once here. The lambdas that capture by reference run while the
    // table is being built, so these locals are still alive when they are read.
    const UUID drums = uuidFrom(drumLaneID), keys = uuidFrom(keysLaneID), vox = uuidFrom(voxLaneID);
    const UUID beat = uuidFrom(beatID), chords = uuidFrom(chordsID), take = uuidFrom(takeClipID);
    const UUID fresh = uuidFrom(newID);
    // A valid instrument lane under an unused id. The lane cases change one thing about it, so
    // that thing alone explains the refusal.
    const DAWLane newKeys(fresh, DAWLaneKind::instrument, "New", InstrumentPreset::organ, 0, false,
                          false);
    // Most cases break one rule, so the message names the rule under test. The split cases follow
    // from chords playing 4 to 20: positions 4 and 20 are its edges and not inside it. A cut at
    // 11.9 leaves 0.1 before the pass boundary at 12, and one at 12.2 leaves 0.2 after it, both
    // under the shortest length of 0.25. Where a case breaks two rules, as with the lane that is
    // both present and given an unfit sound, the message shows which test runs first.
    return {
        // Applying a list.
        {{DAWEdit::setLane(keys, laneFields([](auto& f) { f.muted = true; })),
          DAWEdit::fileWrite("x.mid", "MThd")},
         "That change can't be made from here.",
         true},
        {{DAWEdit::addClip(keysClip(NAN, 4))}, "That position isn't a number."},
        {{DAWEdit::addClip(keysClipWith([](DAWClip& c) { c.offset = QuarterNotes(INFINITY); }))},
         "That position isn't a number."},
        {{DAWEdit::addClip(keysClipWith([](DAWClip& c) { c.offset = QuarterNotes(3996.5); }))},
         "That offset is too large."},
        {{DAWEdit::addClip(keysClip(3992, 4.001))}, "A session can be at most 999 bars long."},
        {{DAWEdit::addClip(keysClipWith([](DAWClip& c) {
             // The clip is 4 long, so 999 passes take 3996 on their own. Starting at 1 puts the
             // end at 3997, one quarter note past the limit.
             c.start = QuarterNotes(1);
             c.loops = 999;
         }))},
         "A session can be at most 999 bars long."},
        // Lanes.
        {{DAWEdit::addLane(lane(keysLaneID, DAWLaneKind::instrument, InstrumentPreset::roomKit), 0,
                           {})},
         "That lane is already there."},
        {{DAWEdit::addLane(withSound(newKeys, InstrumentPreset::powerKit), 0, {})},
         "That sound doesn't fit this kind of lane."},
        {{DAWEdit::addLane(lane(newID, DAWLaneKind::drummer, InstrumentPreset::bass), 0, {})},
         "That sound doesn't fit this kind of lane."},
        {{DAWEdit::addLane(withVolume(newKeys, NAN), 0, {})}, "That lane isn't valid."},
        {{DAWEdit::addLane(newKeys, 0, {clip(beatID, keysLaneID, 0, 4, "a.mid")})},
         "That lane isn't valid."},
        {{DAWEdit::addLane(newKeys, 0,
                           {clip("CCCCCCCC-0000-0000-0000-0000000000FF", newID, 0, 4, "a.drums")})},
         "That clip's file name isn't allowed."},
        {{DAWEdit::removeLane(fresh)}, "That lane isn't in this session."},
        {{DAWEdit::setLane(fresh, laneFields([](auto& f) { f.muted = true; }))},
         "That lane isn't in this session."},
        {{DAWEdit::setLane(keys, laneFields([](auto& f) { f.name = " \n\t "; }))},
         "A lane needs a name."},
        {{DAWEdit::setLane(vox, laneFields([](auto& f) { f.sound = InstrumentPreset::organ; }))},
         "An audio lane has no sound."},
        {{DAWEdit::setLane(keys, laneFields([](auto& f) { f.sound = InstrumentPreset::roomKit; }))},
         "That sound doesn't fit this kind of lane."},
        {{DAWEdit::setLane(keys, laneFields([](auto& f) { f.kit = KitMix{}; }))},
         "Only a drum lane has a kit."},
        {{DAWEdit::setLane(drums, laneFields([](auto& f) {
                               // The kit fits a drum lane, so the volume alone is at fault. One
                               // bad field refuses the edit as a whole, the good sound included.
                               f.sound = InstrumentPreset::roomKit;
                               f.volumeDB = NAN;
                           }))},
         "That volume isn't a number."},
        {{DAWEdit::setLane(keys, laneFields([](auto& f) { f.pan = NAN; }))},
         "That pan isn't a number."},
        {{DAWEdit::setLane(keys,
                           laneFields([](auto& f) { f.input = std::vector<std::int64_t>{1}; }))},
         "Only an audio lane records from an input."},
        {{DAWEdit::setLane(vox,
                           laneFields([](auto& f) { f.input = std::vector<std::int64_t>{0}; }))},
         "Pick one input or a pair of inputs."},
        {{DAWEdit::setLane(vox, laneFields([](auto& f) {
                               // A pair has to name two different inputs; Mixed gives the same
                               // lane inputs 1 and 2, which is accepted.
                               f.input = std::vector<std::int64_t>{3, 3};
                           }))},
         "Pick one input or a pair of inputs."},
        {{DAWEdit::setLane(vox, laneFields([](auto& f) {
                               // These would be three valid inputs one by one, so it is their
                               // number that is refused.
                               f.input = std::vector<std::int64_t>{1, 2, 3};
                           }))},
         "Pick one input or a pair of inputs."},
        // Clips.
        {{DAWEdit::addClip(clip(beatID, keysLaneID, 0, 4, "a.mid"))},
         "That clip is already there."},
        {{DAWEdit::addClip(clip(newID, newID, 0, 4, "a.mid"))}, "That lane isn't in this session."},
        {{DAWEdit::addClip(clip(newID, voxLaneID, 0, 4, "Take 2.m4a"))},
         "An audio clip needs a take."},
        {{DAWEdit::addClip(clip(newID, voxLaneID, 0, 4, "../Take 2.m4a", uuidFrom(takeID)))},
         "That clip's file name isn't allowed."},
        {{DAWEdit::addClip(clip(newID, keysLaneID, 0, 4, "a.drums"))},
         "That clip's file name isn't allowed."},
        {{DAWEdit::addClip(clip(newID, keysLaneID, 0, 4, "a.mid", uuidFrom(takeID)))},
         "That clip's file name isn't allowed."},
        {{DAWEdit::removeClip(fresh)}, "That clip isn't in this session."},
        {{DAWEdit::setClip(fresh, clipFields([](auto& f) { f.start = QuarterNotes(1); }))},
         "That clip isn't in this session."},
        {{DAWEdit::setClip(chords, clipFields([&](auto& f) { f.lane = fresh; }))},
         "That lane isn't in this session."},
        {{DAWEdit::setClip(chords, clipFields([&](auto& f) { f.lane = drums; }))},
         "A clip can only move to a lane of the same kind."},
        {{DAWEdit::setClip(chords, clipFields([](auto& f) { f.length = QuarterNotes(NAN); }))},
         "That position isn't a number."},
        {{DAWEdit::splitClip(chords, QuarterNotes(4), fresh)},
         "Put the playhead inside the clip to split it."},
        {{DAWEdit::splitClip(chords, QuarterNotes(20), fresh)},
         "Put the playhead inside the clip to split it."},
        {{DAWEdit::splitClip(chords, QuarterNotes(NAN), fresh)},
         "Put the playhead inside the clip to split it."},
        {{DAWEdit::splitClip(chords, QuarterNotes(6), beat)}, "That clip is already there."},
        {{DAWEdit::splitClip(chords, QuarterNotes(12.2), fresh)},
         "That would leave a piece too short."},
        {{DAWEdit::splitClip(chords, QuarterNotes(11.9), fresh)},
         "That would leave a piece too short."},
        {{DAWEdit::duplicateClip(fresh, uuidFrom(bassID), QuarterNotes(0))},
         "That clip isn't in this session."},
        {{DAWEdit::duplicateClip(chords, beat, QuarterNotes(30))}, "That clip is already there."},
        {{DAWEdit::duplicateClip(chords, fresh, QuarterNotes(30), fresh)},
         "That lane isn't in this session."},
        {{DAWEdit::duplicateClip(take, fresh, QuarterNotes(30), keys)},
         "A clip can only go on a lane of the same kind."},
        // Contents.
        {{DAWEdit::setNotes(beat, {})}, "Only Instrument clips have notes."},
        {{DAWEdit::setNotes(take, {})}, "Only Instrument clips have notes."},
        {{DAWEdit::setDrummer(chords, DAWDrummerJSON{})},
         "Only Drummer clips have Drummer settings."},
        {{DAWEdit::fileWrite("session.json", "{}")}, "That file name isn't allowed."},
        {{DAWEdit::fileWrite("notes.txt", "x")}, "That file name isn't allowed."},
        {{DAWEdit::fileWrite("../x.mid", "x")}, "That file name isn't allowed."},
        // Session.
        {{loopEdit(4, 4)}, "The loop needs an end after its start."},
        {{loopEdit(-1, 4)}, "The loop needs an end after its start."},
        {{loopEdit(0, INFINITY)}, "The loop needs an end after its start."},
        {{meterEdit(4, 3)}, "That time signature isn't valid."},
        {{DAWEdit::addClip(keysClip(3900, 90)), meterEdit(3, 4)},
         "A session can be at most 999 bars long."},
        // The first failing edit of a list decides, and so does the first test of an edit.
        {{DAWEdit::removeClip(fresh), DAWEdit::removeLane(fresh)},
         "That clip isn't in this session."},
        {{DAWEdit::removeClip(chords), DAWEdit::setNotes(chords, {})},
         "That clip isn't in this session."},
        {{DAWEdit::addLane(lane(keysLaneID, DAWLaneKind::drummer, InstrumentPreset::bass), 0, {})},
         "That lane is already there."},
    };
}

// The cases share one session, so a refusal that left something behind would upset the cases after
// it.
TEST(DAWApplier, RefusesWithTheFirstFailingTestAndChangesNothing) {
    Mixed s;
    for (const auto& c : refusalCases()) {
        // The expectation sits in a loop and doesn't stop the test, so the trace tells which case
        // failed.
        SCOPED_TRACE(c.message);
        EXPECT_EQ(s.refusalOf(c.edits, c.refuseFileWrites), c.message);
    }
}

// Fills the session to exactly 32 lanes and then 500 clips, both of which must be accepted, and
// then tries one more in each way that adds clips. These refusals are told by the word tooMany in
// place of a sentence.
TEST(DAWApplier, LimitsOfLanesAndClipsAreTooMany) {
    SessionLibrary s;
    std::vector<DAWEdit> lanes;
    for (int i = 0; i < 32; ++i)
        lanes.push_back(DAWEdit::addLane(DAWLane(UUID::random(), DAWLaneKind::audio, "A",
                                                 InstrumentPreset::grandPiano, 0, false, false),
                                         i, {}));
    // Applied and not dry-run, because the clips below need a stored lane to sit on.
    s.apply(lanes);
    const DAWLane extra(UUID::random(), DAWLaneKind::audio, "B", InstrumentPreset::grandPiano, 0,
                        false, false);
    EXPECT_EQ(s.refusalOf({DAWEdit::addLane(extra, 0, {})}), "tooMany");

    const UUID lane = s.session().lanes.front().id;
    std::vector<DAWEdit> clips;
    // Stops at 499 so that the looped clip after the loop makes the 500th and still fits.
    for (int i = 0; i < 499; ++i)
        clips.push_back(
            DAWEdit::addClip(DAWClip(UUID::random(), lane, QuarterNotes(i), QuarterNotes(1),
                                     QuarterNotes(0), 1, 0, "Take.m4a", uuidFrom(takeID))));
    // Plays 0 to 2 in two passes of 1. The split at 1.5 leaves two halves of 0.5 in the second
    // pass, long enough to be allowed, so the number of clips is what stands in the way. The first
    // pass and the two halves would replace one clip with three, for 502.
    DAWClip looped(UUID::random(), lane, QuarterNotes(0), QuarterNotes(1), QuarterNotes(0), 2, 0,
                   "Take.m4a", uuidFrom(takeID));
    clips.push_back(DAWEdit::addClip(looped));
    s.apply(clips);
    const DAWClip more(UUID::random(), lane, QuarterNotes(0), QuarterNotes(1), QuarterNotes(0), 1,
                       0, "Take.m4a", uuidFrom(takeID));
    EXPECT_EQ(s.refusalOf({DAWEdit::addClip(more)}), "tooMany");
    EXPECT_EQ(s.refusalOf({DAWEdit::duplicateClip(looped.id, UUID::random(), QuarterNotes(4))}),
              "tooMany");
    // A split unrolls the repeats: 500 clips and 2 passes is past the limit.
    EXPECT_EQ(s.refusalOf({DAWEdit::splitClip(looped.id, QuarterNotes(1.5), UUID::random())}),
              "tooMany");
}

// Even a list with nothing in it counts as a revision, so a raised revision doesn't mean that
// lanes, clips or files differ.
TEST(DAWApplier, EmptyListRaisesTheRevisionOnly) {
    Mixed s;
    const DAWSession before = s.session();
    const DAWApplyResult result = s.dryRun({});
    // Comparing whole sessions, with only the revision adjusted, also catches a change to a field
    // nobody thought to test.
    DAWSession expected = before;
    expected.revision += 1;
    EXPECT_EQ(result.session, expected);
    EXPECT_TRUE(result.inverse.empty());
    EXPECT_TRUE(result.files.empty());
}

// Separates the values that are quietly moved into range from the ones that are refused. Start,
// length, loops and top are clamped, while an end past the last bar is an error.
TEST(DAWApplier, PlacesClipsInsideTheSessionLimits) {
    Mixed s;
    // The four values are all below their range: start -3 becomes 0, length 0 becomes 0.25, loops
    // 0 becomes 1 and top -4 becomes 0.
    DAWClip c = clip(newID, keysLaneID, -3, 0, "new.mid");
    c.loops = 0;
    c.top = -4;
    // An added clip goes to the end of the clip list, so back() finds it.
    DAWClip stored = s.dryRun({DAWEdit::addClip(c)}).session.clips.back();
    EXPECT_EQ(stored.start.value(), 0);
    EXPECT_EQ(stored.length.value(), 0.25);
    EXPECT_EQ(stored.loops, 1);
    EXPECT_EQ(stored.top, 0);
    c.length = QuarterNotes(4);
    // The clamp to 999 passes comes before the test of the end. With the start moved from -3 to 0,
    // 999 passes of 4 end at exactly 3996 and are accepted; 5000 passes would not have fitted.
    c.loops = 5000;
    EXPECT_EQ(s.dryRun({DAWEdit::addClip(c)}).session.clips.back().loops, 999);
    // The smallest shift is enough: the clamped 999 passes now end at 3996.001.
    c.start = QuarterNotes(0.001);
    EXPECT_EQ(s.refusalOf({DAWEdit::addClip(c)}), "A session can be at most 999 bars long.");
    c.loops = 1;
    // An end that falls right on 3996 is still inside the session.
    c.start = QuarterNotes(3992);
    EXPECT_EQ(s.dryRun({DAWEdit::addClip(c)}).session.clips.back().end().value(), 3996);

    // In 6/8 a beat is an eighth: the shortest clip is half a quarter note.
    DAWSessionFields meter;
    meter.timeSignature = TimeSignature{6, 8};
    c.start = QuarterNotes(0);
    // The shortest length is a quarter of a beat. A quarter-note beat gives the 0.25 seen above,
    // and the eighth-note beat of 6/8, which is 0.5 long, gives 0.125. The meter edit has to come
    // first in the list for the clip to be measured by it.
    c.length = QuarterNotes(0.01);
    EXPECT_EQ(s.dryRun({DAWEdit::setSession(meter), DAWEdit::addClip(c)})
                  .session.clips.back()
                  .length.value(),
              0.125);
}

// Runs its edits through dryRun, so they all start from the same Mixed session. That is why a lane
// with the same id can be added twice.
TEST(DAWApplier, LaneAndSessionOperations) {
    Mixed s;
    const UUID keys = uuidFrom(keysLaneID), vox = uuidFrom(voxLaneID), drums = uuidFrom(drumLaneID);
    // Gives back a blank lane when the id isn't found, so a lost lane shows up as a failed
    // comparison.
    const auto laneAt = [](const DAWApplyResult& r, const UUID& id) {
        for (const auto& l : r.session.lanes)
            if (l.id == id) return l;
        return DAWLane{};
    };
    // The volume of 12 is clamped to 6, and -100 below to -60. The positions -5 and 99 are clamped
    // as well, to the front and the back of the lanes.
    DAWLane added(uuidFrom(newID), DAWLaneKind::audio, "Amb", InstrumentPreset::grandPiano, 12,
                  false, false);
    EXPECT_EQ(s.dryRun({DAWEdit::addLane(added, -5, {})}).session.lanes.front().volumeDB, 6);
    added.volumeDB = -100;
    EXPECT_EQ(s.dryRun({DAWEdit::addLane(added, 99, {})}).session.lanes.back().volumeDB, -60);

    // The name loses the white space around it, the volume stops at 6 and the pan at -1. The
    // inverse holds the values from before the edit, such as the pan of 0.25 that Mixed set.
    auto r = s.dryRun({DAWEdit::setLane(keys, laneFields([](auto& f) {
                                            f.name = "  Bass\n";
                                            f.volumeDB = 9;
                                            f.pan = -4;
                                        }))});
    EXPECT_EQ(laneAt(r, keys).name, "Bass");
    EXPECT_EQ(laneAt(r, keys).volumeDB, 6);
    EXPECT_EQ(laneAt(r, keys).pan, -1);
    // The inverse restores exactly the fields given.
    EXPECT_EQ(r.inverse, (std::vector<DAWEdit>{DAWEdit::setLane(keys, laneFields([](auto& f) {
                                                                    f.name = "instrument";
                                                                    f.volumeDB = 0;
                                                                    f.pan = 0.25;
                                                                }))}));

    // An empty list is how an edit takes the input away; the lane then stores no input at all, not
    // an empty list.
    r = s.dryRun({DAWEdit::setLane(
        vox, laneFields([](auto& f) { f.input = std::vector<std::int64_t>{}; }))});
    EXPECT_EQ(laneAt(r, vox).input, std::nullopt);
    // Only the frequency of the low cut differs from a default EQ. Such an EQ is stored as none,
    // so equal sounding lanes also compare equal.
    ChannelEQ flat;
    flat.lowCut.freq = 300;
    r = s.dryRun({DAWEdit::setLane(keys, laneFields([&](auto& f) { f.eq = flat; }))});
    EXPECT_EQ(laneAt(r, keys).eq, std::nullopt);
    // The kit test sees the sound given with it.
    KitMix kit{{{KitPiece::snare, KitPieceMix{-3, 0, 0}}}};
    // Sound and kit arrive in one edit while the lane still has standardKit, so the kit must be
    // judged and kept by the new sound and not by the stored one.
    r = s.dryRun({DAWEdit::setLane(drums, laneFields([&](auto& f) {
                                       f.sound = InstrumentPreset::roomKit;
                                       f.kit = kit;
                                   }))});
    EXPECT_EQ(laneAt(r, drums).kit, kit);

    DAWSessionFields bpm;
    // Tempos are clamped and not refused: 5 becomes 20, and 1000 becomes 400.
    bpm.bpm = QuarterBPM(5);
    EXPECT_EQ(s.dryRun({DAWEdit::setSession(bpm)}).session.bpm, QuarterBPM(20));
    bpm.bpm = QuarterBPM(1000);
    EXPECT_EQ(s.dryRun({DAWEdit::setSession(bpm)}).session.bpm, QuarterBPM(400));
    DAWSessionFields clear;
    // Sets the field to an empty range, which asks for no loop, whereas an untouched field would
    // leave the loop alone. Mixed has no loop, so the inverse is the same edit.
    clear.loop = std::optional<DAWRange>();
    r = s.dryRun({DAWEdit::setSession(clear)});
    EXPECT_EQ(r.session.loop, std::nullopt);
    EXPECT_EQ(r.inverse, (std::vector<DAWEdit>{DAWEdit::setSession(clear)}));

    // A clip moved in time comes to the front; one only made longer keeps its place.
    const UUID bass = uuidFrom(bassID);
    // The clip keeps its place in the list, so index 2 is still the bass. At 9 to 13 it overlaps
    // chords, whose top is 0, and being moved lifts it to 1.
    r = s.dryRun({DAWEdit::setClip(bass, clipFields([](auto& f) { f.start = QuarterNotes(9); }))});
    EXPECT_EQ(r.session.clips.at(2).top, 1);
    r = s.dryRun({DAWEdit::setClip(bass, clipFields([](auto& f) { f.length = QuarterNotes(5); }))});
    EXPECT_EQ(r.session.clips.at(2).top, 0);
}

// The edit supplies no drummer content, yet adding the clip has to produce a file for it. The
// inverse must therefore take away that file as well as the lane.
TEST(DAWApplier, ANewDrummerLaneIsUndoneByRemovingItsFileAndTheLane) {
    Mixed s;
    const UUID id = UUID::random();
    DAWClip onLane = clip("CCCCCCCC-0000-0000-0000-0000000000AA", drumLaneID, 0, 8, "groove.drums");
    // The lane id is random while clip() is given its lane as text, so the clip is first made on
    // another lane and then pointed at the new one.
    onLane.lane = id;
    const DAWApplyResult r = s.apply({DAWEdit::addLane(
        DAWLane(id, DAWLaneKind::drummer, "D", InstrumentPreset::powerKit, 0, false, false), 9,
        {onLane})});
    // An entry in files with a value is a file to write, and one without a value is a file to
    // remove.
    EXPECT_TRUE(r.files.at("groove.drums").has_value());
    EXPECT_EQ(r.inverse, (std::vector<DAWEdit>{DAWEdit::fileWrite("groove.drums", std::nullopt),
                                               DAWEdit::removeLane(id)}));
    const auto content = DAWDrumsContent::read(*r.files.at("groove.drums"));
    ASSERT_TRUE(content);
    // The clip is 8 quarter notes long, which is 2 bars of 4.
    EXPECT_EQ(content->bars, 2);
    // The inverse holds a fileWrite edit. The apply calls in these tests that may carry one pass
    // false here.
    s.apply(r.inverse, false);
    EXPECT_FALSE(s.clipFiles().contains("groove.drums"));
    EXPECT_EQ(s.session().lanes.size(), 3u);
}

TEST(DAWApplier, SplittingUnrollsRepeatsAndDividesTheFiles) {
    Mixed s;
    // Used as the id of the clip that survives: the first pass keeps it, while the other pieces
    // get ids derived from the one given to the split.
    const UUID chords = uuidFrom(chordsID);
    // chords: start 4, length 8, loops 2, notes at 0 (3 long), 2 and 5.
    const auto r = s.apply({DAWEdit::splitClip(chords, QuarterNotes(14), uuidFrom(newID))});
    const auto& clips = r.session.clips;
    // Four clips from Mixed and two new ones. The cut at 14 falls 2 into the second pass at 12 to
    // 20, giving 4 to 12, 12 to 14 and 14 to 20.
    ASSERT_EQ(clips.size(), 6u);
    EXPECT_EQ(clips.at(1).id, chords);
    EXPECT_EQ(clips.at(1).loops, 1);
    EXPECT_EQ(clips.at(1).length.value(), 8);
    // The piece between the first pass and the cut takes the given id with its last byte raised by
    // one, and its file is named after that id in lower case.
    const DAWClip& second = clips.at(4);
    EXPECT_EQ(second.id, uuidFrom("EEEEEEEE-0000-0000-0000-000000000002"));
    EXPECT_EQ(second.start.value(), 12);
    EXPECT_EQ(second.length.value(), 2);
    EXPECT_EQ(second.file, "eeeeeeee-0000-0000-0000-000000000002.mid");
    const DAWClip& right = clips.at(5);
    EXPECT_EQ(right.id, uuidFrom(newID));
    EXPECT_EQ(right.start.value(), 14);
    EXPECT_EQ(right.length.value(), 6);
    // The offset stays 0 because the notes themselves are divided and moved into a new file.
    // Drummer clips differ in this: there the right piece gets an offset into the pattern.
    EXPECT_EQ(right.offset.value(), 0);

    // Packs start and length into one number, start times 100 plus length, so 302 reads as a note
    // at 3 that is 2 long. It reads the stored files, so the split has to be applied and not just
    // dry-run.
    const auto notesOf = [&](const DAWClip& c) {
        std::vector<std::pair<int, double>> out;
        for (const auto& n : s.files->clipNotes(c))
            out.emplace_back(n.pitch, n.start.value() * 100 + n.length.value());
        return out;
    };
    // The left piece keeps what starts before 2, cut at 2; the right gets the rest, moved.
    EXPECT_EQ(notesOf(second), (std::vector<std::pair<int, double>>{{60, 2}}));
    // The note at 2 starts right on the cut and belongs to the right piece, at 0. The one at 5
    // moves to 3. The tail of the first note, cut off at 2, isn't carried over.
    EXPECT_EQ(notesOf(right), (std::vector<std::pair<int, double>>{{64, 1}, {67, 302}}));

    // The surviving clip is put back last in the inverse, with its length, loops and place all
    // named, since the split changed its repeats.
    EXPECT_EQ(r.inverse.back(), DAWEdit::setClip(chords, clipFields([](auto& f) {
                                                     f.start = QuarterNotes(4);
                                                     f.length = QuarterNotes(8);
                                                     f.offset = QuarterNotes(0);
                                                     f.loops = 2;
                                                     f.top = 0;
                                                 })));
}

TEST(DAWApplier, SplitPieceIDsStepTheLastByteWithoutCarry) {
    Mixed s;
    // Three passes of 4 from 40 end at 52, and the cut at 49 lies 1 into the third. Besides the
    // surviving clip and the right piece, two more pieces need ids.
    DAWClip looped = clip(newID, keysLaneID, 40, 4, "loop.mid");
    looped.loops = 3;
    s.apply({DAWEdit::addClip(looped)});
    // The given id ends in the bytes 01 FF. Adding 1 and 2 to FF wraps to 00 and 01, and the 01
    // before it stays as it is, which gives the endings 0100 and 0101.
    const auto r = s.dryRun({DAWEdit::splitClip(looped.id, QuarterNotes(49),
                                                uuidFrom("EEEEEEEE-0000-0000-0000-0000000001FF"))});
    EXPECT_EQ(r.session.clips.at(r.session.clips.size() - 3).id,
              uuidFrom("EEEEEEEE-0000-0000-0000-000000000100"));
    EXPECT_EQ(r.session.clips.at(r.session.clips.size() - 2).id,
              uuidFrom("EEEEEEEE-0000-0000-0000-000000000101"));
}

// A drummer file holds a pattern counted in whole bars, so its length has to be worked out again
// whenever a clip is cut or the meter changes.
TEST(DAWApplier, DrummerContentFollowsSplitsMetersAndSettings) {
    Mixed s;
    const UUID beat = uuidFrom(beatID);
    // Reads the content out of the result and not from the library, as these results are dry runs.
    // It expects the file to be among the changes with a value.
    const auto drumsOf = [&](const DAWApplyResult& r, const std::string& file) {
        return *DAWDrumsContent::read(*r.files.at(file));
    };
    // The left piece needs 6 quarter notes of the pattern, which is one and a half bars, rounded
    // up to 2. The right piece starts 6 into the same pattern and needs it up to 16, hence 4 bars.
    auto r = s.dryRun({DAWEdit::splitClip(beat, QuarterNotes(6), uuidFrom(newID))});
    EXPECT_EQ(r.session.clips.back().offset.value(), 6);
    EXPECT_EQ(drumsOf(r, "beat.drums").bars, 2);
    // Bars count from the start of the pattern: the right piece plays 6 to 16 of it.
    EXPECT_EQ(drumsOf(r, "eeeeeeee-0000-0000-0000-000000000001.drums").bars, 4);

    DAWSessionFields meter;
    // The clip stays 16 quarter notes long. Bars of 3 cover it in five and a third, rounded up to
    // 6.
    meter.timeSignature = TimeSignature{3, 4};
    r = s.dryRun({DAWEdit::setSession(meter)});
    EXPECT_EQ(drumsOf(r, "beat.drums").meter, (TimeSignature{3, 4}));
    EXPECT_EQ(drumsOf(r, "beat.drums").bars, 6);
    // Mixed is already in 4/4, so this changes nothing and no file is rewritten.
    meter.timeSignature = TimeSignature{4, 4};
    EXPECT_TRUE(s.dryRun({DAWEdit::setSession(meter)}).files.empty());

    const DrummerSettings old = s.files->drummerSettings(s.session().clips.at(0));
    DAWDrummerJSON settings(old);
    // A different seed also stamps the session's tempo into the file, whereas the change of
    // complexity further down must leave the stored tempo alone.
    settings.seed = *settings.seed + 1;
    r = s.dryRun({DAWEdit::setDrummer(beat, settings)});
    EXPECT_EQ(drumsOf(r, "beat.drums").settings.tempo, MeterBPM(120));
    EXPECT_EQ(r.inverse.size(), 1u);
    // Starts again from the old settings, so that the seed is unchanged and complexity is the only
    // difference.
    settings = DAWDrummerJSON(old);
    settings.complexity = 9;
    r = s.dryRun({DAWEdit::setDrummer(beat, settings)});
    EXPECT_EQ(drumsOf(r, "beat.drums").settings.complexity, 9);
    EXPECT_EQ(drumsOf(r, "beat.drums").settings.tempo, old.tempo);
}

TEST(DAWApplier, DrummerTempoCountsBeatsOfTheMetersUnit) {
    // 90 quarter notes a minute are 180 eighths in 6/8, 90 quarters in 4/4, 45 halves in 2/2.
    for (const auto& [meter, tempo] : {std::pair{TimeSignature{6, 8}, MeterBPM(180)},
                                       {TimeSignature{4, 4}, MeterBPM(90)},
                                       {TimeSignature{2, 2}, MeterBPM(45)}}) {
        // A fresh session for each meter, because the session edit below is really applied and
        // would carry over into the next round.
        Mixed s;
        DAWSessionFields fields;
        // Meter and tempo go in together. The tempo field counts quarter notes whatever the meter,
        // and the file's tempo is that times the unit over 4: 90 times 8 over 4 is 180.
        fields.timeSignature = meter;
        fields.bpm = QuarterBPM(90);
        s.apply({DAWEdit::setSession(fields)});
        // Starts at 16, where the beat clip ends, so the two don't overlap.
        const DAWClip added = clip(newID, drumLaneID, 16, 8, "added.drums");
        const auto r = s.dryRun({DAWEdit::addClip(added)});
        // Asserted, because the next line looks the file up and reads its value, which would throw
        // or fail if the file weren't there.
        ASSERT_TRUE(r.files.contains("added.drums")) << meter.beats << "/" << meter.unit;
        EXPECT_EQ(DAWDrumsContent::read(*r.files.at("added.drums"))->settings.tempo, tempo)
            << meter.beats << "/" << meter.unit;

        // A new seed stamps the tempo again, in the same unit.
        const UUID beat = uuidFrom(beatID);
        DAWDrummerJSON settings(s.files->drummerSettings(s.session().clips.at(0)));
        settings.seed = *settings.seed + 1;
        const auto reseeded = s.dryRun({DAWEdit::setDrummer(beat, settings)});
        EXPECT_EQ(DAWDrumsContent::read(*reseeded.files.at("beat.drums"))->settings.tempo, tempo);
    }
}

TEST(DAWApplier, NotesAndFileWrites) {
    Mixed s;
    const UUID bass = uuidFrom(bassID);
    // Two kinds of bad note: one with a start and length below the range, which is clamped to
    // start 0 and the shortest length, and one with a start that isn't a number, which is dropped.
    PartNote early(40, QuarterNotes(-1), QuarterNotes(0), 90);
    PartNote lost(41, QuarterNotes(NAN), QuarterNotes(1), 90);
    // Taken before the edit, since the inverse has to bring back exactly these bytes.
    const std::string oldBytes = s.clipFiles().at("bass line.mid");
    const auto r = s.apply({DAWEdit::setNotes(bass, {early, lost})});
    const auto notes = s.files->clipNotes(s.session().clips.at(2));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].start.value(), 0);
    // The shortest note is 1/960 of a quarter note. The length has been through the clip file and
    // back, so it is compared with a small tolerance.
    EXPECT_NEAR(notes[0].length.value(), 1.0 / 960, 1e-12);
    // Notes are undone by writing back the old file and not by another setNotes, which brings back
    // the bytes as they were and not just equal notes.
    EXPECT_EQ(r.inverse, (std::vector<DAWEdit>{DAWEdit::fileWrite("bass line.mid", oldBytes)}));

    // Writing a file's own bytes back is no change at all.
    const std::string stored = s.clipFiles().at("bass line.mid");
    const auto same = s.dryRun({DAWEdit::fileWrite("bass line.mid", stored)});
    EXPECT_TRUE(same.files.empty());
    EXPECT_TRUE(same.inverse.empty());
    // A fileWrite without a value removes the file, although the bass clip that names it is still
    // in the session.
    s.apply({DAWEdit::fileWrite("bass line.mid", std::nullopt)}, false);
    EXPECT_FALSE(s.clipFiles().contains("bass line.mid"));

    // A duplicate copies a notes file under the copy's id; an audio copy keeps its take.
    const auto dup =
        s.dryRun({DAWEdit::duplicateClip(uuidFrom(chordsID), uuidFrom(newID), QuarterNotes(40)),
                  DAWEdit::duplicateClip(uuidFrom(takeClipID),
                                         uuidFrom("EEEEEEEE-0000-0000-0000-000000000009"),
                                         QuarterNotes(40))});
    EXPECT_EQ(dup.files.at("eeeeeeee-0000-0000-0000-000000000001.mid"),
              s.clipFiles().at("chords.mid"));
    EXPECT_EQ(dup.session.clips.back().file, "Take 1.m4a");
    EXPECT_EQ(dup.session.clips.back().take, uuidFrom(takeID));
}

// The content of a file that can't be read couldn't be put into an inverse. Edits that need to
// read or replace it are refused, and edits that merely drop its last clip leave it on disk.
TEST(DAWApplier, AClipFileThatCannotBeReadIsNeverReplacedOrRemoved) {
    Mixed s;
    // A folder where the file should be: it exists, but no read of it succeeds (and no
    // offline copy is there to stand in for it).
    const auto path = s.sessionFolder() / "bass line.mid";
    // The file has to go first, since a folder can't be made under a name that is taken.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    std::filesystem::remove_all(s.dir / "copies");
    const UUID bass = uuidFrom(bassID);
    // The cut at 10 lies in the middle of the bass clip at 8 to 12 and the other edits are valid
    // too, so the unreadable file is the only ground for refusal.
    for (const auto& edits : {std::vector<DAWEdit>{DAWEdit::setNotes(bass, {})},
                              {DAWEdit::splitClip(bass, QuarterNotes(10), uuidFrom(newID))},
                              {DAWEdit::duplicateClip(bass, uuidFrom(newID), QuarterNotes(30))},
                              {DAWEdit::fileWrite("bass line.mid", "MThd")},
                              {DAWEdit::fileWrite("bass line.mid", std::nullopt)}})
        EXPECT_EQ(s.refusalOf(edits), "This clip's file couldn't be read.");

    // A second clip that names the same file. When the bass clip goes, the file is still in use,
    // so it isn't among the changes.
    DAWClip again = clip(newID, keysLaneID, 30, 4, "bass line.mid");
    auto r = s.apply({DAWEdit::addClip(again), DAWEdit::removeClip(bass)});
    EXPECT_FALSE(r.files.contains("bass line.mid"));
    // Takes away chords and the last clip that names the unreadable file. Only chords.mid is
    // removed; the folder stays.
    r = s.apply({DAWEdit::removeLane(uuidFrom(keysLaneID))});
    EXPECT_EQ(r.files, (DAWFileChanges{{"chords.mid", std::nullopt}}));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// ---- Undo ----

// Picks a random valid edit against the session as the list so far leaves it.
class EditMaker {
  public:
    // The seed fixes the stream of choices. Clip and lane ids come from UUID::random and not from
    // this generator.
    explicit EditMaker(unsigned seed) : rng_(seed) {}

    // Rolls one of twelve numbers, and most of them first look for a lane or clip to work on. The
    // result can still be refused, for example when a split leaves too short a piece, so the
    // caller has to try it. The session passed in includes the edits made so far, while files
    // knows only what has been stored.
    DAWEdit make(const DAWSession& s, const DAWLibraryFiles& files) {
        const auto pickLane = [&](std::optional<DAWLaneKind> kind = std::nullopt) {
            std::vector<DAWLane> lanes;
            for (const auto& l : s.lanes)
                if (!kind || l.kind == *kind) lanes.push_back(l);
            // The test for an empty list is needed as pick can't choose from none.
            return lanes.empty() ? std::optional<DAWLane>() : lanes[pick(lanes.size())];
        };
        // A clip knows its lane only by id, so its kind has to be looked up among the lanes.
        const auto pickClip = [&](std::optional<DAWLaneKind> kind = std::nullopt) {
            std::vector<DAWClip> clips;
            for (const auto& c : s.clips)
                for (const auto& l : s.lanes)
                    if (l.id == c.lane && (!kind || l.kind == *kind)) clips.push_back(c);
            return clips.empty() ? std::optional<DAWClip>() : clips[pick(clips.size())];
        };
        const auto kindOf = [&](const UUID& lane) {
            for (const auto& l : s.lanes)
                if (l.id == lane) return l.kind;
            return DAWLaneKind::audio;
        };
        const double x = real(0, 40);
        // Gives 0 to 11. There is no case for 11, so it goes to the solo edit at the end, as do
        // the cases that find nothing to work on.
        switch (pick(12)) {
            case 0: {
                const UUID id = UUID::random();
                // The clip is created for the lane id before the lane exists, since addLane takes
                // the lane and its clips in one edit.
                DAWClip c(UUID::random(), id, QuarterNotes(x), QuarterNotes(real(1, 8)),
                          QuarterNotes(0), 1, 0, text::asciiLowercased(id.text()) + ".mid",
                          std::nullopt);
                // The ranges go past the limits on purpose: a volume between -70 and 10 meets both
                // clamps, at -60 and 6, and the position runs from -1 to 3.
                return DAWEdit::addLane(
                    DAWLane(id, DAWLaneKind::instrument, "Extra", InstrumentPreset::strings,
                            real(-70, 10), false, true),
                    static_cast<std::int64_t>(pick(5)) - 1, {c});
            }
            case 1:
                if (auto l = pickLane()) return DAWEdit::removeLane(l->id);
                break;
            case 2:
                if (auto l = pickLane()) {
                    // Each field is set on a coin toss, so the edit may name many fields or none,
                    // and the inverse has to cope with any mix.
                    DAWLaneFields f;
                    if (coin()) f.volumeDB = real(-70, 10);
                    if (coin()) f.pan = real(-1.5, 1.5);
                    if (coin()) f.muted = coin();
                    if (coin()) f.name = "Lane " + std::to_string(pick(9));
                    if (coin()) {
                        ChannelEQ eq;
                        eq.mid.gainDB = real(-6, 6);
                        f.eq = eq;
                    }
                    // Input, kit and sound each suit one kind of lane here, so the kind is tested
                    // first; otherwise much of the run would go to refused edits.
                    if (l->kind == DAWLaneKind::audio && coin())
                        f.input =
                            coin() ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{3};
                    if (l->kind == DAWLaneKind::drummer && coin())
                        f.kit = KitMix{{{KitPiece::kick, KitPieceMix{real(-6, 0), 10, 0}}}};
                    if (l->kind == DAWLaneKind::instrument && coin())
                        f.sound = InstrumentPreset::organ;
                    return DAWEdit::setLane(l->id, f);
                }
                break;
            case 3:
                if (auto l = pickLane()) {
                    const UUID id = UUID::random();
                    // An audio clip needs a take and can share the recorded file. The other kinds
                    // get a file of their own, named after the clip id, with the ending that the
                    // kind of lane calls for.
                    if (l->kind == DAWLaneKind::audio)
                        return DAWEdit::addClip(DAWClip(id, l->id, QuarterNotes(x),
                                                        QuarterNotes(real(1, 8)), QuarterNotes(0),
                                                        1, 0, "Take 1.m4a", uuidFrom(takeID)));
                    return DAWEdit::addClip(DAWClip(
                        id, l->id, QuarterNotes(x), QuarterNotes(real(1, 8)), QuarterNotes(0), 1, 0,
                        text::asciiLowercased(id.text()) +
                            (l->kind == DAWLaneKind::drummer ? ".drums" : ".mid"),
                        std::nullopt));
                }
                break;
            case 4:
                if (auto c = pickClip()) return DAWEdit::removeClip(c->id);
                break;
            case 5:
                if (auto c = pickClip()) {
                    DAWClipFields f;
                    if (coin()) f.start = QuarterNotes(x);
                    if (coin()) f.length = QuarterNotes(real(0.5, 12));
                    if (coin()) f.offset = QuarterNotes(real(0, 3));
                    if (coin()) f.loops = 1 + static_cast<std::int64_t>(pick(3));
                    // A clip can only move to a lane of its own kind. The clip's present lane is
                    // among the candidates, so the move may lead nowhere.
                    if (auto l = pickLane(kindOf(c->lane)); l && coin()) f.lane = l->id;
                    return DAWEdit::setClip(c->id, f);
                }
                break;
            case 6:
                if (auto c = pickClip())
                    return DAWEdit::splitClip(
                        c->id, c->start + QuarterNotes(real(0, c->fullLength().value())),
                        UUID::random());
                break;
            case 7:
                if (auto c = pickClip()) {
                    // Left empty, the copy isn't sent to a named lane. When one is picked, it has
                    // the kind of the clip's own lane.
                    std::optional<UUID> onto;
                    if (auto l = pickLane(kindOf(c->lane)); l && coin()) onto = l->id;
                    return DAWEdit::duplicateClip(c->id, UUID::random(), QuarterNotes(x), onto);
                }
                break;
            case 8: {
                DAWSessionFields f;
                // Loop and meter cover their separate paths: a loop may be left alone, cleared or
                // set, with an end at least 1 after its start. Both meters differ from 4/4, so
                // drummer files have to be rewritten.
                if (coin()) f.bpm = QuarterBPM(60 + static_cast<std::int64_t>(pick(100)));
                if (coin())
                    f.loop = coin() ? std::optional<DAWRange>()
                                    : std::optional<DAWRange>(
                                          DAWRange{QuarterNotes(x), QuarterNotes(x + real(1, 8))});
                if (coin()) f.timeSignature = coin() ? TimeSignature{3, 4} : TimeSignature{6, 8};
                return DAWEdit::setSession(f);
            }
            case 9:
                if (auto c = pickClip(DAWLaneKind::instrument)) {
                    std::vector<PartNote> notes;
                    // Makes 0 to 3 notes, so an empty list of notes is tried as well.
                    for (std::size_t i = pick(4); i > 0; --i)
                        notes.emplace_back(static_cast<std::uint8_t>(40 + pick(40)),
                                           QuarterNotes(real(0, 8)), QuarterNotes(real(0.1, 2)),
                                           static_cast<std::uint8_t>(1 + pick(126)));
                    return DAWEdit::setNotes(c->id, notes);
                }
                break;
            case 10:
                if (auto c = pickClip(DAWLaneKind::drummer)) {
                    DAWDrummerJSON settings;
                    // The session may hold a drummer clip added earlier in the list whose file
                    // hasn't been stored, and reading its settings then throws. The break leaves
                    // the switch and ends in the solo edit.
                    try {
                        settings = DAWDrummerJSON(files.drummerSettings(*c));
                    } catch (const DAWError&) {
                        break;  // a file still pending in this list
                    }
                    // Changes one of the two, as a new seed and a new complexity treat the stored
                    // tempo differently.
                    if (coin())
                        settings.seed = static_cast<std::int64_t>(pick(1000));
                    else
                        settings.complexity = static_cast<std::int64_t>(pick(10)) + 1;
                    return DAWEdit::setDrummer(c->id, settings);
                }
                break;
        }
        return DAWEdit::setLane(s.lanes.at(0).id, laneFields([&](auto& f) { f.solo = coin(); }));
    }

  private:
    // Gives 0 to n - 1. The upper bound is inclusive, and n must be at least 1, because 0 - 1
    // would wrap round to the largest size.
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    bool coin() { return pick(2) == 1; }
    double real(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }

    // The engine gives the same numbers everywhere, but the standard leaves the distributions to
    // each library, so a seed that fails on one platform may make other edits on another.
    std::mt19937 rng_;
};

// Undoing is itself an applied list and raises the revision, so sessions are compared with the
// revision set to 0.
DAWSession revisionAside(DAWSession s) {
    s.revision = 0;
    return s;
}

// Applies a random list, then its inverse, then the inverse of that, comparing the session and the
// clip files after each step.
TEST(DAWApplier, UndoGivesBackTheSessionAndEveryClipFileAndRedoTheEdit) {
    for (unsigned seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Mixed s;
        const DAWSession before = s.session();
        const auto filesBefore = s.clipFiles();

        EditMaker maker(seed);
        std::vector<DAWEdit> list;
        // Tries up to 20 times for a list of 5 edits, so a run of refusals can't keep the loop
        // going and a shorter list is accepted.
        for (int attempt = 0; attempt < 20 && list.size() < 5; ++attempt) {
            // The list so far is dry-run again for each attempt, so the new edit is chosen from
            // the lanes and clips it will really meet.
            list.push_back(maker.make(s.dryRun(list).session, *s.files));
            // The whole list is tried and not just the new edit. If it is refused, the new edit is
            // to blame, since the rest passed before, and it is taken off again.
            try {
                s.dryRun(list);
            } catch (const DAWError&) {
                list.pop_back();
            }
        }
        const DAWApplyResult done = s.apply(list);
        const DAWSession after = s.session();
        // Kept from the applied state, as the redo has to arrive at these same files.
        const auto filesAfter = s.clipFiles();
        EXPECT_EQ(after, done.session);

        // Undoing returns an inverse of its own, and that is the redo. Its steps are applied as
        // given, with no reordering by the caller.
        const DAWApplyResult undone = s.apply(done.inverse, false);
        EXPECT_EQ(revisionAside(s.session()), revisionAside(before));
        EXPECT_EQ(s.clipFiles(), filesBefore);

        s.apply(undone.inverse, false);
        EXPECT_EQ(revisionAside(s.session()), revisionAside(after));
        EXPECT_EQ(s.clipFiles(), filesAfter);
    }
}

}  // namespace
}  // namespace cadrillo
