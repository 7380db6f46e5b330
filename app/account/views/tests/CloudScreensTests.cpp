/*
 * Tests the account screens one at a time, without a gate or a server. The views are given values
 * and callbacks directly; the tests then read the child widgets, click them and count the
 * callbacks. Wording is checked first through static functions, then the move-in screen, the
 * sign-in screen and the busy button, and finally the settings section against a real
 * MoveInRunner. The views are never shown, so visibility is asked relative to the view with
 * isVisibleTo, which doesn't need a window on screen.
 */
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/account/views/BusySpinner.h"
#include "app/account/views/CloudButton.h"
#include "app/account/views/CloudNotice.h"
#include "app/account/views/MoveInSection.h"
#include "app/account/views/MoveInView.h"
#include "app/account/views/SignInView.h"
#include "app/account/views/tests/ScreenFixture.h"
#include "app/kit/PageButton.h"

namespace cadrillo::testsupport {
namespace {

// WithApplication is the first base, so it is constructed before the test base and destroyed after
// it.
class CloudScreensTest : public WithApplication, public ::testing::Test {};

TEST_F(CloudScreensTest, MoveInTexts) {
    using Values = MoveInView::Values;
    struct Case {
        Values values;
        QString line;
    };
    // Only the noun follows the count. The second sentence keeps "They'll" even for a single song.
    EXPECT_EQ(MoveInView::lead(1),
              "1 song on this computer will move into your account. They'll stay here too.");
    EXPECT_EQ(MoveInView::lead(0),
              "0 songs on this computer will move into your account. They'll stay here too.");
    EXPECT_EQ(MoveInView::lead(12),
              "12 songs on this computer will move into your account. They'll stay here too.");
    // The values are the song count, the progress, the number of skipped files and an error. A
    // skipped count, even 0, means the run is over and the line uses the song count; without one
    // the line uses the progress, so {false, 2, 9} reads as songs, 2 of 9, and true would read as
    // recordings.
    const Case cases[] = {
        {{3, MoveInProgress{false, 2, 9}, {}, {}}, "Bringing in your songs… 2 of 9"},
        {{3, MoveInProgress{true, 1, 4}, {}, {}}, "Bringing in your recordings… 1 of 4"},
        {{1, MoveInProgress{}, 0, {}}, "All 1 song is in your account."},
        {{3, MoveInProgress{}, 1, {}}, "All 3 songs are in your account."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoveInView::progressLine(c.values), c.line);
    EXPECT_EQ(MoveInView::skippedLine(1),
              "1 file couldn't be brought in yet; try again from Settings.");
    EXPECT_EQ(MoveInView::skippedLine(2),
              "2 files couldn't be brought in yet; try again from Settings.");

    using State = MoveInRunner::State;
    struct StatusCase {
        State state;
        std::optional<QString> text;
        bool warning;
    };
    // The first number of a finished result is the files brought in and the second the files
    // skipped. A skipped file outranks the success text: {4, 1, 0, 2, false} reports the 1 skipped
    // file as a warning and doesn't mention the 4.
    const StatusCase statuses[] = {
        {State::idle(), std::nullopt, false},
        {State::running({true, 3, 8}), "Bringing in your recordings… 3 of 8", false},
        {State::running({false, 0, 0}), "Bringing in your songs… 0 of 0", false},
        {State::finished({1, 0, 0, 1, false}), "Done. 1 file brought in.", false},
        {State::finished({5, 0, 2, 2, false}), "Done. 5 files brought in.", false},
        {State::finished({4, 1, 0, 2, false}),
         "1 file couldn't be brought in yet; try again from Settings.", true},
        {State::failed("Couldn't bring your songs in.\nTry again."),
         "Couldn't bring your songs in.\nTry again.", true},
    };
    for (const auto& c : statuses) {
        const auto status = MoveInSection::status(c.state);
        // This has to be an ASSERT, because the lines below dereference both optionals. Idle has
        // no text on either side and is passed over by the next line.
        ASSERT_EQ(status.has_value(), c.text.has_value());
        if (!status) continue;
        EXPECT_EQ(status->text, *c.text);
        EXPECT_EQ(status->warning, c.warning);
    }
}

TEST_F(CloudScreensTest, TheMoveInScreenFollowsTheRunnersValues) {
    int bringIn = 0, skip = 0, proceed = 0;
    MoveInView view([&] { ++bringIn; }, [&] { ++skip; }, [&] { ++proceed; });
    // An error without progress brings the question back with the notice above it, so both answers
    // can be given again.
    view.setValues({3, std::nullopt, std::nullopt, QStringLiteral("It failed.")});
    EXPECT_TRUE(view.showsQuestion());
    EXPECT_TRUE(view.errorNotice()->isVisibleTo(&view));
    QTest::mouseClick(view.bringInButton(), Qt::LeftButton);
    QTest::mouseClick(view.skipButton(), Qt::LeftButton);
    EXPECT_EQ(bringIn, 1);
    EXPECT_EQ(skip, 1);

    // A running move-in with nothing counted yet shows an empty bar.
    view.setValues({3, MoveInProgress{false, 0, 0}, std::nullopt, std::nullopt});
    EXPECT_FALSE(view.showsQuestion());
    EXPECT_EQ(view.bar()->value(), 0);
    // The maximum stays at 1 for a total of 0, because QProgressBar draws a range of 0 to 0 as a
    // moving busy indicator.
    EXPECT_EQ(view.bar()->maximum(), 1);
    EXPECT_FALSE(view.continueButton()->isVisibleTo(&view));

    // Finished without skipped files: full bar, no notice, no Continue.
    view.setValues({3, MoveInProgress{}, 0, std::nullopt});
    // The progress is left at its default here, so the full bar comes from the skipped count being
    // present and not from the counted files.
    EXPECT_EQ(view.bar()->value(), view.bar()->maximum());
    EXPECT_FALSE(view.skippedNotice()->isVisibleTo(&view));
    EXPECT_FALSE(view.continueButton()->isVisibleTo(&view));

    // A single skipped file is enough to hold the screen until the user presses Continue; with
    // none skipped there is no button to press.
    view.setValues({3, MoveInProgress{}, 1, std::nullopt});
    EXPECT_TRUE(view.skippedNotice()->isVisibleTo(&view));
    EXPECT_EQ(view.skippedNotice()->text(), MoveInView::skippedLine(1));
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    EXPECT_EQ(proceed, 1);
}

TEST_F(CloudScreensTest, TheSignInScreensButtonsAndLegalSheet) {
    int google = 0, cancel = 0;
    SignInView::Fields fields;
    fields.onGoogle = [&] { ++google; };
    fields.onEmail = [] {};
    // A callback that isn't set removes its control: no onApple means no Apple button, and no
    // onUseFolder means no folder link. Google is then the primary button, a role it gives up once
    // Apple is offered.
    SignInView withoutApple(fields);
    EXPECT_FALSE(withoutApple.button("Continue with Apple"));
    EXPECT_TRUE(withoutApple.button("Continue with Google")->isPrimary());
    EXPECT_FALSE(withoutApple.button("Continue with email")->isPrimary());
    EXPECT_FALSE(withoutApple.folderLink());

    fields.onApple = [] {};
    fields.onUseFolder = [] {};
    fields.onCancel = [&] { ++cancel; };
    // The tags are there on purpose. The notice must use plain text, so that markup in a message
    // is displayed as typed and not interpreted.
    fields.notice = QStringLiteral("<b>Sign-in didn't work.</b>");
    SignInView view(fields);
    EXPECT_TRUE(view.button("Continue with Apple")->isPrimary());
    EXPECT_FALSE(view.button("Continue with Google")->isPrimary());
    EXPECT_EQ(view.folderLink()->text(), "Use Cadrillo without an account");
    view.setHasFolderLibrary(true);
    EXPECT_EQ(view.folderLink()->text(), "Use the folder library");
    EXPECT_EQ(view.notice()->textFormat(), Qt::PlainText);
    QTest::mouseClick(view.button("Continue with Google"), Qt::LeftButton);
    EXPECT_EQ(google, 1);

    // While signing in only the wait and its Cancel show, even with a notice.
    view.setSigningIn(true);
    EXPECT_FALSE(view.idlePage()->isVisibleTo(&view));
    EXPECT_TRUE(view.waitingPage()->isVisibleTo(&view));
    QPushButton* cancelButton = nullptr;
    // The waiting page is searched for its Cancel button by text, and the assertion below stops
    // the test before a null button could be clicked.
    for (auto* button : view.waitingPage()->findChildren<QPushButton*>())
        if (button->text() == "Cancel") cancelButton = button;
    ASSERT_TRUE(cancelButton);
    QTest::mouseClick(cancelButton, Qt::LeftButton);
    EXPECT_EQ(cancel, 1);
    view.setSigningIn(false);

    // The click returns while the sheet is still open, so the sheet must not be run with a
    // blocking exec(), or the test would hang here.
    QTest::mouseClick(view.termsLink(), Qt::LeftButton);
    EXPECT_EQ(view.legal(), LegalDocument::terms);
    ASSERT_TRUE(view.legalSheet());
    view.legalSheet()->accept();
    EXPECT_FALSE(view.legal());
    QTest::mouseClick(view.privacyLink(), Qt::LeftButton);
    EXPECT_EQ(view.legal(), LegalDocument::privacy);
    // Rejecting must clear the chosen document just as accepting does, or the view would still
    // report a sheet that has been closed.
    view.legalSheet()->reject();
    EXPECT_FALSE(view.legal());
}

TEST_F(CloudScreensTest, ABusyButtonKeepsItsSizeAndTakesNoPresses) {
    int presses = 0;
    CloudButton button(QStringLiteral("Continue"), true, [&] { ++presses; });
    button.resize(300, button.sizeHint().height());
    // The size hint is noted before the spinner appears, because a button that changed its hint
    // when busy would make the layout around it jump.
    const QSize before = button.sizeHint();
    button.setBusy(true);
    EXPECT_EQ(button.sizeHint(), before);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(button.spinner()->isVisibleTo(&button));
    // A disabled widget ignores the click, so the count stays 0. The same click after
    // setBusy(false) raises it to 1, which shows that the callback survived the busy spell.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    button.setBusy(false);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.text(), "Continue");
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

TEST_F(CloudScreensTest, TheSettingsButtonWaitsWhileTheRunnerRuns) {
    TempDir dir;
    Library source(dir / "Folder", nullptr, AppModel::readTimeout);
    PackageFolders(source).createStandardFolders();
    // One real song gives the run something to copy, which the "Done." text at the end needs.
    PackageFolders(source).createSong("Song", PackageFolders(source).createProject("P"),
                                      std::nullopt);
    MemoryDefaults defaults;
    AppModel::Services services;
    services.defaults = &defaults;
    services.clock = std::make_shared<ManualClock>();
    services.applicationData = dir / "data";
    LibraryModels models(services);
    // The runner works on models.opening and the section on the runner. Declared in this order
    // they are destroyed in reverse, so neither outlives what it uses.
    MoveInRunner runner(models.opening);
    int started = 0;
    // The callback only counts presses, so the click doesn't start the runner and the status line
    // stays hidden until the explicit start below.
    MoveInSection section({&runner, [&] { ++started; }});
    EXPECT_TRUE(section.startButton()->isEnabled());
    EXPECT_EQ(section.startButton()->text(), "Bring in songs from this computer");
    QTest::mouseClick(section.startButton(), Qt::LeftButton);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(section.statusLine()->isVisibleTo(&section));

    runner.start(dir / "Folder", "acct-1", {});
    // Read right after start, with no events processed in between, so the runner must enter its
    // running state inside the call. Otherwise a second press could slip in.
    EXPECT_FALSE(section.startButton()->isEnabled());
    EXPECT_TRUE(section.statusLine()->isVisibleTo(&section));
    until([&] { return runner.state().kind != MoveInRunner::State::Kind::running; });
    EXPECT_TRUE(section.startButton()->isEnabled());
    EXPECT_EQ(section.statusLine()->text(),
              MoveInSection::status(runner.state()).value_or(MoveInSection::Status{}).text);
    // Only the beginning is compared, since the rest of the line depends on how many files the
    // song consists of.
    EXPECT_TRUE(section.statusLine()->text().startsWith("Done. "));
}

}  // namespace
}  // namespace cadrillo::testsupport
