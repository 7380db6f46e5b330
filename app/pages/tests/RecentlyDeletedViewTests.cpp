/*
 * Tests the Recently Deleted page against a real library folder, comparing what the page lists
 * with what lies on disk. Each test starts from three deletions with set ages, made before the
 * model opens the library. Actions go through the page's rows and confirmations, and afterwards
 * titles() gives the page's list while wrappers() counts the entries in the bin folder. When a
 * test changes the disk directly, it has to reload the model or the view before looking again.
 */
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <functional>

#include "app/pages/Confirmation.h"
#include "app/pages/RecentlyDeletedView.h"
#include "app/pages/tests/PagesFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/PackageFolders.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SetLists.h"
#include "core/library/SongParts.h"
#include "core/library/SongTakes.h"
#include "core/tabs/TabParts.h"

using namespace cadrillo;
using namespace std::chrono_literals;
using testsupport::PagesTest;

namespace {

class Deleted : public PagesTest {
  protected:
    // A song from the album "First Album" an hour ago, a set list yesterday, the project
    // "Old" three days ago.
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        album = folders.createAlbum("First Album", band);
        const fs::path song = folders.createSong("Song", band, album);
        const fs::path old = folders.createProject("Old");
        const fs::path list = SetLists(library).createSetList("Gig");
        // One reading of the clock serves all three, so their distances are exact: 72, 25 and 1
        // hours. They are moved oldest first, the reverse of the order the page must show.
        const auto now = std::chrono::system_clock::now();
        RecentlyDeleted bin(library);
        bin.moveToRecentlyDeleted(old, "Old", now - 72h);
        bin.moveToRecentlyDeleted(list, "Gig", now - 25h);
        bin.moveToRecentlyDeleted(song, "Song", now - 1h);
        // Opened after the deletions, so the model's first load already finds the filled bin.
        openLibrary(dir / "Lib");
        view = std::make_unique<RecentlyDeletedView>(models->model, models->items);
        view->resize(800, 500);
        view->show();
    }

    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (const DeletedItem& item : view->items())
            out.push_back(item.title);
        return out;
    }
    fs::path binFolder() { return dir / "Lib" / "Recently Deleted"; }
    // Counts on disk and not in the view: one entry for each deleted item, with names that begin
    // with a dot passed over as hidden files.
    std::size_t wrappers() {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(binFolder()))
            if (entry.path().filename().string()[0] != '.') ++count;
        return count;
    }

    // Kept because a restored song must reappear under it, and because its parent is the project
    // folder that one test removes.
    fs::path album;
    std::unique_ptr<RecentlyDeletedView> view;
};

}  // namespace

TEST_F(Deleted, ListsNewestFirstWithWhenAndWhere) {
    EXPECT_EQ(titles(), (std::vector<std::string>{"Song", "Gig", "Old"}));
    // A little later than the time SetUp used, so the ages are slightly above 1, 25 and 72 hours
    // and the wording has to round down.
    const Date now = std::chrono::system_clock::now();
    std::vector<QString> lines;
    for (const DeletedItem& item : view->items())
        lines.push_back(RecentlyDeletedView::detailLine(item, now));
    EXPECT_EQ(lines,
              (std::vector<QString>{QStringLiteral("Deleted 1 hour ago \u00B7 from First Album"),
                                    QStringLiteral("Deleted yesterday \u00B7 from Set Lists"),
                                    QStringLiteral("Deleted 3 days ago \u00B7 from the library")}));
    EXPECT_EQ(RecentlyDeletedView::emptyActionTitle(1), QStringLiteral("Delete 1 Item"));
    EXPECT_EQ(RecentlyDeletedView::emptyActionTitle(3), QStringLiteral("Delete 3 Items"));
    savePicture(*view, "recently-deleted");
    ThemeTone::shared().setNeutral(true);
    savePicture(*view, "recently-deleted-neutral");
}

// A take, part or tab lay in a folder of its song: it was deleted from the song.
TEST_F(Deleted, WhatASongHoldsIsFromItsSongNotFromItsFolder) {
    Library library = *model->library();
    const fs::path song = album / "Song.cwso";
    // The newest entry is the song. It is put back first, so that the cases below have a song to
    // delete things from.
    RecentlyDeleted(library).restore(RecentlyDeleted(library).recentlyDeleted().front());
    const struct {
        const char* title;
        std::function<void()> remove;
    } cases[] = {
        {"Bass",
         [&] {
             SongParts parts(library);
             parts.deletePart(parts.createPart("Bass", InstrumentPreset::bass, song), song);
         }},
        {"Take 1",
         [&] {
             // The take is assembled by hand: a small file in the song's takes folder and a
             // matching entry in its metadata, so that deleteTake() meets both. The content is no
             // real audio, as only the listing matters here.
             const Take take(UUID::random(), "Take 1.wav", "Take 1",
                             std::chrono::system_clock::now());
             fs::create_directories(song / "takes");
             writeFile(song / "takes" / take.file, "RIFF");
             library.updateMeta<SongMeta>(song, [&](SongMeta& m) { m.takes.push_back(take); });
             SongTakes(library).deleteTake(take, song);
         }},
        {"Guitar 1",
         [&] {
             // The title is not passed in; "Guitar 1" is the name the new tab part is expected to
             // get by itself.
             TabParts tabs(library);
             tabs.deleteTab(tabs.createTabPart(false, song), song);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        c.remove();
        // The deletion went straight to the library on disk, so the model is loaded again before
        // the view rebuilds its list from it.
        loadLibraryNow(*model);
        view->reload();
        const auto item =
            std::ranges::find(view->items(), std::string(c.title), &DeletedItem::title);
        ASSERT_NE(item, view->items().end()) << ::testing::PrintToString(titles());
        const QString line =
            RecentlyDeletedView::detailLine(*item, std::chrono::system_clock::now());
        // Only the ending is compared, as the age in front of it is not the point. It must name
        // the song and not the folder inside it.
        EXPECT_TRUE(line.endsWith(QStringLiteral(" \u00B7 from Song"))) << line.toStdString();
    }
}

TEST_F(Deleted, RestoresAndDeletesForGoodOnDisk) {
    // Rows carry the deleted item's id as their object name, which lets the test find the row and
    // then the button inside it.
    QWidget* songRow = view->findChild<QWidget*>(QString::fromStdString(view->items()[0].id));
    ASSERT_NE(songRow, nullptr);
    QTest::mouseClick(songRow->findChild<QPushButton*>(QStringLiteral("restore")), Qt::LeftButton);
    EXPECT_TRUE(fs::exists(album / "Song.cwso" / "song.json"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Gig", "Old"}));

    // After the restore the first item is the set list, so the index means something else than it
    // did above.
    view->confirmDelete(view->items()[0]);
    ASSERT_NE(view->confirmation(), nullptr);
    EXPECT_EQ(view->confirmation()->text(), QStringLiteral("Delete \u201CGig\u201D for good?"));
    // Cancel deletes nothing.
    view->confirmation()->reject();
    // Two are left in the bin folder: the set list, spared by Cancel, and the old project.
    EXPECT_EQ(wrappers(), 2u);
    view->confirmDelete(view->items()[0]);
    Confirmation::actionButton(view->confirmation())->click();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Old"}));
    EXPECT_EQ(wrappers(), 1u);
    // Gone from the bin must not mean put back: the set list may not reappear in its former place
    // either.
    EXPECT_FALSE(fs::exists(dir / "Lib" / "Set Lists" / "Gig.setlist"));
}

TEST_F(Deleted, EmptiesEverythingAfterAskingWithTheCount) {
    view->confirmEmpty();
    ASSERT_NE(view->confirmation(), nullptr);
    EXPECT_EQ(Confirmation::actionButton(view->confirmation())->text(),
              QStringLiteral("Delete 3 Items"));
    Confirmation::actionButton(view->confirmation())->click();
    EXPECT_EQ(wrappers(), 0u);
    EXPECT_TRUE(view->items().empty());
    const auto labels = view->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->text() == QStringLiteral("Nothing here.");
    }));
    // With nothing left to delete the button is absent altogether, not merely disabled.
    EXPECT_EQ(view->findChild<QPushButton*>(QStringLiteral("emptyRecentlyDeleted")), nullptr);
}

TEST_F(Deleted, RestoringIntoAGoneFolderShowsTheLibrarysMessage) {
    // The album and its project are gone for good.
    fs::remove_all(album.parent_path());
    loadLibraryNow(*model);
    // The song's former album no longer exists, so the restore has to fail with a message that
    // names both the song and the album.
    view->restore(view->items()[0]);
    ASSERT_TRUE(model->errorMessage());
    EXPECT_NE(model->errorMessage()->indexOf(
                  QStringLiteral("\u201CSong\u201D used to live in \u201CFirst Album\u201D, which "
                                 "isn't there anymore.")),
              -1)
        << model->errorMessage()->toStdString();
    // A failed restore must leave the item in the bin, still first as the newest.
    EXPECT_EQ(titles().front(), "Song");
}

TEST_F(Deleted, AFolderThatCannotBeListedIsReportedNotEmpty) {
    // An ordinary file takes the folder's name, so the path exists but can't be listed. That
    // differs from an empty bin, and the page must not claim that there is nothing in it.
    fs::remove_all(binFolder());
    writeFile(binFolder(), "not a folder");
    view->reload();
    EXPECT_TRUE(view->listingFailed());
    EXPECT_TRUE(model->errorMessage());
    const auto labels = view->findChildren<QLabel*>();
    EXPECT_FALSE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->text() == QStringLiteral("Nothing here.");
    }));
}
