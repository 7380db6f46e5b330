/*
 * Drives the inbox page by clicks and menu actions, then checks what its rows show, what plays and
 * which files lie on disk. Tests put their files in the inbox first and then call show, which
 * loads the library and builds the page over the fixture's models. Rows and items are looked up by
 * file name for each use, because a rebuild replaces them. Previewing, recording ideas and the
 * song player share one set of models here, so a test can start one and watch the other stop. Two
 * of the tests also save a picture of the page.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <fstream>

#include "app/pages/Confirmation.h"
#include "app/pages/IdeaRecordButton.h"
#include "app/pages/InboxPreview.h"
#include "app/pages/InboxView.h"
#include "app/pages/tests/PagesFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/TakeRecordingFixture.h"
#include "core/library/PackageFolders.h"
#include "core/model/LibraryLayout.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

class InboxViewTest : public TakeRecordingTest {
  protected:
    // Opens the fixture with its own clock and a click engine that renders offline, in place of
    // the base class's SetUp.
    void SetUp() override { open(clock, ClickEngine::offline(48000)); }
    void TearDown() override {
        // The view was built on models, takes and a player that the base fixture looks after, so
        // it goes while they still stand.
        view.reset();
        // Rows replaced by a rebuild wait for the event loop to be deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TakeRecordingTest::TearDown();
    }
    fs::path inbox() const { return LibraryLayout::inboxFolder(model->library()->root()); }
    // Writes a mono sine at 440 Hz and 48000 samples a second; 10 seconds make 480000 samples. It
    // creates the folder when needed, so it can be called before the page exists.
    void addToInbox(const std::string& name, double seconds = 1) {
        fs::create_directories(inbox());
        std::vector<float> tone(static_cast<std::size_t>(seconds * 48000));
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float>(0.4 * std::sin(2 * 3.14159265 * 440 * i / 48000.0));
        writeFloatWAV(inbox() / name, {tone}, 48000);
    }
    // Files meant for the page have to be in the inbox before this is called, because the library
    // is loaded here and the view is built from the result.
    void show() {
        loadLibraryNow(*model);
        settle();
        view = std::make_unique<InboxView>(*models, *takes, *nowPlaying);
        view->resize(760, 420);
        view->show();
        settle();
    }
    // Throws when no item has the name, since a reference can't stand for nothing. The reference
    // leads into the view's list, so look the item up again after the list may have changed.
    const InboxItem& item(const std::string& file) const {
        for (const auto& each : view->items())
            if (each.file == file) return each;
        throw std::runtime_error("no such item");
    }
    // Compares the exact text and looks at this menu's own entries, not inside submenus; those are
    // reached through the menu of the action found. Gives null when nothing matches.
    QAction* action(QMenu* menu, const QString& text) const {
        for (QAction* each : menu->actions())
            if (each->text() == text) return each;
        return nullptr;
    }
    // A label counts only while it is visible, so text left in a hidden one doesn't satisfy a
    // test.
    bool shows(const QString& text) const {
        for (auto* label : view->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return true;
        return false;
    }

    // The page is transparent: it is seen over the pane's ground.
    void picture(const std::string& name) {
        QApplication::processEvents();
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Color::ground());
        QPainter painter(&image);
        // DrawChildren without DrawWindowBackground keeps the page from painting a background over
        // the ground filled in above.
        view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        // The painter must let go of the image before it is saved.
        painter.end();
        const fs::path folder = fs::path(CADRILLO_BINARY_DIR) / "pictures";
        fs::create_directories(folder);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / (name + ".png")).string())));
    }

    // Declared before the view, so it is destroyed after it.
    PrivatePulseAudio server;
    std::unique_ptr<InboxView> view;
};

TEST_F(InboxViewTest, SizesAreWrittenInDecimalUnits) {
    // Units step by 1000, and the rounding grows finer with the unit: 12'345 bytes become a whole
    // 12 KB, 12'345'678 keep one decimal and 1'234'567'890 keep two. Zeros at the end are dropped,
    // as in 2 MB. 999'600 would round to 1000 KB and so moves up to 1 MB.
    const std::vector<std::pair<std::int64_t, QString>> cases{
        {0, "Zero KB"},          {1, "1 byte"},
        {999, "999 bytes"},      {1000, "1 KB"},
        {12'345, "12 KB"},       {999'600, "1 MB"},
        {1'500'000, "1.5 MB"},   {2'000'000, "2 MB"},
        {12'345'678, "12.3 MB"}, {1'234'567'890, "1.23 GB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(InboxView::byteCount(bytes), text) << bytes;
    const Date now = std::chrono::system_clock::now();
    InboxItem kept{"Idea.m4a", now - 26h, 1'500'000, true};
    EXPECT_EQ(InboxView::detailLine(kept, now), "yesterday \u00B7 1.5 MB");
    // The item keeps its 1'500'000 bytes, but the missing download takes the place of the size in
    // the line.
    kept.downloaded = false;
    EXPECT_EQ(InboxView::detailLine(kept, now), "yesterday \u00B7 not downloaded");
}

TEST_F(InboxViewTest, AnEmptyInboxSaysNothingIsWaiting) {
    show();
    EXPECT_TRUE(shows("Inbox"));
    EXPECT_TRUE(shows("Nothing waiting."));
    EXPECT_TRUE(view->ideaButton()->isVisible());
}

TEST_F(InboxViewTest, PlayShowsStopAndAnotherRowTakesOverAndARecordingStopsIt) {
    // Ten seconds each, so that a preview ends here because something took over and not because
    // its file ran out.
    addToInbox("First.wav", 10);
    addToInbox("Second.wav", 10);
    show();
    ASSERT_EQ(view->items().size(), 2u);
    EXPECT_FALSE(shows("Nothing waiting."));

    QTest::mouseClick(view->playButton(item("First.wav")), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->preview().playing(), inbox() / "First.wav");
    EXPECT_EQ(view->playButton(item("First.wav"))->accessibleName(), "Stop");
    EXPECT_EQ(view->playButton(item("Second.wav"))->accessibleName(), "Play");
    picture("inbox-playing");

    QTest::mouseClick(view->playButton(item("Second.wav")), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->preview().playing(), inbox() / "Second.wav");
    EXPECT_FALSE(model->errorMessage());

    // An idea recording starting stops the preview.
    QTest::mouseClick(view->ideaButton(), Qt::LeftButton);
    settle();
    settle();
    // Checked first, because the preview's silence proves nothing unless a recording really began.
    ASSERT_NE(takes->phase(), TakesModel::Phase::idle);
    EXPECT_EQ(view->preview().playing(), std::nullopt);
    // An idea stopped before its first sound arrives leaves nothing; a busy machine may
    // take a while to deliver it.
    ASSERT_TRUE(runUntil([&] {
        settle();
        // The sink may not exist yet in the first rounds, so it is tested before its frames are
        // counted.
        const auto& sink = takes->recorder().sink();
        return sink && sink->framesRecorded() > 0;
    }));
    takes->recording().toggleIdeaRecording();
    // The recorder's own thread ends the take; a busy machine may take a while.
    ASSERT_TRUE(runUntil([&] {
        settle();
        return takes->phase() == TakesModel::Phase::idle;
    }));
    EXPECT_EQ(view->items().size(), 3u) << "the idea arrived in the Inbox";

    // So does the song player starting.
    QTest::mouseClick(view->playButton(item("First.wav")), Qt::LeftButton);
    settle();
    ASSERT_TRUE(view->preview().playing());
    fs::create_directories(songFolder / "takes");
    // Gives the song a take to play; the library has to be loaded again before the model knows of
    // it.
    fs::copy_file(inbox() / "Second.wav", songFolder / "takes" / "Take 1.wav");
    loadLibraryNow(*model);
    settle();
    const SongNode* song = model->snapshot().song(songID);
    ASSERT_FALSE(song->takes().empty());
    nowPlaying->queueControls().playAll({QueueItem{songID, song->takes().front().id}}, 0, false);
    ASSERT_TRUE(nowPlaying->isPlaying());
    // No settle comes between playAll and this check, so the preview has to stop as the player
    // starts, not in a later turn of the event loop.
    EXPECT_EQ(view->preview().playing(), std::nullopt);
    nowPlaying->pause();
}

TEST_F(InboxViewTest, AFileKeptElsewhereShowsDownloading) {
    fs::create_directories(inbox());
    std::ofstream(inbox() / ".Later.m4a.icloud") << "placeholder";
    show();
    ASSERT_EQ(view->items().size(), 1u);
    EXPECT_FALSE(view->items()[0].downloaded);
    // The row goes by the file's plain name, without the dot and the ".icloud" of the placeholder
    // on disk.
    QTest::mouseClick(view->playButton(item("Later.m4a")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(view->preview().downloading());
    EXPECT_EQ(view->playButton(item("Later.m4a"))->accessibleName(), "Downloading");
    picture("inbox-downloading");
    // One second more than the 120 the preview waits. Its message then reaches the user through
    // the model's error.
    clock->advance(121s);
    settle();
    EXPECT_EQ(view->preview().playing(), std::nullopt);
    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("“Later” hasn't downloaded yet. Try again in a moment."));
}

TEST_F(InboxViewTest, FilingMovesThePlayingFileIntoTheSongAndEmptyPlacesAreDisabled) {
    Library library = *model->library();
    PackageFolders folders(library);
    // A copy of the path, so it stays valid when show loads the library again.
    const auto band = model->snapshot().projects.front().url;
    folders.createAlbum("Empty Album", band);
    folders.createProject("Empty Project");
    addToInbox("Hum.wav", 10);
    show();

    // The menu nests project, then album or Unsorted, then song. A place without songs is still
    // listed, but disabled.
    QMenu* menu = view->songMenu(item("Hum.wav"));
    ASSERT_TRUE(menu);
    QAction* bandEntry = action(menu, "Band");
    QAction* emptyProject = action(menu, "Empty Project");
    ASSERT_TRUE(bandEntry && emptyProject);
    EXPECT_TRUE(bandEntry->isEnabled());
    EXPECT_FALSE(emptyProject->isEnabled());
    QMenu* bandMenu = bandEntry->menu();
    EXPECT_FALSE(action(bandMenu, "Empty Album")->isEnabled());
    QAction* unsorted = action(bandMenu, "Unsorted");
    ASSERT_TRUE(unsorted && unsorted->isEnabled());

    QTest::mouseClick(view->playButton(item("Hum.wav")), Qt::LeftButton);
    settle();
    // The file must be playing when it is filed, or the check that filing stops it would pass
    // without testing anything.
    ASSERT_TRUE(view->preview().playing());
    action(unsorted->menu(), "Song")->trigger();
    settle();
    EXPECT_EQ(view->preview().playing(), std::nullopt);
    EXPECT_TRUE(view->items().empty());
    const auto filed = songTakes();
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].title, "Hum");
    // The file name is read from the take's record, so the test doesn't depend on how filing names
    // the file.
    EXPECT_TRUE(fs::exists(songFolder / "takes" / filed[0].file));
    EXPECT_FALSE(fs::exists(inbox() / "Hum.wav"));
}

TEST_F(InboxViewTest, DeleteAsksThenMovesToRecentlyDeletedAndCancelKeepsTheFile) {
    addToInbox("Keep.wav");
    addToInbox("Drop.wav");
    show();

    QTest::mouseClick(view->deleteButton(item("Keep.wav")), Qt::LeftButton);
    ASSERT_TRUE(view->confirmation());
    EXPECT_EQ(view->confirmation()->text(), "Move “Keep” to Recently Deleted?");
    // Rejecting the dialog stands for Cancel; the file must still be in the inbox afterwards.
    view->confirmation()->reject();
    settle();
    EXPECT_FALSE(view->confirming());
    EXPECT_TRUE(fs::exists(inbox() / "Keep.wav"));

    QTest::mouseClick(view->deleteButton(item("Drop.wav")), Qt::LeftButton);
    ASSERT_TRUE(view->confirmation());
    Confirmation::actionButton(view->confirmation())->click();
    settle();
    EXPECT_FALSE(view->confirming());
    EXPECT_FALSE(fs::exists(inbox() / "Drop.wav"));
    // The one item left is Keep.wav, spared by the cancelled question above.
    ASSERT_EQ(view->items().size(), 1u);
    const auto deleted = models->items.recentlyDeleted();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].title, "Drop");
}

}  // namespace
}  // namespace cadrillo
