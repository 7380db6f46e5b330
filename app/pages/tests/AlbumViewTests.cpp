/*
 * Tests the album, project and unsorted pages over a real library in a temporary folder. The
 * fixture writes the packages to disk and opens them in the model; a test then acts on a page
 * through clicks, drops or direct calls and checks what landed in the files or in the model's
 * snapshot. Pages react to the model through the event loop, so an action is usually followed by
 * settle() or processEvents() before its effect is read. Widgets and nodes are looked up again
 * after a change, because a reload can put others in their place.
 */
#include <QAbstractButton>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest/QTest>

#include "app/kit/EditableTitle.h"
#include "app/kit/StillLoadingLabel.h"
#include "app/pages/AlbumView.h"
#include "app/pages/ArtWell.h"
#include "app/pages/ProjectView.h"
#include "app/pages/UnsortedView.h"
#include "app/pages/tests/PagesFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/window/SongLine.h"
#include "app/window/SongListSection.h"
#include "core/library/PackageFolders.h"

using namespace cadrillo;
using testsupport::PagesTest;

namespace {

// The album page is built on the first call of page(), not in SetUp, so that a test can first
// prepare the state that the page reads while it is being built.
class AlbumPages : public PagesTest {
  protected:
    // "Band" with the album "Record" (A, B, C, D), the album "Other" (E) and the
    // unsorted song "Loose".
    void SetUp() override {
        // The folders must be complete before openLibrary, which loads what is on disk at that
        // moment into the model.
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        band = folders.createProject("Band");
        record = folders.createAlbum("Record", band);
        for (const char* title : {"A", "B", "C", "D"})
            folders.createSong(title, band, record);
        const fs::path other = folders.createAlbum("Other", band);
        folders.createSong("E", band, other);
        folders.createSong("Loose", band, std::nullopt);
        openLibrary(dir / "Lib");
    }

    // Found again in the current snapshot on each call. A test that changes the library should
    // call this afresh instead of keeping the reference.
    const AlbumNode& recordNode() { return *model->snapshot().album(albumID()); }
    // Goes by the title "Record", so it throws once the album is renamed. A test that renames must
    // take the id beforehand.
    UUID albumID() {
        for (const AlbumNode& album : model->snapshot().projects.front().albums)
            if (album.title() == "Record") return album.id();
        throw std::runtime_error("no album");
    }
    UUID songID(const std::string& title) {
        for (const SongNode* song : model->snapshot().allSongs())
            if (song->title() == title) return song->id();
        throw std::runtime_error("no song " + title);
    }
    // The track order as "album.json" holds it, by title.
    std::vector<std::string> trackOrderOnDisk() {
        // Read from the file and not from the snapshot's own order, so a move that only changed
        // the screen would not pass. The snapshot just turns ids into titles, so it must know each
        // id in the file.
        Library library = *model->library();
        std::vector<std::string> titles;
        for (const UUID& id : PackageFolders(library).albumTrackOrder(recordNode().url))
            titles.push_back(model->snapshot().song(id)->title());
        return titles;
    }
    AlbumView& page() {
        if (!page_) {
            page_ = std::make_unique<AlbumView>(*models, recordNode());
            page_->resize(900, 900);
            page_->show();
            QApplication::processEvents();
        }
        return *page_;
    }
    // Null when no row has the title. Fetch the row anew after a drop, since the page may have
    // made new rows.
    SongLine* row(const std::string& title) {
        for (SongLine* line : page().rows())
            if (line->song().title() == title) return line;
        return nullptr;
    }
    // Drags the songs' ids, one a line, onto the row, as another row or the sidebar does.
    void drop(const std::vector<std::string>& titles, const std::string& onto) {
        // The ids are joined in the order given, and that order counts: dropping {"B", "D"} puts B
        // before D.
        QStringList lines;
        for (const std::string& title : titles)
            lines << PackagePage::dragText(songID(title));
        QMimeData data;
        data.setText(lines.join(QLatin1Char('\n')));
        SongLine* target = row(onto);
        ASSERT_NE(target, nullptr);
        // A drag enters before it drops, and the row has to accept both events. A failed ASSERT
        // here ends only this helper, not the test that called it.
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropped);
        ASSERT_TRUE(dropped.isAccepted());
        // Several rounds, since handling one event can post further ones; settle() then waits for
        // the work on the library before the file is read.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        settle();
    }

    fs::path band, record;
    std::unique_ptr<AlbumView> page_;
};

}  // namespace

TEST_F(AlbumPages, DropsReorderTheTracklist) {
    // Dropped songs go in before the row they land on: C leaves A B C D and comes back ahead of B.
    drop({"C"}, "B");
    EXPECT_EQ(trackOrderOnDisk(), (std::vector<std::string>{"A", "C", "B", "D"}));
    // Both are taken out first, leaving A C, and then go in before A as a block.
    drop({"B", "D"}, "A");
    EXPECT_EQ(trackOrderOnDisk(), (std::vector<std::string>{"B", "D", "A", "C"}));
    // A song dropped on itself changes nothing.
    drop({"A"}, "A");
    EXPECT_EQ(trackOrderOnDisk(), (std::vector<std::string>{"B", "D", "A", "C"}));

    // Text that is no song id is ignored.
    QMimeData data;
    data.setText(QStringLiteral("not an id"));
    QDropEvent dropped(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(row("A"), &dropped);
    QApplication::processEvents();
    EXPECT_EQ(trackOrderOnDisk(), (std::vector<std::string>{"B", "D", "A", "C"}));

    // B and D swap places, so B D A C becomes D B A C.
    page().move(songID("B"), +1);
    settle();
    EXPECT_EQ(trackOrderOnDisk(), (std::vector<std::string>{"D", "B", "A", "C"}));
    page().move(songID("D"), -1);
    settle();
    EXPECT_EQ(trackOrderOnDisk(), (std::vector<std::string>{"D", "B", "A", "C"}))
        << "the first stays first";
    EXPECT_EQ(row("D")->number(), 1);
}

TEST_F(AlbumPages, ASongOfAnotherAlbumMovesItsFolderHere) {
    // E comes from the other album and goes in before B. D was already on this album and keeps its
    // place at the end, so the result is A E B C D and not A E D B C.
    drop({"E", "D"}, "B");
    EXPECT_EQ(trackOrderOnDisk(), (std::vector<std::string>{"A", "E", "B", "C", "D"}));
    EXPECT_TRUE(fs::exists(recordNode().url / "E.cwso" / "song.json"));
    EXPECT_FALSE(fs::exists(band / "Other.cwal" / "E.cwso"));
}

TEST_F(AlbumPages, SummaryStagesAndTheTwoLayouts) {
    Library library = *model->library();
    const auto setStatus = [&](const std::string& title, SongStatus status) {
        // Writes the file behind the model's back, so the snapshot shows the new status only after
        // loadLibraryNow below.
        library.updateMeta<SongMeta>(recordNode().url / (title + ".cwso"),
                                     [status](SongMeta& meta) { meta.status = status; });
    };
    setStatus("C", SongStatus::mixing);
    setStatus("D", SongStatus::done);
    loadLibraryNow(*model);
    EXPECT_EQ(AlbumView::summaryLine(recordNode()), QStringLiteral("4 songs \u00B7 1 done"));
    // A and B, which were given no status, count in the first stage; C is in the fifth and D in
    // the sixth.
    const auto counts = AlbumView::stageCounts(recordNode());
    EXPECT_EQ(counts, (std::array<std::size_t, 6>{2, 0, 0, 0, 1, 1}));
    // Three stages have songs, so the bar has two gaps, 4 in all. The other 336 are shared by
    // count: 168, 84 and 84. Stages without songs get neither a width nor a gap.
    const double w = 340;
    EXPECT_EQ(AlbumView::stageWidths(counts, w),
              (std::vector<double>{(w - 4) * 2 / 4, (w - 4) * 1 / 4, (w - 4) * 1 / 4}));
    // A single stage has no gap beside it and takes the full 340.
    EXPECT_EQ(AlbumView::stageWidths({0, 0, 0, 0, 0, 1}, w), (std::vector<double>{w}));

    // A copy, so its songs can be cut down without touching the snapshot.
    AlbumNode one = recordNode();
    one.songs.resize(1);
    one.songs[0].meta.status = SongStatus::done;
    EXPECT_EQ(AlbumView::summaryLine(one), QStringLiteral("1 songs \u00B7 1 done"));
    one.songs.clear();
    EXPECT_EQ(AlbumView::summaryLine(one), QStringLiteral("0 songs \u00B7 0 done"));

    // The layout goes by measuredWidth(), which may be less than the page's width. Adding the
    // difference makes the measured width exactly 1149, the last narrow one; one more pixel gives
    // 1150 and the wide layout.
    page().resize(1149 + page().width() - page().measuredWidth(), 900);
    QApplication::processEvents();
    EXPECT_FALSE(page().isWide());
    EXPECT_EQ(page().findChild<ArtWell*>()->width(), 200);
    EXPECT_EQ(page().findChild<SongLineHeader*>(), nullptr);
    page().resize(page().width() + 1, 900);
    QApplication::processEvents();
    EXPECT_TRUE(page().isWide());
    EXPECT_EQ(page().findChild<ArtWell*>()->width(), 240);
    EXPECT_NE(page().findChild<SongLineHeader*>(), nullptr);
    EXPECT_TRUE(page().rows().front()->showsDetails());
}

TEST_F(AlbumPages, NewSongAndTheProjectPage) {
    QTest::mouseClick(page().findChild<QToolButton*>(QStringLiteral("newSong")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(fs::exists(recordNode().url / "New Song.cwso" / "song.json"));
    EXPECT_EQ(models->selection.selection(), SidebarItem::song(songID("New Song")));

    const ProjectNode& project = model->snapshot().projects.front();
    // Four songs on "Record", one on "Other", "Loose" and the new one: unsorted songs count too.
    EXPECT_EQ(ProjectView::countLine(project), QStringLiteral("2 albums \u00B7 7 songs"));
    ProjectView projectPage(*models, project);
    projectPage.resize(900, 900);
    projectPage.show();
    QApplication::processEvents();
    QWidget* tile = projectPage.findChild<QWidget*>(QStringLiteral("Other"));
    ASSERT_NE(tile, nullptr);
    // A click between the tile's title and its count still opens the album.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(10, tile->height() - 2));
    EXPECT_EQ(models->selection.selection()->kind(), SidebarItem::Kind::album);
    // The folder is checked with no settle() between, so the click itself has to create it.
    QTest::mouseClick(projectPage.findChild<QToolButton*>(QStringLiteral("newAlbum")),
                      Qt::LeftButton);
    EXPECT_TRUE(fs::exists(band / "New Album.cwal" / "album.json"));
    EXPECT_TRUE(fs::exists(band / "New Album.cwal" / "checklist.md"));
}

TEST_F(AlbumPages, RecordingDownloadsStartingAndEndingRedrawTheAlbumAndProjectPages) {
    ProjectView projectPage(*models, model->snapshot().projects.front());
    projectPage.show();
    QApplication::processEvents();
    const auto loading = [](QWidget& page) {
        return page.findChildren<StillLoadingLabel*>().size();
    };
    // Both pages exist before the downloads are announced, so the labels must come from a redraw
    // and not from building the page.
    ASSERT_EQ(loading(page()), 0);
    ASSERT_EQ(loading(projectPage), 0);

    // The path is relative to the library. No such file is written: announcing it is enough to
    // mark the song as loading.
    const std::string takePath =
        *model->library()->relativePath(recordNode().songs.front().url) + "/takes/Take 1.m4a";
    models->cloudFiles.setRecordingsArriving(
        ArrivingFiles::fromPaths(std::vector<std::string>{takePath}));
    QApplication::processEvents();
    EXPECT_EQ(loading(page()), 1);
    EXPECT_EQ(loading(projectPage), 1);

    models->cloudFiles.setRecordingsArriving(ArrivingFiles::empty());
    QApplication::processEvents();
    EXPECT_EQ(loading(page()), 0);
    EXPECT_EQ(loading(projectPage), 0);
}

TEST_F(AlbumPages, TheUnsortedPageMakesSongsInTheProjectFolder) {
    UnsortedView unsorted(*models, model->snapshot().projects.front());
    unsorted.show();
    QApplication::processEvents();
    auto* section = unsorted.findChild<SongListSection*>();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->rows().size(), 1u);
    QTest::mouseClick(section->newSongButton(), Qt::LeftButton);
    EXPECT_TRUE(fs::exists(band / "New Song.cwso" / "song.json"));
    QApplication::processEvents();
    settle();
    // The section is searched for again, since the page may have replaced it when the new song
    // arrived.
    EXPECT_EQ(unsorted.findChild<SongListSection*>()->rows().size(), 2u);
}

TEST_F(AlbumPages, ATitleBeingTypedKeepsItsDraftThroughAnOutsideChange) {
    const UUID album = albumID();
    // Must come before the first page(), which opens the title for editing because of it.
    models->selection.setJustCreatedID(album);
    auto* title = page().findChild<EditableTitle*>(QStringLiteral("title"));
    ASSERT_TRUE(title->isEditing());
    // With the old title selected, typing replaces it instead of adding to it.
    title->field()->selectAll();
    QTest::keyClicks(title->field(), QStringLiteral("Renamed"));
    // A change made elsewhere arrives while the title is being typed.
    LibrarySnapshot changed = model->snapshot();
    // Only the warnings differ, which is enough to announce a new snapshot while the album stays
    // the same.
    changed.warnings = {"One folder could not be read."};
    model->setSnapshot(changed);
    QApplication::processEvents();
    // The same widget must still be there: a new one would have lost the draft and the cursor.
    ASSERT_EQ(page().findChild<EditableTitle*>(QStringLiteral("title")), title);
    EXPECT_EQ(title->draft(), QStringLiteral("Renamed"));
    QTest::keyClick(title->field(), Qt::Key_Return);
    QApplication::processEvents();
    settle();
    // Looked up by the id saved at the start, as albumID() would no longer find "Record".
    ASSERT_NE(model->snapshot().album(album), nullptr);
    EXPECT_EQ(model->snapshot().album(album)->title(), "Renamed");
}

TEST_F(AlbumPages, AJustCreatedAlbumOpensItsTitleForEditingOnce) {
    models->selection.setJustCreatedID(albumID());
    page();
    EXPECT_TRUE(page().findChild<EditableTitle*>(QStringLiteral("title"))->isEditing());
    // Once the page is gone the mark must be cleared too, or the next page of this album would
    // open its title again.
    page_.reset();
    EXPECT_EQ(models->selection.justCreatedID(), std::nullopt);
}
