// Start-up, opening and reloading, the launch hold, the starting folder and the account
// library switches, on fake time.

#include <QSignalSpy>

#include <functional>

#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/cloud/CloudAPI.h"
#include "core/library/LibraryError.h"
#include "core/library/LibraryLoad.h"
#include "core/model/LibraryLayout.h"
#include "core/testing/OtherHolder.h"
#include "core/testing/OtherUser.h"

using namespace cadrillo;
using testsupport::AppModelTest;
using testsupport::RefusingDefaults;

namespace {

// Checks which library gets opened, when its result counts, and what the window says when it can't
// have the library to itself. A test lays out folders and stored settings first and makes the
// model afterwards, because the starting folder and the launch hold are settled as soon as the
// model exists. An open runs as a future and takes a generation number, and a result overtaken by
// a later open is dropped. Timers run on a fake clock that the tests move, so waits can be counted
// and checked to the millisecond. Other holders of a library are played by objects that take its
// lock file.
constexpr std::string_view serviceURL = "https://cloud.example.com/";

// Makes no model by itself, unlike a fixture that opens a library in SetUp: what a test stores
// beforehand decides how the start-up goes.
class Startup : public AppModelTest {
  protected:
    // Storing the address is what makes the cloud count as configured. Call it before makeModel(),
    // which already decides on the launch hold.
    void configureCloud() { defaults->setData(CloudAPI::baseURLKey, serviceURL); }

    // A library whose load meets a song folder without its record, as while it arrives.
    fs::path stillSyncingLibrary() {
        const fs::path folder = dir / "Syncing";
        Library library = makeLibrary(folder);
        const fs::path project = PackageFolders(library).createProject("Band");
        fs::create_directories(project / "Half here.cwso");
        return folder;
    }

    // Libraries "A" and "B" in the test's folder, each with one project named after it.
    void makeLibrariesAAndB() {
        for (const std::string name : {"A", "B"}) {
            Library library = makeLibrary(dir / name);
            PackageFolders(library).createProject("From " + name);
        }
    }

    // Gives an empty text for a snapshot without projects, so a comparison fails readably instead
    // of calling front() on an empty list.
    std::string title(const LibrarySnapshot& snapshot) {
        return snapshot.projects.empty() ? std::string() : snapshot.projects.front().title();
    }
};

TEST_F(Startup, OfTwoOpensOnlyTheSecondAppliesAndTheFirstFailureIsStillShown) {
    makeLibrariesAAndB();
    AppModel& m = makeModel();

    // Both succeed: whichever load ends last, the older open's result is dropped.
    const auto first = models->opening.open(dir / "A", false);
    const auto second = models->opening.open(dir / "B", false);
    // The number rises when an open starts and not when it ends: it is already 2 with neither
    // awaited.
    EXPECT_EQ(m.openGeneration(), 2);
    await(first);
    await(second);
    EXPECT_EQ(m.library()->root(), fs::canonical(dir / "B"));
    EXPECT_EQ(title(m.snapshot()), "From B");
    EXPECT_FALSE(m.errorMessage());

    // The first fails (its root can't be made below a file): its error still shows,
    // and only the second applies.
    writeFile(dir / "plain file", "x");
    Library c = makeLibrary(dir / "C");
    PackageFolders(c).createProject("From C");
    // Made after the first pair of opens, so it counts just the second pair. One signal means that
    // the failing open never touched the library shown.
    QSignalSpy libraries(&m, &AppModel::libraryChanged);
    const auto failing = models->opening.open(dir / "plain file" / "Library", false);
    const auto applying = models->opening.open(dir / "C", false);
    await(failing);
    await(applying);
    EXPECT_EQ(libraries.count(), 1);
    EXPECT_EQ(title(m.snapshot()), "From C");
    // The later open succeeds and still does not wipe the message of the earlier one.
    ASSERT_TRUE(m.errorMessage());
    EXPECT_TRUE(m.errorMessage()->contains("plain file")) << m.errorMessage()->toStdString();
    // The message ends with the detail that errorDetail() makes of a system error, its code in
    // brackets after an empty line.
    EXPECT_TRUE(m.errorMessage()->contains("\n\n(code ")) << m.errorMessage()->toStdString();
    ASSERT_FALSE(log().empty());
    EXPECT_TRUE(log().back().starts_with("Cadrillo error: ")) << log().back();
}

TEST_F(Startup, AnOpenMakesTheStandardFoldersAndRemembersTheFolderWhenAsked) {
    AppModel& m = makeModel();
    QSignalSpy progress(&models->opening, &LibraryOpening::loadProgressChanged);
    // Neither "New" nor "Library" exists yet; the open creates the whole path. The true asks for
    // the folder to be remembered.
    await(models->opening.open(dir / "New" / "Library", true));
    ASSERT_TRUE(m.library());
    EXPECT_TRUE(fs::is_directory(dir / "New" / "Library" / "Inbox"));
    EXPECT_TRUE(fs::is_directory(dir / "New" / "Library" / "Recently Deleted"));
    EXPECT_EQ(defaults->data(LibraryLocation::bookmarkKey), (dir / "New" / "Library").string());
    // Progress is there only during the load and is taken away at its end.
    EXPECT_FALSE(models->opening.loadProgress());
    EXPECT_TRUE(m.knownFingerprint());
    // The fingerprint kept with the load equals one taken now, so a library nobody changed is
    // recognised as the known one.
    EXPECT_EQ(m.knownFingerprint(), AppModel::libraryFingerprint(dir / "New" / "Library"));
}

TEST_F(Startup, AnOpenWhoseFolderCannotBeRememberedAppliesNothing) {
    // These settings refuse to store the bookmark. They have to be in place before the model is
    // made, as it works with the settings it finds.
    defaults = std::make_unique<RefusingDefaults>(std::string(LibraryLocation::bookmarkKey));
    makeLibrary(dir / "Lib");
    AppModel& m = makeModel();
    await(models->opening.open(dir / "Lib", true));
    // Remembering is part of the open: when it fails, the library is not shown either, and the
    // snapshot stays empty.
    EXPECT_FALSE(m.library());
    EXPECT_EQ(m.snapshot(), LibrarySnapshot::empty());
    ASSERT_TRUE(m.errorMessage());
    EXPECT_EQ(*m.errorMessage(), "The settings could not be saved.");
}

// A load that meets a half-arrived song sets a timer for another one. The folder stays incomplete
// here, so the test runs through the full allowance and then sees it end.
TEST_F(Startup, FilesStillArrivingReloadFiveTimesThreeSecondsApartUntilALoadIsClean) {
    const fs::path folder = stillSyncingLibrary();
    AppModel& m = makeModel();
    await(models->opening.open(folder, false));
    // Without this state no timer is set, and the loop below would have nothing to fire.
    ASSERT_TRUE(m.snapshot().stillSyncing);

    const auto opened = clock->now();
    for (int reload = 1; reload <= 5; ++reload) {
        // The count names the reload that is waiting, not those done: it is 1 after the open and
        // before the first reload. After the fifth it stays at 5, and no timer is set.
        EXPECT_EQ(m.stillSyncingRetries(), reload);
        ASSERT_EQ(clock->pendingCount(), 1u) << "before reload " << reload;
        EXPECT_EQ(clock->nextDue(), clock->now() + AppModel::stillSyncingDelay);
        // Jumps straight to the one pending timer; settle() then lets its load end and set the
        // next one, if there is to be one.
        clock->advanceToNext();
        settle();
    }
    // Five reloads, each 3 s after the load before it, and then none.
    EXPECT_EQ(clock->pendingCount(), 0u);
    EXPECT_EQ(clock->firedAt().size(), 5u);
    // The fake time moved by exactly five delays, 15 s, so no reload came early or late.
    EXPECT_EQ(clock->now() - opened, 5 * AppModel::stillSyncingDelay);
    EXPECT_EQ(m.stillSyncingRetries(), 5);

    // A clean load sets the count back, so the next stretch gets its five again.
    Library library(folder, nullptr, AppModel::readTimeout);
    // With the half-arrived folder gone, the next load finds nothing incomplete.
    fs::remove_all(m.snapshot().projects.front().url / "Half here.cwso");
    await(m.reload());
    EXPECT_FALSE(m.snapshot().stillSyncing);
    EXPECT_EQ(m.stillSyncingRetries(), 0);
    EXPECT_EQ(clock->pendingCount(), 0u);

    fs::create_directories(m.snapshot().projects.front().url / "Arriving.cwso");
    await(m.reload());
    EXPECT_TRUE(m.snapshot().stillSyncing);
    // Counting starts again at 1. Had the clean load not reset it, the five would be used up and
    // no timer would be waiting here.
    EXPECT_EQ(m.stillSyncingRetries(), 1);
    EXPECT_EQ(clock->pendingCount(), 1u);
}

TEST_F(Startup, WithTheCloudConfiguredAndNothingStoredTheHoldEndsAtTwentySeconds) {
    configureCloud();
    makeModel();
    // Nothing is stored that could be opened, so there is no start-up to wait for, yet the window
    // is held back because the cloud might bring a library.
    EXPECT_FALSE(models->opening.isStarting());
    EXPECT_TRUE(models->opening.launchHold());
    QSignalSpy hold(&models->opening, &LibraryOpening::launchHoldChanged);

    // One millisecond short of the cap the hold still stands; the next one ends it. The two steps
    // pin the limit from both sides.
    clock->advance(LibraryOpening::launchCap - std::chrono::milliseconds(1));
    EXPECT_TRUE(models->opening.launchHold());
    EXPECT_FALSE(models->opening.startupCapped());
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(models->opening.launchHold());
    EXPECT_TRUE(models->opening.startupCapped());
    // One change of the hold, from true to false, gives one signal.
    EXPECT_EQ(hold.count(), 1);

    // Nothing holds without the cloud, or when the user keeps a folder library.
    models.reset();
    defaults->setData(CloudUIState::usingFolderLibraryKey, "true");
    makeModel();
    EXPECT_FALSE(models->opening.launchHold());
    // Also shows that the destroyed models left no timer behind on the shared clock.
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(Startup, BeginStartupOpensTheRememberedFolderAndEndsTheStartUp) {
    makeLibrary(dir / "Songs");
    // Stored before the model is made, which is what makes it start in the starting state.
    LibraryLocation::saveBookmark(dir / "Songs", *defaults);
    AppModel& m = makeModel();
    EXPECT_TRUE(models->opening.isStarting());
    EXPECT_EQ(models->opening.startingFolder(), fs::canonical(dir / "Songs"));
    EXPECT_TRUE(models->opening.startingRemember());
    // A folder on this machine is opened without holding the window back, although the timer of
    // the cap is running.
    EXPECT_FALSE(models->opening.launchHold());
    // The cap runs while starting.
    EXPECT_EQ(clock->pendingCount(), 1u);

    await(models->opening.beginStartup());
    EXPECT_FALSE(models->opening.isStarting());
    EXPECT_FALSE(models->opening.startingFolder());
    ASSERT_TRUE(m.library());
    EXPECT_EQ(m.library()->root(), fs::canonical(dir / "Songs"));

    // A failing start-up open still ends the start-up.
    models.reset();
    // With the folder gone the bookmark leads nowhere, so the new model has nothing to start with
    // and is not starting even before beginStartup() is called.
    fs::remove_all(dir / "Songs");
    makeModel();
    EXPECT_FALSE(models->opening.isStarting());
}

// The start-up's outline read while the window is built is the one its open shows, arrived
// before the open or after it; an open of another folder reads its own.
TEST_F(Startup, TheStartingOutlineReadAheadIsShownByTheStartUpsOpenOnly) {
    // The first round lets the read ahead finish before the open asks for it; the second starts
    // the open while the read may still be running.
    for (const bool arrivedFirst : {true, false}) {
        SCOPED_TRACE(arrivedFirst ? "arrived before the open" : "arriving after it");
        // Both rounds use the same folder, so what the first one left, "Later" included, is
        // removed.
        fs::remove_all(dir / "Songs");
        Library songs = makeLibrary(dir / "Songs");
        PackageFolders(songs).createProject("Band");
        LibraryLocation::saveBookmark(dir / "Songs", *defaults);
        AppModel& m = makeModel();
        std::vector<std::vector<std::string>> shown;
        QObject::connect(&m, &AppModel::outlineChanged, [&] {
            // The signal also comes when the outline is taken away, and that is not one shown.
            if (!m.outline()) return;
            std::vector<std::string> titles;
            for (const ProjectNode& project : m.outline()->projects)
                titles.push_back(project.title());
            shown.push_back(titles);
        });
        models->opening.readStartingOutline();
        // Made once the read ahead has ended: only the whole load finds it. (While the read
        // is under way, it may or may not; a second read would still show a second outline.)
        if (arrivedFirst) {
            settle();
            // Made between the outline and the whole load, it tells the two apart: the outline
            // shows "Band" alone, the snapshot has both.
            PackageFolders(songs).createProject("Later");
        }
        await(models->opening.beginStartup());
        // Exactly one outline. A second would mean that the open had read the folder again instead
        // of using the read ahead.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], std::vector<std::string>{"Band"});
        ASSERT_EQ(m.snapshot().projects.size(), arrivedFirst ? 2u : 1u);
        // Once the whole library is loaded, the outline has served its turn and is dropped.
        EXPECT_FALSE(m.outline());
    }

    // Read ahead, but another folder is opened first: that open reads its own outline, and
    // the starting folder's read is not shown.
    Library other = makeLibrary(dir / "Other");
    PackageFolders(other).createProject("Elsewhere");
    AppModel& m = makeModel();
    models->opening.readStartingOutline();
    // Lets the read of the starting folder end, so that its result is lying ready when the other
    // folder is opened.
    settle();
    std::vector<std::string> titles;
    QObject::connect(&m, &AppModel::outlineChanged, [&] {
        if (m.outline() && !m.outline()->projects.empty())
            titles.push_back(m.outline()->projects.front().title());
    });
    await(models->opening.open(dir / "Other", false));
    // One entry, and not "Band": what was read ahead is tied to its folder and is not handed to an
    // open of another.
    EXPECT_EQ(titles, std::vector<std::string>{"Elsewhere"});
    EXPECT_EQ(title(m.snapshot()), "Elsewhere");
}

// A first open's outline is drawn only when the gate lets it, and its whole load begins
// only after that; an outline whose open was overtaken meanwhile is never drawn.
TEST_F(Startup, TheOutlineGateHoldsTheFirstDrawingAndTheWholeLoadBehindIt) {
    makeLibrariesAAndB();
    AppModel& m = makeModel();
    std::vector<std::function<void()>> held;
    // The gate keeps each drawing instead of running it, so the test decides when and in which
    // order they go ahead.
    models->opening.setOutlineGate([&](std::function<void()> draw) { held.push_back(draw); });
    std::vector<std::string> drawn;
    QObject::connect(&m, &AppModel::outlineChanged, [&] {
        if (m.outline()) drawn.push_back(title(*m.outline()));
    });

    QFuture<void> first = models->opening.open(dir / "A", false);
    settle();
    // The outline has been read and handed to the gate, but until it is let through there is no
    // drawing, no library and no end of the open.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(drawn.empty());
    EXPECT_FALSE(m.library());
    EXPECT_FALSE(first.isFinished());

    // Overtaken while held: its drawing, let go later, shows nothing.
    QFuture<void> second = models->opening.open(dir / "B", false);
    settle();
    ASSERT_EQ(held.size(), 2u);
    // Letting it go ends the first open all the same, so whoever waits for it is not left hanging;
    // it just shows nothing.
    held[0]();
    await(first);
    EXPECT_TRUE(drawn.empty());
    EXPECT_FALSE(m.library());

    held[1]();
    // Checked without settling in between: the drawing happens within the call, before the whole
    // load is awaited.
    EXPECT_EQ(drawn, std::vector<std::string>{"From B"});
    await(second);
    ASSERT_TRUE(m.library());
    EXPECT_EQ(title(m.snapshot()), "From B");
    EXPECT_FALSE(m.outline());
}

// The lock goes with the library that is open: one another Cadrillo holds is not opened
// (the open one stays), and the next library opened takes it from the last.
TEST_F(Startup, TheLibrarysLockGoesWithTheOpenLibraryAndOneHeldElsewhereIsNotOpened) {
    makeLibrariesAAndB();
    LibraryLocation::saveBookmark(dir / "A", *defaults);
    AppModel& m = makeModel();
    // Takes the lock ahead of the open, as a second window could otherwise slip in between. The
    // open that follows keeps it.
    ASSERT_EQ(models->opening.holdStartingLibrary().value().outcome,
              LibraryLock::Attempt::Outcome::held);
    await(models->opening.beginStartup());
    ASSERT_TRUE(m.library());
    EXPECT_TRUE(m.holdsLibraryLock());
    // Making an OtherHolder throws when the lock is taken, which serves here as the question
    // whether the library is locked.
    EXPECT_THROW(testsupport::OtherHolder(LibraryLayout::lockFile(dir / "A"), ""),
                 std::runtime_error);

    // An optional, so that reset() can give the lock back in the middle of the test.
    std::optional<testsupport::OtherHolder> other(std::in_place, LibraryLayout::lockFile(dir / "B"),
                                                  "/elsewhere/sign-in");
    const std::int64_t generation = m.openGeneration();
    await(models->opening.open(dir / "B", true));
    // The refused open takes no generation number, so it does not overtake anything and leaves the
    // open library alone.
    EXPECT_EQ(m.openGeneration(), generation);
    EXPECT_EQ(title(m.snapshot()), "From A");
    ASSERT_TRUE(m.errorMessage());
    EXPECT_EQ(*m.errorMessage(),
              "Another Cadrillo has \u201CB\u201D open. Use that window, or close it and open the "
              "library here again.");
    // The open asked for "B" to be remembered. Since it was refused, the bookmark still names "A",
    // and the next start does not run into the lock again.
    EXPECT_EQ(defaults->data(LibraryLocation::bookmarkKey), fs::canonical(dir / "A").string());
    m.setErrorMessage(std::nullopt);

    // The same open succeeds as soon as the other holder is gone.
    other.reset();
    await(models->opening.open(dir / "B", true));
    EXPECT_EQ(title(m.snapshot()), "From B");
    EXPECT_FALSE(m.errorMessage());
    // The lock of "A" was given up when "B" was opened. The holder made here lasts for this
    // statement and leaves nothing locked.
    EXPECT_NO_THROW(testsupport::OtherHolder(LibraryLayout::lockFile(dir / "A"), ""));
    EXPECT_THROW(testsupport::OtherHolder(LibraryLayout::lockFile(dir / "B"), ""),
                 std::runtime_error);
    // Destroying the models ends the hold on the open library.
    models.reset();
    EXPECT_NO_THROW(testsupport::OtherHolder(LibraryLayout::lockFile(dir / "B"), ""));
}

// A library the window cannot keep to itself says so: with no lock and no hand-over of a
// second start, and with a hand-over alone, which meets only starts of this session; its
// lock alone keeps it quiet.
TEST_F(Startup, ALibraryNothingKeepsToThisWindowSaysSo) {
    makeLibrary(dir / "Guarded");
    makeLibrary(dir / "Open");
    // Nothing can take the lock file's place.
    fs::create_directory(LibraryLayout::lockFile(dir / "Open"));
    AppModel& m = makeModel();
    // A reason why a second start can't be handed over. The notice takes it in word for word as
    // its last sentence.
    models->opening.setHandOverProblem(
        "The folder \u201C/tmp/runtime-me\u201D belongs to another user.");
    QSignalSpy notices(&models->opening, &LibraryOpening::guardNoticeChanged);
    await(models->opening.open(dir / "Guarded", false));
    // The hand-over has its problem here too, but the lock is held, and that is enough to say
    // nothing.
    EXPECT_FALSE(models->opening.guardNotice());
    await(models->opening.open(dir / "Open", false));
    ASSERT_TRUE(m.library());
    // Without a lock the library is opened all the same; the notice stands in for a refusal.
    EXPECT_FALSE(m.holdsLibraryLock());
    EXPECT_EQ(models->opening.guardNotice(),
              "Cadrillo can't make sure that \u201COpen\u201D is open in only one window. Cadrillo "
              "can't keep its lock file in the library folder (Is a directory). The folder "
              "\u201C/tmp/runtime-me\u201D belongs to another user.");
    EXPECT_EQ(notices.count(), 1);

    // This is set on the class and not on one model, so it outlasts the models; it is set back
    // below to keep other tests free of it.
    LibraryLock::setHandOver(fs::path("/run/me/sign-in"));
    await(models->opening.open(dir / "Open", false));
    // The first two sentences stay and the last one changes: the hand-over works now, but it does
    // not reach another session or user.
    EXPECT_EQ(models->opening.guardNotice(),
              "Cadrillo can't make sure that \u201COpen\u201D is open in only one window. Cadrillo "
              "can't keep its lock file in the library folder (Is a directory). A Cadrillo "
              "started from another session, or by another user, could still open it beside "
              "this window.");
    // Opening a library whose lock can be taken removes the notice.
    await(models->opening.open(dir / "Guarded", false));
    LibraryLock::setHandOver(std::nullopt);
    EXPECT_FALSE(models->opening.guardNotice());
}

// A library another user's Cadrillo holds is opened only where the user chose to open it
// anyway, and then says that it is not kept to this window; until then the open asks, and
// any other open ends the question.
TEST_F(Startup, ALibraryOfAnotherUsersCadrilloOpensOnlyWhenChosen) {
    makeLibrary(dir / "Shared");
    makeLibrary(dir / "Other");
    AppModel& m = makeModel();
    const fs::path file = LibraryLayout::lockFile(dir / "Shared");
    // The record the holder leaves in the lock file, one name and value to a line after an empty
    // first line. The question shows the user and the process number from it.
    testsupport::OtherHolder other(file, "\npid=4242\nhost=box\nuser=nobody\nstage=open\n");
    // Makes another user the owner of the lock file. Giving a file away needs root or the matching
    // capability, so the test stops here when run without it.
    ASSERT_EQ(::lchown(file.c_str(), testsupport::nobodyUser, testsupport::nobodyGroup), 0);
    QSignalSpy asked(&models->opening, &LibraryOpening::heldByOtherUserChanged);
    await(models->opening.open(dir / "Shared", true));
    EXPECT_FALSE(m.library());
    EXPECT_FALSE(m.errorMessage()) << "asked, not refused";
    // A reference to the optional inside the model, so it follows the model's state and is not a
    // copy to keep.
    const auto& held = models->opening.heldByOtherUser();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->folder, dir / "Shared");
    // What the open was asked for is kept with the question, so that opening anyway can still
    // remember the folder.
    EXPECT_TRUE(held->remember);
    EXPECT_EQ(held->holder.user, "nobody");
    EXPECT_EQ(held->holder.pid, 4242);
    // Tries the lock again and finds it held by the same user. The question is unchanged, so there
    // is no second signal.
    await(models->opening.tryHeldAgain());
    EXPECT_EQ(asked.count(), 1) << "still held: the same question";
    models->opening.leaveHeld();
    EXPECT_FALSE(models->opening.heldByOtherUser());

    // After the question was left, a new open asks it again; an earlier answer is not carried
    // over.
    await(models->opening.open(dir / "Shared", false));
    ASSERT_TRUE(models->opening.heldByOtherUser());
    await(models->opening.open(dir / "Other", false));
    EXPECT_FALSE(models->opening.heldByOtherUser()) << "another open ends the question";
    ASSERT_TRUE(m.library());
    EXPECT_EQ(m.library()->root(), dir / "Other");

    await(models->opening.open(dir / "Shared", false));
    // Opens without the lock, which stays with the other user's process. The notice names that
    // user, so the state is not passed over.
    await(models->opening.openHeldAnyway());
    EXPECT_FALSE(models->opening.heldByOtherUser());
    ASSERT_TRUE(m.library());
    EXPECT_FALSE(m.holdsLibraryLock());
    EXPECT_EQ(models->opening.guardNotice(),
              "Cadrillo can't make sure that \u201CShared\u201D is open in only one window. "
              "Another user, nobody, has \u201CShared\u201D open in Cadrillo. Nor can it hear a "
              "second start of Cadrillo, which could open the library again beside this "
              "window.");
}

// The account library comes first, but only with the cloud configured, a valid stored account id,
// its folder on disk and no folder library chosen. If one of these is lacking, the bookmark
// decides, and without a bookmark there is no starting folder.
TEST_F(Startup, TheStartingFolderFollowsTheCloudSettingsTheAccountAndTheBookmark) {
    makeLibrary(dir / "Folder");
    const fs::path account = dir / "data" / "Cadrillo" / "Accounts" / "u1" / "Library";
    // Made for "u1" alone; the case with "u2" depends on its folder not being there.
    fs::create_directories(account);
    const fs::path folder = fs::canonical(dir / "Folder");

    struct Case {
        const char* what;
        bool cloud;
        std::string accountID;
        bool bookmark;
        bool usingFolderLibrary;
        // The flag in the expected value says whether the open is to remember the folder: true for
        // one from the bookmark, false for the account library, which is found through its id.
        std::optional<LibraryOpening::StartingFolder> expected;
    };
    // "../u1" would lead out of the accounts folder if it were joined to the path. It is refused
    // as an id, and the bookmark is used.
    const std::vector<Case> cases{
        {"account library", true, "u1", true, false,
         LibraryOpening::StartingFolder{account, false}},
        {"folder library chosen", true, "u1", true, true,
         LibraryOpening::StartingFolder{folder, true}},
        {"cloud not configured", false, "u1", true, false,
         LibraryOpening::StartingFolder{folder, true}},
        {"account folder missing", true, "u2", true, false,
         LibraryOpening::StartingFolder{folder, true}},
        {"account id refused", true, "../u1", true, false,
         LibraryOpening::StartingFolder{folder, true}},
        {"nothing stored", true, "", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // The models go before the settings they work with are replaced. New settings for each
        // case keep the values of the last one out.
        models.reset();
        defaults = std::make_unique<testsupport::MemoryDefaults>();
        if (c.cloud) configureCloud();
        // An empty id in the table stands for no id stored at all.
        if (!c.accountID.empty()) defaults->setData(LibraryOpening::lastAccountIDKey, c.accountID);
        if (c.bookmark) LibraryLocation::saveBookmark(dir / "Folder", *defaults);
        makeModel();
        EXPECT_EQ(models->opening.chooseStartingFolder(c.usingFolderLibrary), c.expected) << c.what;
    }

    EXPECT_EQ(models->opening.applicationSupportFolder("u1"), account);
    // The id becomes the name of a folder, so its length and letters are limited: 129 characters
    // are too many, and a letter outside ASCII is refused.
    EXPECT_FALSE(models->opening.applicationSupportFolder(std::string(129, 'a')));
    EXPECT_FALSE(models->opening.applicationSupportFolder("u\xC3\xA9"));
}

TEST_F(Startup, AReloadThatEndsAfterAnotherFolderWasOpenedIsDropped) {
    Library a = makeLibrary(dir / "A");
    Library b = makeLibrary(dir / "B");
    PackageFolders(b).createProject("From B");
    AppModel& m = makeModel();
    await(models->opening.open(dir / "A", false));
    // Made past the model, so that the reload of "A" has something new to show if it is wrongly
    // applied.
    PackageFolders(a).createProject("Late in A");
    // The reload is under way when the other folder is opened. Both are awaited afterwards, so the
    // result does not depend on which load ends first.
    const auto reload = m.reload();
    const auto open = models->opening.open(dir / "B", false);
    await(reload);
    await(open);
    ASSERT_EQ(m.snapshot().projects.size(), 1u);
    EXPECT_EQ(m.snapshot().projects.front().title(), "From B");

    // Without a library nothing is loaded and nothing is shown.
    models.reset();
    AppModel& empty = makeModel();
    loadLibraryNow(empty);
    // The future of a reload without a library still ends, so it can be awaited like any other.
    await(empty.reload());
    EXPECT_FALSE(empty.errorMessage());
    EXPECT_EQ(empty.snapshot(), LibrarySnapshot::empty());
}

TEST_F(Startup, TheAccountLibraryWaitsForAStartUpOpenOfTheSameFolder) {
    configureCloud();
    const fs::path account = dir / "data" / "Cadrillo" / "Accounts" / "u1" / "Library";
    makeLibrary(account);
    // The last account's id makes its library the starting folder, the same one
    // openAccountLibrary() is about to ask for.
    defaults->setData(LibraryOpening::lastAccountIDKey, "u1");
    AppModel& m = makeModel();
    ASSERT_TRUE(models->opening.isStarting());

    // Neither is awaited yet, so the switch finds the start-up's open still running.
    const auto startup = models->opening.beginStartup();
    const auto switched = models->opening.openAccountLibrary("u1");
    // It waits in 0.1 s steps while the start-up open runs, then opens nothing more.
    awaitWithTime(startup);
    awaitWithTime(switched);
    // One generation for two requests: the switch used the start-up's open and began none of its
    // own.
    EXPECT_EQ(m.openGeneration(), 1);
    EXPECT_TRUE(models->opening.cloudUI().accountLibraryReady());
    EXPECT_EQ(defaults->data(LibraryOpening::lastAccountIDKey), "u1");

    // Already open: no reload, ready again.
    models->opening.leaveAccountLibrary();
    EXPECT_FALSE(models->opening.cloudUI().accountLibraryReady());
    await(models->opening.openAccountLibrary("u1"));
    EXPECT_EQ(m.openGeneration(), 1);
    EXPECT_TRUE(models->opening.cloudUI().accountLibraryReady());
}

TEST_F(Startup, TheAccountLibraryAbandonsAStartUpOfAnotherFolder) {
    configureCloud();
    makeLibrary(dir / "Folder");
    // The start-up is going to open this folder, while the account library is a different one.
    LibraryLocation::saveBookmark(dir / "Folder", *defaults);
    makeLibrary(dir / "data" / "Cadrillo" / "Accounts" / "u1" / "Library");
    AppModel& m = makeModel();
    ASSERT_EQ(models->opening.startingFolder(), fs::canonical(dir / "Folder"));

    const auto startup = models->opening.beginStartup();
    const auto switched = models->opening.openAccountLibrary("u1");
    // Checked before anything is awaited: the switch ends the start-up at once and does not wait
    // for its open.
    EXPECT_FALSE(models->opening.isStarting());
    // The abandoned open's future still ends, though its result is not applied.
    await(startup);
    await(switched);
    EXPECT_EQ(m.library()->root(),
              fs::canonical(dir / "data" / "Cadrillo" / "Accounts" / "u1" / "Library"));
    EXPECT_TRUE(models->opening.cloudUI().accountLibraryReady());
    // The folder library kept its bookmark; start-up's open was dropped unapplied.
    EXPECT_EQ(defaults->data(LibraryLocation::bookmarkKey), fs::canonical(dir / "Folder").string());

    // Refused ids open nothing.
    await(models->opening.openAccountLibrary("no/slash"));
    // The successful switch stored "u1", and the refused id has not replaced it.
    EXPECT_EQ(defaults->data(LibraryOpening::lastAccountIDKey), "u1");
}

TEST_F(Startup, UsingAFolderLibraryWithoutABookmarkOpensNothing) {
    AppModel& m = makeModel();
    // Set by hand, so that the change to false below shows that the switch to a folder library
    // took it back.
    models->opening.cloudUI().setAccountLibraryReady(true);
    await(models->opening.useFolderLibrary());
    // The choice is made and stored even though there is no folder to open yet.
    EXPECT_TRUE(models->opening.cloudUI().usingFolderLibrary());
    EXPECT_EQ(defaults->data(CloudUIState::usingFolderLibraryKey), "true");
    EXPECT_FALSE(models->opening.cloudUI().accountLibraryReady());
    EXPECT_FALSE(m.library());

    makeLibrary(dir / "Folder");
    LibraryLocation::saveBookmark(dir / "Folder", *defaults);
    // The same call again, now with a bookmark to follow, opens the folder.
    await(models->opening.useFolderLibrary());
    ASSERT_TRUE(m.library());
    EXPECT_EQ(m.library()->root(), fs::canonical(dir / "Folder"));
}

TEST_F(Startup, TheFirstSyncPassEndingMarksTheFirstSyncFinished) {
    makeModel();
    QSignalSpy finished(&models->cloudFiles, &LibraryCloudFiles::firstSyncFinishedChanged);
    // No pass was running, so this ends none. It takes the change from running to not running to
    // count as finished.
    models->cloudFiles.setCloudFirstSyncRunning(false);
    EXPECT_FALSE(models->cloudFiles.firstSyncFinished());
    models->cloudFiles.setCloudFirstSyncRunning(true);
    EXPECT_FALSE(models->cloudFiles.firstSyncFinished());
    models->cloudFiles.setCloudFirstSyncRunning(false);
    EXPECT_TRUE(models->cloudFiles.firstSyncFinished());
    // A second pass runs and ends, but the first sync is finished already, so the signal is not
    // sent again.
    models->cloudFiles.setCloudFirstSyncRunning(true);
    models->cloudFiles.setCloudFirstSyncRunning(false);
    EXPECT_EQ(finished.count(), 1);
}

// Setting a value equal to the present one is silent. The views redraw on these signals, so a
// repeated one would cost work for nothing.
TEST_F(Startup, ObservedPropertiesSignalOnlyOnChange) {
    AppModel& m = makeModel();
    QSignalSpy selection(&models->selection, &LibrarySelection::selectionChanged);
    QSignalSpy snapshot(&m, &AppModel::snapshotChanged);
    QSignalSpy error(&m, &AppModel::errorMessageChanged);
    models->selection.setSelection(SidebarItem::inbox());
    models->selection.setSelection(SidebarItem::inbox());
    models->selection.setSelection(SidebarItem::setList("A.setlist"));
    models->selection.setSelection(SidebarItem::setList("A.setlist"));
    // The model starts with the empty snapshot, so an equal one counts as no change.
    m.setSnapshot(LibrarySnapshot::empty());
    m.setErrorMessage(QString("x"));
    m.setErrorMessage(QString("x"));
    // Four calls with two different values give two signals.
    EXPECT_EQ(selection.count(), 2);
    EXPECT_EQ(snapshot.count(), 0);
    EXPECT_EQ(error.count(), 1);

    // Saving a set list the snapshot does not list changes nothing.
    models->setLists.replaceSetList(SetListNode{"Missing.setlist", SetList("Missing")});
    EXPECT_EQ(snapshot.count(), 0);
}

TEST(AppModelErrors, TheDetailOfASystemErrorNamesItsCodeAndNestedMessages) {
    // Builds three errors inside one another, from the inside out: the full disk, the stopped copy
    // and, outermost, the system error that is passed to errorDetail().
    const auto nested = [] {
        try {
            try {
                try {
                    throw std::runtime_error("The disk is full.");
                } catch (...) {
                    std::throw_with_nested(std::runtime_error("The copy stopped."));
                }
            } catch (...) {
                std::throw_with_nested(std::system_error(
                    std::make_error_code(std::errc::no_space_on_device), "Couldn't save"));
            }
        } catch (const std::system_error& error) {
            return AppModel::errorDetail(error);
        }
        // Reached only if nothing was thrown. It gives the lambda a value on each path and would
        // fail the comparison below.
        return std::string("not thrown");
    }();
    // The outermost message, "Couldn't save", is not repeated in the detail. The code comes first
    // and then the nested messages from the outside in; 28 is the number of no_space_on_device on
    // Linux.
    EXPECT_EQ(nested, "\n\n(code 28: The copy stopped.; The disk is full.)");

    const std::system_error plain(std::make_error_code(std::errc::permission_denied));
    // Nothing is nested here, so the brackets hold the code alone.
    EXPECT_EQ(AppModel::errorDetail(plain), "\n\n(code 13)");
    // A filesystem_error is a system_error as well, so it gets its code without a case of its own.
    const fs::filesystem_error files("Couldn't read", std::make_error_code(std::errc::io_error));
    EXPECT_EQ(AppModel::errorDetail(files), "\n\n(code 5)");
    // Errors without a system code add nothing, so their message is shown as it is.
    EXPECT_EQ(AppModel::errorDetail(std::runtime_error("no")), "");
    EXPECT_EQ(AppModel::errorDetail(LibraryError::notAudio("a.txt")), "");
}

TEST_F(Startup, ArrivalQuestionsAndTheStillLoadingLine) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path project = folders.createProject("Band");
    const fs::path song = folders.createSong("Song", project, std::nullopt);
    const fs::path sibling = folders.createSong("Song Two", project, std::nullopt);
    AppModel& m = makeModel();
    await(models->opening.open(dir / "Lib", false));
    const auto& snapshot = m.snapshot();
    const UUID projectID = snapshot.projects.front().id();
    UUID songID, siblingID;
    // Chooses the variable to fill by the song's path, so the test does not depend on the order in
    // which the two songs are listed.
    for (const SongNode& node : snapshot.projects.front().unsorted)
        (node.url == song ? songID : siblingID) = node.id();
    // Makes sure of the setup: the second folder's name begins with the first song's name.
    // Comparing by the beginning of the text alone could mix the two up.
    ASSERT_EQ(sibling.filename().string().rfind(song.stem().string(), 0), 0u);

    EXPECT_FALSE(models->cloudFiles.isStillLoading());
    EXPECT_EQ(models->cloudFiles.stillLoadingText(), "Still loading\u2026");
    models->cloudFiles.setCloudFirstSyncRunning(true);
    EXPECT_TRUE(models->cloudFiles.isStillLoading());
    // While the pass runs with no file known to be arriving, there is nothing to count, and the
    // line goes without a number.
    EXPECT_EQ(models->cloudFiles.stillLoadingText(), "Still loading\u2026");
    models->cloudFiles.setCloudFirstSyncRunning(false);

    const std::string songPath = *m.library()->relativePath(song);
    // One file inside the song is arriving. The song and the project around it count as arriving
    // too, but not the song beside it or another file of the same song.
    models->cloudFiles.setSyncArriving(
        ArrivingFiles::fromPaths(std::vector<std::string>{songPath + "/lyrics.md"}));
    EXPECT_TRUE(models->cloudFiles.isStillLoading());
    EXPECT_EQ(models->cloudFiles.stillLoadingText(), "1 file still loading\u2026");
    EXPECT_TRUE(models->cloudFiles.isArriving(PackageRef::song(songID)));
    EXPECT_TRUE(models->cloudFiles.isArriving(PackageRef::project(projectID)));
    EXPECT_FALSE(models->cloudFiles.isArriving(PackageRef::song(siblingID)));
    EXPECT_TRUE(models->cloudFiles.isArriving("lyrics.md", PackageRef::song(songID)));
    EXPECT_FALSE(models->cloudFiles.isArriving("chords.md", PackageRef::song(songID)));
    EXPECT_FALSE(models->cloudFiles.isArriving(PackageRef::song(UUID::random())));

    // Recordings are kept apart from the other files but counted with them: one lyrics file and
    // two recordings make 3, the one for the Inbox included, though it belongs to no song.
    models->cloudFiles.setRecordingsArriving(ArrivingFiles::fromPaths(
        std::vector<std::string>{songPath + "/takes/Take 1.m4a", "Inbox/Idea.m4a"}));
    EXPECT_EQ(models->cloudFiles.stillLoadingText(), "3 files still loading\u2026");
}

}  // namespace
