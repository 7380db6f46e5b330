// The refresh and the watch for changes made outside the application, on fake time with
// a real library folder and a real other process writing into it.

#include <QProcess>
#include <QSignalSpy>

#include <limits>
#include <stop_token>

#include "app/library/FolderFingerprint.h"
#include "app/testing/AppModelFixture.h"
#include "core/library/OfflineCopies.h"

using namespace cadrillo;
using testsupport::AppModelTest;

namespace {

// Drives the watch tick by tick: a test starts it with a stop token, changes the library folder,
// advances the fake clock by one interval and lets the event loop settle. A tick compares the
// folder with the fingerprint the model knows; a difference is announced and refreshed, and the
// new fingerprint is recorded so that the next tick is quiet. A watch ends through a requested
// stop, which the test then awaits, or with the models that own it. The last tests do without the
// fixture and check the fingerprint function and the pass that keeps offline copies.
class Watch : public AppModelTest {
  protected:
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        song = folders.createSong("Song", band, std::nullopt);
        makeModel();
        await(models->opening.open(dir / "Lib", false));
        // Set after the library is open, so the counter covers just what happens during the test.
        models->opening.cloudUI().libraryChanged = [this] { ++changesAnnounced; };
    }

    // Another program writes a file, as a cloud drive or an editor would.
    void writeFromAnotherProcess(const fs::path& file, const std::string& text) {
        QProcess writer;
        // The text and the path go in as positional parameters ("sh" fills $0), so quotes or
        // spaces in them need no escaping. printf '%s' writes the text as it is, with no newline
        // added.
        writer.start("/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh",
                                 QString::fromStdString(text), QString::fromStdString(file)});
        // A fatal assertion needs a function that returns void, and it leaves this helper, not the
        // test that called it.
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitCode(), 0);
    }

    fs::path song;
    int changesAnnounced = 0;
};

TEST_F(Watch, AFileWrittenElsewhereIsAnnouncedOnceAndRefreshedOnce) {
    AppModel& m = *model;
    std::stop_source stop;
    const auto watching = models->watch.watchForOutsideChanges(stop.get_token());
    QSignalSpy refreshed(&models->texts, &LibraryTexts::refreshTokenChanged);

    // Nothing changed: a tick finds the fingerprint of the last load.
    clock->advance(LibraryWatch::watchInterval);
    settle();
    EXPECT_EQ(changesAnnounced, 0);
    EXPECT_EQ(refreshed.count(), 0);

    writeFromAnotherProcess(song / "lyrics.md", "Written elsewhere\n");
    clock->advance(LibraryWatch::watchInterval);
    // wait() counts only signals that arrive while it runs the event loop, so the refresh has to
    // complete after advance() has returned. The ten seconds are real time, not fake time.
    ASSERT_TRUE(refreshed.wait(10000));
    settle();
    EXPECT_EQ(changesAnnounced, 1);
    EXPECT_EQ(refreshed.count(), 1);
    // The refresh must record the state it has just loaded; with the old fingerprint kept, the
    // ticks below would announce the same file again.
    EXPECT_EQ(m.knownFingerprint(), AppModel::libraryFingerprint(dir / "Lib"));

    // The following ticks find the recorded fingerprint again.
    clock->advance(LibraryWatch::watchInterval);
    settle();
    clock->advance(LibraryWatch::watchInterval);
    settle();
    EXPECT_EQ(changesAnnounced, 1);
    EXPECT_EQ(refreshed.count(), 1);

    stop.request_stop();
    // The watch has to be over before the stop source and the spy leave scope.
    await(watching);
}

// Whether the watch learns of changes from the system or walks the library every time
// because its watches ran out, a song made and then a take added elsewhere is seen.
TEST_F(Watch, ASongMadeElsewhereIsSeenWithWatchesAndWithoutThem) {
    // The first limit leaves room for any number of watches; the second allows a single one, too
    // few for this library, which forces the walk.
    for (const std::size_t limit : {std::numeric_limits<std::size_t>::max(), std::size_t{1}}) {
        SCOPED_TRACE(limit);
        models->watch.setWatchLimit(limit);
        changesAnnounced = 0;
        std::stop_source stop;
        const auto watching = models->watch.watchForOutsideChanges(stop.get_token());
        // One quiet tick first, because the fingerprint object is asked for right after it and
        // must exist by then.
        clock->advance(LibraryWatch::watchInterval);
        settle();
        ASSERT_NE(models->watch.fingerprint(), nullptr);

        // The last digit tells the two rounds apart: the largest 64-bit value,
        // 18446744073709551615, gives "Other 5" and the limit 1 gives "Other 1".
        const fs::path other = song.parent_path() / ("Other " + std::to_string(limit % 10));
        fs::create_directories(dir / "staging");
        writeFromAnotherProcess(dir / "staging" / "lyrics.md", "Made elsewhere\n");
        QProcess mover;
        // The folder is filled outside the library and then moved in, so it appears in one step
        // with its file already inside. The target does not exist yet, so mv renames the folder
        // instead of putting it into another one.
        mover.start("/bin/mv", {QString::fromStdString((dir / "staging").string()),
                                QString::fromStdString(other.string())});
        ASSERT_TRUE(mover.waitForFinished(10000));
        clock->advance(LibraryWatch::watchInterval);
        settle();
        EXPECT_EQ(changesAnnounced, 1);
        EXPECT_EQ(model->knownFingerprint(), AppModel::libraryFingerprint(dir / "Lib"));

        // This folder lies inside one that itself appeared after the watch began, so the watch
        // must also have taken in the new song folder.
        fs::create_directories(other / "takes");
        writeFromAnotherProcess(other / "takes" / "Take 1.m4a", "audio");
        clock->advance(LibraryWatch::watchInterval);
        settle();
        EXPECT_EQ(changesAnnounced, 2);
        // Shows that the two rounds really took different ways: still watching with the large
        // limit, not with the limit of 1.
        EXPECT_EQ(models->watch.fingerprint()->watching(), limit > 1);

        clock->advance(LibraryWatch::watchInterval);
        settle();
        EXPECT_EQ(changesAnnounced, 2);
        stop.request_stop();
        await(watching);
    }
}

TEST_F(Watch, TheApplicationsOwnWritesAreNoChange) {
    AppModel& m = *model;
    std::stop_source stop;
    const auto watching = models->watch.watchForOutsideChanges(stop.get_token());
    // Read before the writes, so that a refresh caused by any of them would show as a different
    // token.
    const auto token = models->texts.refreshToken();

    models->items.newSong(m.snapshot().projects.front().id(), std::nullopt);
    models->setLists.newSetList();
    models->corkboard.setCardFrame("lyrics", m.snapshot().projects.front().unsorted.front().id(), 0,
                                   0, 300, 200);
    clock->advance(LibraryWatch::watchInterval);
    settle();
    EXPECT_EQ(changesAnnounced, 0);
    EXPECT_EQ(models->texts.refreshToken(), token);

    // Hidden files (saved versions, sync notes) are not the library's content.
    writeFromAnotherProcess(dir / "Lib" / ".sync-note", "x");
    clock->advance(LibraryWatch::watchInterval);
    settle();
    EXPECT_EQ(changesAnnounced, 0);

    stop.request_stop();
    await(watching);
}

TEST_F(Watch, ARefreshAskedForDuringOneReturnsAtOnce) {
    AppModel& m = *model;
    QSignalSpy refreshing(&models->watch, &LibraryWatch::isRefreshingChanged);
    QSignalSpy snapshots(&m, &AppModel::snapshotChanged);
    writeFile(song / "notes.md", "new\n");
    fs::create_directories(song / "takes");
    writeFile(song / "takes" / "a.m4a", "audio");

    // Not awaited yet, so the refresh is still running when the second one is asked for.
    const auto first = models->watch.refresh();
    EXPECT_TRUE(models->watch.isRefreshing());
    const auto second = models->watch.refresh();
    EXPECT_TRUE(second.isFinished());
    await(first);
    EXPECT_FALSE(models->watch.isRefreshing());
    EXPECT_EQ(models->texts.refreshToken(), 1);
    // One change to true and one back to false; the second call adds none.
    EXPECT_EQ(refreshing.count(), 2);
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_EQ(m.snapshot().projects.front().unsorted.front().takeFiles.size(), 1u);
    // Nothing to download on this computer, so no pause was waited.
    EXPECT_TRUE(clock->firedAt().empty());
}

TEST_F(Watch, AStopDuringTheWaitRunsTheTickAndEnds) {
    std::stop_source stop;
    const auto watching = models->watch.watchForOutsideChanges(stop.get_token());
    writeFromAnotherProcess(song / "chords.md", "C G\n");
    // The one pending timer is the watch waiting for its next tick.
    EXPECT_EQ(clock->pendingCount(), 1u);

    // The fake clock is not advanced here, so it is the stop and not the interval that ends the
    // wait.
    stop.request_stop();
    await(watching);
    // The tick that was cut short still ran, saw the change and refreshed.
    EXPECT_EQ(changesAnnounced, 1);
    EXPECT_EQ(models->texts.refreshToken(), 1);
    EXPECT_EQ(clock->pendingCount(), 0u);

    // A watch asked to stop before it starts ends at once.
    std::stop_source stopped;
    stopped.request_stop();
    const auto never = models->watch.watchForOutsideChanges(stopped.get_token());
    await(never);
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(Watch, AWatchEndsWithTheModelsThatRunIt) {
    std::stop_source stop;
    const auto waiting = models->watch.watchForOutsideChanges(stop.get_token());
    // No stop was requested: destroying the models alone must finish the future and take its timer
    // off the clock, or the timer would later call into objects that are gone.
    models.reset();
    EXPECT_TRUE(waiting.isFinished());
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(Watch, WithoutALibraryTicksDoNothing) {
    models.reset();
    // A fresh model on which no library is opened, unlike the one from SetUp.
    AppModel& m = makeModel();
    std::stop_source stop;
    const auto watching = models->watch.watchForOutsideChanges(stop.get_token());
    clock->advance(LibraryWatch::watchInterval);
    settle();
    EXPECT_FALSE(m.knownFingerprint());
    // The tick had nothing to compare, but the watch lives on and waits for the next one, so a
    // library opened later could still be noticed.
    EXPECT_EQ(clock->pendingCount(), 1u);
    // A refresh without a library still completes, and leaves the token at 0.
    await(models->watch.refresh());
    EXPECT_EQ(models->texts.refreshToken(), 0);
    stop.request_stop();
    await(watching);
}

TEST(LibraryFingerprint, ChangesWithEveryVisibleFileAndOnlyThen) {
    testsupport::TempDir dir;
    writeFile(dir / "a.cwpr" / "project.json", "{}");
    const auto first = AppModel::libraryFingerprint(dir.path());
    EXPECT_EQ(AppModel::libraryFingerprint(dir.path()), first);

    // The dot of the folder is enough to leave out v.md, whose own name is not hidden.
    writeFile(dir / "a.cwpr" / ".history" / "v.md", "x");
    EXPECT_EQ(AppModel::libraryFingerprint(dir.path()), first);

    writeFile(dir / "a.cwpr" / "notes.md", "x");
    const auto added = AppModel::libraryFingerprint(dir.path());
    EXPECT_NE(added, first);
    // Same name, one byte more: the content grows from one byte to two.
    writeFile(dir / "a.cwpr" / "notes.md", "xy");
    const auto resized = AppModel::libraryFingerprint(dir.path());
    EXPECT_NE(resized, added);
    // The content is untouched here, so the name of a file has to count as well.
    fs::rename(dir / "a.cwpr" / "notes.md", dir / "a.cwpr" / "other.md");
    EXPECT_NE(AppModel::libraryFingerprint(dir.path()), resized);
    fs::last_write_time(dir / "a.cwpr" / "other.md",
                        fs::last_write_time(dir / "a.cwpr" / "other.md") - std::chrono::hours(1));
    EXPECT_NE(AppModel::libraryFingerprint(dir.path()), resized);
    // A folder that does not exist is no error, and its path is not part of the result, so two
    // missing folders compare equal.
    EXPECT_EQ(AppModel::libraryFingerprint(dir / "missing"),
              AppModel::libraryFingerprint(dir / "also missing"));
}

}  // namespace

namespace {

TEST(OfflineCopiesPass, CopiesTextsAndForgetsCopiesOfFilesThatWent) {
    testsupport::TempDir dir;
    writeFile(dir / "Lib" / "Band.cwpr" / "project.json", "{}");
    writeFile(dir / "Lib" / "Band.cwpr" / "notes.md", "words");
    // Without a store for offline copies the pass has nowhere to write and reports 0 changes.
    const Library without(dir / "Lib", nullptr, AppModel::readTimeout);
    EXPECT_EQ(LibraryCloudFiles::refreshOfflineCopies(without), 0);

    auto offline = std::make_shared<OfflineCopies>(dir / "Copies", AppModel::readTimeout);
    const Library library(dir / "Lib", offline, AppModel::readTimeout);
    // The result counts changes: project.json and notes.md are both copied, which makes 2. Run
    // again with nothing new, the pass gives 0.
    EXPECT_EQ(LibraryCloudFiles::refreshOfflineCopies(library), 2);
    EXPECT_EQ(readFile(offline->fileURL("Band.cwpr/notes.md")), "words");
    EXPECT_EQ(LibraryCloudFiles::refreshOfflineCopies(library), 0);

    fs::remove(dir / "Lib" / "Band.cwpr" / "notes.md");
    // Removing a copy counts as a change too, so the one deleted text gives 1.
    EXPECT_EQ(LibraryCloudFiles::refreshOfflineCopies(library), 1);
    EXPECT_FALSE(fs::exists(offline->fileURL("Band.cwpr/notes.md")));
}

}  // namespace
