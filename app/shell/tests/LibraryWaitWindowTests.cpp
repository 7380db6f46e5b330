// The window of a start that waits for the last Cadrillo: what it says, and that closing
// it gives the start up.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/shell/LibraryWaitWindow.h"
#include "app/testing/Pictures.h"
#include "app/testing/ShellFixture.h"

namespace cadrillo {
namespace {

// Adds nothing to the shell fixture; it gives these tests a suite name of their own.
class WaitWindow : public testsupport::ShellTest {};

TEST_F(WaitWindow, SaysWhatItWaitsForAndQuitGivesTheStartUp) {
    LibraryWaitWindow window(QStringLiteral("Cadrillwork"));
    window.show();
    // The size checks below need a finished layout, which a window has for certain only once it is
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "Cadrillo");
    // Comparing the whole list also fixes how many labels there are and their order: the headline
    // first, then the explanation.
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Waiting for the last Cadrillo to finish\u2026",
                                  "Another Cadrillo still has \u201CCadrillwork\u201D open. Your "
                                  "library opens here as soon as that one has finished."}));
    // Every word shows: the explanation wraps within the window.
    EXPECT_LE(window.explanationLabel()->geometry().right(), window.width());
    // heightForWidth() is the height the wrapped text needs at the label's present width; a label
    // lower than that would cut off its last lines.
    EXPECT_GE(window.explanationLabel()->height(),
              window.explanationLabel()->heightForWidth(window.explanationLabel()->width()));
    testsupport::savePicture(&window, "library-wait-window.png");

    // A spy records only what is emitted after it is made, so it comes before the click.
    QSignalSpy givenUp(&window, &LibraryWaitWindow::givenUp);
    // This finds the first push button in the window, whichever it is, so its text is checked
    // before it is clicked.
    auto* quit = window.findChild<QPushButton*>();
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), "Quit");
    QTest::mouseClick(quit, Qt::LeftButton);
    // Exactly one signal: the window also goes away on the click, and that must not report the
    // same choice a second time.
    EXPECT_EQ(givenUp.count(), 1);
    EXPECT_FALSE(window.isVisible());
}

// What each wait says, with and without a library chosen and what the lock says of its
// holder; only another user's Cadrillo offers to open the library anyway.
TEST_F(WaitWindow, SaysTruthfullyWhatItWaitsFor) {
    using Reason = LibraryWaitWindow::Reason;
    // One wait and the exact words it must give. The picture is the file name to save the window
    // under, or null for none.
    struct Case {
        LibraryWaitWindow::Wait wait;
        QString headline, explanation;
        const char* picture;
    };
    // An empty text or a process number of 0 means not known, and the sentence leaves that part
    // out. 812 with "studio" reads "(process 812 on studio)", 812 alone "(process 812)", 0 with
    // "studio" "(on studio)", and neither gives no brackets. Without a library name the sentences
    // speak of Cadrillo instead of "your library".
    const std::vector<Case> cases{
        {{Reason::finishing, {}, 0, {}, {}},
         "Waiting for the last Cadrillo to finish\u2026",
         "Another Cadrillo is still finishing its work. Cadrillo opens here as soon as that "
         "one has finished.",
         nullptr},
        {{Reason::starting, {}, 812, {}, {}},
         "Cadrillo is starting in another window\u2026",
         "Another Cadrillo (process 812) is starting. Its window comes forward as soon as it "
         "is open.",
         nullptr},
        {{Reason::openElsewhere, "Cadrillwork", 812, "studio", {}},
         "\u201CCadrillwork\u201D is open in another Cadrillo",
         "That Cadrillo (process 812 on studio) can't be brought forward from here. Use its "
         "window; your library opens here as soon as it has closed.",
         "library-wait-open-elsewhere.png"},
        {{Reason::openElsewhere, {}, 0, {}, {}},
         "Cadrillo is open in another window",
         "That Cadrillo can't be brought forward from here. Use its window; Cadrillo opens "
         "here as soon as it has closed.",
         nullptr},
        {{Reason::notAnswering, "Cadrillwork", 0, "studio", {}},
         "Another Cadrillo is not answering",
         "The Cadrillo that has \u201CCadrillwork\u201D open (on studio) does not answer. Your "
         "library opens here as soon as it has closed.",
         "library-wait-not-answering.png"},
        // What the lock file says is shown as it is written, never as markup.
        {{Reason::otherUser, "Band Share", 77, "<b>studio</b>", "ann"},
         "\u201CBand Share\u201D is held by another user",
         "Another user, ann, has it open in Cadrillo (process 77 on <b>studio</b>). When two "
         "people change one "
         "library at once, one's changes can overwrite the other's. Your library opens here "
         "as soon as their Cadrillo has closed, or you can open it anyway.",
         "library-wait-other-user.png"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since all cases share the checks below.
        SCOPED_TRACE(c.headline.toStdString());
        LibraryWaitWindow window(c.wait);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(window.headlineLabel()->text(), c.headline);
        EXPECT_EQ(window.explanationLabel()->text(), c.explanation);
        // text() returns the same string whether or not a label renders markup, so the format
        // needs its own check. With QLabel's automatic format "<b>studio</b>" would show as a bold
        // word without its tags.
        EXPECT_EQ(window.explanationLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(window.headlineLabel()->textFormat(), Qt::PlainText);
        // The button exists for every reason and is only hidden where it does not apply, so it can
        // be asked for in each case.
        EXPECT_EQ(window.openAnywayButton()->isVisible(), c.wait.reason == Reason::otherUser);
        // The longest explanation must still end inside the window once it has wrapped.
        EXPECT_LE(window.explanationLabel()->geometry().bottom(), window.height());
        if (c.picture) testsupport::savePicture(&window, c.picture);
    }
}

// Open Anyway is the user's choice to open, not to give the start up; the wait it shows
// follows what the lock says.
TEST_F(WaitWindow, OpenAnywayOpensRatherThanGivingUp) {
    using Reason = LibraryWaitWindow::Reason;
    // Starts with a reason that hides the button, so that its appearance below can come only from
    // setWait().
    LibraryWaitWindow window(LibraryWaitWindow::Wait{Reason::starting, "Lib", 0, {}, {}});
    window.show();
    EXPECT_FALSE(window.openAnywayButton()->isVisible());
    // Changes the wait while the window is already shown: the headline and the button must both
    // follow without a new window.
    window.setWait({Reason::otherUser, "Lib", 0, {}, "ann"});
    EXPECT_EQ(window.headlineLabel()->text(), "\u201CLib\u201D is held by another user");
    ASSERT_TRUE(window.openAnywayButton()->isVisible());
    // The window closes after either choice, so only the two signals tell them apart. Both are
    // watched, to show that closing by this button does not also count as giving up.
    QSignalSpy givenUp(&window, &LibraryWaitWindow::givenUp);
    QSignalSpy anyway(&window, &LibraryWaitWindow::openAnyway);
    QTest::mouseClick(window.openAnywayButton(), Qt::LeftButton);
    EXPECT_EQ(anyway.count(), 1);
    EXPECT_EQ(givenUp.count(), 0);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace cadrillo
