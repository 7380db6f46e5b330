// The library operations of the views on a real library folder: creating, renaming,
// moving and deleting items, cover art and its caches, section files and the corkboard,
// takes and the Inbox.

#include <QSignalSpy>

#include "app/library/SectionFileRead.h"
#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/Inbox.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongTakes.h"

using namespace cadrillo;
using testsupport::AppModelTest;
using testsupport::onePixelPNG;
using testsupport::writePPM;

namespace {

// Drives the library models against a real folder on disk and compares the snapshot they publish
// with the files underneath. SetUp builds and opens one small library; a test then calls a model,
// lets settle() run the work to its end and looks at the result. The lookup helpers return
// references into the current snapshot, so an item is looked up again after an operation, or held
// by its id. Changes made straight in the folder, past the models, are followed by
// loadLibraryNow() where the models have to know of them before the next step.
class Items : public AppModelTest {
  public:
    // "Band" with the album "Record" (songs "One" and "Two") and the unsorted song "Loose".
    void SetUp() override { build(dir / "Lib"); }

    // Writes the folders first and opens them with new models afterwards, so a test can call it
    // again with another folder and start afresh. The false given to open() means the folder is
    // not stored as the one to open next time.
    void build(const fs::path& folder) {
        Library library = makeLibrary(folder);
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        const fs::path record = folders.createAlbum("Record", band);
        folders.createSong("One", band, record);
        folders.createSong("Two", band, record);
        folders.createSong("Loose", band, std::nullopt);
        // Drops the models of an earlier build before new ones are made, so no selection, message
        // or open library carries over into the next case.
        models.reset();
        makeModel();
        await(models->opening.open(folder, false));
    }

    AppModel& m() { return *model; }
    // Needs a library with at least one project, since front() on an empty list is undefined. A
    // test that adds a project relies on "Band" staying first.
    const ProjectNode& band() { return m().snapshot().projects.front(); }
    // Needs an album in the first project. Once the album is in Recently Deleted this must not be
    // called, so tests take its reference beforehand.
    const AlbumNode& record() { return band().albums.front(); }
    // Looks through album songs and unsorted songs alike and returns the first match. A title that
    // is not there throws, so a mistake in a test ends it with the title named rather than with a
    // null pointer.
    const SongNode& songNamed(std::string_view title) {
        for (const SongNode* song : m().snapshot().allSongs())
            if (song->title() == title) return *song;
        throw std::runtime_error("no song " + std::string(title));
    }
    // The id is a copy and stays the same when a song is renamed or moved, which makes it the
    // right thing to hold across operations.
    UUID songID(std::string_view title) { return songNamed(title).id(); }
    // Keeps the order of the nodes, so comparing its result checks the track order as well as the
    // titles.
    std::vector<std::string> titles(const std::vector<SongNode>& songs) {
        std::vector<std::string> out;
        for (const SongNode& song : songs)
            out.push_back(song.title());
        return out;
    }
    // Needs an open library, as the result is dereferenced unchecked. The copy lets a test change
    // the stored folder without going through the models.
    Library library() { return *m().library(); }
};

// Follows a project, an album and a song through creation. For each the selection moves to the new
// item, and for the project and the song justCreatedID is checked to name it too.
TEST_F(Items, CreatingSelectsTheNewItemAndOpensItsTitle) {
    models->items.newProject();
    settle();
    // Points into the snapshot, so it is used before the next operation replaces what it points
    // to.
    const ProjectNode* created = nullptr;
    for (const ProjectNode& project : m().snapshot().projects)
        if (project.title() == "New Project") created = &project;
    // Stops the test here if no project got the title, because the next lines dereference the
    // pointer.
    ASSERT_TRUE(created);
    EXPECT_EQ(models->selection.justCreatedID(), created->id());
    EXPECT_EQ(models->selection.selection(), SidebarItem::project(created->id()));

    models->items.newAlbum(band().id());
    settle();
    ASSERT_EQ(band().albums.size(), 2u);
    // The new album may sort before or after "Record", so it is picked by its title. If neither
    // end has that title, the check below fails.
    const AlbumNode& album =
        band().albums.back().title() == "New Album" ? band().albums.back() : band().albums.front();
    EXPECT_EQ(album.title(), "New Album");
    EXPECT_EQ(models->selection.selection(), SidebarItem::album(album.id()));

    // With an album given, the new song goes to the end of its tracks: One, Two, New Song.
    models->items.newSong(band().id(), record().id());
    settle();
    EXPECT_EQ(titles(record().songs), (std::vector<std::string>{"One", "Two", "New Song"}));
    EXPECT_EQ(models->selection.selection(), SidebarItem::song(record().songs.back().id()));
    EXPECT_EQ(models->selection.justCreatedID(), record().songs.back().id());

    // An album that left the library puts the song among the unsorted ones.
    models->items.newSong(band().id(), UUID::random());
    settle();
    EXPECT_EQ(titles(band().unsorted), (std::vector<std::string>{"Loose", "New Song"}));

    // An item that is not in the library does nothing and shows nothing.
    models->items.newAlbum(UUID::random());
    settle();
    EXPECT_FALSE(m().errorMessage());
}

// Goes through selections that say less and less about a place: a part of an album's song, the
// unsorted songs, the Inbox, and a set list in a library without projects.
TEST_F(Items, NewSongGoesWhereTheSelectionIs) {
    // No part has this id. The place is found from the song in the selection, so the album grows
    // from two songs to three.
    const UUID partID = UUID::random();
    models->selection.setSelection(SidebarItem::part(songID("One"), partID));
    models->items.newSongForSelection();
    settle();
    EXPECT_EQ(record().songs.size(), 3u);

    models->selection.setSelection(SidebarItem::unsorted(band().id()));
    models->items.newSongForSelection();
    settle();
    EXPECT_EQ(band().unsorted.size(), 2u);

    // The Inbox belongs to no project, and the song still lands among the unsorted ones of "Band",
    // the one project there is: two become three.
    models->selection.setSelection(SidebarItem::inbox());
    models->items.newSongForSelection();
    settle();
    EXPECT_EQ(band().unsorted.size(), 3u);

    // With a set list selected and no project at all, a project is made and no song.
    models.reset();
    makeLibrary(dir / "Empty");
    AppModel& empty = makeModel();
    await(models->opening.open(dir / "Empty", false));
    models->selection.setSelection(SidebarItem::setList("Gig.setlist"));
    models->items.newSongForSelection();
    settle();
    // An assertion rather than an expectation, since front() below needs the project to exist.
    ASSERT_EQ(empty.snapshot().projects.size(), 1u);
    const ProjectNode& made = empty.snapshot().projects.front();
    EXPECT_EQ(made.title(), "New Project");
    EXPECT_TRUE(made.unsorted.empty());
    EXPECT_EQ(models->selection.selection(), SidebarItem::project(made.id()));
    EXPECT_EQ(models->selection.justCreatedID(), made.id());
}

// A title of nothing but spaces, tabs and line ends leaves the old one in place without a message.
// Otherwise the white space at both ends is cut: "  Tight \n" becomes "Tight".
TEST_F(Items, RenamingTrimsTheTitleAndIgnoresABlankOne) {
    const UUID id = songID("Loose");
    models->items.rename(PackageRef::song(id), " \n \t");
    settle();
    EXPECT_EQ(m().snapshot().song(id)->title(), "Loose");
    models->items.rename(PackageRef::song(id), "  Tight \n");
    settle();
    EXPECT_EQ(m().snapshot().song(id)->title(), "Tight");
    // The folder takes the new title too, while the id stays, which is why the song is still found
    // by it.
    EXPECT_EQ(m().snapshot().song(id)->url.filename(), "Tight.cwso");
    EXPECT_FALSE(m().errorMessage());
}

// From One, Two and position 1, the songs take places 1, 2 and 3 and push Two to the end. The
// unknown id between them is skipped and uses up no place, so no gap or error comes of it.
TEST_F(Items, MovedSongsLandOneAfterAnotherFromThePosition) {
    Library lib = library();
    PackageFolders folders(lib);
    folders.createSong("Three", band().url, std::nullopt);
    folders.createSong("Four", band().url, std::nullopt);
    // The two songs were made straight in the folder. Without this load songID() would throw for
    // them.
    loadLibraryNow(m());
    models->items.moveSongs({songID("Loose"), UUID::random(), songID("Three"), songID("Four")},
                            band().id(), record().id(), 1);
    settle();
    EXPECT_EQ(titles(record().songs),
              (std::vector<std::string>{"One", "Loose", "Three", "Four", "Two"}));
    EXPECT_TRUE(band().unsorted.empty());

    // The order is given as the complete list of the album's ids, here the two original songs with
    // the others left out; Two then comes first.
    models->items.setTrackOrder(record().id(), {songID("Two"), songID("One")});
    settle();
    EXPECT_EQ(titles(record().songs).front(), "Two");
}

// A rename or a move shows the new places before any load ends, so nothing is made from
// the old paths meanwhile; the load in the background then agrees.
TEST_F(Items, RenamedAndMovedFoldersAreShownAtOnceWithoutAWaitedLoad) {
    // Counts loads that have ended. It has to be 0 after both changes, which proves that the
    // snapshot was changed by the operations themselves and not by a load.
    int loads = 0;
    QObject::connect(model, &AppModel::loaded, [&] { ++loads; });
    models->items.rename(PackageRef::album(record().id()), "Vinyl");
    // No settle() stands between the rename and this check, and adding one would take away what
    // the test is for.
    EXPECT_EQ(record().title(), "Vinyl");
    EXPECT_EQ(record().url.filename(), "Vinyl.cwal");
    // Renaming the album moves the folders inside it, so each song's path has to follow. Both the
    // path in the snapshot and the song file on disk are checked, as either could lag behind the
    // other.
    for (const SongNode& song : record().songs) {
        EXPECT_EQ(song.url.parent_path(), record().url) << song.title();
        EXPECT_TRUE(fs::exists(song.url / LibraryLayout::songFileName)) << song.title();
    }
    const UUID loose = songID("Loose");
    models->items.moveSongs({loose}, band().id(), record().id(), 0);
    EXPECT_EQ(titles(record().songs), (std::vector<std::string>{"Loose", "One", "Two"}));
    EXPECT_TRUE(band().unsorted.empty());
    EXPECT_EQ(m().snapshot().song(loose)->url.parent_path(), record().url);
    EXPECT_TRUE(fs::exists(m().snapshot().song(loose)->url / LibraryLayout::songFileName));
    EXPECT_EQ(loads, 0);
    // The paths as the operations left them, kept in order to be compared with those the
    // background load finds.
    std::vector<fs::path> shown;
    for (const SongNode* song : m().snapshot().allSongs())
        shown.push_back(song->url);
    settle();
    // How many loads the two changes cause is left open; at least one has to have ended for the
    // comparison below to mean anything.
    EXPECT_GE(loads, 1);
    std::vector<fs::path> loaded;
    for (const SongNode* song : m().snapshot().allSongs())
        loaded.push_back(song->url);
    // Compares the order of the songs as well as their paths, so a load that sorted them otherwise
    // would fail here.
    EXPECT_EQ(loaded, shown);
    EXPECT_EQ(titles(record().songs), (std::vector<std::string>{"Loose", "One", "Two"}));
}

// Each case selects something, deletes the album or the whole project and checks whether the
// selection is gone. It is cleared when it is the item itself or lies inside it, and kept when it
// lies elsewhere.
TEST_F(Items, MovingToRecentlyDeletedClearsASelectionInsideTheItem) {
    struct Case {
        const char* what;
        bool project;  // else the album
        // A function and not a value, because the ids exist only after build() has made the
        // library of that case.
        std::function<SidebarItem(Items&)> selection;
        bool cleared;
    };
    const std::vector<Case> cases{
        {"album, a part of its song", false,
         [](Items& t) { return SidebarItem::part(t.songID("One"), UUID::random()); }, true},
        {"album, its song", false, [](Items& t) { return SidebarItem::song(t.songID("Two")); },
         true},
        {"album, itself", false, [](Items& t) { return SidebarItem::album(t.record().id()); },
         true},
        {"album, a song elsewhere", false,
         [](Items& t) { return SidebarItem::song(t.songID("Loose")); }, false},
        {"project, its unsorted songs", true,
         [](Items& t) { return SidebarItem::unsorted(t.band().id()); }, true},
        {"project, its album", true, [](Items& t) { return SidebarItem::album(t.record().id()); },
         true},
        {"project, a song of its album", true,
         [](Items& t) { return SidebarItem::song(t.songID("One")); }, true},
        {"project, the inbox", true, [](Items&) { return SidebarItem::inbox(); }, false},
    };
    // Numbers the folders, "Lib 1" to "Lib 8", so that no case meets what an earlier one deleted.
    int built = 0;
    for (const Case& c : cases) {
        build(dir / ("Lib " + std::to_string(++built)));
        const SidebarItem selected = c.selection(*this);
        models->selection.setSelection(selected);
        // Taken before the deletion, since band() or record() would no longer find the item
        // afterwards.
        const PackageRef ref =
            c.project ? PackageRef::project(band().id()) : PackageRef::album(record().id());
        models->items.moveToRecentlyDeleted(ref);
        settle();
        EXPECT_FALSE(m().url(ref)) << c.what;
        // One comparison covers both outcomes: a value is left exactly when the case says the
        // selection is not cleared.
        EXPECT_EQ(models->selection.selection().has_value(), !c.cleared) << c.what;
    }
}

// A deletion that fails must leave things as they were: the selection inside the album stays, and
// the album is still found in the library.
TEST_F(Items, AFailedMoveToRecentlyDeletedKeepsTheSelection) {
    const SidebarItem selected = SidebarItem::song(songID("One"));
    models->selection.setSelection(selected);
    // A plain file takes the folder's place, so nothing can be moved into it. This fails whatever
    // rights the test runs with, unlike a folder made read-only.
    fs::remove_all(dir / "Lib" / "Recently Deleted");
    writeFile(dir / "Lib" / "Recently Deleted", "not a folder");
    models->items.moveToRecentlyDeleted(PackageRef::album(record().id()));
    settle();
    EXPECT_TRUE(m().errorMessage());
    EXPECT_EQ(models->selection.selection(), selected);
    EXPECT_TRUE(m().url(PackageRef::album(record().id())));
}

// The art name in a song's record is text that could hold a path. The test stores names that lead
// out of the song's folder and goes through showing, replacing and removing the art, checking each
// time that the files outside are untouched.
TEST_F(Items, ArtNamedOutsideTheSongNeverRemovesAnythingOutsideIt) {
    // With the song's folder lying directly in the project, "../x" leads to this file and
    // "../../x" to the one made next, at the top of the library.
    const fs::path outside = dir / "Lib" / "Band.cwpr" / "x";
    writeFile(outside, "keep me");
    writeFile(dir / "Lib" / "x", "keep me too");
    // A copy, because its url is still needed when a load has replaced the snapshot.
    const SongNode loose = songNamed("Loose");
    const UUID id = loose.id();
    Library lib = library();
    // Written straight into the stored record, as setArt() would choose the name itself.
    lib.updateMeta<SongMeta>(loose.url, [](SongMeta& meta) { meta.artFile = "../x"; });
    loadLibraryNow(m());

    // The picture it names is none of the song's.
    EXPECT_FALSE(m().snapshot().artURLForSong(id));

    // Setting new art replaces the stored name but leaves the file it named.
    writeFile(dir / "cover.png", onePixelPNG);
    // Takes a picture from outside the library. The song ends up with "art.png" as its art name,
    // and the file "../x" named before is not treated as old art to delete.
    models->items.setArt(PackageRef::song(id), dir / "cover.png");
    settle();
    EXPECT_FALSE(m().errorMessage()) << m().errorMessage()->toStdString();
    EXPECT_EQ(m().snapshot().song(id)->meta.artFile, "art.png");
    // Comparing the contents shows that the file was neither removed nor written over.
    EXPECT_EQ(readFile(outside), "keep me");

    // And removing art named that way clears the record and removes nothing outside.
    lib.updateMeta<SongMeta>(m().snapshot().song(id)->url,
                             [](SongMeta& meta) { meta.artFile = "../../x"; });
    loadLibraryNow(m());
    models->items.removeArt(PackageRef::song(id));
    settle();
    EXPECT_FALSE(m().snapshot().song(id)->meta.artFile);
    EXPECT_EQ(readFile(outside), "keep me");
    EXPECT_EQ(readFile(dir / "Lib" / "x"), "keep me too");
    // The record no longer named "art.png" when the art was removed, so that file stays in the
    // song's folder.
    EXPECT_TRUE(fs::exists(m().snapshot().song(id)->url / "art.png"));

    // A file that is no image is refused with the library's message.
    writeFile(dir / "notes.txt", "words");
    models->items.setArt(PackageRef::song(id), dir / "notes.txt");
    settle();
    ASSERT_TRUE(m().errorMessage());
    EXPECT_EQ(m().errorMessage()->toStdString(), LibraryError::notAnImage("notes.txt").what());
}

// The image loader counts how often it decodes. Asking for the accent and the picture of one file
// shares a single decode, kept for as long as the file's modification date stays the same.
TEST_F(Items, ArtIsDecodedAndItsAccentFoundOncePerFileVersion) {
    const fs::path grey = dir / "grey.ppm";
    // An even grey has no hue to take an accent from, so the theme's accent is the answer.
    writePPM(grey, 8, 8, {0.5, 0.5, 0.5});
    EXPECT_EQ(models->art.accentColor(grey), RGBColor::themeAccent());
    EXPECT_EQ(models->art.accentColor(grey), RGBColor::themeAccent());
    EXPECT_EQ(images->loads(), 1);
    // The picture comes from the decode made for the accent; the count stays at 1.
    EXPECT_EQ(models->art.artImage(grey)->width(), 8);
    EXPECT_EQ(images->loads(), 1);

    // A new modification date is a new version.
    fs::last_write_time(grey, fs::last_write_time(grey) - std::chrono::hours(1));
    models->art.accentColor(grey);
    EXPECT_EQ(images->loads(), 2);

    const fs::path red = dir / "red.ppm";
    writePPM(red, 30, 10, {0.9, 0.1, 0.1});
    const RGBColor accent = models->art.accentColor(red);
    EXPECT_NE(accent, RGBColor::themeAccent());
    EXPECT_GT(accent.red, accent.green);
    // The accent is drawn on the theme's background, so it has to reach a contrast of 4.5 with it,
    // while the check above makes sure that it is still more red than green.
    EXPECT_GE(RGBColor::contrastRatio(accent, RGBColor::themeBackground()), 4.5);

    // An unreadable file has no picture and is tried again each time.
    const fs::path broken = dir / "broken.ppm";
    writeFile(broken, "P6 garbage");
    // Counted from here, so the check does not depend on the number of decodes above.
    const int before = images->loads();
    EXPECT_FALSE(models->art.artImage(broken));
    EXPECT_FALSE(models->art.artImage(broken));
    // Two requests make two attempts: a failure is not kept, so a file that becomes readable later
    // gets its picture.
    EXPECT_EQ(images->loads(), before + 2);
    // A file that does not exist gives the theme's accent, just as a picture without a hue does.
    EXPECT_EQ(models->art.accentColor(dir / "missing.ppm"), RGBColor::themeAccent());
    EXPECT_FALSE(models->art.artImage(std::nullopt));
}

TEST_F(Items, SectionFilesLoadArriveOrFail) {
    // Each read is made at once and on the pool, which a card's read goes to; both answer
    // alike.
    const auto load = [&](std::string_view file, const PackageRef& ref) {
        // Filled by the callback through a reference, so settle() has to run before this goes out
        // of scope.
        std::optional<SectionLoad> later;
        // The answer is tied to this object's life. It has to stay until settle() has delivered
        // it.
        QObject asker;
        SectionFileRead::later(m(), models->cloudFiles, models->texts, std::string(file), ref,
                               &asker, [&](SectionLoad read) { later = std::move(read); });
        // Checked before the event loop has run. An answer given inside the call would reach a
        // card that is not ready for it yet.
        EXPECT_FALSE(later) << "a read on the pool answers on the main thread, later";
        settle();
        const SectionLoad now = models->texts.loadSectionFile(file, ref);
        EXPECT_EQ(later, now) << file;
        return now;
    };
    const SongNode one = songNamed("One");
    const PackageRef ref = PackageRef::song(one.id());
    // The test has written no notes, and the answer is an empty text and not a failure.
    EXPECT_EQ(load("notes.md", ref), SectionLoad::loaded(""));
    writeFile(one.url / "lyrics.md", "Hello\n");
    EXPECT_EQ(load("lyrics.md", ref), SectionLoad::loaded("Hello\n"));

    // Arriving files are named relative to the library's root, with the song's folder in front.
    const std::string path = *m().library()->relativePath(one.url);
    models->cloudFiles.setSyncArriving(
        ArrivingFiles::fromPaths(std::vector<std::string>{path + "/notes.md"}));
    EXPECT_EQ(load("notes.md", ref), SectionLoad::arriving());
    // Ends the arrival, so that it does not colour the cases below.
    models->cloudFiles.setSyncArriving({});

    // Bytes that are no text: the library's message, and one log line naming the file for
    // each read.
    writeFile(one.url / "chords.md", "\xff\xfe\xfd");
    const auto logged = log().size();
    const SectionLoad failed = load("chords.md", ref);
    EXPECT_EQ(failed, SectionLoad::failed(LibraryError::unreadableText("chords.md").what()));
    // The helper reads twice, once on the pool and once directly, hence two lines.
    ASSERT_EQ(log().size(), logged + 2);
    EXPECT_EQ(log().back(), std::string("Cadrillo error: ") +
                                LibraryError::unreadableText("chords.md").what() + " (chords.md)");

    // A song sync has not delivered yet waits while the first pass runs.
    const PackageRef missing = PackageRef::song(UUID::random());
    EXPECT_EQ(load("lyrics.md", missing),
              SectionLoad::failed("This item isn't in the library any more."));
    // The id is as unknown as before. What changes the answer from failed to arriving is that the
    // first pass is running, since the song may still come with it.
    models->cloudFiles.setCloudFirstSyncRunning(true);
    EXPECT_EQ(load("lyrics.md", missing), SectionLoad::arriving());
}

// Asks for a song that exists and for one that does not, because an answer that needs no file read
// could take another way and must be dropped just the same.
TEST_F(Items, AReadForACardThatIsGoneIsDropped) {
    const SongNode one = songNamed("One");
    writeFile(one.url / "lyrics.md", "Hello\n");
    bool answered = false;
    for (const PackageRef& ref : {PackageRef::song(one.id()), PackageRef::song(UUID::random())}) {
        auto asker = std::make_unique<QObject>();
        SectionFileRead::later(m(), models->cloudFiles, models->texts, "lyrics.md", ref,
                               asker.get(), [&](SectionLoad) { answered = true; });
        // Destroyed before the event loop runs, so the read is finished or under way with nobody
        // left to receive it.
        asker.reset();
        settle();
    }
    EXPECT_FALSE(answered);
}

TEST_F(Items, CorkboardChangesAreMadeOnTheStoredRecord) {
    const UUID id = songID("One");
    // The numbers are the card's place, 300 and 40, and its size, 400 by 300. A song without a
    // corkboard gets one through this, switched on.
    models->corkboard.setCardFrame("lyrics", id, 300, 40, 400, 300);
    settle();
    const SongNode one = *m().snapshot().song(id);
    ASSERT_TRUE(one.meta.corkboard);
    EXPECT_TRUE(one.meta.corkboard->on);
    EXPECT_EQ(one.meta.corkboard->cards.at("lyrics").width, 400);
    // Reads the record from disk again, to show that the snapshot and the stored corkboard agree.
    const auto stored = library().readMeta<SongMeta>(one.url).meta;
    EXPECT_EQ(stored.corkboard, one.meta.corkboard);

    models->corkboard.setCorkboardOn(false, id);
    settle();
    EXPECT_FALSE(m().snapshot().song(id)->meta.corkboard->on);
    models->corkboard.arrangeCorkboard(id, CorkboardLayout::SortOrder::name);
    settle();
    models->corkboard.tidyCorkboard(id);
    settle();
    EXPECT_FALSE(m().errorMessage());

    // A song whose folder went meanwhile: nothing happens and nothing shows.
    const UUID two = songID("Two");
    // Removed behind the model's back and then loaded, so the id was valid a moment ago. The
    // random id further down was never known; both are passed over silently.
    fs::remove_all(m().snapshot().song(two)->url);
    loadLibraryNow(m());
    models->corkboard.setCardFrame("lyrics", two, 0, 0, 300, 200);
    settle();
    EXPECT_FALSE(m().errorMessage());
    models->corkboard.setCardFrame("lyrics", UUID::random(), 0, 0, 300, 200);
    settle();
    EXPECT_FALSE(m().errorMessage());
}

// Starts from a take that is only a file, gives it a record, then imports and deletes. The import
// works on a list and reports each refused file without giving up the others.
TEST_F(Items, TakesAreChangedImportedAndDeleted) {
    const UUID id = songID("One");
    const fs::path folder = songNamed("One").url;
    writeFile(folder / "takes" / "Jam.m4a", "audio");
    loadLibraryNow(m());
    const auto takes = m().snapshot().song(id)->takes();
    ASSERT_EQ(takes.size(), 1u);
    // A take file without a record gets its record, with the change.
    models->takes.updateTake(takes[0].id, id, [](Take& take) { take.title = "Best Jam"; });
    settle();
    const auto stored = library().readMeta<SongMeta>(folder).meta.takes;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, "Best Jam");

    // Of three files the second is refused: two takes, one reload, one line.
    writeFile(dir / "a.wav", "RIFF");
    writeFile(dir / "b.txt", "text");
    writeFile(dir / "c.mp3", "ID3");
    // Made after the earlier changes have settled, so it counts the import's snapshots alone.
    QSignalSpy snapshots(model, &AppModel::snapshotChanged);
    const auto imported =
        models->takes.importTakes({dir / "a.wav", dir / "b.txt", dir / "c.mp3"}, id);
    settle();
    ASSERT_EQ(imported.size(), 2u);
    // The title is the file's name without its extension.
    EXPECT_EQ(imported[0].title, "a");
    EXPECT_EQ(imported[1].title, "c");
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_EQ(m().errorMessage(), QString::fromStdString(LibraryError::notAudio("b.txt").what()));

    // Cleared first, so that the lines counted below come from the next import.
    m().setErrorMessage(std::nullopt);
    EXPECT_TRUE(models->takes.importTakes({dir / "b.txt", dir / "d.doc"}, id).empty());
    settle();
    // Two refused files give one message with two lines.
    EXPECT_EQ(m().errorMessage()->split('\n').size(), 2);
    // A song that is not in the library takes no files, and the result is empty rather than an
    // error thrown.
    EXPECT_TRUE(models->takes.importTakes({dir / "a.wav"}, UUID::random()).empty());
    settle();

    models->takes.deleteTake(imported[0], id);
    settle();
    EXPECT_FALSE(fs::exists(m().snapshot().song(id)->url / "takes" / imported[0].file));
}

// Each song keeps its deleted takes as steps, last deleted first back; a new deletion
// drops what Redo would delete again; a take no longer in Recently Deleted can't come
// back, which is said, and its step goes.
TEST_F(Items, DeletedTakesComeBackLastFirstAndOneGoneForGoodIsSaid) {
    const UUID id = songID("One");
    const fs::path folder = songNamed("One").url;
    for (const char* name : {"Jam.m4a", "Riff.m4a"})
        writeFile(folder / "takes" / name, name);
    loadLibraryNow(m());
    const auto takes = m().snapshot().song(id)->takes();
    ASSERT_EQ(takes.size(), 2u);
    // Looks at the disk and not at the snapshot, so it tells whether the file itself came back.
    const auto present = [&](const Take& take) { return fs::exists(folder / "takes" / take.file); };
    EXPECT_FALSE(models->takes.undoName(id));

    // Both deletions are asked for before either has settled; the steps still keep their order,
    // first takes[0] and then takes[1].
    models->takes.deleteTake(takes[0], id);
    models->takes.deleteTake(takes[1], id);
    settle();
    EXPECT_EQ(models->takes.undoName(id), "Delete Take");
    EXPECT_FALSE(models->takes.undoName(songID("Two"))) << "the steps are the song's";
    models->takes.undoDelete(id);
    settle();
    EXPECT_TRUE(present(takes[1]));
    EXPECT_FALSE(present(takes[0]));
    EXPECT_EQ(models->takes.redoName(id), "Delete Take");
    // Deletes the take just brought back. The steps are two again, and the Redo left by the undo
    // is dropped.
    models->takes.deleteTake(takes[1], id);
    settle();
    EXPECT_FALSE(models->takes.redoName(id)) << "a new deletion ends what Redo did again";

    Library lib = library();
    // Emptied straight in the folder, so the song's steps still name files that are gone.
    RecentlyDeleted(lib).emptyRecentlyDeleted();
    m().setErrorMessage(std::nullopt);
    models->takes.undoDelete(id);
    settle();
    EXPECT_EQ(m().errorMessage(),
              QString::fromUtf8("\u201CRiff\u201D can't come back: it's no longer in Recently "
                                "Deleted."));
    // That step's file is gone as well, but a step is dropped only when its undo is tried.
    EXPECT_EQ(models->takes.undoName(id), "Delete Take") << "the first deletion's step is left";
    // An undo that brought nothing back leaves nothing to redo.
    EXPECT_FALSE(models->takes.redoName(id));
}

TEST_F(Items, FilingAnInboxRecordingThatIsGoneShowsTheMessageAndReloads) {
    Library lib = library();
    writeFile(dir / "idea.m4a", "audio");
    const InboxItem item = Inbox(lib).copyToInbox(dir / "idea.m4a", "Idea");
    loadLibraryNow(m());
    ASSERT_EQ(m().snapshot().inbox.size(), 1u);
    // Removed after the load, so the snapshot still lists a recording whose file is gone when it
    // is filed.
    fs::remove(dir / "Lib" / "Inbox" / item.file);
    models->takes.fileInboxItem(item, songID("One"));
    settle();
    ASSERT_TRUE(m().errorMessage());
    EXPECT_EQ(m().errorMessage()->toStdString(), LibraryError::inboxItemGone("Idea").what());
    // The list is right again without a load asked for by the test; filing had one made after the
    // failure.
    EXPECT_TRUE(m().snapshot().inbox.empty());

    // The first copy left the source file in place, so it serves again. No load follows this time:
    // filing works from the item it is given.
    const InboxItem second = Inbox(lib).copyToInbox(dir / "idea.m4a", "Second");
    models->takes.fileInboxItem(second, songID("Two"));
    settle();
    EXPECT_EQ(m().snapshot().song(songID("Two"))->takes().size(), 1u);
}

}  // namespace
