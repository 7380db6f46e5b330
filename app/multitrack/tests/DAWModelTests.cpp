/*
 * Drives a session model over a temporary song library and checks that the session in memory, the
 * one on disk and the undo history agree. Most tests store lanes from outside, open the session,
 * make a change through the model and wait for its future before they look. Changes go through one
 * edit queue, which writes in order, names its steps and refuses a write when the stored session
 * has moved on. Later tests follow a change on into the playback, where a mix change must not
 * cause a load, and through opening, renaming and deleting sessions.
 */
#include <gtest/gtest.h>

#include "app/library/AppModel.h"
#include "app/multitrack/tests/DAWModelRig.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

// Sets the volume and leaves the other fields at their defaults, so an edit made from it changes
// nothing else on the lane.
DAWLaneFields volume(double db) {
    DAWLaneFields fields;
    fields.volumeDB = db;
    return fields;
}

// Fixed ids let a test address a lane that twoLanes() made without looking it up in the session.
const char* const keysID = "11111111-1111-4111-8111-111111111111";
const char* const drumsID = "22222222-2222-4222-8222-222222222222";

// The keys go to index 0 and the drums to index 1. The tests rely on this order when they read
// lanes[0] and lanes[1].
std::vector<DAWEdit> twoLanes() {
    return {DAWEdit::addLane(lane(keysID, DAWLaneKind::instrument, InstrumentPreset::grandPiano), 0,
                             {}),
            DAWEdit::addLane(lane(drumsID, DAWLaneKind::drummer, InstrumentPreset::standardKit), 1,
                             {})};
}

}  // namespace

TEST(DAWModel, OpensTheFirstReadableSessionAndASongWithoutSessionsCloses) {
    ModelRig rig;
    rig.addOutside(twoLanes());
    // An unreadable session listed first is skipped.
    std::filesystem::create_directories(rig.files.song / "daw" / "A broken");
    // A lone brace is incomplete JSON, so the folder is listed as a session but can't be read.
    testsupport::writeFile(rig.files.song / "daw" / "A broken" / "session.json", "{");
    rig.open();
    ASSERT_EQ(rig.model->sessionList().sessions().size(), 2u);
    EXPECT_EQ(rig.model->folder(), rig.files.folder);
    ASSERT_TRUE(rig.model->session());
    EXPECT_EQ(rig.model->session()->lanes.size(), 2u);
    EXPECT_TRUE(rig.model->plan());
    EXPECT_EQ(rig.model->loadError(), std::nullopt);

    // Open the broken one: its error shows and edits are ignored.
    rig.run(rig.model->sessionList().openSession("A broken", false));
    // The folder names what was chosen, even though no session could be read from it. The two must
    // be checked separately.
    EXPECT_EQ(rig.model->folder(), "A broken");
    EXPECT_FALSE(rig.model->session());
    ASSERT_TRUE(rig.model->loadError());
    EXPECT_TRUE(rig.model->loadError()->starts_with("Couldn't read this session. "));
    rig.run(rig.model->setLane(uuidFrom(keysID), volume(-3), "Volume"));
    EXPECT_TRUE(rig.model->editQueue().undoStack().empty());

    // With every session folder gone, loading the list again must also clear the error that the
    // broken session left behind.
    std::filesystem::remove_all(rig.files.song / "daw");
    rig.open();
    EXPECT_TRUE(rig.model->sessionList().sessions().empty());
    EXPECT_EQ(rig.model->folder(), std::nullopt);
    EXPECT_EQ(rig.model->loadError(), std::nullopt);
}

TEST(DAWModel, DeletingTheLastReadableSessionReportsItsEndWithNothingOpen) {
    ModelRig rig;
    std::filesystem::create_directories(rig.files.song / "daw" / "A broken");
    testsupport::writeFile(rig.files.song / "daw" / "A broken" / "session.json", "{");
    rig.open();
    ASSERT_EQ(rig.model->folder(), rig.files.folder);
    // The list read again holds no session that opens: the deletion still ends.
    rig.run(rig.model->sessionList().deleteSession(rig.files.folder));
    // What remains is the broken session, which can't take the place of the deleted one, so folder
    // and session both end up empty.
    ASSERT_EQ(rig.model->sessionList().sessions().size(), 1u);
    EXPECT_FALSE(rig.model->sessionList().sessions()[0].readable);
    EXPECT_EQ(rig.model->folder(), std::nullopt);
    EXPECT_FALSE(rig.model->session());
    EXPECT_FALSE(std::filesystem::exists(rig.files.sessionFolder()));
}

TEST(DAWModel, TwoQuickEditsBothLandInOrder) {
    ModelRig rig;
    rig.addOutside(twoLanes());
    rig.open();
    // Taken before the edits, because each write raises the stored revision by one: two edits must
    // give exactly two more.
    const auto revision = rig.model->session()->revision;
    const auto first = rig.model->setLane(uuidFrom(keysID), volume(-3), "Volume");
    const auto second = rig.model->setLane(uuidFrom(drumsID), volume(-9), "Drums Volume");
    // Only the second future is waited for. That the first has ended by then shows that the queue
    // ran them in order.
    rig.run(second);
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(rig.model->notice(), std::nullopt);
    EXPECT_EQ(rig.files.session().revision, revision + 2);
    EXPECT_EQ(rig.files.session().lanes[0].volumeDB, -3);
    EXPECT_EQ(rig.files.session().lanes[1].volumeDB, -9);
    EXPECT_EQ(rig.model->session(), rig.files.session());
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()),
              (std::vector<std::string>{"Volume", "Drums Volume"}));
}

TEST(DAWModel, UndoAndRedoRestoreStepsUnderTheirNames) {
    ModelRig rig;
    rig.addOutside(twoLanes());
    rig.open();
    rig.run(rig.model->setLane(uuidFrom(keysID), volume(-3), "Volume"));
    // The undo is passed as a function, so it starts when the queue reaches it and sees the stacks
    // as earlier edits left them.
    rig.run(rig.model->editQueue().enqueue([&] { return rig.model->editQueue().undo(); }));
    EXPECT_EQ(rig.files.session().lanes[0].volumeDB, 0);
    EXPECT_TRUE(rig.model->editQueue().undoStack().empty());
    EXPECT_EQ(stepNames(rig.model->editQueue().redoStack()), std::vector<std::string>{"Volume"});
    rig.run(rig.model->editQueue().enqueue([&] { return rig.model->editQueue().redo(); }));
    EXPECT_EQ(rig.files.session().lanes[0].volumeDB, -3);
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()), std::vector<std::string>{"Volume"});
    // This undo fills the redo stack again, so that the new edit after it has something to clear.
    rig.run(rig.model->editQueue().enqueue([&] { return rig.model->editQueue().undo(); }));
    rig.run(rig.model->setLane(uuidFrom(drumsID), volume(-1), "Drums Volume"));
    EXPECT_TRUE(rig.model->editQueue().redoStack().empty());
}

TEST(DAWModel, AWriteElsewhereReloadsTheSessionAndEmptiesBothStacks) {
    ModelRig rig;
    rig.addOutside(twoLanes());
    rig.open();
    rig.run(rig.model->setLane(uuidFrom(keysID), volume(-3), "Volume"));
    rig.run(rig.model->editQueue().enqueue([&] { return rig.model->editQueue().undo(); }));
    rig.run(rig.model->setLane(uuidFrom(keysID), volume(-4), "Volume"));
    ASSERT_FALSE(rig.model->editQueue().undoStack().empty());
    // Raises the stored revision without the model knowing, so the model's next write is based on
    // an old session.
    rig.addOutside({DAWEdit::setLane(uuidFrom(drumsID), volume(-20))});
    rig.run(rig.model->setLane(uuidFrom(keysID), volume(-5), "Volume"));
    EXPECT_EQ(rig.model->notice(), "This session changed elsewhere, so it was reloaded.");
    EXPECT_TRUE(rig.model->editQueue().undoStack().empty());
    EXPECT_TRUE(rig.model->editQueue().redoStack().empty());
    EXPECT_EQ(rig.model->session(), rig.files.session());
    // The refused -5 was not written: the keys keep the -4 stored before, and the drums show the
    // -20 from outside.
    EXPECT_EQ(rig.files.session().lanes[0].volumeDB, -4);
    EXPECT_EQ(rig.files.session().lanes[1].volumeDB, -20);
}

TEST(DAWModel, OtherRefusalsShowTheirOwnTextAndKeepTheStacks) {
    ModelRig rig;
    rig.addOutside(twoLanes());
    rig.open();
    rig.run(rig.model->setLane(uuidFrom(keysID), volume(-3), "Volume"));
    rig.run(rig.model->editQueue().enqueue([&] {
        // No clip has this random id, so the edit is refused although the session on disk is the
        // one the model knows. The history still matches it and can stay.
        return rig.model->editQueue().apply({DAWEdit::removeClip(UUID::random())}, "Delete Region");
    }));
    ASSERT_TRUE(rig.model->notice());
    EXPECT_NE(rig.model->notice(), "This session changed elsewhere, so it was reloaded.");
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()), std::vector<std::string>{"Volume"});
}

TEST(DAWModel, AUsersListWritesNoFileItselfAndUndoRestoresTheClipsFile) {
    ModelRig rig;
    const std::vector<PartNote> stored{PartNote(60, QuarterNotes{0}, QuarterNotes{1}, 100)};
    const UUID clipID = UUID::random();
    // The file is written before the clip that names it, in one list.
    rig.addOutside(
        {twoLanes().front(), DAWEdit::fileWrite("keys.mid", midiWithNotes(stored)),
         DAWEdit::addClip(DAWClip(clipID, uuidFrom(keysID), QuarterNotes{0}, QuarterNotes{4},
                                  QuarterNotes{0}, 1, 0, "keys.mid", std::nullopt))});
    rig.open();
    // Reads the stored session and the clip's file anew at each call, so the comparisons see what
    // is on disk and not the model's copy.
    const auto fileNotes = [&] { return rig.files.files->clipNotes(rig.files.session().clips[0]); };
    const std::vector<PartNote> edited{PartNote(67, QuarterNotes{1}, QuarterNotes{2}, 90)};

    rig.run(rig.model->editQueue().enqueue([&] {
        // The list names only the clip and its notes. The step must still remember the file's
        // earlier content, or the undo below could not bring the stored note back.
        return rig.model->editQueue().apply({DAWEdit::setNotes(clipID, edited)}, "Add Note");
    }));
    ASSERT_EQ(fileNotes(), edited);
    rig.run(rig.model->editQueue().enqueue([&] { return rig.model->editQueue().undo(); }));
    EXPECT_EQ(rig.model->notice(), std::nullopt);
    EXPECT_EQ(fileNotes(), stored);
    EXPECT_EQ(stepNames(rig.model->editQueue().redoStack()), std::vector<std::string>{"Add Note"});
    rig.run(rig.model->editQueue().enqueue([&] { return rig.model->editQueue().redo(); }));
    EXPECT_EQ(fileNotes(), edited);

    rig.run(rig.model->editQueue().enqueue([&] {
        // A direct file write is refused when it comes from a user's list, unlike the same kind of
        // edit in the setup above, which was applied outside the model.
        return rig.model->editQueue().apply({DAWEdit::fileWrite("keys.mid", std::nullopt)},
                                            "Remove File");
    }));
    EXPECT_EQ(rig.model->notice(), "That change can't be made from here.");
    EXPECT_EQ(fileNotes(), edited);
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()), std::vector<std::string>{"Add Note"});
}

TEST(DAWModel, TheCopiesOfTheFilesASessionsPlanReadAreMadeOnceThePlanIsShown) {
    ModelRig rig;
    // The clip's file starts without notes, which makes any event in the plan below proof that the
    // newer file was read.
    rig.addOutside({twoLanes().front(), DAWEdit::fileWrite("keys.mid", midiWithNotes({})),
                    DAWEdit::addClip(DAWClip(UUID::random(), uuidFrom(keysID), QuarterNotes{0},
                                             QuarterNotes{4}, QuarterNotes{0}, 1, 0, "keys.mid",
                                             std::nullopt))});
    // The clip's file as a sync brings it, newer than its copy.
    const std::filesystem::path file = rig.files.sessionFolder() / "keys.mid";
    // Written straight to disk, past the library, so the copy still holds the old content until
    // the session is opened.
    testsupport::writeFile(file,
                           midiWithNotes({PartNote(60, QuarterNotes{0}, QuarterNotes{1}, 90)}));
    const std::string path = *rig.files.library.relativePath(file);
    rig.open();
    ASSERT_TRUE(rig.model->plan());
    EXPECT_FALSE(rig.model->plan()->events.empty());
    // The copying runs on the pool and may still be going on when the plan is shown, so the pool
    // must end before the copies are counted and compared.
    rig.pool.waitForDone();
    EXPECT_EQ(rig.files.copies->waitingCount(), 0u);
    EXPECT_EQ(testsupport::readFile(rig.files.copies->fileURL(path)), testsupport::readFile(file));
    EXPECT_TRUE(rig.files.copies->state().entries.contains(path));
}

TEST(DAWModel, MixOnlyLaneChangesReloadNothingAndASoundChangeReloads) {
    ModelRig rig;
    rig.addOutside(twoLanes());
    rig.open();
    // The load count and the plan are kept from before the change; both must be the same after it.
    const auto loads = rig.model->playback().loads();
    const auto plan = rig.model->plan();
    DAWLaneFields mix = volume(-6);
    mix.pan = 0.5;
    mix.muted = true;
    mix.name = "Keys";
    rig.run(rig.model->setLane(uuidFrom(keysID), mix, "Mix"));
    EXPECT_EQ(rig.model->playback().loads(), loads);
    EXPECT_EQ(rig.model->plan(), plan);
    // Muting wins over the volume: -6 dB alone would give a gain of about 0.5.
    EXPECT_EQ(rig.model->playback().stripSettings(uuidFrom(keysID))->gain, 0);
    EXPECT_EQ(rig.model->playback().stripSettings(uuidFrom(keysID))->pan, 0.5);

    DAWLaneFields sound;
    sound.sound = InstrumentPreset::organ;
    rig.run(rig.model->setLane(uuidFrom(keysID), sound, "Sound"));
    // Exactly one more load, since a new sound needs a new sampler in the lane's chain.
    EXPECT_EQ(rig.model->playback().loads(), loads + 1);
    EXPECT_EQ(rig.model->session()->lanes[0].sound, InstrumentPreset::organ);
}

TEST(DAWModel, PreviewSoundsTheMixWithoutAnEditAndAFlatEQRemovesTheLanesEQ) {
    ModelRig rig;
    auto edits = twoLanes();
    rig.addOutside(edits);
    ChannelEQ bright;
    bright.highShelf.gainDB = 6;
    DAWLaneFields withEQ;
    withEQ.eq = bright;
    rig.addOutside({DAWEdit::setLane(uuidFrom(keysID), withEQ)});
    rig.open();
    EXPECT_FALSE(rig.model->playback().stripSettings(uuidFrom(keysID))->stages.empty());
    DAWLaneFields flat;
    // A flat EQ is a value that is set, unlike a field left out, which would keep the lane's
    // bright EQ.
    flat.eq = ChannelEQ{};
    flat.sound = InstrumentPreset::organ;  // a preview ignores the sound
    rig.model->previewLaneMix(uuidFrom(keysID), flat);
    EXPECT_TRUE(rig.model->playback().stripSettings(uuidFrom(keysID))->stages.empty());
    // The strip has lost its stages, yet the session keeps its EQ and the history stays empty: a
    // preview reaches the playback alone.
    EXPECT_TRUE(rig.model->session()->lanes[0].eq);
    EXPECT_TRUE(rig.model->editQueue().undoStack().empty());
}

TEST(DAWModel, OpeningAnotherSessionStopsAndReopeningTheSameKeepsPlaying) {
    ModelRig rig;
    rig.open();
    EXPECT_TRUE(rig.model->transport().play(std::nullopt, QuarterNotes(0)));
    rig.run(rig.model->sessionList().openSession(rig.files.folder, true));
    EXPECT_TRUE(rig.model->transport().isPlaying());
    // Without a name the session becomes "Session 1", and it is opened at once, which is what
    // stops the transport.
    rig.run(rig.model->sessionList().createSession());
    EXPECT_EQ(rig.model->folder(), "Session 1");
    EXPECT_FALSE(rig.model->transport().isPlaying());
    EXPECT_EQ(rig.model->sessionList().sessions().size(), 2u);
}

TEST(DAWModel, RenamingTheOpenSessionKeepsItOpenWithItsHistoryAndDeletingItOpensAnother) {
    ModelRig rig;
    rig.addOutside(twoLanes());
    rig.open();
    rig.run(rig.model->setLane(uuidFrom(keysID), volume(-3), "Volume"));
    // Creating a session opens it, so the first one has to be opened again before the next edit.
    rig.run(rig.model->sessionList().createSession("Second"));
    rig.run(rig.model->sessionList().openSession(rig.files.folder, false));
    rig.run(rig.model->setLane(uuidFrom(keysID), volume(-4), "Volume"));
    rig.run(rig.model->sessionList().renameSession(rig.files.folder, "Renamed"));
    EXPECT_EQ(rig.model->folder(), "Renamed");
    // One step and not two: the -3 edit left the history when the other session was opened, while
    // the -4 edit outlives the rename.
    EXPECT_EQ(rig.model->editQueue().undoStack().size(), 1u);
    rig.run(rig.model->sessionList().loadSessions());
    EXPECT_EQ(rig.model->editQueue().undoStack().size(), 1u);  // same revision: the history stays
    rig.run(rig.model->sessionList().deleteSession("Renamed"));
    EXPECT_EQ(rig.model->folder(), "Second");
    EXPECT_EQ(rig.model->sessionList().sessions().size(), 1u);
}

TEST(DAWModel, TheMultitrackAreaMakesItFromTheApplicationsOpenLibrary) {
    SessionLibrary files;
    // The defaults and the pool are handed over as plain pointers. They are declared before the
    // app so that they are destroyed after it.
    MemoryDefaults defaults;
    QThreadPool pool;
    AppModel::Services services;
    services.defaults = &defaults;
    services.clock = std::make_shared<ManualClock>();
    services.pool = &pool;
    AppModel app(std::move(services));
    const UUID songID = UUID::random();
    // Before the app has a library there is nothing to build on, and make() answers with null
    // instead of a model.
    EXPECT_EQ(DAWModel::make(app, files.song, songID), nullptr);
    app.setLibrary(files.library);
    auto model = DAWModel::make(app, files.song, songID);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->songID(), songID);
    EXPECT_EQ(model->library().root(), files.library.root());
    EXPECT_FALSE(model->playback().isManual());
    finish(model->sessionList().loadSessions());
    EXPECT_EQ(model->folder(), files.folder);
    pool.waitForDone();
}
