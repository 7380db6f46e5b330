// A drum part chosen in the main window main() builds, as a user meets it: the Drummer
// switch undone after the library was read again, and a drum file that is empty, garbled
// or may not be read, which shows the notice, writes nothing and opens on Try Again once
// it reads.

#include <sys/stat.h>

#include "app/drums/views/tests/DrumPageFixture.h"
#include "app/kit/LoadFailedNotice.h"
#include "app/pages/PartPage.h"
#include "app/shell/MainWindow.h"
#include "core/testing/OtherUser.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

class DrumPartPageApp : public testsupport::DrumPage {
  protected:
    // The part's row chosen in the sidebar of the main window, shown or not.
    PartPage* choose(bool shown = true) {
        MainWindow& window = app->mainWindow();
        window.resize(1100, 820);
        window.setVisible(shown);
        models().selection.setSelection(SidebarItem::part(songID, beatID));
        pump();
        // Pages left go at the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.findChild<PartPage*>();
    }
    DrumPartView* drumPage() { return app->mainWindow().findChild<DrumPartView*>(); }
    QAction* pageMenuItem(const QString& prefix) {
        QMenu* menu = drumPage()->pageMenuButton()->menu();
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->text().startsWith(prefix)) return action;
        return nullptr;
    }
    fs::path midiFile() { return songFolder / "parts" / beat().file; }
};

// The folder watch reads the library again after each save; the step that turned the
// starter over to the Drummer (and its chain into a region) must outlive that.
TEST_F(DrumPartPageApp, TheDrummerSwitchIsOneUndoStepThatBringsTheStepsBackByteForByte) {
    PartPage* page = choose();
    ASSERT_TRUE(page && page->content() == PartPage::Content::drums);
    const std::string steps = readFile(drumFile());
    const std::string stepNotes = readFile(midiFile());
    drumPage()->modeButton(true)->click();
    pump();
    ASSERT_TRUE(drumPage()->regionLane()->isVisible());
    const std::string drummer = readFile(drumFile());
    const std::string drummerNotes = readFile(midiFile());
    ASSERT_NE(drummer, steps);
    await(models().watch.refresh());
    pump();

    QAction* undo = pageMenuItem("Undo");
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->text(), "Undo Drummer");
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    pump();
    EXPECT_EQ(readFile(drumFile()), steps);
    EXPECT_EQ(readFile(midiFile()), stepNotes);
    EXPECT_TRUE(drumPage()->gridArea()->isVisible());

    await(models().watch.refresh());
    pump();
    QAction* redo = pageMenuItem("Redo");
    EXPECT_EQ(redo->text(), "Redo Drummer");
    redo->trigger();
    pump();
    EXPECT_EQ(readFile(drumFile()), drummer);
    EXPECT_EQ(readFile(midiFile()), drummerNotes);
}

TEST_F(DrumPartPageApp, AnEmptyOrGarbledDrumFileShowsTheNoticeAndWritesNothing) {
    const std::string good = readFile(drumFile());
    const std::string notes = readFile(midiFile());
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases{{"empty", ""},
                                  {"zeros", std::string(400, '\0')},
                                  {"junk", "\x01\x02 sync-conflict ###\n{}\n"}};
    for (const Case& c : cases) {
        writeFile(drumFile(), c.bytes);
        drums().reloadGrid(beatID);
        PartPage* page = choose();
        ASSERT_TRUE(page) << c.what;
        EXPECT_EQ(page->content(), PartPage::Content::notice) << c.what;
        ASSERT_TRUE(page->notice()) << c.what;
        EXPECT_TRUE(page->notice()->isVisible()) << c.what;
        if (c.bytes.empty()) testsupport::savePicture(&app->mainWindow(), "drum-file-empty.png");
        // Still damaged: Try Again keeps the notice.
        QTest::mouseClick(page->notice()->tryAgain(), Qt::LeftButton);
        pump();
        EXPECT_EQ(page->content(), PartPage::Content::notice) << c.what;
        EXPECT_EQ(readFile(drumFile()), c.bytes) << c.what;
        EXPECT_EQ(readFile(midiFile()), notes) << c.what;
        models().selection.setSelection(SidebarItem::song(songID));
        pump();
    }
    writeFile(drumFile(), good);
    PartPage* page = choose();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->content(), PartPage::Content::notice);
    QTest::mouseClick(page->notice()->tryAgain(), Qt::LeftButton);
    pump();
    EXPECT_EQ(page->content(), PartPage::Content::drums);
    EXPECT_EQ(readFile(drumFile()), good);
    EXPECT_EQ(readFile(midiFile()), notes);
}

// Root reads every file, so the page is used as nobody in a child process.
TEST_F(DrumPartPageApp, ADrumFileThatMayNotBeReadShowsTheNoticeAndOpensOnceItReads) {
    const std::string text = readFile(drumFile());
    const std::string notes = readFile(midiFile());
    testsupport::handOverToNobody(dir.path());
    ::chmod(drumFile().c_str(), 0);
    // The child has none of this process's threads, and painting waits for those of the
    // global pool: the window is not shown there.
    const int outcome = testsupport::asNobody([&] {
        int failures = 0;
        PartPage* page = choose(false);
        if (!page || page->content() != PartPage::Content::notice || !page->notice()) return 1;
        if (models().model.errorMessage()) failures |= 2;
        ::chmod(drumFile().c_str(), 0644);
        QTest::mouseClick(page->notice()->tryAgain(), Qt::LeftButton);
        pump();
        if (page->content() != PartPage::Content::drums) failures |= 4;
        return failures;
    });
    EXPECT_EQ(outcome, 0) << "1: no notice, 2: an error shown, 4: not opened once readable";
    EXPECT_EQ(readFile(drumFile()), text);
    EXPECT_EQ(readFile(midiFile()), notes);
}

}  // namespace
}  // namespace cadrillo
