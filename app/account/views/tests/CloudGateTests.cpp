/*
 * Runs the real gate with its models against a test server, from sign-in to a syncing library. A
 * test first prepares the sign-in, the stored defaults, the libraries and the server's failures,
 * then calls makeGate and uses untilGate to wait for a screen or phase, since replies arrive
 * through the event loop. The assertions then compare several views of one event: the screen, the
 * stored move-in mark, the launch hold, the sync state and the requests the server counted. The
 * last two tests cover RootView, which decides whether there is a gate and becomes the content of
 * main windows.
 */
#include <QLineEdit>
#include <QMenu>

#include "app/account/views/AccountSettingsView.h"
#include "app/account/views/AgeView.h"
#include "app/account/views/CloudButton.h"
#include "app/account/views/CloudNotice.h"
#include "app/account/views/MoveInView.h"
#include "app/account/views/RootView.h"
#include "app/account/views/SignInView.h"
#include "app/account/views/tests/ScreenFixture.h"
#include "app/kit/PageButton.h"
#include "app/sync/AppSyncController.h"
#include "app/sync/MoveInRunner.h"

namespace cadrillo::testsupport {
namespace {

class CloudGateTest : public GateTest {
  protected:
    // Writes the same key the gate writes when a move-in ends, so the account goes straight to
    // ready. The key contains the account id and has no effect on another account. It must be set
    // before the gate or a refresh looks at the account.
    void markMoveInDone() { defaults->setData("cloud.moveInDone.acct-1", "true"); }
    // Takes a request for changes as the sign of a sync pass. The count only grows, so a test that
    // looks for a new pass notes the number beforehand.
    std::size_t passes() const { return server.count("GET", "/api/sync/changes"); }
    // True once a sync object exists for the account, which doesn't mean that a pass is running at
    // this moment.
    bool syncing() const { return gate->syncer().sync() != nullptr; }
    // The titles of the song folders in a library folder, by walking it.
    std::set<std::string> songFolders(const fs::path& folder) const {
        // A set makes the comparison independent of the order in which the directory is walked.
        // The walk descends into project folders, and "Song 1.cwso" is recorded as "Song 1".
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".cwso") names.insert(entry.path().stem().string());
        return names;
    }
};

TEST_F(CloudGateTest, SignInAgeMoveInThenTheLibrary) {
    CloudMe me = server.me();
    // The server's record must lack the age before sign-in, or the gate would go directly to the
    // move-in question.
    me.ageOk = false;
    server.setMe(me);
    // This open folder library with one song later becomes the move-in source, which is where the
    // "1 song" in the question comes from.
    openLibrary(folderLibrary("Folder", 1));
    models->opening.setLaunchHold(true);
    makeGate();
    EXPECT_EQ(shown(), Screen::library);  // held while the account is checked

    untilGate([&] { return shown() == Screen::signIn; });
    EXPECT_FALSE(models->opening.launchHold());  // the user must act
    EXPECT_EQ(gate->currentScreen(), gate->signInView());
    EXPECT_FALSE(gate->signInView()->notice()->isVisibleTo(gate->signInView()));

    QTest::mouseClick(gate->signInView()->button("Continue with Google"), Qt::LeftButton);
    EXPECT_TRUE(gate->signingIn());
    // The signing-in state is set by the click itself and checked at once; the waiting page is
    // looked at only after the pending events have run.
    drain();
    EXPECT_TRUE(gate->signInView()->waitingPage()->isVisibleTo(gate->signInView()));
    untilGate([&] { return shown() == Screen::age; });
    EXPECT_FALSE(gate->signingIn());
    // This relies on the sign-in call being the first request the server recorded, so no other
    // request may be made while signed out.
    EXPECT_EQ(server.requests().front().query.at("device"), "Test Computer");

    AgeView* age = gate->ageView();
    // The index counts from zero, so this is the fifth entry. Any month of 1990 gives an adult
    // age, which makes the choice of month unimportant.
    age->monthMenu()->menu()->actions().at(4)->trigger();
    QTest::keyClicks(age->yearField(), "1990");
    QTest::mouseClick(age->continueButton(), Qt::LeftButton);
    untilGate([&] { return shown() == Screen::moveIn; });
    MoveInView* moveIn = gate->moveInView();
    EXPECT_TRUE(moveIn->showsQuestion());
    EXPECT_EQ(moveIn->leadLabel()->text(),
              "1 song on this computer will move into your account. They'll stay here too.");
    // While the move-in question is open the account has no ready library and no sync; both start
    // only after an answer.
    EXPECT_FALSE(syncing());
    EXPECT_FALSE(models->opening.cloudUI().accountLibraryReady());

    QTest::mouseClick(moveIn->skipButton(), Qt::LeftButton);
    untilGate([&] { return shown() == Screen::library; });
    EXPECT_EQ(defaults->data("cloud.moveInDone.acct-1"), "true");
    EXPECT_TRUE(fs::is_directory(accountLibrary()));
    // The root is compared with the canonical path because a temporary folder reached through a
    // symbolic link has two spellings.
    EXPECT_EQ(model->library()->root(), fs::canonical(accountLibrary()));
    EXPECT_TRUE(syncing());
    untilGate([&] { return models->cloudFiles.firstSyncFinished(); });
    EXPECT_GE(passes(), 1u);
    EXPECT_EQ(gate->currentScreen(), libraryContent);
}

TEST_F(CloudGateTest, AReadyAccountKeepsTheHoldUntilItsFirstPass) {
    signInDirectly();
    markMoveInDone();
    models->opening.setLaunchHold(true);
    // When the library became ready the hold stood; when the hold ended the first pass
    // had finished.
    bool heldWhenReady = false;
    bool finishedAtRelease = false;
    // Both values are sampled inside the signals, because by the time untilGate returns they may
    // have moved on. The connections are made after the hold is set and before the gate exists, so
    // the hold signal seen is its release. The flags start false, and a signal that never comes
    // fails the test.
    QObject::connect(&models->opening.cloudUI(), &CloudUIState::accountLibraryReadyChanged,
                     [&] { heldWhenReady = models->opening.launchHold(); });
    QObject::connect(&models->opening, &LibraryOpening::launchHoldChanged,
                     [&] { finishedAtRelease = models->cloudFiles.firstSyncFinished(); });
    makeGate();
    EXPECT_EQ(shown(), Screen::library);
    untilGate([&] { return !models->opening.launchHold(); });
    EXPECT_TRUE(heldWhenReady);
    EXPECT_TRUE(finishedAtRelease);
    EXPECT_EQ(passes(), 1u);
}

TEST_F(CloudGateTest, AFirstPassThatFailsEndsTheHoldToo) {
    signInDirectly();
    markMoveInDone();
    models->opening.setLaunchHold(true);
    // The failing reply puts sync into its error phase without a finished first pass, and that
    // must free the user from the held launch screen.
    server.failWith("/api/sync/changes", 400, 5);
    makeGate();
    untilGate([&] { return !models->opening.launchHold(); });
    EXPECT_EQ(gate->syncer().status().phase, SyncPhase::error);
}

TEST_F(CloudGateTest, ComingBackToTheApplicationRefreshesAndSyncs) {
    signInDirectly();
    markMoveInDone();
    makeGate();
    untilGate([&] { return syncing() && models->cloudFiles.firstSyncFinished(); });
    const std::size_t fetches = server.count("GET", "/api/me");
    const std::size_t before = passes();
    // The signal is emitted by hand, since the real application doesn't change state during a
    // test. Going hidden or inactive must fetch nothing, and the drain lets any request that was
    // started show up in the count.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    drain();
    EXPECT_EQ(server.count("GET", "/api/me"), fetches);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // Exact counts are awaited: if both stood at 1, the wait ends only when both are 2. A double
    // refresh would overshoot and could keep the condition from holding.
    untilGate(
        [&] { return server.count("GET", "/api/me") == fetches + 1 && passes() == before + 1; });
}

TEST_F(CloudGateTest, OfflineShowsWhatTheCachedAccountAllows) {
    signInDirectly();
    markMoveInDone();
    // The failing account request leaves this cached record as the only thing that can let the
    // library open.
    cacheMe(server.me());
    server.failWith("/api/me", 503);
    makeGate();
    untilGate([&] { return shown() == Screen::library; });
    EXPECT_EQ(cloud->phase(), CloudPhase::offline);
    EXPECT_TRUE(syncing());
    // The first gate goes before the defaults change, so the next one starts with the new contents
    // instead of the old one reacting to them.
    gate.reset();

    // Nothing cached: the sign-in screen, with the offline notice.
    defaults->remove(CloudModel::lastMeKey);
    server.failWith("/api/me", 503);
    makeGate();
    untilGate([&] { return shown() == Screen::signIn; });
    EXPECT_EQ(cloud->phase(), CloudPhase::offline);
    EXPECT_EQ(gate->signInView()->notice()->text(),
              QString::fromStdString(std::string(CloudAPI::couldNotReach)));
    EXPECT_TRUE(gate->signInView()->notice()->isVisibleTo(gate->signInView()));
}

TEST_F(CloudGateTest, APendingDeletionWhileOfflineShowsTheDeletionScreen) {
    signInDirectly();
    markMoveInDone();
    CloudMe me = server.me();
    me.deletingOn = "2027-03-05";
    // The changed record goes into the cache and not to the server, and the server's own answer
    // fails, so the deletion screen can come only from the cache.
    cacheMe(me);
    server.failWith("/api/me", 503);
    makeGate();
    untilGate([&] { return shown() == Screen::deleting; });
    // Checked first because a null view would equal a null current screen and let the comparison
    // below pass.
    ASSERT_TRUE(gate->deletingView());
    EXPECT_EQ(gate->currentScreen(), gate->deletingView());
}

TEST_F(CloudGateTest, BringingInTheOpenFolderLibraryCopiesItsSongs) {
    signInDirectly();
    const fs::path folder = folderLibrary("Folder", 3);
    openLibrary(folder);
    makeGate();
    untilGate([&] { return shown() == Screen::moveIn; });
    EXPECT_EQ(gate->moveInView()->values().songCount, 3);

    QTest::mouseClick(gate->moveInView()->bringInButton(), Qt::LeftButton);
    // The phase becomes ready after the copy has finished and the mark is stored, so the three
    // checks that follow need no further waiting.
    untilGate([&] { return cloud->phase() == CloudPhase::ready; });
    EXPECT_EQ(gate->mover().state().kind, MoveInRunner::State::Kind::finished);
    EXPECT_EQ(defaults->data("cloud.moveInDone.acct-1"), "true");
    EXPECT_EQ(songFolders(accountLibrary()), (std::set<std::string>{"Song 1", "Song 2", "Song 3"}));
    // The source must still hold the same titles, because a move-in copies songs and leaves the
    // originals in place.
    EXPECT_EQ(songFolders(folder), (std::set<std::string>{"Song 1", "Song 2", "Song 3"}));
    untilGate([&] { return shown() == Screen::library && syncing(); });
}

TEST_F(CloudGateTest, ASourceWithoutSongsIsSkippedByItself) {
    signInDirectly();
    const fs::path folder = dir / "Loose";
    fs::create_directories(folder / "Inbox");
    writeFile(folder / "Inbox" / "notes.txt", "nothing here");
    // A link to a folder of songs is not followed.
    const fs::path elsewhere = folderLibrary("Elsewhere", 1);
    // Following this link would find one song and bring up the question. Skipping it leaves a
    // source with a text file and no songs.
    fs::create_directory_symlink(elsewhere, folder / "Linked");
    bookmark(folder);
    makeGate();
    untilGate([&] { return cloud->phase() == CloudPhase::ready; });
    EXPECT_EQ(defaults->data("cloud.moveInDone.acct-1"), "true");
    // Idle shows that no copy was run; a run that had found nothing to do would end as finished.
    EXPECT_EQ(gate->mover().state().kind, MoveInRunner::State::Kind::idle);
}

// There is neither an open folder library nor a bookmark here, so there is no source at all, and
// the gate must still store the mark instead of waiting for an answer.
TEST_F(CloudGateTest, NothingToBringInEndsTheMoveInOnceStartUpIsOver) {
    signInDirectly();
    makeGate();
    untilGate([&] { return cloud->phase() == CloudPhase::ready; });
    EXPECT_EQ(defaults->data("cloud.moveInDone.acct-1"), "true");
}

TEST_F(CloudGateTest, SigningOutFromTheSheetClosesItAndStopsSync) {
    signInDirectly();
    markMoveInDone();
    makeGate();
    untilGate([&] { return shown() == Screen::library && syncing(); });
    // The flag in the models is what opens the sheet, and the gate reacts to it, so the sheet has
    // to be waited for.
    models->opening.setShowingAccountSettings(true);
    untilGate([&] { return gate->sheet() != nullptr; });
    ASSERT_TRUE(gate->sheetView());
    PageButton* signOut = nullptr;
    // The button is found by its visible text, so changing that label breaks this lookup. The
    // assertion after the loop guards the click against a null button.
    for (auto* button : gate->sheetView()->findChildren<PageButton*>())
        if (button->text() == "Sign out of Cadrillo") signOut = button;
    ASSERT_TRUE(signOut);
    QTest::mouseClick(signOut, Qt::LeftButton);
    untilGate([&] { return shown() == Screen::signIn; });
    EXPECT_FALSE(gate->sheet());
    EXPECT_FALSE(models->opening.showingAccountSettings());
    EXPECT_FALSE(models->opening.cloudUI().accountLibraryReady());
    EXPECT_FALSE(syncing());
    EXPECT_EQ(gate->syncer().status().phase, SyncPhase::off);
}

TEST_F(CloudGateTest, AFolderLibraryInUseOpensNoAccountLibrary) {
    const fs::path folder = folderLibrary("Folder", 2);
    // A bookmark alone opens nothing. The gate still asks for sign-in, and the bookmark only
    // changes the link's wording from using no account to using the folder library.
    bookmark(folder);
    makeGate();
    untilGate([&] { return shown() == Screen::signIn; });
    EXPECT_EQ(gate->signInView()->folderLink()->text(), "Use the folder library");
    QTest::mouseClick(gate->signInView()->folderLink(), Qt::LeftButton);
    untilGate([&] { return shown() == Screen::library && model->library(); });
    EXPECT_EQ(model->library()->root(), fs::canonical(folder));

    // Signed in later, the folder library stays and nothing syncs.
    signInDirectly();
    markMoveInDone();
    // The sign-in was made behind the running gate, so the account model learns of it through this
    // refresh.
    resultOf(cloud->refresh());
    drain();
    EXPECT_EQ(shown(), Screen::library);
    // Opening an account's library creates its folder, as the first test shows, so a missing
    // folder proves it was never opened.
    EXPECT_FALSE(fs::exists(accountLibrary()));
    EXPECT_FALSE(syncing());
    EXPECT_FALSE(gate->moveInSettings());
}

TEST_F(CloudGateTest, TheRootViewMakesAnAccountModelOnlyWithAService) {
    // Ignores the parent it is offered, so the parent checked below was set by RootView itself.
    auto library = [](QWidget*) { return new QWidget; };
    defaults->remove(CloudAPI::baseURLKey);
    RootView alone(*models, *defaults, library);
    EXPECT_FALSE(alone.cloud());
    EXPECT_FALSE(alone.gate());
    EXPECT_EQ(alone.library()->parentWidget(), &alone);

    // The stored service address alone decides whether a RootView gets an account model and a
    // gate. It is read during construction, so it is set before the second view is made.
    defaults->setData(CloudAPI::baseURLKey, server.baseURL());
    RootView gated(*models, *defaults, library, [this](UserDefaults&) { return makeCloud(); });
    ASSERT_TRUE(gated.cloud());
    ASSERT_TRUE(gated.gate());
    EXPECT_EQ(gated.cloud()->phase(), CloudPhase::checking);
    untilGate([&] { return gated.gate()->screen() == Screen::signIn; });
}

TEST_F(CloudGateTest, InstalledTheRootViewIsEveryMainWindowsContent) {
    defaults->remove(CloudAPI::baseURLKey);
    QWidget* made = nullptr;
    // The factory records the widget it makes, so the test can tell that the window's content
    // wraps that very widget and not another one.
    RootView::install(*defaults, [&](const ViewEnvironment& environment, QWidget* parent) {
        EXPECT_EQ(environment.model, model);
        return made = new QWidget(parent);
    });
    ViewEnvironment environment;
    environment.model = model;
    environment.models = models.get();
    environment.models = models.get();
    MainWindow window(environment);
    // The factory is shared by the whole program and holds references to locals of this test. It
    // is cleared as soon as the window has been built, so a window made by a later test doesn't
    // call it.
    MainWindow::setRootContentFactory({});
    auto* root = qobject_cast<RootView*>(window.centralWidget());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->library(), made);
    EXPECT_FALSE(root->cloud());
}

}  // namespace
}  // namespace cadrillo::testsupport
