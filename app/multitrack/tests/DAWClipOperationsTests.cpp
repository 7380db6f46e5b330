/*
 * Runs the clip and lane operations against a real model and song folder, checking the session,
 * the selection, the undo steps and the notices they leave. OpsRig puts an instrument lane and its
 * clips into the session before opening it, so a test starts with an empty undo stack. Operations
 * return futures; the tests finish each before looking, except where overlap or a cancel is the
 * point. Times are in quarters, two to the second in these sessions.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/multitrack/DAWClipOperations.h"
#include "app/multitrack/tests/DAWModelRig.h"
#include "core/library/SongTakes.h"
#include "core/testing/OtherUser.h"
#include "platform/audio/tests/WavWriting.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

// For operations whose future carries a value; the future is brought to its end before the value
// is read.
template <class T>
T resultOf(const QFuture<T>& future) {
    finish(future);
    return future.result();
}

// Gives the first clip starting exactly there, or null. The pointer is into the session's own
// list, so look it up again after an edit.
const DAWClip* clipAt(const DAWSession& session, double start) {
    for (const auto& clip : session.clips)
        if (clip.start == QuarterNotes(start)) return &clip;
    return nullptr;
}

struct OpsRig : ModelRig {
    // The base class is built first, so the model is there to refer to.
    DAWClipOperations ops{*model};
    DAWLane keys = laneOf(DAWLaneKind::instrument);

    explicit OpsRig(const SongMeta& meta = SongMeta(UUID::random(), "Demo")) : ModelRig(meta) {}

    // Each call draws a new id, so a test must keep the returned clip to select or edit it later.
    DAWClip clipOf(double start, double length, std::int64_t loops = 1) const {
        return DAWClip(UUID::random(), keys.id, QuarterNotes(start), QuarterNotes(length),
                       QuarterNotes(0), loops, 0, "c.mid", std::nullopt);
    }
    void withClips(std::vector<DAWClip> clips) {
        // Added from outside the model and before it opens the session, so this edit is not on the
        // undo stack that the tests compare.
        addOutside({DAWEdit::addLane(keys, 0, std::move(clips))});
        open();
    }
};

}  // namespace

TEST(DAWClipOperations, DuplicatePutsTheCopyAfterTheLastRepeatAndSelectsIt) {
    OpsRig rig;
    const auto clip = rig.clipOf(4, 2, 3);
    rig.withClips({clip});
    rig.ops.select(clip.id, false);
    rig.run(rig.ops.duplicateSelected());
    // The clip starts at 4 and plays its 2 quarters three times: 4 + 2 × 3 = 10. A copy placed
    // after the first pass would be at 6.
    const auto* copy = clipAt(*rig.model->session(), 10);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->lane, rig.keys.id);
    EXPECT_EQ(rig.model->selected(), std::set<UUID>{copy->id});
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()),
              std::vector<std::string>{"Duplicate Region"});
}

TEST(DAWClipOperations, PasteKeepsTheCopiesSpacingFromThePlayhead) {
    OpsRig rig;
    const auto a = rig.clipOf(8, 1), b = rig.clipOf(10, 1);
    rig.withClips({a, b});
    // The clipboard belongs to the class and not to one model, so the test fills it itself and
    // relies on nothing left there by another.
    DAWModel::clipboard() = DAWClipActions::copy({a, b});
    ASSERT_TRUE(rig.ops.canPaste());
    rig.model->transport().setStartAt(QuarterNotes(20));
    rig.run(rig.ops.paste());
    // The first copy goes to the playhead at 20. The second keeps its distance of 10 − 8 = 2
    // quarters and lands at 22.
    EXPECT_TRUE(clipAt(*rig.model->session(), 20));
    EXPECT_TRUE(clipAt(*rig.model->session(), 22));
    EXPECT_EQ(rig.model->selected().size(), 2u);
    // Copies of clips that are gone are skipped; with none left nothing is pasted.
    rig.ops.select(a.id, false);
    // True adds to the selection, so one delete takes both originals and makes a single step.
    rig.ops.select(b.id, true);
    rig.run(rig.ops.deleteSelected());
    // The clipboard still holds both copies; what counts is whether their clips are still in the
    // session. The two pasted clips do not make up for them.
    EXPECT_FALSE(rig.ops.canPaste());
    rig.run(rig.ops.paste());
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()),
              (std::vector<std::string>{"Paste", "Delete Region"}));
}

TEST(DAWClipOperations, SplitAtAClipEdgeAndADragThatEndsWhereItBeganMakeNoStep) {
    OpsRig rig;
    const auto clip = rig.clipOf(4, 4);
    rig.withClips({clip});
    rig.ops.select(clip.id, false);
    // The clip covers 4 to 8, so these are its two edges, where a split would leave an empty
    // piece.
    for (const double at : {4.0, 8.0}) {
        rig.model->transport().setStartAt(QuarterNotes(at));
        rig.run(rig.ops.splitSelected());
    }
    DAWClipFields same;
    same.start = clip.start;
    same.offset = QuarterNotes(1);  // not compared
    // A move is judged by the start alone. It is unchanged here, so the different offset does not
    // turn the drag into a step.
    rig.run(rig.ops.commitDrag(clip, same, DAWClipDrag::Kind::move));
    EXPECT_TRUE(rig.model->editQueue().undoStack().empty());
    // Quarter 5 is inside the clip, so this split does count, and shows that the earlier empty
    // stack was not for want of a selection.
    rig.model->transport().setStartAt(QuarterNotes(5));
    rig.run(rig.ops.splitSelected());
    DAWClipFields looped;
    looped.loops = 2;
    // For a loop drag the repeat count is what matters: the clip as first made has 1, the drag
    // ends with 2, and a step follows.
    rig.run(rig.ops.commitDrag(clip, looped, DAWClipDrag::Kind::loop));
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()),
              (std::vector<std::string>{"Split Region", "Loop Region"}));
}

TEST(DAWClipOperations, ARegionStartsOnTheBarLineBeforeAndAudioLanesTakeNone) {
    SongMeta meta(UUID::random(), "Waltz");
    // Bars of three quarters make the expected numbers differ from those of 4/4, where quarter 7.5
    // would lead back to 4.
    meta.timeSignature = {3, 4};
    OpsRig rig(meta);
    const auto drums = laneOf(DAWLaneKind::drummer, InstrumentPreset::standardKit);
    const auto voice = laneOf(DAWLaneKind::audio);
    rig.addOutside({DAWEdit::addLane(drums, 0, {}), DAWEdit::addLane(voice, 1, {})});
    rig.open();
    // The audio lane is tried first; the single clip and single step below show that it added
    // nothing.
    rig.run(rig.ops.addRegion(voice, QuarterNotes(7.5)));
    rig.run(rig.ops.addRegion(drums, QuarterNotes(7.5)));
    ASSERT_EQ(rig.model->session()->clips.size(), 1u);
    const auto& clip = rig.model->session()->clips[0];
    // Bar lines fall on 0, 3, 6 and 9, so 7.5 goes back to 6. The length of 24 quarters is eight
    // such bars.
    EXPECT_EQ(clip.start, QuarterNotes(6));
    EXPECT_EQ(clip.length, QuarterNotes(24));
    EXPECT_EQ(rig.model->selected(), std::set<UUID>{clip.id});
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()),
              std::vector<std::string>{"Add Region"});
}

TEST(DAWClipOperations, BringingInATakeLimitsItsClipToTheAudioLeft) {
    OpsRig rig;
    rig.open();
    // 441000 samples at 44100 Hz are 10 s, which is 20 quarters.
    writeFloatWAV(rig.files.dir / "ten.wav", {std::vector<float>(441000, 0.1f)}, 44100);
    SongTakes takes(rig.files.library);
    auto take = takes.importAudio(rig.files.dir / "ten.wav", rig.files.song,
                                  std::chrono::system_clock::now());
    takes.updateTake(take.id, rig.files.song, [](Take& t) { t.latencyOffset = Seconds(0.5); });
    // The stored take was changed through the library; the local copy handed to bringIn must carry
    // the same offset.
    take.latencyOffset = Seconds(0.5);
    EXPECT_EQ(resultOf(rig.ops.bringIn(take)), std::nullopt);
    ASSERT_EQ(rig.model->session()->clips.size(), 1u);
    auto clip = rig.model->session()->clips[0];
    EXPECT_EQ(clip.length, QuarterNotes(20));
    rig.run(rig.model->editQueue().enqueue([&] {
        DAWClipFields offset;
        offset.offset = QuarterNotes(2);
        return rig.model->editQueue().apply({DAWEdit::setClip(clip.id, offset)}, "Trim Region");
    }));
    clip = rig.model->session()->clips[0];
    // Of the take's 20 quarters, 2 lie before the clip's offset and 1 is the latency offset of 0.5
    // s: 20 − 2 − 1 = 17.
    EXPECT_DOUBLE_EQ(rig.ops.maxAudioLength(clip).value(), 17);
    // A clip without a take has no audio to run out of, so its length has no limit.
    EXPECT_TRUE(std::isinf(rig.ops.maxAudioLength(rig.clipOf(0, 4)).value()));

    Take gone = take;
    gone.file = "gone.wav";
    gone.title = "Gone";
    EXPECT_EQ(resultOf(rig.ops.bringIn(gone)), "Gone: its audio couldn't be read");
    gone.file = "../ten.wav";  // a stored name outside the takes folder is no file
    EXPECT_EQ(resultOf(rig.ops.bringIn(gone)), "Gone: its audio couldn't be read");
    // Only the first bring-in and the trim made steps; the two refused takes left nothing to undo.
    EXPECT_EQ(rig.model->editQueue().undoStack().size(), 2u);
}

// Asked for one after the other without waiting, as quick clicks in the add-lane menu ask.
TEST(DAWClipOperations, LanesAskedForInQuickSuccessionComeInTheOrderAsked) {
    OpsRig rig;
    rig.open();
    writeFloatWAV(rig.files.dir / "one.wav", {std::vector<float>(4800, 0.1f)}, 48000);
    const Take take = SongTakes(rig.files.library)
                          .importAudio(rig.files.dir / "one.wav", rig.files.song,
                                       std::chrono::system_clock::now());
    // None of the four futures is waited for until all are asked for, so the order has to come
    // from the operations and not from the test.
    const auto drummer = rig.ops.addLane(DAWLaneKind::drummer);
    const auto instrument = rig.ops.addLane(DAWLaneKind::instrument);
    const auto first = rig.ops.bringIn(take);
    const auto second = rig.ops.bringIn(take);
    rig.run(drummer);
    rig.run(instrument);
    EXPECT_EQ(resultOf(first), std::nullopt);
    EXPECT_EQ(resultOf(second), std::nullopt);
    std::vector<DAWLaneKind> kinds;
    for (const DAWLane& lane : rig.model->session()->lanes)
        kinds.push_back(lane.kind);
    EXPECT_EQ(kinds, (std::vector<DAWLaneKind>{DAWLaneKind::drummer, DAWLaneKind::instrument,
                                               DAWLaneKind::audio, DAWLaneKind::audio}));
    // A set keeps equal values once, so two entries mean that the clips got different tops
    // although both were asked for together.
    std::set<std::int64_t> tops;
    for (const DAWClip& clip : rig.model->session()->clips)
        if (clip.take) tops.insert(clip.top);
    EXPECT_EQ(tops.size(), 2u) << "each take's clip on top of those before it";
}

TEST(DAWClipOperations, ImportingThreeFilesOneNotAudioGivesOneMessageAndTwoLanes) {
    OpsRig rig;
    rig.open();
    writeFloatWAV(rig.files.dir / "one.wav", {std::vector<float>(4800, 0.1f)}, 48000);
    writeFloatWAV(rig.files.dir / "two.wav", {std::vector<float>(4800, 0.1f)}, 48000);
    testsupport::writeFile(rig.files.dir / "notes.txt", "words");
    // The unreadable file stands between two good ones, so the import must carry on past a failure
    // to reach the third.
    const auto messages = resultOf(rig.ops.importAudio(
        {rig.files.dir / "one.wav", rig.files.dir / "notes.txt", rig.files.dir / "two.wav"}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("notes.txt: ")) << messages[0];
    EXPECT_EQ(rig.model->session()->lanes.size(), 2u);
    // Each file brought in is an undo step of its own, so one can be taken back without the other.
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()),
              (std::vector<std::string>{"Bring in take", "Bring in take"}));
    EXPECT_EQ(rig.model->songTakes().size(), 2u);
}

TEST(DAWClipOperations, BouncesOverTwentyMinutesAreRefusedAndACancelLeavesNoFile) {
    OpsRig rig;
    // The clip ends at 2400 quarters, exactly 1200 s. The tail of 2 s is what takes it over the
    // limit.
    rig.withClips({rig.clipOf(2392, 8)});
    const auto file = rig.files.dir / "long.wav";
    EXPECT_EQ(resultOf(rig.ops.exportBounce(file)), false);
    EXPECT_EQ(rig.model->notice(), "That session is too long to bounce (over 20 minutes).");

    rig.run(rig.model->editQueue().enqueue([&] {
        DAWClipFields earlier;
        earlier.start = QuarterNotes(2388);  // ends at 2396: 1200 s with the tail
        return rig.model->editQueue().apply(
            {DAWEdit::setClip(rig.model->session()->clips[0].id, earlier)}, "Move Region");
    }));
    // Kept without waiting: the next lines need the bounce still under way, and show that the flag
    // and notice are set before the call returns.
    const auto running = rig.ops.exportBounce(file);
    EXPECT_TRUE(rig.model->transport().bouncing());
    EXPECT_EQ(rig.model->notice(), "Bouncing…");
    // This request comes back with no value while the first goes on; the cancel below is still
    // answered by the first one's false.
    EXPECT_EQ(resultOf(rig.ops.bounce(file)), std::nullopt);  // one at a time
    rig.ops.cancelBounce();
    EXPECT_EQ(resultOf(running), false);
    EXPECT_FALSE(rig.model->transport().bouncing());
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The user's mix is theirs alone until it is filed: while it renders it is a file of 0600 in
// the user's own work folder (0700) that no other local user can read; filed, it has the
// mode of the user's other files. A work folder another user planted is refused.
TEST(DAWClipOperations, ABounceToATakeIsTheUsersAloneUntilItIsFiled) {
    OpsRig rig;
    ::chmod(rig.files.dir.path().c_str(), 0755);
    const auto work = rig.files.dir / "work";
    // Ends at quarter 2308, about 19 minutes: under the limit, yet long enough to catch the file
    // while it is being rendered.
    rig.withClips({rig.clipOf(2300, 8)});
    const auto running = rig.ops.bounceToTake();
    std::vector<std::filesystem::path> rendering;
    ASSERT_TRUE(runUntil(
        [&] {
            // The work folder may not exist at the first looks, and iterating a missing folder
            // would throw.
            if (std::filesystem::is_directory(work))
                for (const auto& entry : std::filesystem::directory_iterator(work))
                    rendering.push_back(entry.path());
            return !rendering.empty();
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(testsupport::modeOf(work), 0700u);
    EXPECT_EQ(testsupport::modeOf(rendering.front()), 0600u);
    EXPECT_FALSE(testsupport::nobodyCanOpen(work));
    // Cancelled only after the modes are read, since the file is gone once the bounce ends.
    rig.ops.cancelBounce();
    EXPECT_EQ(resultOf(running), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(work));

    rig.run(rig.model->editQueue().enqueue([&] {
        DAWClipFields early;
        // At the start of the session the clip makes for a bounce of seconds, so this one can run
        // to its end.
        early.start = QuarterNotes(0);
        return rig.model->editQueue().apply(
            {DAWEdit::setClip(rig.model->session()->clips[0].id, early)}, "Move Region");
    }));
    const auto take = resultOf(rig.ops.bounceToTake());
    ASSERT_TRUE(take);
    // umask can be read only by setting it, so it is set to 0 for a moment and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The mode any newly created file of this user would get: with a mask of 022 it is 0644.
    EXPECT_EQ(testsupport::modeOf(rig.files.song / "takes" / take->file), 0666u & ~mask);

    testsupport::afterEachPlanting(
        work, rig.files.dir / "elsewhere", [&](const std::string& refusal) {
            EXPECT_EQ(resultOf(rig.ops.bounceToTake()), std::nullopt);
            EXPECT_EQ(rig.model->notice(), "Couldn't bounce: " + refusal);
            // The one take is that of the good bounce above; a refused work folder adds none.
            EXPECT_EQ(rig.model->songTakes().size(), 1u);
        });
}

TEST(DAWClipOperations, BounceToTakeFilesTheTakeOrSaysWhyNot) {
    OpsRig rig;
    const auto clip = rig.clipOf(0, 2);
    rig.withClips({clip});
    const auto take = resultOf(rig.ops.bounceToTake());
    ASSERT_TRUE(take);
    EXPECT_EQ(take->title, "Mix Bounce");
    EXPECT_EQ(rig.model->notice(), "Bounced to “Mix Bounce” in Takes.");
    EXPECT_TRUE(std::filesystem::exists(rig.files.song / "takes" / take->file));
    EXPECT_EQ(rig.model->songTakes().size(), 1u);

    // A song gone before its bounce is filed: no take anywhere, and no file left behind.
    const auto bounces = [&] {
        // Counts the bounce files in the work folder, adding 1 for each name that matches.
        // Comparing the count before and after leaves out whatever was there already.
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(rig.files.dir / "work"))
            count += entry.path().filename().string().starts_with("bounce-");
        return count;
    };
    const auto before = bounces();
    // The song is moved away while the model has it open, so filing the take has nowhere to go.
    std::filesystem::rename(rig.files.song, rig.files.dir / "Moved.cwso");
    EXPECT_EQ(resultOf(rig.ops.bounceToTake()), std::nullopt);
    ASSERT_TRUE(rig.model->notice());
    EXPECT_TRUE(rig.model->notice()->starts_with("Couldn't bounce: ")) << *rig.model->notice();
    EXPECT_EQ(bounces(), before);
    // A failed bounce must not bring the song's folder back at its old path.
    EXPECT_FALSE(std::filesystem::exists(rig.files.song));
    std::filesystem::rename(rig.files.dir / "Moved.cwso", rig.files.song);

    // Without its session.json the folder still opens, but the session then takes no new takes,
    // and the bounce answers with a notice.
    std::filesystem::remove(rig.files.sessionFolder() / "session.json");
    rig.run(rig.model->sessionList().openSession(rig.files.folder, true));
    EXPECT_EQ(resultOf(rig.ops.bounceToTake()), std::nullopt);
    EXPECT_EQ(rig.model->notice(), "This session can't add takes right now.");
}
