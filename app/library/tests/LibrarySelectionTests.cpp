// What follows the sidebar's selection over a real library folder: the art accent and
// the window ground, the page tone's change notices, the search over the cached index,
// and removing a custom section.

#include <QSignalSpy>

#include "app/base/ThemeTone.h"
#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"

using namespace cadrillo;
using testsupport::AppModelTest;
using testsupport::onePixelPNG;

namespace {

// Every test starts from a small library built on disk, opened in a model and given album art. The
// tests then drive models->selection and read back its answers. A test that changes files calls
// loadLibraryNow and settle before it looks at the snapshot again. band() and record() take the
// front of their lists, which holds because SetUp makes exactly one project with one album.
class Selection : public AppModelTest {
  protected:
    // "Band" with the album "Record" (song "One", art on the album) and the unsorted
    // song "Loose" without art.
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        const fs::path album = folders.createAlbum("Record", band);
        folders.createSong("One", band, album);
        folders.createSong("Loose", band, std::nullopt);
        AppModel& m = makeModel();
        // The open has to finish first, since record() below reads the album's id from the loaded
        // snapshot.
        await(models->opening.open(dir / "Lib", false));
        writeFile(dir / "cover.png", onePixelPNG);
        models->items.setArt(PackageRef::album(record().id()), dir / "cover.png");
        settle();
        ASSERT_FALSE(m.errorMessage());
    }
    // The tone is one object shared by the whole process. Without this reset, a test that stops
    // while it is neutral would pass that state to the next one, and ToneNotifiesOnlyOnChange
    // begins by expecting false.
    ~Selection() override { ThemeTone::shared().setNeutral(false); }

    AppModel& m() { return *model; }
    const ProjectNode& band() { return m().snapshot().projects.front(); }
    const AlbumNode& record() { return band().albums.front(); }
    // Returns the first song with that title and throws when there is none, so a mistyped title
    // fails the test instead of running it on a wrong id.
    UUID song(std::string_view title) {
        for (const SongNode* node : m().snapshot().allSongs())
            if (node->title() == title) return node->id();
        throw std::runtime_error("no song");
    }
};

TEST_F(Selection, ArtAccentAndGroundFollowTheSelection) {
    struct Case {
        const char* name;
        std::optional<SidebarItem> selection;
        bool art;
    };
    // Album art reaches upwards to the project and its unsorted page, and downwards to the album's
    // songs and their parts. "Loose" sits in the same project and still has none. The part's id is
    // random, so the answer can only come from the song.
    const std::vector<Case> cases{
        {"album with art", SidebarItem::album(record().id()), true},
        {"song of that album", SidebarItem::song(song("One")), true},
        {"part of that song", SidebarItem::part(song("One"), UUID::random()), true},
        {"project whose album has art", SidebarItem::project(band().id()), true},
        {"its unsorted songs", SidebarItem::unsorted(band().id()), true},
        {"song without art", SidebarItem::song(song("Loose")), false},
        {"set list", SidebarItem::setList("Gig.setlist"), false},
        {"recently deleted", SidebarItem::recentlyDeleted(), false},
        {"inbox", SidebarItem::inbox(), false},
        {"nothing", std::nullopt, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        models->selection.setSelection(test.selection);
        EXPECT_EQ(models->selection.sidebarArt().has_value(), test.art);
        // Art whose colours give no accent still counts: the default accent.
        if (test.art) {
            EXPECT_EQ(*models->selection.sidebarArt(), RGBColor::themeAccent());
        }
        EXPECT_EQ(models->selection.pageBackground(),
                  test.art ? LibrarySelection::neutralGround() : RGBColor::themeBackground());
        // A neutral tone wins over the selection, so the ground is the neutral one even in the
        // cases without art. It is switched back at once because the next case first checks the
        // ground that the selection alone gives.
        ThemeTone::shared().setNeutral(true);
        EXPECT_EQ(models->selection.pageBackground(), LibrarySelection::neutralGround());
        ThemeTone::shared().setNeutral(false);
    }
    EXPECT_EQ(LibrarySelection::neutralGround(), (RGBColor{0.047, 0.047, 0.047}));
}

TEST_F(Selection, ToneNotifiesOnlyOnChange) {
    ThemeTone& tone = ThemeTone::shared();
    EXPECT_FALSE(tone.neutral());
    // The spy is attached while the tone is false, so its count runs 0 after setting false again,
    // 1 after setting true twice, and 2 after going back to false.
    QSignalSpy changes(&tone, &ThemeTone::neutralChanged);
    tone.setNeutral(false);
    EXPECT_EQ(changes.count(), 0);
    tone.setNeutral(true);
    tone.setNeutral(true);
    EXPECT_EQ(changes.count(), 1);
    tone.setNeutral(false);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(Selection, SearchBuildsTheIndexOnlyForText) {
    // Each call starts a new search and waits for it, so the ASSERT and the EXPECT that follow
    // look at separate runs. The result tests false when the search gave no answer, which differs
    // from an answer with no hits.
    auto hits = [&] {
        const auto future = models->selection.searchResults();
        await(future);
        return future.result();
    };
    // Empty text is answered with an empty list and leaves no index behind. A single space below
    // already counts as text and has the index built.
    models->selection.setSearchText(QString());
    ASSERT_TRUE(hits());
    EXPECT_TRUE(hits()->empty());
    EXPECT_FALSE(models->selection.cachedSearchIndex());

    models->selection.setSearchText(QStringLiteral(" "));
    ASSERT_TRUE(hits());
    EXPECT_TRUE(models->selection.cachedSearchIndex());

    models->selection.setSearchText(QStringLiteral("Loose"));
    const auto found = hits();
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->empty());

    // A reload drops the index; the next query builds a new one.
    writeFile(dir / "Lib" / "touch.txt", "x");
    loadLibraryNow(m());
    settle();
    EXPECT_FALSE(models->selection.cachedSearchIndex());
}

TEST_F(Selection, WindowsOfHitsAreSlicesOfTheSearchAndFollowTheNewestSearch) {
    for (const char* title : {"One", "Loose"})
        writeFile(m().snapshot().song(song(title))->url / "lyrics.md", "o la la\n");
    loadLibraryNow(m());
    settle();
    models->selection.setSearchText(QStringLiteral("o"));
    const auto all = models->selection.searchResults();
    await(all);
    ASSERT_TRUE(all.result());
    // The full list is copied once, and every window below is compared with a slice of it.
    const std::vector<SearchIndex::Hit> hits = *all.result();
    ASSERT_EQ(hits.size(), 4u);
    auto window = [&](std::size_t first, std::size_t count) {
        return models->selection.searchResults(first, count);
    };
    // With four hits, {0, 2} and {2, 2} are full windows and {3, 5} reaches past the end, leaving
    // one hit. {4, 1} starts right at the end and gives no hits, but its total is still 4.
    for (const auto& [first, count] :
         std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {2, 2}, {3, 5}, {4, 1}}) {
        SCOPED_TRACE(first);
        const auto found = window(first, count);
        await(found);
        ASSERT_TRUE(found.result());
        EXPECT_EQ(found.result()->total, 4u);
        // Cuts the expected slice at the end of the list: for {3, 5} it is min(8, 4) = 4. The
        // slice is valid only while first is no larger than the number of hits.
        const std::size_t end = std::min(first + count, hits.size());
        EXPECT_EQ(found.result()->hits, std::vector(hits.begin() + first, hits.begin() + end));
    }

    // A later window belongs to the newest search: it never drops that search's first
    // window, and a new search drops it.
    const auto firstPage = window(0, 2);
    // Asked for before the first window is awaited, so both are under way together and both must
    // come back with a result.
    const auto nextPage = window(2, 2);
    await(firstPage);
    await(nextPage);
    EXPECT_TRUE(firstPage.result());
    EXPECT_TRUE(nextPage.result());
    // The same two windows in the other order. The one starting at 0 begins a new search, so the
    // one at 2 before it belongs to an older search. Awaiting it still ends, but without a result.
    const auto overtaken = window(2, 2);
    const auto newer = window(0, 2);
    await(overtaken);
    await(newer);
    EXPECT_FALSE(overtaken.result());
    EXPECT_TRUE(newer.result());
}

TEST_F(Selection, TheIndexWarmedAtTheStartIsTheOneTheFirstSearchUses) {
    // Warmed from a load that another replaces meanwhile: not taken as current.
    models->selection.warmSearchIndex();
    writeFile(dir / "Lib" / "touch.txt", "x");
    loadLibraryNow(m());
    settle();
    EXPECT_FALSE(models->selection.cachedSearchIndex());

    // A second model on the same folder starts without an index, so whatever is cached afterwards
    // comes from the warming.
    models.reset();
    makeModel();
    await(models->opening.open(dir / "Lib", false));
    models->selection.warmSearchIndex();
    // Asking twice in a row must still end in one complete index, which is compared below with one
    // built directly from the library and the snapshot.
    models->selection.warmSearchIndex();
    settle();
    const auto warmed = models->selection.cachedSearchIndex();
    ASSERT_TRUE(warmed);
    EXPECT_EQ(warmed->entries(), SearchIndex::build(*m().library(), m().snapshot()).entries());
    models->selection.setSearchText(QStringLiteral("Loose"));
    const auto found = models->selection.searchResults();
    await(found);
    ASSERT_TRUE(found.result());
    EXPECT_EQ(found.result()->size(), 1u);
    // The search has run by now, and the cached index still equals the warmed one.
    EXPECT_EQ(models->selection.cachedSearchIndex(), warmed);

    // After a load the index at hand is updated by the next search: nothing is warmed.
    writeFile(dir / "Lib" / "touch.txt", "y");
    loadLibraryNow(m());
    settle();
    models->selection.warmSearchIndex();
    settle();
    EXPECT_FALSE(models->selection.cachedSearchIndex());
}

TEST_F(Selection, RemovingACustomSectionReloadsAndReportsFailures) {
    const UUID id = song("Loose");
    // The path is copied because the reloads below replace the snapshot it comes from.
    const fs::path folder = m().snapshot().song(id)->url;
    writeFile(folder / "Bridge.md", "la la");
    Library library = *m().library();
    // The section is written straight to disk, both its text file and its entry in the song's
    // metadata. The model learns of it only through the load that follows.
    library.updateMeta<SongMeta>(folder, [](SongMeta& meta) {
        meta.customSections.push_back({"bridge-1", "Bridge", "Bridge.md"});
    });
    loadLibraryNow(m());
    settle();
    ASSERT_EQ(m().snapshot().song(id)->meta.customSections.size(), 1u);

    models->texts.removeCustomSection(id, "bridge-1");
    settle();
    // The snapshot is read only after a second round, as both the removal and the reload that
    // follows it must be over.
    settle();
    EXPECT_TRUE(m().snapshot().song(id)->meta.customSections.empty());
    EXPECT_FALSE(fs::exists(folder / "Bridge.md"));

    // An unknown song does nothing.
    models->texts.removeCustomSection(UUID::random(), "bridge-1");
    settle();
    EXPECT_FALSE(m().errorMessage());
}

}  // namespace
