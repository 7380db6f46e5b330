// The start of the library window from the quick first pass over the library: the
// sidebar is drawn and usable before the whole load lands, nothing acts on that partial
// tree, and the whole load takes its place keeping what the user did meanwhile.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>

#include "app/kit/DetailView.h"
#include "app/testing/Pictures.h"
#include "app/testing/SidebarPaints.h"
#include "app/window/LibraryRootView.h"
#include "app/window/SearchResultsView.h"
#include "app/window/SidebarView.h"
#include "app/window/tests/WindowFixture.h"
#include "core/model/LibraryLayout.h"
#include "platform/location/LibraryLocation.h"

namespace cadrillo::testsupport {
namespace {

// Holds the first open on its loading thread as its whole load begins, until released;
// `atEntry`, when set, runs there first.
class OpenGate {
  public:
    std::function<void()> hook() {
        return [this] {
            {
                std::lock_guard lock(mutex_);
                if (++arrivals_ != 1) return;
            }
            if (atEntry) atEntry();
            entered_.set_value();
            released_.wait();
        };
    }
    // Runs events meanwhile: the whole load begins once the main thread has shown the
    // quick pass.
    void waitUntilHeld() {
        const std::future<void> entered = entered_.get_future();
        while (entered.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            QApplication::processEvents();
    }
    std::function<void()> atEntry;
    void release() {
        if (!releasedOnce_) released_promise_.set_value();
        releasedOnce_ = true;
    }

  private:
    std::mutex mutex_;
    int arrivals_ = 0;
    std::promise<void> entered_;
    std::promise<void> released_promise_;
    std::shared_future<void> released_ = released_promise_.get_future().share();
    bool releasedOnce_ = false;
};

// Every file below the folder with its bytes; the lock the open takes is no content.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path() != LibraryLayout::lockFile(folder))
            files[entry.path().string()] = readFile(entry.path());
    return files;
}

class OutlineStart : public WindowTest {
  protected:
    OutlineStart() {
        LibraryRootView::install();
        // The held open takes one thread; the quick pass's hand-over must not wait for it.
        pool.setMaxThreadCount(4);
        // Enough songs that the sidebar scrolls, a damaged album record and a damaged
        // song record among them.
        root = dir / "Library";
        Library library = makeLibrary(root);
        PackageFolders folders(library);
        project = folders.createProject("Band");
        first = folders.createAlbum("First", project);
        for (int n = 0; n < 30; ++n)
            folders.createSong("Song " + std::to_string(n), project, first);
        songB = folders.createSong("Bravo", project, first);
        second = folders.createAlbum("Second", project);
        folders.createSong("Inside the broken album", project, second);
        songC = folders.createSong("Charlie", project, std::nullopt);
        writeFile(second / LibraryLayout::albumFileName, "{ not a record");
        writeFile(songC / LibraryLayout::songFileName, "\x01\x02 not json");
        // The library of the last run, opened by the start-up.
        LibraryLocation::saveBookmark(root, *defaults);
        AppModel::Services s = services();
        s.openGate = gate.hook();
        makeModel(std::move(s));
    }

    ~OutlineStart() override {
        gate.release();
        settle();
        root_.reset();
        for (int tick = 0; tick < 3; ++tick) {
            clock->advanceToNext();
            pump();
        }
    }

    // Shows the window as the application starts it, and runs until the open is held
    // as its whole load begins. Background work cannot be waited for while the open is
    // held, so only events run.
    LibraryRootView& startHeld() {
        root_ = std::make_unique<LibraryRootView>(
            ViewEnvironment{.model = model, .models = models.get()});
        root_->resize(900, 420);
        root_->show();
        QApplication::processEvents();
        gate.waitUntilHeld();
        for (int round = 0; round < 5; ++round)
            QApplication::processEvents();
        return *root_;
    }

    void landWholeLoad() {
        gate.release();
        pump();
    }

    QModelIndex rowOf(const SidebarItem& item) { return root_->sidebar()->rows()->index(item); }

    OpenGate gate;
    std::unique_ptr<LibraryRootView> root_;
};

TEST_F(OutlineStart, TheSidebarShowsTheQuickPassBeforeTheWholeLoadLands) {
    ASSERT_TRUE(models->opening.isStarting());
    LibraryRootView& view = startHeld();

    // The launch panel gave way to the library window, drawn from the quick pass.
    ASSERT_EQ(view.content(), LibraryRootView::Content::split);
    ASSERT_NE(view.sidebar(), nullptr);
    EXPECT_TRUE(view.sidebar()->rows()->outlined());
    const LibrarySnapshot& outline = *model->outline();
    ASSERT_EQ(outline.projects.size(), 1u);
    const ProjectNode& band = outline.projects[0];
    EXPECT_EQ(band.meta.title, "Band");
    ASSERT_EQ(band.albums.size(), 2u);
    EXPECT_EQ(band.albums[0].songs.size(), 31u);
    // The damaged records stand for their packages with what their folders say.
    EXPECT_TRUE(band.albums[1].isDamaged);
    EXPECT_EQ(band.albums[1].meta.title, "Second");
    ASSERT_EQ(band.unsorted.size(), 1u);
    EXPECT_TRUE(band.unsorted[0].isDamaged);
    EXPECT_EQ(band.unsorted[0].meta.title, "Charlie");
    for (const SongNode* song : outline.allSongs())
        EXPECT_TRUE(rowOf(SidebarItem::song(song->id())).isValid()) << song->title();
    // The rest of the library is still loading: nothing else sees a library yet.
    EXPECT_FALSE(model->library());
    EXPECT_TRUE(model->snapshot().projects.empty());
    EXPECT_FALSE(model->errorMessage());

    grab(*view.sidebar(), "sidebar-outline");

    const std::size_t songs = outline.allSongs().size();
    landWholeLoad();
    EXPECT_FALSE(model->outline());
    EXPECT_FALSE(view.sidebar()->rows()->outlined());
    ASSERT_TRUE(model->library());
    EXPECT_EQ(model->snapshot().allSongs().size(), songs);
    EXPECT_FALSE(models->opening.isStarting());
}

TEST_F(OutlineStart, TheWholeLoadBeginsOnlyOnceTheSidebarHasPaintedTheQuickPass) {
    const SidebarPaints paints(
        [this]() -> const SidebarView* { return root_ ? root_->sidebar() : nullptr; });
    std::atomic<bool> paintedFirst = false;
    gate.atEntry = [&] { paintedFirst = paints.painted.load(); };
    LibraryRootView& view = startHeld();
    EXPECT_TRUE(paintedFirst);
    ASSERT_NE(view.sidebar(), nullptr);
    EXPECT_TRUE(view.sidebar()->rows()->outlined());
    EXPECT_FALSE(model->library());
    savePicture(&view, "start-quick-pass.png");
    landWholeLoad();
    EXPECT_TRUE(model->library());
    EXPECT_FALSE(view.sidebar()->rows()->outlined());
    savePicture(&view, "start-whole-load.png");
}

TEST_F(OutlineStart, TheWholeLoadKeepsTheChoiceTheScrollAndTheSearchMadeMeanwhile) {
    LibraryRootView& view = startHeld();
    ASSERT_NE(view.sidebar(), nullptr);
    QTreeView* tree = view.sidebar()->tree();
    const QModelIndex bravo =
        rowOf(SidebarItem::song(model->outline()->projects[0].albums[0].songs[30].id()));
    ASSERT_TRUE(bravo.isValid());
    const UUID bravoID = view.sidebar()->rows()->row(bravo)->id;
    tree->scrollTo(bravo);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(bravo).center());
    QApplication::processEvents();
    ASSERT_EQ(models->selection.selection(), SidebarItem::song(bravoID));
    const int scrolled = tree->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    QTest::keyClicks(view.sidebar()->searchField(), QStringLiteral("bravo"));
    QApplication::processEvents();
    // No answer while the texts are not loaded: neither hits nor "nothing matches".
    auto* results = qobject_cast<SearchResultsView*>(view.detail()->page());
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->hits().empty());
    EXPECT_TRUE(results->noMatchText().isEmpty());

    landWholeLoad();
    EXPECT_EQ(models->selection.selection(), SidebarItem::song(bravoID));
    EXPECT_EQ(tree->currentIndex(), rowOf(SidebarItem::song(bravoID)));
    EXPECT_EQ(tree->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(view.sidebar()->searchField()->text(), QStringLiteral("bravo"));
    results = qobject_cast<SearchResultsView*>(view.detail()->page());
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->hits().size(), 1u);
    EXPECT_EQ(results->hits()[0].songID, bravoID);
}

TEST_F(OutlineStart, NothingActsOnTheQuickPass) {
    const auto before = filesBelow(root);
    LibraryRootView& view = startHeld();
    ASSERT_NE(view.sidebar(), nullptr);
    SidebarView& sidebar = *view.sidebar();
    const ProjectNode& band = model->outline()->projects[0];
    const SidebarItem firstAlbum = SidebarItem::album(band.albums[0].meta.id);
    const QModelIndex song = rowOf(SidebarItem::song(band.albums[0].songs[0].id()));
    const QModelIndex album = rowOf(firstAlbum);
    const QModelIndex project = rowOf(SidebarItem::project(band.meta.id));

    // No row offers its menu, no song drags and no album takes a drop; the bar's
    // actions wait for the whole library.
    for (const QModelIndex& index : {song, album, project}) {
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(sidebar.contextMenu(index), nullptr);
        EXPECT_FALSE(sidebar.rows()->flags(index) & Qt::ItemIsDragEnabled);
        EXPECT_FALSE(sidebar.rows()->flags(index) & Qt::ItemIsDropEnabled);
    }
    EXPECT_FALSE(sidebar.newProjectButton()->isEnabled());
    EXPECT_FALSE(sidebar.refreshButton()->isEnabled());
    // Choosing a song of the quick pass neither fails nor is taken back.
    const SidebarItem chosen = *sidebar.rows()->row(song)->selection;
    sidebar.tree()->setCurrentIndex(song);
    QApplication::processEvents();
    EXPECT_EQ(models->selection.selection(), chosen);
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(filesBelow(root), before);

    // With the whole library loaded, the same rows act again.
    landWholeLoad();
    EXPECT_EQ(models->selection.selection(), chosen);
    EXPECT_TRUE(sidebar.newProjectButton()->isEnabled());
    std::unique_ptr<QMenu> menu(sidebar.contextMenu(rowOf(firstAlbum)));
    EXPECT_NE(menu, nullptr);
}

TEST_F(OutlineStart, TheWholeLoadKeepsTheOutlinesRowsWhenTheyStandForTheSame) {
    LibraryRootView& view = startHeld();
    ASSERT_NE(view.sidebar(), nullptr);
    SidebarModel& rows = *view.sidebar()->rows();
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    const ProjectNode& band = model->outline()->projects[0];
    std::vector<SidebarItem> items{SidebarItem::project(band.meta.id),
                                   SidebarItem::album(band.albums[0].meta.id),
                                   SidebarItem::unsorted(band.meta.id)};
    for (const SongNode* song : model->outline()->allSongs())
        items.push_back(SidebarItem::song(song->id()));
    std::vector<QPersistentModelIndex> kept;
    std::vector<const void*> objects;
    for (const SidebarItem& item : items) {
        kept.emplace_back(rowOf(item));
        objects.push_back(kept.back().internalPointer());
    }

    landWholeLoad();
    ASSERT_TRUE(model->library());
    EXPECT_FALSE(rows.outlined());
    EXPECT_EQ(resets.count(), 0);
    for (std::size_t n = 0; n < items.size(); ++n) {
        EXPECT_TRUE(kept[n].isValid()) << n;
        EXPECT_EQ(rowOf(items[n]).internalPointer(), objects[n]) << n;
    }
    // What the rows did not carry follows the whole load all the same: the damaged records'
    // notes and the bar's actions.
    const auto& notes = model->snapshot().warnings;
    ASSERT_FALSE(notes.empty());
    EXPECT_FALSE(view.sidebar()->warningsButton()->isHidden());
    EXPECT_EQ(view.sidebar()->warningsButton()->text(), QString::number(notes.size()));
    EXPECT_TRUE(view.sidebar()->refreshButton()->isEnabled());
}

// A change on disk between the quick pass and the whole load shows once the load lands.
struct ChangeMeanwhile {
    const char* name;
    std::function<void(Library&, const fs::path& project, const fs::path& album,
                       const fs::path& bravo)>
        make;
    // The title of the row of the song first outlined as Bravo; empty when it has none.
    QString bravoShownAs;
    // A title that has a song row only after the load.
    QString added;
};

class OutlineChange : public OutlineStart, public testing::WithParamInterface<ChangeMeanwhile> {};

TEST_P(OutlineChange, TheWholeLoadShowsWhatChangedMeanwhile) {
    LibraryRootView& view = startHeld();
    ASSERT_NE(view.sidebar(), nullptr);
    const UUID bravoID = model->outline()->projects[0].albums[0].songs[30].id();
    ASSERT_EQ(model->outline()->song(bravoID)->title(), "Bravo");
    Library library = makeLibrary(root);
    GetParam().make(library, project, first, songB);

    landWholeLoad();
    ASSERT_TRUE(model->library());
    const QModelIndex bravo = rowOf(SidebarItem::song(bravoID));
    if (GetParam().bravoShownAs.isEmpty()) {
        EXPECT_FALSE(bravo.isValid());
    } else {
        ASSERT_TRUE(bravo.isValid());
        EXPECT_EQ(bravo.data().toString(), GetParam().bravoShownAs);
    }
    if (!GetParam().added.isEmpty()) {
        const SongNode& song = songNamed(GetParam().added.toStdString());
        const QModelIndex row = rowOf(SidebarItem::song(song.id()));
        ASSERT_TRUE(row.isValid());
        EXPECT_EQ(row.data().toString(), GetParam().added);
    }
}

// Each row as a line, indented by its depth: what it stands for and what it shows.
void listRows(const SidebarModel& rows, const QModelIndex& parent, int depth, QStringList& out) {
    for (int n = 0; n < rows.rowCount(parent); ++n) {
        const QModelIndex at = rows.index(n, 0, parent);
        const SidebarModel::Row& row = *rows.row(at);
        out << QStringLiteral("%1%2 %3 [%4] %5 %6 %7 %8 %9")
                   .arg(QString(depth * 2, ' '))
                   .arg(static_cast<int>(row.kind))
                   .arg(row.text, row.key, SidebarModel::idText(row.id),
                        SidebarModel::idText(row.projectID), SidebarModel::idText(row.songID))
                   .arg(row.count)
                   .arg(row.selection && rows.index(*row.selection) == at);
        listRows(rows, at, depth + 1, out);
    }
}

QStringList listed(const SidebarModel& rows) {
    QStringList out;
    listRows(rows, {}, 0, out);
    return out;
}

// The rows kept across the load, retitled or remade, are those a sidebar made afresh shows.
TEST_P(OutlineChange, TheRowsAfterTheLoadAreThoseOfAFreshBuild) {
    LibraryRootView& view = startHeld();
    ASSERT_NE(view.sidebar(), nullptr);
    Library library = makeLibrary(root);
    GetParam().make(library, project, first, songB);

    landWholeLoad();
    ASSERT_TRUE(model->library());
    const QStringList made = listed(SidebarModel(*models));
    EXPECT_GT(made.size(), 30);
    EXPECT_EQ(listed(*view.sidebar()->rows()), made);
}

// Every thread of the fixture's pool kept busy until released: work started meanwhile waits in
// its queue. All but one are held at once, the last once the held open lets go of its own.
class BusyPool {
  public:
    explicit BusyPool(QThreadPool& pool) {
        for (int n = 0; n < pool.maxThreadCount(); ++n)
            pool.start([released = released_] { released.wait(); });
    }
    ~BusyPool() { release(); }
    void release() {
        if (!done_) release_.set_value();
        done_ = true;
    }

  private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    bool done_ = false;
};

INSTANTIATE_TEST_SUITE_P(
    , OutlineChange,
    testing::Values(
        ChangeMeanwhile{"renamed",
                        [](Library&, const fs::path&, const fs::path&, const fs::path& bravo) {
                            const fs::path record = bravo / LibraryLayout::songFileName;
                            std::string text = readFile(record);
                            const std::size_t at = text.find("\"Bravo\"");
                            ASSERT_NE(at, std::string::npos);
                            writeFile(record, text.replace(at, 7, "\"Bravo Again\""));
                        },
                        QStringLiteral("Bravo Again"),
                        {}},
        ChangeMeanwhile{
            "added",
            [](Library& library, const fs::path& project, const fs::path& album, const fs::path&) {
                PackageFolders(library).createSong("Delta", project, album);
            },
            QStringLiteral("Bravo"), QStringLiteral("Delta")},
        ChangeMeanwhile{"unchanged",
                        [](Library&, const fs::path&, const fs::path&, const fs::path&) {},
                        QStringLiteral("Bravo"),
                        {}},
        ChangeMeanwhile{"removed",
                        [](Library&, const fs::path&, const fs::path&, const fs::path& bravo) {
                            fs::remove_all(bravo);
                        },
                        {},
                        {}}),
    [](const testing::TestParamInfo<ChangeMeanwhile>& info) { return info.param.name; });

// The whole load is held against the outline's rows on the pool: until the answer is back
// the rows stay the outline's, which nothing acts on, and a tree shown meanwhile is the one
// they end up showing.
TEST_F(OutlineStart, TheRowsWaitForTheirComparisonAndFollowATreeShownMeanwhile) {
    LibraryRootView& view = startHeld();
    ASSERT_NE(view.sidebar(), nullptr);
    SidebarModel& rows = *view.sidebar()->rows();
    const UUID bravoID = model->outline()->projects[0].albums[0].songs[30].id();
    // The comparison waits in the pool's queue.
    BusyPool busy(pool);
    gate.release();
    while (model->outline())
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    ASSERT_TRUE(model->library());
    EXPECT_TRUE(rows.outlined());
    const QModelIndex bravo = rowOf(SidebarItem::song(bravoID));
    ASSERT_TRUE(bravo.isValid());
    EXPECT_FALSE(rows.flags(bravo) & Qt::ItemIsDragEnabled);
    EXPECT_EQ(view.sidebar()->contextMenu(bravo), nullptr);
    EXPECT_FALSE(view.sidebar()->newProjectButton()->isEnabled());
    LibrarySnapshot meanwhile = model->snapshot();
    meanwhile.projects[0].albums[0].songs[30].meta.title = "Bravo Meanwhile";
    model->setSnapshot(std::move(meanwhile));
    EXPECT_TRUE(rows.outlined());

    busy.release();
    pump();
    EXPECT_FALSE(rows.outlined());
    EXPECT_TRUE(view.sidebar()->newProjectButton()->isEnabled());
    EXPECT_EQ(rowOf(SidebarItem::song(bravoID)).data().toString(),
              QStringLiteral("Bravo Meanwhile"));
    EXPECT_EQ(listed(rows), listed(SidebarModel(*models)));
}

// A sidebar closed while its rows are held against the whole load leaves the answer to
// come back to nobody.
TEST_F(OutlineStart, ASidebarClosedWhileItsComparisonIsOnThePoolIsLeftAlone) {
    startHeld();
    BusyPool busy(pool);
    gate.release();
    while (model->outline())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(root_->sidebar()->rows()->outlined());

    root_.reset();
    busy.release();
    pump();
    const SidebarModel rows(*models);
    EXPECT_FALSE(rows.outlined());
    EXPECT_TRUE(rows.index(SidebarItem::song(songNamed("Bravo").id())).isValid());
}

}  // namespace
}  // namespace cadrillo::testsupport
