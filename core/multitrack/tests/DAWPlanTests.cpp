/*
 * Checks how a session of lanes and clips becomes a timed plan of notes and audio pieces, and how
 * a schedule places planned notes on frames of playback buffers. Most plan tests share a fixture
 * holding a session, in-memory files and a source cache. A build reuses a clip's parsed source
 * while its file's stamp and the meter stay the same, so read counts and equal plans together show
 * that caching saves work without changing the result. The schedule keeps its position between
 * calls, so each advance in those tests starts where the one before it ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/library/FileStamp.h"
#include "core/model/Take.h"
#include "core/multitrack/DAWDrumsContent.h"
#include "core/multitrack/DAWError.h"
#include "core/multitrack/DAWPlan.h"
#include "core/multitrack/DAWPlanWorkers.h"
#include "core/multitrack/DAWSchedule.h"
#include "core/multitrack/DAWSessionCache.h"
#include "core/multitrack/DAWSourceCache.h"
#include "core/multitrack/tests/DAWTestSession.h"

namespace cadrillo {
namespace {

using testsupport::clip;
using testsupport::lane;
using testsupport::midiWithNotes;
using testsupport::uuidFrom;

constexpr const char* keysID = "AAAAAAAA-0000-0000-0000-000000000002";
// The last digits matter: events at the same time are ordered by lane id, and the kit's 1 puts it
// ahead of the keys' 2. Renumbering these changes the event indexes that OrderGainsAndKitMix
// expects.
constexpr const char* kitID = "AAAAAAAA-0000-0000-0000-000000000001";
constexpr const char* voxID = "AAAAAAAA-0000-0000-0000-000000000003";
constexpr const char* drummerID = "AAAAAAAA-0000-0000-0000-000000000004";
constexpr const char* takeID = "DDDDDDDD-0000-0000-0000-000000000001";

// Clip files in memory whose stamp changes with every write, counting the reads.
class CountingFiles final : public DAWClipFiles {
  public:
    void write(const std::string& name, std::string bytes) {
        files_[name] = std::move(bytes);
        // The version is 1 after the first write and goes up even when the bytes are the same, so
        // rewriting a file with equal content still makes a cached source stale.
        // DrummerHitsAreKeptByEverythingTheyAreMadeFrom relies on this in its second round.
        ++versions_[name];
    }
    // A refused name throws before the count goes up, while a name with no file is counted and
    // then gives nullopt. A clip whose file is gone therefore costs a read too.
    std::optional<std::string> readClipFile(std::string_view name) const override {
        if (!DAWClip::isSafeFileName(name))
            throw DAWError::refused("That file name isn't allowed.");
        ++reads;
        auto it = files_.find(std::string(name));
        if (it == files_.end()) return std::nullopt;
        return it->second;
    }
    // Leaves the read count alone, so a build that only compares stamps adds nothing to it. After
    // a second write of a.mid the key is "/mem/a.mid" and the stamp "/mem/a.mid|2"; the key stays
    // put while the stamp moves.
    std::optional<DAWClipStamp> clipStamp(std::string_view name) const override {
        auto it = versions_.find(std::string(name));
        if (it == versions_.end()) return std::nullopt;
        const std::string key = "/mem/" + std::string(name);
        return DAWClipStamp{key, key + "|" + std::to_string(it->second)};
    }

    // Mutable because the const read counts itself, and atomic because a build may read several
    // clips at once on different threads.
    mutable std::atomic<int> reads = 0;

  private:
    std::map<std::string, std::string> files_;
    std::map<std::string, int> versions_;
};

// The cache lives as long as the fixture, so a second build in the same test starts warm. A test
// that needs a cold start takes a new fixture, clears the cache or passes another one.
struct PlanFixture {
    DAWSession session{UUID::random(), "Mix", QuarterBPM(120), {4, 4}};
    CountingFiles files;
    DAWSourceCache cache;

    DAWPlan build(const std::vector<DAWTakeRef>& takes = {}) {
        return DAWPlan::build(session, files, takes, cache);
    }
    // A MIDI clip with its file.
    DAWClip& midi(const char* id, const char* laneID, double start, double length,
                  const std::vector<PartNote>& notes) {
        const std::string file = std::string(id) + ".mid";
        files.write(file, midiWithNotes(notes));
        session.clips.push_back(clip(id, laneID, start, length, file));
        // This points into the session's vector, so adding another clip can leave it dangling.
        // Callers set loops, offset or top before they add the next clip.
        return session.clips.back();
    }
};

// Keeps the plan's own order, so comparing the result checks the sorting as well as the times and
// lengths.
std::vector<std::pair<double, double>> timesOf(const DAWPlan& plan) {
    std::vector<std::pair<double, double>> out;
    for (const auto& e : plan.events)
        out.emplace_back(e.at.value(), e.length.value());
    return out;
}

TEST(DAWPlan, AnEmptySessionPlaysNothing) {
    PlanFixture f;
    EXPECT_EQ(f.build(), DAWPlan{});
}

TEST(DAWPlan, RepeatsWindowsAndStacking) {
    PlanFixture f;
    f.session.lanes = {lane(keysID, DAWLaneKind::instrument, InstrumentPreset::grandPiano)};
    DAWClip& looped = f.midi("CCCCCCCC-0000-0000-0000-000000000001", keysID, 8, 4,
                             {PartNote(62, QuarterNotes(1), QuarterNotes(1), 90),
                              PartNote(60, QuarterNotes(1), QuarterNotes(6), 90),
                              PartNote(61, QuarterNotes(5), QuarterNotes(1), 90),
                              PartNote(59, QuarterNotes(0.5), QuarterNotes(1), 90)});
    looped.loops = 3;
    // A note at time t in the file is heard at the pass's start plus t - 1, with passes starting
    // at 8, 12 and 16. Pitch 60 runs from 1 to 7 in the file, and its cut at 5 leaves the length
    // of 4 expected below.
    looped.offset = QuarterNotes(1);
    // Each pass plays the window 1...5 of the notes: 60 is cut at the window's end, 61
    // starts at it and 59 before it, so neither plays; at one time the lower pitch first.
    std::vector<std::pair<double, double>> expected;
    for (double pass : {8.0, 12.0, 16.0}) {
        expected.emplace_back(pass, 4);
        expected.emplace_back(pass, 1);
    }
    const auto times = timesOf(f.build());
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(times[i].first, expected[i].first, 1e-12);
        EXPECT_NEAR(times[i].second, expected[i].second, 1e-9);
    }

    // Stacking: a clip with a greater top sounds over the one below; with equal tops the
    // later clip in the list lies on top.
    PlanFixture g;
    g.session.lanes = {lane(keysID, DAWLaneKind::instrument, InstrumentPreset::grandPiano)};
    g.midi("CCCCCCCC-0000-0000-0000-000000000001", keysID, 0, 8,
           {PartNote(50, QuarterNotes(0), QuarterNotes(1), 90),
            PartNote(51, QuarterNotes(3), QuarterNotes(4), 90),
            PartNote(52, QuarterNotes(5), QuarterNotes(1), 90)});
    g.midi("CCCCCCCC-0000-0000-0000-000000000002", keysID, 4, 2,
           {PartNote(70, QuarterNotes(0), QuarterNotes(1), 90)})
        .top = 1;
    // Note 51 would run from 3 to 7, but the upper clip begins at 4, so it is cut to length 1 and
    // does not come back at 6. Note 52 starts at 5, inside the covered stretch 4...6, and is
    // dropped.
    EXPECT_EQ(timesOf(g.build()), (std::vector<std::pair<double, double>>{{0, 1}, {3, 1}, {4, 1}}));
    std::swap(g.session.clips[0], g.session.clips[1]);
    // Index 0 is the short clip since the swap. Lowering its top to 0 makes a tie, so only the
    // order in the list decides.
    g.session.clips[0].top = 0;
    // Now the long clip comes later at the same top: it covers the short one entirely.
    EXPECT_EQ(timesOf(g.build()), (std::vector<std::pair<double, double>>{{0, 1}, {3, 4}, {5, 1}}));
}

TEST(DAWPlan, OrderGainsAndKitMix) {
    PlanFixture f;
    f.session.lanes = {lane(keysID, DAWLaneKind::instrument, InstrumentPreset::grandPiano),
                       lane(kitID, DAWLaneKind::instrument, InstrumentPreset::standardKit)};
    // Three chord notes within 30 ms at 120 bpm (0.06 quarter notes), and one alone.
    f.midi("CCCCCCCC-0000-0000-0000-000000000001", keysID, 0, 8,
           {PartNote(67, QuarterNotes(0.02), QuarterNotes(1), 90),
            PartNote(64, QuarterNotes(0.01), QuarterNotes(1), 90),
            PartNote(60, QuarterNotes(0), QuarterNotes(1), 90),
            PartNote(72, QuarterNotes(2), QuarterNotes(1), 90)});
    f.midi("CCCCCCCC-0000-0000-0000-000000000002", kitID, 0, 8,
           {PartNote(42, QuarterNotes(0), QuarterNotes(1), 90),
            PartNote(36, QuarterNotes(2), QuarterNotes(1), 90)});
    const DAWPlan plan = f.build();
    ASSERT_EQ(plan.events.size(), 6u);
    // At 0 the kit lane's id sorts first; at 2 the lower pitch first.
    EXPECT_EQ(plan.events[0].pitch, 42);
    EXPECT_EQ(plan.events[0].pan, -0.35);
    EXPECT_EQ(plan.events[0].dampen, std::nullopt);
    EXPECT_EQ(plan.events[0].gain, 1);
    EXPECT_EQ(plan.events[1].pitch, 60);
    // Notes of a chord share the gain n^-0.4, about 0.644 for three. The hat also starts at 0 but
    // is not counted, or n would be 4; it keeps gain 1, as does pitch 72, which starts far outside
    // the 0.06 quarter notes.
    for (std::size_t i : {1u, 2u, 3u})
        EXPECT_NEAR(plan.events[i].gain, std::pow(3.0, -0.4), 1e-12);
    EXPECT_EQ(plan.events[4].pitch, 36);
    EXPECT_EQ(plan.events[5].pitch, 72);
    EXPECT_EQ(plan.events[5].gain, 1);
    EXPECT_EQ(DAWPlan::fromJSON(plan.toJSON()), plan);

    // A kit mix scales, dampens and pans what it names.
    const KitMix mix{{{KitPiece::hiHat, KitPieceMix{-6, 50, 20}}}};
    // The clip file and the meter are unchanged, so the next build can take the notes from the
    // cache. The mix has to be applied while planning, not stored with the notes, for this change
    // to be heard.
    f.session.lanes[1].kit = mix;
    // The event is copied because the plan it comes from is a temporary that is gone after this
    // line.
    const DAWNoteEvent hat = f.build().events[0];
    EXPECT_NEAR(hat.gain, mix.noteMix(42).level, 1e-12);
    EXPECT_GT(hat.dampen.value_or(0), 0);
}

TEST(DAWPlan, AudioStretchesAndTakes) {
    PlanFixture f;
    f.session.lanes = {lane(voxID, DAWLaneKind::audio, InstrumentPreset::grandPiano)};
    DAWClip under =
        clip("CCCCCCCC-0000-0000-0000-000000000001", voxID, 0, 8, "Take 1.m4a", UUID::random());
    under.offset = QuarterNotes(1.5);
    DAWClip over =
        clip("CCCCCCCC-0000-0000-0000-000000000002", voxID, 2, 2, "Take 2.m4a", uuidFrom(takeID));
    over.top = 1;
    DAWClip lost =
        clip("CCCCCCCC-0000-0000-0000-000000000003", voxID, 20, 2, "Take 3.m4a", UUID::random());
    DAWClip sneaky = clip("CCCCCCCC-0000-0000-0000-000000000004", voxID, 30, 2, "x.m4a",
                          uuidFrom("DDDDDDDD-0000-0000-0000-000000000009"));
    f.session.clips = {under, over, lost, sneaky};
    // The first take is found by its file, the second by its id; a take whose stored file
    // name would leave the takes folder is no take.
    const std::vector<DAWTakeRef> takes{
        DAWTakeRef(UUID::random(), "Take 1.m4a", Seconds(0.25)),
        DAWTakeRef(uuidFrom(takeID), "Take 2.m4a", Seconds(0)),
        DAWTakeRef(uuidFrom("DDDDDDDD-0000-0000-0000-000000000009"), "../x.m4a", Seconds(0))};
    const DAWPlan plan = f.build(takes);
    ASSERT_EQ(plan.audio.size(), 3u);
    // The upper clip covers 2...4 and splits the lower one in two: 0...2 read from 1.5, and 4...8
    // read from 1.5 + 4 = 5.5. Unlike a cut note, audio picks up again once the cover ends.
    EXPECT_EQ(plan.audio[0].at.value(), 0);
    EXPECT_EQ(plan.audio[0].length.value(), 2);
    EXPECT_EQ(plan.audio[0].from.value(), 1.5);
    // The take's own start within its file stays a separate value in seconds and is not added to
    // the clip's offset, which is in quarter notes.
    EXPECT_EQ(plan.audio[0].fileStart.value(), 0.25);
    EXPECT_EQ(plan.audio[0].take, takes[0].id);
    EXPECT_EQ(plan.audio[1].clip, over.id);
    EXPECT_EQ(plan.audio[2].at.value(), 4);
    EXPECT_EQ(plan.audio[2].length.value(), 4);
    EXPECT_EQ(plan.audio[2].from.value(), 5.5);
    // These are clip ids, not take ids, in the order of the session's clips. A clip listed here
    // adds no audio piece, which is why only three pieces were counted.
    EXPECT_EQ(plan.missingTakes, (std::vector<UUID>{lost.id, sneaky.id}));

    Take take;
    take.latencyOffset = Seconds(0.1);
    take.downbeatOffset = Seconds(0.5);
    // Until the take has a bpm its downbeat offset is left out and only the latency counts. With
    // one, both are added: 0.1 + 0.5 = 0.6.
    EXPECT_EQ(DAWTakeRef(take).fileStart.value(), 0.1);
    take.bpm = MeterBPM(90);
    EXPECT_EQ(DAWTakeRef(take).fileStart.value(), 0.6);
}

TEST(DAWPlan, DrummerClipsAndUnreadableClips) {
    PlanFixture f;
    f.session.lanes = {lane(drummerID, DAWLaneKind::drummer, InstrumentPreset::standardKit),
                       lane(keysID, DAWLaneKind::instrument, InstrumentPreset::grandPiano)};
    DAWDrumsContent content;
    content.bars = 2;
    content.name = "A";
    f.files.write("beat.drums", content.fileData({4, 4}));
    f.files.write("junk.mid", "not midi");
    // The last three clips fail in different ways: bytes that are not MIDI, a name with no file
    // behind it, and junk on a drummer lane, where drum content is expected. One bad clip must not
    // stop the first from playing.
    f.session.clips = {clip("CCCCCCCC-0000-0000-0000-000000000001", drummerID, 0, 8, "beat.drums"),
                       clip("CCCCCCCC-0000-0000-0000-000000000002", keysID, 0, 8, "junk.mid"),
                       clip("CCCCCCCC-0000-0000-0000-000000000003", keysID, 0, 8, "gone.mid"),
                       clip("CCCCCCCC-0000-0000-0000-000000000004", drummerID, 100, 8, "junk.mid")};
    const DAWPlan plan = f.build();
    ASSERT_FALSE(plan.events.empty());
    for (const auto& e : plan.events) {
        // However long the clip is, a drum hit lasts at most a quarter of a quarter note. The tiny
        // allowance is for floating-point arithmetic.
        EXPECT_LE(e.length.value(), 0.25 + 1e-12);
        EXPECT_EQ(e.intensity, content.settings.loudness);
    }
    EXPECT_EQ(plan.unreadableClips, (std::vector<UUID>{f.session.clips[1].id, f.session.clips[2].id,
                                                       f.session.clips[3].id}));
    // The last clip starts at 100 and is 8 long. It counts towards the end of the plan although it
    // could not be read and plays nothing.
    EXPECT_EQ(plan.end.value(), 108);
}

TEST(DAWPlan, ParsesOnlyTheClipFilesThatChanged) {
    PlanFixture f;
    f.session.lanes = {lane(drummerID, DAWLaneKind::drummer, InstrumentPreset::standardKit),
                       lane(keysID, DAWLaneKind::instrument, InstrumentPreset::grandPiano)};
    DAWDrumsContent content;
    content.name = "A";
    f.files.write("beat.drums", content.fileData({4, 4}));
    f.midi("CCCCCCCC-0000-0000-0000-000000000001", keysID, 0, 4,
           {PartNote(60, QuarterNotes(0), QuarterNotes(1), 90)});
    f.midi("CCCCCCCC-0000-0000-0000-000000000002", keysID, 4, 4,
           {PartNote(62, QuarterNotes(0), QuarterNotes(1), 90)});
    f.session.clips.push_back(
        clip("CCCCCCCC-0000-0000-0000-000000000003", drummerID, 0, 4, "beat.drums"));

    const DAWPlan first = f.build();
    // One read for each of the three clip files. The next build finds every stamp unchanged and
    // adds none.
    EXPECT_EQ(f.files.reads, 3);
    EXPECT_EQ(f.build(), first);
    EXPECT_EQ(f.files.reads, 3);

    f.files.write("CCCCCCCC-0000-0000-0000-000000000002.mid",
                  midiWithNotes({PartNote(64, QuarterNotes(0), QuarterNotes(1), 90)}));
    const DAWPlan second = f.build();
    EXPECT_EQ(f.files.reads, 4);
    // This clip starts at 4, where the drummer clip and the other keys clip have ended, so its
    // only note is the last event of the plan.
    EXPECT_EQ(second.events.back().pitch, 64);

    // The meter is part of every source's stamp.
    f.session.timeSignature = {3, 4};
    // Only the reads matter here, so the plan is dropped. All three sources go stale with the
    // meter, the MIDI ones included: 4 + 3 = 7.
    f.build();
    EXPECT_EQ(f.files.reads, 7);

    // A file that no longer reads drops its entry, so a repaired one is read again.
    f.files.write("beat.drums", "broken");
    EXPECT_EQ(f.build().unreadableClips.size(), 1u);
    // Three sources were cached. The broken drum file's entry is removed, not kept under its old
    // stamp, which leaves the two MIDI clips.
    EXPECT_EQ(f.cache.count(), 2u);
}

TEST(DAWPlan, ManyClipsReadSideBySideAreLaidOutInClipOrder) {
    PlanFixture f;
    f.session.lanes = {lane(drummerID, DAWLaneKind::drummer, InstrumentPreset::standardKit),
                       lane(keysID, DAWLaneKind::instrument, InstrumentPreset::grandPiano)};
    // Every clip plays something only it plays: its own pitch, or its own Drummer seed.
    std::map<UUID, std::string> fileOf;
    // The clips are 4 long and lie end to end, so none covers another and every note that starts
    // inside its clip should be heard. Pitches run from 30 to 88, within the MIDI range. A result
    // stored under the wrong clip would show up as a foreign pitch or drum pattern.
    for (int c = 0; c < 60; ++c) {
        char id[40];
        // The fixed part has 24 characters and the number 12, which makes the 36 of a UUID; with
        // the closing zero that fits in 40.
        std::snprintf(id, sizeof id, "CCCCCCCC-0000-0000-0000-%012d", c);
        if (c % 3 == 2) {
            DAWDrumsContent content;
            content.name = "A";
            content.settings.seed = static_cast<std::uint32_t>(c);
            const std::string file = std::string(id) + ".drums";
            f.files.write(file, content.fileData({4, 4}));
            f.session.clips.push_back(clip(id, drummerID, 4.0 * c, 4, file));
        } else {
            f.midi(
                id, keysID, 4.0 * c, 4,
                {PartNote(static_cast<std::uint8_t>(30 + c), QuarterNotes(0), QuarterNotes(1), 90),
                 PartNote(static_cast<std::uint8_t>(30 + c), QuarterNotes(2), QuarterNotes(1),
                          90)});
        }
        fileOf[f.session.clips.back().id] = f.session.clips.back().file;
    }
    // Overwrites the file of clip 7, a MIDI clip since 7 % 3 is 1, to put a failure among the
    // parallel reads. Its neighbours must keep their places.
    f.files.write("CCCCCCCC-0000-0000-0000-000000000007.mid", "not midi");

    const DAWPlan plan = f.build();
    EXPECT_EQ(plan.unreadableClips, std::vector<UUID>{f.session.clips[7].id});
    for (std::size_t c = 0; c < f.session.clips.size(); ++c) {
        const DAWClip& clip = f.session.clips[c];
        std::vector<std::pair<double, int>> heard;
        for (const auto& e : plan.events)
            if (e.clip == clip.id) heard.emplace_back(e.at.value() - clip.start.value(), e.pitch);
        std::vector<std::pair<double, int>> expected;
        // The list stays empty: an unreadable clip must have no events in the plan.
        if (c == 7) {
        } else if (c % 3 == 2) {
            // Reads the drum source directly, past both the cache and the plan, for a result to
            // compare against. The source can hold notes beyond the clip, so those starting at 4
            // or later are left out, as the plan leaves them out.
            const auto source = DAWSource::read(clip, true, f.session, f.files);
            ASSERT_TRUE(source);
            for (const auto& note : source->notes)
                if (note.start.value() < 4) expected.emplace_back(note.start.value(), note.pitch);
        } else {
            expected = {{0, 30 + static_cast<int>(c)}, {2, 30 + static_cast<int>(c)}};
        }
        // Both lists are sorted because drum hits at the same time may come in a different order
        // in the source and in the plan.
        std::sort(heard.begin(), heard.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(heard, expected) << "clip " << c << " from " << fileOf[clip.id];
    }

    // The same plan however warm the caches are.
    EXPECT_EQ(f.build(), plan);
    f.cache.clear();
    EXPECT_EQ(f.build(), plan);
    DAWSourceCache fresh;
    EXPECT_EQ(DAWPlan::build(f.session, f.files, {}, fresh), plan);
}

TEST(DAWPlan, AFirstReadLeavesTheCopiesOfItsFilesForAfterThePlan) {
    testsupport::SessionLibrary lib;
    DAWSession session = lib.session();
    session.lanes = {lane(drummerID, DAWLaneKind::drummer, InstrumentPreset::standardKit),
                     lane(keysID, DAWLaneKind::instrument, InstrumentPreset::grandPiano)};
    session.clips = {clip("CCCCCCCC-0000-0000-0000-000000000001", drummerID, 0, 4, "beat.drums"),
                     clip("CCCCCCCC-0000-0000-0000-000000000002", keysID, 0, 4, "keys.mid")};
    // Clip files as a sync brings them, so their copies are still to be taken.
    const fs::path beat = lib.sessionFolder() / "beat.drums";
    const fs::path keys = lib.sessionFolder() / "keys.mid";
    DAWDrumsContent content;
    content.name = "A";
    writeFile(beat, content.fileData({4, 4}));
    writeFile(keys, midiWithNotes({PartNote(60, QuarterNotes(0), QuarterNotes(1), 90)}));
    const std::string beatPath = *lib.library.relativePath(beat);
    const std::string keysPath = *lib.library.relativePath(keys);

    // In this mode a read only notes that a copy is due and leaves the writing to
    // storeWaitingCopies, so the first plan does not wait for the disk.
    const DAWLibraryFiles files(lib.library, lib.folder, lib.song,
                                DAWLibraryFiles::Copies::leftWaiting);
    DAWSourceCache cache;
    const DAWPlan plan = DAWPlan::build(session, files, {}, cache);
    EXPECT_TRUE(plan.unreadableClips.empty());
    EXPECT_FALSE(plan.events.empty());
    // Nothing was written before the plan was ready: both copies wait.
    for (const std::string& path : {beatPath, keysPath}) {
        EXPECT_FALSE(lib.copies->state().entries.contains(path)) << path;
        EXPECT_FALSE(fs::exists(lib.copies->fileURL(path))) << path;
    }
    EXPECT_EQ(lib.copies->waitingCount(), 2u);

    // A file changed since its read gets no copy of the bytes read; its next read takes one.
    writeFile(keys, midiWithNotes({PartNote(62, QuarterNotes(0), QuarterNotes(2), 90),
                                   PartNote(64, QuarterNotes(2), QuarterNotes(2), 90)}));
    // The rewritten keys file holds two notes instead of one, so its size differs from the one
    // read. The change is noticed even if both writes fall within the same millisecond.
    lib.library.storeWaitingCopies();
    // The keys copy is dropped from the waiting list, not kept for another try. Only a later read
    // of the file queues or stores it again.
    EXPECT_EQ(lib.copies->waitingCount(), 0u);
    EXPECT_EQ(readFile(lib.copies->fileURL(beatPath)), readFile(beat));
    const auto stamp = *FileStamp::of(beat);
    EXPECT_EQ(lib.copies->state().entries.at(beatPath),
              (OfflineCopies::Entry{stamp.size, stamp.modifiedMilliseconds()}));
    EXPECT_FALSE(lib.copies->state().entries.contains(keysPath));
    EXPECT_FALSE(fs::exists(lib.copies->fileURL(keysPath)));
    // The manifest was saved with them.
    EXPECT_TRUE(OfflineCopies(lib.copies->folder(), 1s).state().entries.contains(beatPath));

    // Reads that store as they read (the editors' and the edit lists') still do.
    EXPECT_TRUE(DAWLibraryFiles(lib.library, lib.folder, lib.song).readClipFile("keys.mid"));
    EXPECT_EQ(readFile(lib.copies->fileURL(keysPath)), readFile(keys));
}

TEST(DAWPlan, DrummerHitsAreKeptByEverythingTheyAreMadeFrom) {
    PlanFixture f;
    f.session.lanes = {lane(drummerID, DAWLaneKind::drummer, InstrumentPreset::standardKit)};
    DAWDrumsContent base;
    base.name = "A";
    base.bars = 2;
    base.settings.seed = 7;
    // One change to the base content, and the meter to plan it under. Entries that leave out the
    // last two members get a 4/4 session and a file that keeps its meter line.
    struct Variant {
        const char* what;
        std::function<void(DAWDrumsContent&)> change;
        TimeSignature sessionMeter{4, 4};
        bool fileWithoutMeter = false;
    };
    const std::vector<Variant> variants = {
        {"nothing", [](DAWDrumsContent&) {}},
        {"the seed", [](DAWDrumsContent& c) { c.settings.seed = 8; }},
        {"the bars", [](DAWDrumsContent& c) { c.bars = 3; }},
        {"the complexity", [](DAWDrumsContent& c) { c.settings.complexity = 90; }},
        {"the fills", [](DAWDrumsContent& c) { c.settings.fillAmount = 100; }},
        {"the style", [](DAWDrumsContent& c) { c.settings.style = DrummerStyle::funk; }},
        {"the file's meter",
         [](DAWDrumsContent& c) {
             c.meter = TimeSignature{3, 4};
         }},
        {"the session's meter", [](DAWDrumsContent&) {}, TimeSignature{6, 8}, true},
    };
    // The base is read directly and not through the cache, so the kept hits are still empty when
    // the rounds begin. Otherwise the final count would not show what the rounds alone add.
    f.files.write("base.drums", base.fileData({4, 4}));
    const auto baseNotes = DAWSource::read(clip("CCCCCCCC-0000-0000-0000-000000000001", drummerID,
                                                0, 24, "base.drums"),
                                           true, f.session, f.files)
                               ->notes;
    // Clips on files of their own, each planned twice through one cache: the second time
    // the file's stamp changed, so the hits come from the kept ones when the inputs match.
    for (int round = 0; round < 2; ++round)
        for (const Variant& v : variants) {
            DAWDrumsContent content = base;
            v.change(content);
            const std::string file = std::string(v.what) + ".drums";
            std::string bytes = content.fileData(content.meter.value_or(v.sessionMeter));
            // A meter in the file wins over the session's, so the whole line is cut out, its line
            // break included. Without this the 6/8 would come from the file and the session's part
            // would go untested.
            if (v.fileWithoutMeter) {
                const auto line = bytes.find("Meter: ");
                ASSERT_NE(line, std::string::npos);
                bytes.erase(line, bytes.find('\n', line) + 1 - line);
            }
            f.files.write(file, bytes);
            f.session.timeSignature = v.sessionMeter;
            f.session.clips = {
                clip("CCCCCCCC-0000-0000-0000-000000000001", drummerID, 0, 24, file)};
            // The cached result is compared with a fresh one. If an input were missing from the
            // key of the kept hits, a variant would get the hits of another and differ from the
            // fresh read.
            const auto kept = f.cache.source(f.session.clips[0], true, f.session, f.files);
            const auto made = DAWSource::read(f.session.clips[0], true, f.session, f.files);
            ASSERT_TRUE(kept && made) << v.what;
            EXPECT_EQ(*kept, *made) << "changing " << v.what;
            if (std::string_view(v.what) != "nothing") {
                EXPECT_NE(made->notes, baseNotes) << "changing " << v.what << " makes other hits";
            }
        }
    // One generation for each set of inputs; the name and the file are no input.
    EXPECT_EQ(f.cache.hits().count(), variants.size());
    DAWDrumsContent renamed = base;
    renamed.name = "B";
    f.files.write("renamed.drums", renamed.fileData({4, 4}));
    f.session.timeSignature = {4, 4};
    // The clip's id and its length of 8 instead of 24 differ as well, and still no entry is added.
    f.cache.source(clip("CCCCCCCC-0000-0000-0000-000000000002", drummerID, 0, 8, "renamed.drums"),
                   true, f.session, f.files);
    EXPECT_EQ(f.cache.hits().count(), variants.size());
}

TEST(DAWPlanWorkers, RunEveryJobOnceForCallersAtOnceAndPassOnAFailure) {
    DAWPlanWorkers workers(3);
    std::vector<std::thread> callers;
    // All four lists exist at full size before a thread starts, so the references the threads hold
    // stay valid. Each job raises an element of its own, so plain ints will do, and a job run
    // twice would show as 2.
    std::vector<std::vector<int>> counts(4, std::vector<int>(500, 0));
    for (auto& count : counts)
        callers.emplace_back(
            [&workers, &count] { workers.run(count.size(), [&](std::size_t i) { ++count[i]; }); });
    for (auto& caller : callers)
        caller.join();
    for (const auto& count : counts)
        EXPECT_EQ(count, std::vector<int>(500, 1));

    std::atomic<int> ran = 0;
    // The failure reaches the caller only after the remaining jobs have finished: the count is
    // already 50 once the exception is caught, although job 10 threw.
    EXPECT_THROW(workers.run(50,
                             [&](std::size_t i) {
                                 ++ran;
                                 if (i == 10) throw std::runtime_error("job 10");
                             }),
                 std::runtime_error);
    EXPECT_EQ(ran, 50);
}

TEST(DAWPlan, LaneGainsFollowMuteSoloAndLevel) {
    DAWSession s(UUID::random(), "Mix", QuarterBPM(120), {4, 4});
    DAWLane a = lane(keysID, DAWLaneKind::audio, InstrumentPreset::grandPiano);
    a.volumeDB = -6;
    DAWLane b = lane(voxID, DAWLaneKind::audio, InstrumentPreset::grandPiano);
    b.muted = true;
    DAWLane c = lane(kitID, DAWLaneKind::audio, InstrumentPreset::grandPiano);
    c.volumeDB = -60;
    s.lanes = {a, b, c};
    auto gains = laneGains(s);
    // A level in dB becomes the factor 10^(dB / 20), about 0.501 for -6. At -60 the formula would
    // give 0.001, but that level counts as silence and gives exactly 0.
    EXPECT_NEAR(gains.at(a.id), std::pow(10.0, -6.0 / 20), 1e-12);
    EXPECT_EQ(gains.at(b.id), 0);
    EXPECT_EQ(gains.at(c.id), 0);
    // Once a lane is solo, the lanes without solo fall to 0 whatever their level. The solo lane
    // itself plays at its own level, here 0 dB or a gain of 1.
    s.lanes[1].muted = false;
    s.lanes[1].solo = true;
    gains = laneGains(s);
    EXPECT_EQ(gains.at(a.id), 0);
    EXPECT_EQ(gains.at(b.id), 1);
}

// ---- Caches ----

TEST(DAWCaches, LimitsEmptyTheMapAtOnce) {
    DAWSourceCache sources;
    for (std::size_t i = 0; i < DAWSourceCache::capacity; ++i)
        sources.store("k" + std::to_string(i), "s", DAWSource{});
    EXPECT_EQ(sources.count(), 4000u);
    // The map is full, so this store empties it first, even though "k1" is already in it. Only the
    // new entry remains.
    sources.store("k1", "s2", DAWSource{});
    EXPECT_EQ(sources.count(), 1u);
    EXPECT_EQ(DAWSourceCache::sourceStamp("p|1|2", true, {6, 8}), "p|1|2|true|6/8");

    DAWSessionCache sessions;
    const DAWSession session(UUID::random(), "S", QuarterBPM(120), {4, 4});
    for (int i = 0; i < 16; ++i)
        sessions.store(session, "p" + std::to_string(i), "1");
    // Unlike the source cache, this one replaces an existing key in place when full, so the count
    // stays at 16. The old stamp no longer finds anything; only the new path p16 below empties the
    // map.
    sessions.store(session, "p3", "2");
    EXPECT_EQ(sessions.count(), 16u);
    EXPECT_EQ(sessions.session("p3", "1"), std::nullopt);
    EXPECT_EQ(sessions.session("p3", "2"), session);
    sessions.store(session, "p16", "1");
    EXPECT_EQ(sessions.count(), 1u);
    EXPECT_EQ(sessions.session("p16", "1"), session);
}

// ---- Schedule ----

DAWNoteEvent at(double position) {
    DAWNoteEvent e;
    e.at = QuarterNotes(position);
    e.length = QuarterNotes(0.5);
    return e;
}

using Hits = std::vector<DAWSchedule::Hit>;

TEST(DAWSchedule, PlacesEventsInBuffers) {
    // At 120 bpm and 48000 frames a second a quarter note is 24000 frames. The second event falls
    // on frame 4096, the first frame after a buffer of 4096, so it belongs to the next buffer at
    // frame 0 and must not sound in both.
    DAWSchedule s({at(0), at(4096.0 / 24000), at(1)}, std::nullopt, QuarterTempo(120), 48000,
                  QuarterNotes(0));
    EXPECT_EQ(s.framesPerQuarter(), 24000);
    Hits hits;
    s.advance(SampleFrames(4096), hits);
    EXPECT_EQ(hits, (Hits{{0, SampleFrames(0)}}));
    EXPECT_NEAR(s.position().value(), 4096.0 / 24000, 1e-15);
    s.advance(SampleFrames(4096), hits);
    EXPECT_EQ(hits, (Hits{{1, SampleFrames(0)}}));
    // An empty buffer clears the hits of the call before and leaves the position where it was.
    s.advance(SampleFrames(0), hits);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(s.wrapFrame(), std::nullopt);
    s.advance(SampleFrames(24000), hits);
    EXPECT_EQ(hits, (Hits{{2, SampleFrames(24000 - 8192)}}));

    // Odd values at the start: a position that is no number, a tempo below 1.
    DAWSchedule odd({at(0)}, DAWRange{QuarterNotes(3), QuarterNotes(3)}, QuarterTempo(NAN), 48000,
                    QuarterNotes(NAN));
    EXPECT_EQ(odd.position().value(), 0);
    // The tempo falls back to 1 bpm, so a quarter note lasts 60 seconds. The loop 3...3 has no
    // length and is dropped as well.
    EXPECT_EQ(odd.framesPerQuarter(), 48000 * 60);
    EXPECT_EQ(odd.loop(), std::nullopt);
    // A loop shorter than a frame would restart without end inside one buffer: no loop.
    DAWSchedule tiny({at(0)}, DAWRange{QuarterNotes(0), QuarterNotes(1e-7)}, QuarterTempo(120),
                     48000, QuarterNotes(0));
    // At 24000 frames a quarter this loop would last 0.0024 frames.
    EXPECT_EQ(tiny.loop(), std::nullopt);
    tiny.advance(SampleFrames(4096), hits);
    EXPECT_EQ(hits, (Hits{{0, SampleFrames(0)}}));
}

TEST(DAWSchedule, FollowsTheLoop) {
    // 24000 frames a quarter; the loop 0...4 ends 1000 frames into the buffer.
    const double start = 4 - 1000.0 / 24000;
    DAWSchedule s({at(0), at(0.5), at(4)}, DAWRange{QuarterNotes(0), QuarterNotes(4)},
                  QuarterTempo(120), 48000, QuarterNotes(start));
    Hits hits;
    s.advance(SampleFrames(20000), hits);
    EXPECT_EQ(s.wrapFrame(), SampleFrames(1000));
    EXPECT_EQ(hits, (Hits{{0, SampleFrames(1000)}, {1, SampleFrames(1000 + 12000)}}));
    // The position is now frame 19000 of the loop's 96000. Twenty buffers add 81920 frames and so
    // cross the loop's end once more. The event at 4 lies exactly on that end, which is not part
    // of the loop, and must stay silent.
    for (int i = 0; i < 20; ++i) {
        s.advance(SampleFrames(4096), hits);
        for (const auto& h : hits)
            EXPECT_NE(h.event, 2u);
    }

    // A loop shorter than the buffer restarts several times in it.
    DAWSchedule tight({at(0), at(0.1)}, DAWRange{QuarterNotes(0), QuarterNotes(0.25)},
                      QuarterTempo(120), 48000, QuarterNotes(0));
    tight.advance(SampleFrames(15000), hits);
    // The loop lasts 6000 frames and its second event comes 2400 in, so the hits fall at 0, 2400,
    // 6000, 8400, 12000 and 14400. When a buffer holds several restarts, the wrap frame is the
    // last of them.
    EXPECT_EQ(hits.size(), 6u);
    EXPECT_EQ(tight.wrapFrame(), SampleFrames(12000));

    // New events: one behind the position waits for the loop to come round.
    DAWSchedule later({at(3)}, DAWRange{QuarterNotes(0), QuarterNotes(8)}, QuarterTempo(120), 48000,
                      QuarterNotes(2));
    later.advance(SampleFrames(12000), hits);
    later.replaceEvents({at(1), at(3)}, DAWRange{QuarterNotes(0), QuarterNotes(8)});
    // The position is 2.5, so the cursor skips the event at 1 and points at index 1, the event at
    // 3.
    EXPECT_EQ(later.cursor(), 1u);
    // 3 sounds half a quarter in; the loop restarts 5.5 quarters in and 1 sounds after it.
    later.advance(SampleFrames(24000 * 7), hits);
    EXPECT_EQ(hits, (Hits{{1, SampleFrames(12000)}, {0, SampleFrames(24000 * 6 + 12000)}}));
}

TEST(DAWSchedule, HitsStayInsideTheBufferAcrossWraps) {
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> position(0, 16);
    for (int round = 0; round < 200; ++round) {
        std::vector<DAWNoteEvent> events;
        for (int i = 0; i < 40; ++i)
            events.push_back(at(position(rng)));
        // The cursor moves through the events in order of time, so they have to be sorted before
        // the schedule takes them.
        std::sort(events.begin(), events.end(),
                  [](const auto& a, const auto& b) { return a.at < b.at; });
        const double a = position(rng), b = position(rng);
        // The start may lie before, inside or after the loop. The changing tempo at 44100 frames a
        // second gives many quarter notes a fractional number of frames, where rounding could push
        // a hit over a buffer's edge.
        DAWSchedule s(events, DAWRange{QuarterNotes(std::min(a, b)), QuarterNotes(std::max(a, b))},
                      QuarterTempo(60 + round), 44100, QuarterNotes(position(rng)));
        Hits hits;
        for (int buffer = 0; buffer < 30; ++buffer) {
            const std::int64_t frames = 1 + static_cast<std::int64_t>(rng() % 8192);
            s.advance(SampleFrames(frames), hits);
            for (const auto& h : hits) {
                EXPECT_GE(h.frame, SampleFrames(0));
                EXPECT_LT(h.frame, SampleFrames(frames));
            }
            if (s.wrapFrame()) {
                // A wrap may fall exactly on the buffer's end, whereas a hit there would already
                // belong to the next buffer.
                EXPECT_LE(*s.wrapFrame(), SampleFrames(frames));
            }
            // The capacity has to cover the events of every restart within the buffer, which can
            // be many when the random loop is short.
            EXPECT_LE(hits.size(), s.hitCapacity(SampleFrames(frames)));
        }
    }
}

}  // namespace
}  // namespace cadrillo
