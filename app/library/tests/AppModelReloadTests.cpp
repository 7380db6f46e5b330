// Background reloads over a real library folder: a reload overtaken by a newer one is
// dropped unseen, its caller waits for the newest, a record change returns before the
// library is read again, and search results follow a change.

#include <QEventLoop>
#include <QSignalSpy>

#include <future>
#include <mutex>

#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/LibraryLoad.h"

using namespace cadrillo;
using testsupport::AppModelTest;

namespace {

// Holds the reload that reaches it as the given one (counting from 1; none: 0) on its
// loading thread until released.
class ReloadGate {
  public:
    void holdArrival(int arrival) {
        std::lock_guard lock(mutex_);
        hold_ = arrival;
    }
    std::function<void()> hook() {
        return [this] {
            std::shared_future<void> open;
            {
                std::lock_guard lock(mutex_);
                if (++arrivals_ != hold_) return;
                open = released_.get_future().share();
            }
            entered_.set_value();
            open.wait();
        };
    }
    // Returns once the held reload has read the library.
    void waitUntilHeld() { entered_.get_future().wait(); }
    void release() { released_.set_value(); }

  private:
    std::mutex mutex_;
    int hold_ = 0;
    int arrivals_ = 0;
    std::promise<void> entered_;
    std::promise<void> released_;
};

class Reloads : public AppModelTest {
  protected:
    void SetUp() override {
        // The held reload takes one thread; the others must not wait for it.
        pool.setMaxThreadCount(4);
        library = makeLibrary(dir / "Lib");
        PackageFolders(*library).createProject("Old");
        AppModel::Services s = services();
        s.reloadGate = gate.hook();
        AppModel& m = makeModel(std::move(s));
        await(models->opening.open(dir / "Lib", false));
        ASSERT_EQ(titles(m), std::vector<std::string>{"Old"});
    }

    static std::vector<std::string> titles(const AppModel& m) {
        std::vector<std::string> out;
        for (const ProjectNode& project : m.snapshot().projects)
            out.push_back(project.title());
        return out;
    }
    // Runs the event loop until the condition holds; nothing is polled on a timer.
    template <class Condition>
    void runUntil(Condition condition) {
        while (!condition())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    ReloadGate gate;
    std::optional<Library> library;
};

TEST_F(Reloads, AnOlderReloadEndingAfterANewerOneIsDropped) {
    AppModel& m = *model;
    QSignalSpy changes(&m, &AppModel::snapshotChanged);
    gate.holdArrival(1);
    // The older reload reads the library as it is, then is held.
    bool olderDone = false;
    m.reloadThen([&] { olderDone = true; });
    gate.waitUntilHeld();

    PackageFolders(*library).createProject("New");
    bool newerDone = false;
    m.reloadThen([&] { newerDone = true; });
    runUntil([&] { return newerDone; });
    EXPECT_EQ(titles(m), (std::vector<std::string>{"New", "Old"}));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(olderDone);

    // Its snapshot, without "New", comes back last and is never shown.
    gate.release();
    settle();
    EXPECT_TRUE(olderDone);
    EXPECT_EQ(titles(m), (std::vector<std::string>{"New", "Old"}));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(m.reloadsRunning(), 0);
    EXPECT_FALSE(m.errorMessage());
}

TEST_F(Reloads, ACallerOfAnOvertakenReloadWaitsForTheNewestOne) {
    AppModel& m = *model;
    // One loading thread: the older reload ends before the newer, held one begins.
    pool.setMaxThreadCount(1);
    gate.holdArrival(2);
    bool olderDone = false;
    std::vector<std::string> seenByOlder;
    m.reloadThen([&] {
        olderDone = true;
        seenByOlder = titles(m);
    });
    PackageFolders(*library).createProject("Late");
    bool newerDone = false;
    m.reloadThen([&] { newerDone = true; });
    runUntil([&] { return m.reloadsRunning() == 1; });
    EXPECT_FALSE(olderDone);
    EXPECT_EQ(titles(m), std::vector<std::string>{"Old"});

    gate.release();
    settle();
    EXPECT_TRUE(newerDone);
    EXPECT_TRUE(olderDone);
    EXPECT_EQ(seenByOlder, (std::vector<std::string>{"Late", "Old"}));
}

TEST_F(Reloads, ARecordChangeReturnsBeforeTheLibraryIsReadAgain) {
    AppModel& m = *model;
    PackageFolders(*library).createSong("Tune", m.snapshot().projects.front().url, std::nullopt);
    loadLibraryNow(m);
    const UUID id = m.snapshot().allSongs().front()->id();

    ASSERT_TRUE(models->records.changeSong(id, [](SongMeta& meta) { meta.key = "F#m"; }));
    EXPECT_NE(m.snapshot().song(id)->meta.key, "F#m");
    EXPECT_EQ(m.reloadsRunning(), 1);
    settle();
    EXPECT_EQ(m.snapshot().song(id)->meta.key, "F#m");
}

// An operation holding a song across a reload keeps the song it began with, whole, while
// the snapshot shows the change; a song the snapshot lacks is none.
TEST_F(Reloads, AHeldSongOutlivesTheSnapshotItCameFrom) {
    AppModel& m = *model;
    PackageFolders(*library).createSong("Tune", m.snapshot().projects.front().url, std::nullopt);
    loadLibraryNow(m);
    const UUID id = m.snapshot().allSongs().front()->id();
    const std::shared_ptr<const SongNode> held = m.heldSong(id);
    ASSERT_TRUE(held);
    EXPECT_EQ(held.get(), m.snapshot().song(id));

    ASSERT_TRUE(models->records.changeSong(id, [](SongMeta& meta) { meta.key = "F#m"; }));
    settle();
    ASSERT_EQ(m.snapshot().song(id)->meta.key, "F#m");
    EXPECT_NE(held.get(), m.snapshot().song(id));
    EXPECT_EQ(held->id(), id);
    EXPECT_NE(held->meta.key, "F#m");
    EXPECT_EQ(held->meta.title, "Tune");
    EXPECT_FALSE(m.heldSong(UUID::random()));
}

TEST_F(Reloads, SearchResultsFollowEachChange) {
    AppModel& m = *model;
    const fs::path project = m.snapshot().projects.front().url;
    for (const char* title : {"Harbour", "Lantern", "Meadow"})
        writeFile(PackageFolders(*library).createSong(title, project, std::nullopt) / "lyrics.md",
                  std::string("the ") + title + " song\n");
    loadLibraryNow(m);

    auto hits = [&](const char* query) {
        models->selection.setSearchText(QString::fromUtf8(query));
        const auto future = models->selection.searchResults();
        await(future);
        EXPECT_TRUE(future.result()) << query;
        std::vector<std::string> out;
        for (const SearchIndex::Hit& hit :
             future.result().value_or(std::vector<SearchIndex::Hit>{}))
            out.push_back(hit.songTitle + "/" + std::string(enumName(hit.field)));
        // Always what a new index of the library finds.
        const auto rebuilt =
            SearchIndex::build(*m.library(), LibraryLoad(*m.library()).load()).search(query);
        EXPECT_EQ(out.size(), rebuilt.size()) << query;
        return out;
    };
    EXPECT_EQ(hits("song"),
              (std::vector<std::string>{"Harbour/lyrics", "Lantern/lyrics", "Meadow/lyrics"}));

    const auto song = [&](std::string_view title) {
        for (const SongNode* node : m.snapshot().allSongs())
            if (node->title() == title) return *node;
        throw std::runtime_error("no song");
    };
    struct Change {
        const char* what;
        std::function<void()> make;
        const char* query;
        std::vector<std::string> expected;
    };
    const std::vector<Change> changes{
        {"a text saved",
         [&] {
             const SongNode lantern = song("Lantern");
             std::optional<std::string> base = "the Lantern song\n";
             models->texts.saveEditedText("lyrics.md", PackageRef::song(lantern.id()),
                                          "a glowing verse\n", base);
             models->selection.setCachedSearchIndex(nullptr);
         },
         "glowing",
         {"Lantern/lyrics"}},
        {"a song renamed",
         [&] { models->items.rename(PackageRef::song(song("Meadow").id()), "Prairie"); },
         "prairie",
         {"Prairie/title"}},
        {"a song added",
         [&] { models->items.newSong(m.snapshot().projects.front().id(), std::nullopt); },
         "new song",
         {"New Song/title"}},
        {"a song deleted",
         [&] { models->items.moveToRecentlyDeleted(PackageRef::song(song("Harbour").id())); },
         "harbour",
         {}},
        {"a header edited",
         [&] {
             models->records.changeSong(song("Prairie").id(),
                                        [](SongMeta& meta) { meta.title = "Steppe"; });
         },
         "steppe",
         {"Steppe/title"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        settle();
        EXPECT_FALSE(m.errorMessage());
        EXPECT_EQ(hits(change.query), change.expected);
    }
}

}  // namespace
