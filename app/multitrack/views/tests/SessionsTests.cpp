/*
 * Exercises the session picker and the area around it: making, renaming, deleting and choosing
 * sessions, and what is shown when there are none or when they can't be read. Sessions are made on
 * disk by createOutside() or through the interface, and each result is checked both in the widgets
 * and in the folders of the library. Loading is asynchronous, so a test waits for the model to
 * name the expected folder before it looks at anything else. The last tests cover the timed notice
 * and the change of model when the area is hidden or the song moves.
 */
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <fstream>

#include "app/multitrack/views/tests/DAWViewFixture.h"
#include "app/testing/ShownText.h"

namespace cadrillo::testsupport {
namespace {

using SessionsTest = DAWViewTest;

// Separators come out as "---", so one comparison covers the order of the items and their
// grouping.
std::vector<std::string> itemsOf(QToolButton* button) {
    std::vector<std::string> items;
    for (QAction* action : button->menu()->actions())
        items.push_back(action->isSeparator() ? "---" : action->text().toStdString());
    return items;
}

void damage(const fs::path& sessionFolder) {
    // Opening the stream empties the file, and the temporary closes at the end of the statement,
    // so the broken text is on disk when this returns.
    std::ofstream(sessionFolder / "session.json") << "{ not json";
}

TEST_F(SessionsTest, NewSessionsTakeTheSmallestFreeNumber) {
    DAWSection& area = show();
    ASSERT_TRUE(waitFor([&] { return area.emptyState()->isVisible(); }));
    EXPECT_TRUE(area.emptyState()->findChild<QLabel*>()->text().startsWith("No sessions yet."));
    EXPECT_EQ(area.picker()->button()->text(), "Sessions");
    // Rename and Delete are absent as long as no session is open.
    EXPECT_EQ(itemsOf(area.picker()->button()), (std::vector<std::string>{"---", "New Session"}));
    savePicture(window.get(), "empty.png");

    QTest::mouseClick(area.emptyState()->findChild<QPushButton*>("newSession"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
    EXPECT_TRUE(fs::exists(dawFolder() / "Session 1" / "session.json"));
    EXPECT_EQ(area.picker()->button()->text(), "Session 1");
    EXPECT_FALSE(area.emptyState()->isVisible());
    EXPECT_TRUE(area.lanes()->isVisible());

    ASSERT_TRUE(chooseSessionItem("New Session"));
    ASSERT_TRUE(waitFor([&] { return daw().folder() == "Session 2"; }));
    EXPECT_TRUE(fs::exists(dawFolder() / "Session 2" / "session.json"));

    // With "Session 1" and "Session 3" on disk the next one is "Session 2".
    fs::remove_all(dawFolder() / "Session 2");
    // Made behind the interface, so the number has to be found from the folders on disk: 1 and 3
    // are taken, and the gap at 2 is used before 4.
    createOutside("Session 3");
    ASSERT_TRUE(chooseSessionItem("New Session"));
    ASSERT_TRUE(waitFor([&] { return daw().folder() == "Session 2"; }));
    // Reads the file back, which works only if the folder removed above was made again.
    EXPECT_EQ(stored("Session 2").name, "Session 2");
}

// Only the account library is kept on the service and every device signed in to it.
TEST_F(SessionsTest, TheEmptyStatePromisesOtherDevicesOnlyForTheAccountLibrary) {
    DAWSection& area = show();
    ASSERT_TRUE(waitFor([&] { return area.emptyState()->isVisible(); }));
    const QLabel* message = area.emptyState()->findChild<QLabel*>();
    EXPECT_EQ(message->text(), "No sessions yet. Make one here.");
    // The area is not shown anew between the checks, so the label has to follow the flag while
    // visible, in both directions.
    models->cloudUI.setAccountLibraryReady(true);
    EXPECT_EQ(message->text(),
              "No sessions yet. Make one here or on cadrillo.app, and it shows up on every "
              "device.");
    models->cloudUI.setAccountLibraryReady(false);
    EXPECT_EQ(message->text(), "No sessions yet. Make one here.");
}

TEST_F(SessionsTest, RenamingToATakenNameAddsANumberAndDeletingOpensTheFirstReadable) {
    createOutside("Bridge");
    createOutside("Verse");
    DAWSection& area = show();
    // With two sessions on disk the first in the list is the one opened.
    ASSERT_TRUE(waitFor([&] { return daw().folder() == "Bridge"; }));
    EXPECT_EQ(
        itemsOf(area.picker()->button()),
        (std::vector<std::string>{"Bridge", "Verse", "---", "New Session", "Rename…", "Delete…"}));

    // Spaces and tabs only: nothing happens.
    ASSERT_TRUE(chooseSessionItem("Rename…"));
    ASSERT_TRUE(area.picker()->renameDialog());
    EXPECT_EQ(area.picker()->renameDialog()->windowTitle(), "Rename Session");
    EXPECT_EQ(area.picker()->nameField()->text(), "Bridge");
    area.picker()->nameField()->setText(" \t ");
    QTest::keyClick(area.picker()->nameField(), Qt::Key_Return);
    idle();
    EXPECT_TRUE(fs::exists(dawFolder() / "Bridge"));

    ASSERT_TRUE(chooseSessionItem("Rename…"));
    area.picker()->nameField()->clear();
    QTest::keyClicks(area.picker()->nameField(), "Verse");
    QTest::keyClick(area.picker()->nameField(), Qt::Key_Return);
    // "Verse" is taken, so the new name gets the number 2. The folder is renamed along with the
    // session, which is why the model's folder is what tells that the rename is done.
    ASSERT_TRUE(waitFor([&] { return daw().folder() == "Verse 2"; }));
    EXPECT_EQ(stored("Verse 2").name, "Verse 2");
    EXPECT_FALSE(fs::exists(dawFolder() / "Bridge"));
    EXPECT_EQ(area.picker()->button()->text(), "Verse 2");

    ASSERT_TRUE(chooseSessionItem("Delete…"));
    QMessageBox* ask = area.picker()->deleteDialog();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->text(), "Delete Verse 2?");
    EXPECT_EQ(ask->informativeText(), "Its lanes and regions go. Takes stay in the song.");
    QPushButton* confirm = nullptr;
    // The buttons are searched by their text, as the dialog offers no other handle on them here;
    // confirm stays null if the wording changes.
    for (QAbstractButton* button : ask->buttons())
        if (button->text() == "Delete Session") confirm = qobject_cast<QPushButton*>(button);
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return daw().folder() == "Verse"; }));
    EXPECT_FALSE(fs::exists(dawFolder() / "Verse 2"));
    bool binned = false;
    // The whole library is searched, and a folder counts only if "daw" is nowhere in its relative
    // path. A copy still lying among the sessions would thus not pass for a deleted one.
    for (const auto& entry : fs::recursive_directory_iterator(dir / "Lib"))
        if (entry.path().filename() == "Verse 2" &&
            fs::relative(entry.path(), dir / "Lib").string().find("daw") == std::string::npos)
            binned = true;
    EXPECT_TRUE(binned) << "the deleted session is in Recently Deleted";
}

// A session's name shows as written on the picker and in its menu, "&" and all: Qt would
// read a lone "&" as the mark of a shortcut letter and hide it.
TEST_F(SessionsTest, NamesWithAmpersandsShowWhole) {
    createOutside("Drums & Bass");
    // The folder name is kept as returned, since it need not be the same text as the session's
    // name.
    const std::string rnb = createOutside("R&B");
    DAWSection& area = show();
    ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
    QToolButton* button = area.picker()->button();
    const auto shown = [button] { return shownText(button).toStdString(); };
    EXPECT_EQ(shown(), "Drums & Bass");
    std::vector<std::string> items;
    // The menu is filled anew as it opens: its items are known by their text.
    QString rnbItem;
    for (QAction* action : button->menu()->actions()) {
        // iconText() is the item's text with the shortcut marks removed, so a doubled "&&" comes
        // back as a single "&". Separators give an empty string here, unlike in itemsOf().
        items.push_back(action->iconText().toStdString());
        if (action->iconText() == "R&B") rnbItem = action->text();
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Drums & Bass", "R&B", "", "New Session", "Rename…",
                                               "Delete…"}));
    // popup() returns at once, unlike exec(), so the menu can be pictured and hidden from here.
    button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
    QApplication::processEvents();
    savePicture(button->menu(), "ampersand-menu.png");
    button->menu()->hide();
    ASSERT_FALSE(rnbItem.isEmpty());
    ASSERT_TRUE(chooseSessionItem(rnbItem));
    ASSERT_TRUE(waitFor([&] { return daw().folder() == rnb; }));
    EXPECT_EQ(shown(), "R&B");
    EXPECT_EQ(stored(rnb).name, "R&B");
    savePicture(window.get(), "ampersand-name.png");
}

TEST_F(SessionsTest, UnreadableSessionsShowTheWarningOrOnlyThePicker) {
    const std::string a = createOutside("A"), b = createOutside("B");
    DAWSection& area = show();
    ASSERT_TRUE(waitFor([&] { return daw().folder() == a && daw().session(); }));

    // The open session damaged, then a refresh: the warning box, the item still enabled.
    damage(dawFolder() / a);
    // Both files are broken while A is open: A then covers the damaged session on display and B
    // the one that is merely listed.
    damage(dawFolder() / b);
    models->texts.bumpRefreshToken();
    ASSERT_TRUE(waitFor([&] { return area.warning()->isVisible(); }));
    EXPECT_TRUE(area.warning()->text().startsWith("Couldn't read this session. "));
    // The fixed opening is 28 characters long with its final space, so a longer text means that a
    // reason follows it.
    EXPECT_GT(area.warning()->text().size(), 28);
    EXPECT_FALSE(area.lanes()->isVisible());
    bool enabled = false;
    chooseSessionItem("B", &enabled);
    EXPECT_FALSE(enabled) << "a damaged session that is not open can't be chosen";
    ASSERT_TRUE(chooseSessionItem("A", &enabled));
    EXPECT_TRUE(enabled);
    savePicture(window.get(), "unreadable.png");

    // Every session damaged at first display: only the picker.
    window.reset();
    show();
    // Damaged sessions still count in the list, so the empty state must not appear although
    // nothing can be opened.
    ASSERT_TRUE(waitFor([&] { return daw().sessionList().sessions().size() == 2; }));
    idle();
    EXPECT_TRUE(section->picker()->isVisible());
    EXPECT_FALSE(section->warning()->isVisible());
    EXPECT_FALSE(section->emptyState()->isVisible());
    EXPECT_FALSE(section->lanes()->isVisible());
    EXPECT_EQ(section->picker()->button()->text(), "Sessions");
}

TEST_F(SessionsTest, TheNoticeGoesAfterFourSecondsOnTheAppClock) {
    DAWSection& area = show();
    daw().setNotice("First");
    idle();
    EXPECT_TRUE(area.noticeLine()->isVisible());
    EXPECT_EQ(area.noticeLine()->text(), "First");
    // The first text is set at 0 seconds and the second at 3. At 6 the first one's 4 seconds are
    // over but the second has had only 3; at 7 its time is up as well.
    clock->advance(std::chrono::seconds(3));
    daw().setNotice("Second");
    idle();
    clock->advance(std::chrono::seconds(3));
    idle();
    EXPECT_EQ(daw().notice(), "Second") << "a new text stays its own 4 seconds";
    clock->advance(std::chrono::seconds(1));
    idle();
    EXPECT_EQ(daw().notice(), std::nullopt);
    EXPECT_FALSE(area.noticeLine()->isVisible());
}

TEST_F(SessionsTest, HidingStopsTheModelAndShowingMakesANewOne) {
    createOutside("Mix");
    DAWSection& area = show();
    ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
    // Kept only to compare addresses. The area replaces its model, so the pointer must not be
    // followed after the hide and show.
    const DAWModel* first = area.model();
    area.hide();
    area.show();
    idle();
    EXPECT_NE(area.model(), first);
    ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
    EXPECT_TRUE(daw().editQueue().undoStack().empty());

    // The song's folder moves: a new model lists the sessions at the new place.
    const DAWModel* second = area.model();
    const fs::path moved = song.parent_path() / "Moved.cwso";
    // The folder is moved first and the area told afterwards, so the new model finds the sessions
    // at the path it is given.
    fs::rename(song, moved);
    area.setSong(moved, std::nullopt);
    EXPECT_NE(area.model(), second);
    ASSERT_TRUE(waitFor([&] { return daw().folder() == "Mix"; }));
    EXPECT_EQ(daw().song(), moved);
}

}  // namespace
}  // namespace cadrillo::testsupport
