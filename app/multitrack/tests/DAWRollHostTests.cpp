// The roll's host of a session clip over a real temporary library and an offline engine:
// where the clip's material plays, writes that overtake reads, the session's history and
// the notes carried through a reread.

#include <gtest/gtest.h>

#include "app/multitrack/DAWRollHost.h"
#include "app/multitrack/tests/DAWModelRig.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

const char* const keysID = "11111111-1111-4111-8111-111111111111";
const char* const clipID = "33333333-3333-4333-8333-333333333333";

DAWLaneFields volume(double db) {
    DAWLaneFields fields;
    fields.volumeDB = db;
    return fields;
}

// An instrument lane with one clip at 8: length 4, offset 2, two loops.
struct HostRig : ModelRig {
    std::vector<PartNote> stored{PartNote(60, QuarterNotes{2}, QuarterNotes{1}, 100)};
    DAWRollHost host;

    explicit HostRig(std::string fileBytes = "")
        : host(*(addClip(fileBytes), model), uuidFrom(clipID), "C") {
        open();
    }

    ModelRig& addClip(const std::string& fileBytes) {
        addOutside(
            {DAWEdit::addLane(lane(keysID, DAWLaneKind::instrument, InstrumentPreset::grandPiano),
                              0, {}),
             DAWEdit::fileWrite("keys.mid", fileBytes.empty() ? midiWithNotes(stored) : fileBytes),
             DAWEdit::addClip(DAWClip(uuidFrom(clipID), uuidFrom(keysID), QuarterNotes{8},
                                      QuarterNotes{4}, QuarterNotes{2}, 2, 0, "keys.mid",
                                      std::nullopt))});
        return *this;
    }
    // Runs one engine cycle, after which the render side publishes where it plays.
    void cycle() {
        std::vector<float> left(4096), right(4096);
        float* out[2] = {left.data(), right.data()};
        model->playback().engine().renderOffline(SampleFrames(4096), HostTime(1), out);
    }
    std::vector<PartNote> fileNotes() {
        return files.files->clipNotes(files.session().clips.front());
    }
    // Waits until this host's writes are over and their reread is in.
    void settleWrites() {
        ASSERT_TRUE(runUntil([&] { return host.history().canUndo() || host.history().canRedo(); },
                             std::chrono::seconds(20)));
        finish(host.load());
    }
};

TEST(DAWRollHost, TheSessionPlayheadRunsThroughTheClipsMaterialOnEachPass) {
    HostRig rig;
    EXPECT_EQ(rig.host.transport().playPosition(), std::nullopt);  // stopped
    const struct {
        double session;
        std::optional<QuarterNotes> material;
    } cases[] = {
        {7.9, std::nullopt},   {8, QuarterNotes(2)},  {11.5, QuarterNotes(5.5)},
        {12, QuarterNotes(2)}, {13, QuarterNotes(3)}, {15.5, QuarterNotes(5.5)},
        {16, std::nullopt},    {20, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        ASSERT_TRUE(rig.model->transport().play(std::nullopt, QuarterNotes{c.session}));
        rig.cycle();
        ASSERT_EQ(rig.model->playback().state().position().value(), c.session);
        EXPECT_EQ(rig.host.transport().playPosition(), c.material);
        EXPECT_EQ(rig.host.position(), c.material.value_or(rig.host.cursor()));
    }
    rig.model->transport().stop();

    // Play from the roll: the cursor maps into the clip's first pass, held inside it.
    const struct {
        double cursor;
        double from;
    } starts[] = {{1, 8}, {3.5, 9.5}, {9, 12}};
    for (const auto& s : starts) {
        SCOPED_TRACE(s.cursor);
        rig.host.setCursor(QuarterNotes(s.cursor));
        rig.host.transport().togglePlay();
        ASSERT_TRUE(rig.model->transport().isPlaying());
        rig.cycle();
        EXPECT_EQ(rig.model->playback().state().position().value(), s.from);
        rig.host.transport().togglePlay();
        EXPECT_FALSE(rig.model->transport().isPlaying());
    }
    rig.host.transport().returnToStart();
    EXPECT_EQ(rig.host.cursor(), QuarterNotes(2));
}

TEST(DAWRollHost, AReadOvertakenByACommitIsDroppedAndTheCommittedNotesStay) {
    HostRig rig;
    finish(rig.host.load());
    ASSERT_TRUE(rig.host.loaded());
    ASSERT_EQ(rig.host.notes(), rig.stored);
    std::vector<std::vector<PartNote>> shown;
    QObject::connect(&rig.host, &RollHost::notesChanged,
                     [&] { shown.push_back(rig.host.notes()); });

    const std::vector<PartNote> added{rig.stored.front(),
                                      PartNote(64, QuarterNotes{3}, QuarterNotes{1}, 80)};
    const QFuture<void> read = rig.host.load();
    rig.host.commitEdit(NoteEdit{added, {1}, 0}, "Add Note");
    EXPECT_EQ(rig.host.notes(), added);  // shown before the file is written
    EXPECT_FALSE(rig.host.history().canUndo());
    rig.settleWrites();
    EXPECT_TRUE(read.isFinished());
    // The old notes never came back.
    EXPECT_EQ(shown, std::vector<std::vector<PartNote>>{added});
    EXPECT_EQ(rig.host.selection(), NoteSelection({1}));
    EXPECT_EQ(rig.fileNotes(), added);
    EXPECT_EQ(rig.host.history().undoName(), "Add Note");

    // While a second write runs, Undo is unavailable; after it, it names the new step.
    const std::vector<PartNote> moved{PartNote(60, QuarterNotes{2}, QuarterNotes{1}, 100),
                                      PartNote(65, QuarterNotes{3}, QuarterNotes{1}, 80)};
    rig.host.commitEdit(NoteEdit{moved, {1}, 0}, "Transpose");
    EXPECT_FALSE(rig.host.history().canUndo());
    rig.settleWrites();
    EXPECT_EQ(rig.host.history().undoName(), "Transpose");
    EXPECT_EQ(shown.size(), 2u);
}

TEST(DAWRollHost, QuickCommitsLandInOrderAndTheNotesAreReadOnceAfterTheLast) {
    HostRig rig;
    finish(rig.host.load());
    std::vector<std::vector<PartNote>> shown;
    QObject::connect(&rig.host, &RollHost::notesChanged,
                     [&] { shown.push_back(rig.host.notes()); });
    const std::vector<PartNote> first{rig.stored.front(),
                                      PartNote(64, QuarterNotes{3}, QuarterNotes{1}, 80)};
    const std::vector<PartNote> second{rig.stored.front(),
                                       PartNote(67, QuarterNotes{3}, QuarterNotes{1}, 80)};
    rig.host.commitEdit(NoteEdit{first, {}, 0}, "Add Note");
    rig.host.commitEdit(NoteEdit{second, {}, 0}, "Transpose");
    rig.settleWrites();
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()),
              (std::vector<std::string>{"Add Note", "Transpose"}));
    EXPECT_EQ(rig.fileNotes(), second);
    // No read between the writes showed the first edit again.
    EXPECT_EQ(shown, (std::vector<std::vector<PartNote>>{first, second}));
}

TEST(DAWRollHost, UndoInTheRollUndoesTheSessionsLatestStep) {
    HostRig rig;
    finish(rig.host.load());
    const std::vector<PartNote> added{rig.stored.front(),
                                      PartNote(64, QuarterNotes{3}, QuarterNotes{1}, 80)};
    rig.host.commitEdit(NoteEdit{added, {}, 0}, "Add Note");
    rig.settleWrites();
    rig.run(rig.model->setLane(uuidFrom(keysID), volume(-6), "Volume"));
    EXPECT_EQ(rig.host.history().undoName(), "Volume");

    rig.host.history().undo();
    rig.settleWrites();
    EXPECT_EQ(rig.files.session().lanes.front().volumeDB, 0);
    EXPECT_EQ(rig.host.notes(), added);
    EXPECT_EQ(rig.host.history().undoName(), "Add Note");
    EXPECT_EQ(rig.host.history().redoName(), "Volume");

    rig.host.history().undo();
    rig.settleWrites();
    EXPECT_EQ(rig.model->notice(), std::nullopt);
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()).size(), 0u);
    EXPECT_EQ(stepNames(rig.model->editQueue().redoStack()),
              (std::vector<std::string>{"Volume", "Add Note"}));
    EXPECT_EQ(rig.fileNotes(), rig.stored);
    EXPECT_EQ(rig.host.notes(), rig.stored);
}

TEST(DAWRollHost, EditsAreTakenOnlyAfterASuccessfulRead) {
    const std::vector<PartNote> edited{PartNote(72, QuarterNotes{2}, QuarterNotes{1}, 100)};
    {
        SCOPED_TRACE("not read yet");
        HostRig rig;
        rig.host.commitEdit(NoteEdit{edited, {0}, 0}, "Add Note");
        EXPECT_TRUE(rig.host.notes().empty());
        EXPECT_TRUE(rig.host.selection().empty());
        finish(rig.host.load());
        EXPECT_EQ(rig.fileNotes(), rig.stored);
        EXPECT_TRUE(rig.model->editQueue().undoStack().empty());
    }
    {
        SCOPED_TRACE("unreadable file");
        HostRig rig("not a MIDI file");
        finish(rig.host.load());
        EXPECT_FALSE(rig.host.loaded());
        EXPECT_TRUE(rig.host.unreadable());
        rig.host.commitEdit(NoteEdit{edited, {0}, 0}, "Add Note");
        EXPECT_TRUE(rig.host.notes().empty());
        QCoreApplication::processEvents();
        EXPECT_TRUE(rig.model->editQueue().undoStack().empty());
    }
}

TEST(DAWRollHost, ARereadKeepsTheSelectionOnNotesStillThere) {
    const PartNote a(60, QuarterNotes{0}, QuarterNotes{1}, 100);
    const PartNote b(62, QuarterNotes{1}, QuarterNotes{1}, 100);
    const PartNote c(64, QuarterNotes{2}, QuarterNotes{1}, 100);
    const struct {
        const char* name;
        NoteSelection selection;
        std::vector<PartNote> before;
        std::vector<PartNote> after;
        NoteSelection carried;
    } cases[] = {
        {"unchanged", {0, 2}, {a, b, c}, {a, b, c}, {0, 2}},
        {"moved up", {1}, {a, b, c}, {b, c}, {0}},
        {"gone", {1}, {a, b, c}, {a, c}, {}},
        {"each equal note matched once", {0, 1}, {a, a, b}, {b, a}, {1}},
        {"index past the end", {0, 5}, {a}, {a}, {0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(DAWRollHost::carrySelection(test.selection, test.before, test.after),
                  test.carried);
    }

    // Reading notes equal to the ones shown tells nobody.
    HostRig rig;
    finish(rig.host.load());
    int changes = 0;
    QObject::connect(&rig.host, &RollHost::notesChanged, [&] { ++changes; });
    QObject::connect(&rig.host, &RollHost::selectionChanged, [&] { ++changes; });
    finish(rig.host.load());
    EXPECT_EQ(changes, 0);
}

}  // namespace
