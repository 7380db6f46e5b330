/*
 * Drives the add-lane menus with mouse and key events, then checks the stored session, its files
 * and the undo stack. The fixture opens a session and picks menu items; the tests wait for the
 * stored lanes or the model's notice before they read results, since a choice may not be finished
 * when its click returns. Takes are imported through a separate library object, so the model sees
 * them after a refresh.
 */
#include <QFileDialog>
#include <QLineEdit>

#include <algorithm>
#include <fstream>

#include "app/multitrack/views/DAWAddLaneMenu.h"
#include "app/multitrack/views/DAWLaneHeader.h"
#include "app/multitrack/views/tests/DAWViewFixture.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo::testsupport {
namespace {

class AddLaneTest : public DAWViewTest {
  protected:
    void SetUp() override {
        DAWViewTest::SetUp();
        createOutside("Mix");
        show();
        // The session may arrive after show() returns; without one both menus are disabled and
        // nothing could be chosen.
        ASSERT_TRUE(waitFor([&] { return daw().session().has_value(); }));
        idle();
    }
    DAWAddLaneMenu* small() const { return section->lanes()->addLaneMenu(); }
    DAWAddLaneMenu* big() const { return section->lanes()->bigAddLaneMenu(); }
    // The menu under the headers, or the large one over a session without lanes.
    DAWAddLaneMenu* shownMenu() const { return small()->isVisible() ? small() : big(); }
    bool chooseItem(const QString& item) {
        const bool chosen = choose([&] { QTest::mouseClick(shownMenu(), Qt::LeftButton); }, item);
        idle();
        return chosen;
    }
    // Opens "A Take" from the menu and chooses the take titled `title`; `listed` gets the
    // titles it showed.
    bool chooseTake(const QString& title, QStringList* listed = nullptr) {
        // This tells that the take was clicked, not that it was added: the missing file "Gone"
        // gives true and still no lane.
        bool chosen = false;
        QMenu* takes = shownMenu()->takesMenu();
        // The timer is queued before the click below, because an open menu may hold that click in
        // its own event loop until it closes; the picking then runs from inside that loop. The
        // lambda captures locals by reference, so it has to run before this function returns.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            // Onto "A Take", then the arrow key opens it.
            QTest::mouseMove(menu, menu->actionGeometry(takes->menuAction()).center());
            QTest::keyClick(menu, Qt::Key_Right);
            // At most 100 rounds, so a submenu that does not open ends in a false result rather
            // than a hang.
            for (int round = 0; round < 100 && QApplication::activePopupWidget() != takes; ++round)
                QApplication::processEvents();
            if (QApplication::activePopupWidget() != takes) {
                menu->close();
                return;
            }
            // The loop goes on after the match so that `listed` gets the later titles too;
            // `!chosen` keeps a second take of the same title from being clicked as well.
            for (QAction* action : takes->actions()) {
                if (listed) listed->append(action->text());
                if (action->text() == title && !chosen) {
                    QTest::mouseClick(takes, Qt::LeftButton, {},
                                      takes->actionGeometry(action).center());
                    chosen = true;
                }
            }
            // Whatever happened, the menus do not stay open.
            if (takes->isVisible()) takes->close();
            if (menu->isVisible()) menu->close();
        });
        QTest::mouseClick(shownMenu(), Qt::LeftButton);
        idle();
        return chosen;
    }
    // The clip's file name is relative to the session's folder, which is dereferenced unchecked,
    // so a session must be open.
    fs::path clipFile(const DAWClip& clip) const {
        return dawFolder() / *daw().folder() / clip.file;
    }
    std::vector<std::string> steps() const { return stepNames(daw().editQueue().undoStack()); }
    Take importTake(const std::string& name) {
        // 24000 samples at 48000 Hz are half a second; 0.03 radians a sample give a tone near 229
        // Hz.
        std::vector<float> sine(24000);
        for (std::size_t i = 0; i < sine.size(); ++i)
            sine[i] = static_cast<float>(0.5 * std::sin(i * 0.03));
        writeFloatWAV(dir / name, {sine}, 48000);
        Library lib = library();
        return SongTakes(lib).importAudio(dir / name, song, std::chrono::system_clock::now());
    }
};

TEST_F(AddLaneTest, DrummerAndInstrumentLanesComeWithTheirFirstRegionAndFile) {
    EXPECT_TRUE(big()->isVisible()) << "a session without lanes shows the large menu alone";
    EXPECT_FALSE(small()->isVisible());
    EXPECT_EQ(big()->text(), "Add a lane");
    EXPECT_EQ(big()->toolTip(), "Add a lane");
    savePicture(section->lanes(), "add-lane-empty-session.png");
    // This first opening only takes a picture and closes the menu without a choice, so the session
    // is still empty when Drummer is chosen below.
    QTimer::singleShot(0, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            savePicture(menu, "add-lane-menu.png");
            menu->close();
        }
    });
    QTest::mouseClick(big(), Qt::LeftButton);
    idle();

    ASSERT_TRUE(chooseItem("Drummer"));
    ASSERT_TRUE(waitFor([&] { return stored().lanes.size() == 1; }));
    DAWSession session = stored();
    EXPECT_EQ(session.lanes[0].kind, DAWLaneKind::drummer);
    ASSERT_EQ(session.clips.size(), 1u);
    EXPECT_EQ(session.clips[0].length, QuarterNotes(32));
    EXPECT_TRUE(session.clips[0].file.ends_with(".drums"));
    EXPECT_TRUE(fs::exists(clipFile(session.clips[0])));
    EXPECT_EQ(steps().back(), "Add Drummer lane");
    EXPECT_FALSE(big()->isVisible());
    EXPECT_TRUE(small()->isVisible()) << "the small menu sits under the headers";

    ASSERT_TRUE(chooseItem("Instrument"));
    ASSERT_TRUE(waitFor([&] { return stored().lanes.size() == 2; }));
    session = stored();
    EXPECT_EQ(session.lanes[1].kind, DAWLaneKind::instrument);
    // The session now holds the drummer's region too, so the instrument's is found by its lane's
    // id rather than by position.
    const auto clips = clipsOn(session, session.lanes[1].id);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].length, QuarterNotes(16));
    EXPECT_TRUE(clips[0].file.ends_with(".mid"));
    EXPECT_TRUE(fs::exists(clipFile(clips[0])));
    EXPECT_EQ(steps().back(), "Add Instrument lane");
    EXPECT_EQ(section->lanes()->headers().size(), 2u);
}

TEST_F(AddLaneTest, ATakeListsTheSongsTakesLastFirstAndSaysWhenOneCannotBeRead) {
    EXPECT_FALSE(big()->takesMenu()->menuAction()->isEnabled()) << "the song has no takes";
    // These imports go past the model, whose list is read again once the refresh token changes.
    importTake("First.wav");
    importTake("Second.wav");
    const Take gone = importTake("Gone.wav");
    // A library refresh reads the take list again.
    models->texts.bumpRefreshToken();
    ASSERT_TRUE(waitFor([&] { return daw().songTakes().size() == 3; }));
    idle();

    // The file goes after the list was read, as when another device removes it.
    fs::remove(LibraryLayout::takesFolder(song) / gone.file);
    QStringList listed;
    ASSERT_TRUE(chooseTake("Gone", &listed));
    EXPECT_EQ(listed, (QStringList{"Gone", "Second", "First"}));
    ASSERT_TRUE(waitFor([&] { return daw().notice().has_value(); }));
    EXPECT_EQ(*daw().notice(), "Couldn't add: Gone: its audio couldn't be read");
    // A take that cannot be read leaves neither a lane nor a step, so undo has nothing empty to
    // take back.
    EXPECT_TRUE(stored().lanes.empty());
    EXPECT_TRUE(daw().editQueue().undoStack().empty());

    ASSERT_TRUE(chooseTake("First"));
    ASSERT_TRUE(waitFor([&] { return stored().lanes.size() == 1; }));
    EXPECT_EQ(stored().lanes[0].name, "First");
    EXPECT_EQ(stored().lanes[0].kind, DAWLaneKind::audio);
    EXPECT_EQ(steps().back(), "Bring in take");
    // The applied step reads the list again: the take without a file is gone from it.
    ASSERT_TRUE(waitFor([&] { return daw().songTakes().size() == 2; }));
}

TEST_F(AddLaneTest, FilesFromTheComputerBecomeTakesAndLanesAndFailuresShareOneNotice) {
    // With one lane there already, the small menu is the one used, and the two audio files land at
    // lanes 1 and 2, three in all.
    ASSERT_TRUE(chooseItem("Drummer"));
    ASSERT_TRUE(waitFor([&] { return stored().lanes.size() == 1; }));
    fs::create_directories(dir / "picked");
    std::vector<float> sine(12000, 0.25f);
    writeFloatWAV(dir / "picked" / "Bass.wav", {sine}, 48000);
    writeFloatWAV(dir / "picked" / "Keys.wav", {sine}, 48000);
    std::ofstream(dir / "picked" / "notes.txt") << "not audio\n";
    ASSERT_TRUE(chooseItem("Audio from Your Computer…"));
    QFileDialog* dialog = shownMenu()->fileDialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    // The name field looked up below belongs to Qt's own dialog; a native one would not have it.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    dialog->setDirectory(QString::fromStdString((dir / "picked").string()));
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->setFocus();
    // Quoted names separated by spaces are how Qt's dialog takes several files. The text file
    // stands between the two audio files, so Keys shows that a failure does not stop what follows
    // it.
    QTest::keyClicks(name, "\"Bass.wav\" \"notes.txt\" \"Keys.wav\"");
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return stored().lanes.size() == 3 && daw().notice(); }));
    idle();
    const DAWSession session = stored();
    EXPECT_EQ(session.lanes[1].name, "Bass");
    EXPECT_EQ(session.lanes[2].name, "Keys");
    const std::string notice = *daw().notice();
    EXPECT_TRUE(notice.starts_with("Couldn't add: notes.txt: ")) << notice;
    EXPECT_EQ(notice.find("; "), std::string::npos) << "one failure, one line";
    const auto names = steps();
    // Each audio file is a step of its own, so undo can take them back one by one.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Bring in take"), 2);
    Library lib = library();
    const auto takes = SongTakes(lib).takes(song);
    ASSERT_EQ(takes.size(), 2u);
    for (const auto& take : takes)
        EXPECT_TRUE(fs::exists(LibraryLayout::takesFolder(song) / take.file)) << take.file;
    EXPECT_FALSE(shownMenu()->fileDialog());
}

// Both menus are checked, whichever of them would be showing, as neither has a session to add a
// lane to.
TEST_F(AddLaneTest, WithoutASessionTheMenuIsDisabled) {
    daw().sessionList().closeSession();
    idle();
    EXPECT_FALSE(big()->isEnabled());
    EXPECT_FALSE(small()->isEnabled());
}

}  // namespace
}  // namespace cadrillo::testsupport
