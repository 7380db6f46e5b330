/*
 * Runs the store's file operations on real files, addressed by paths relative to the library, and
 * then checks the disk directly as well as through the store. Every test builds its own
 * StoreLibrary, so none depends on another. Refused operations go through expectFailure, which
 * wants one particular error, while the queries syncStamp and syncHasFile and the placeholder fill
 * answer such paths with nothing or false. SyncFolder, which keeps base copies under .sync/base,
 * is held to the same rules on paths and links. The last two tests cover the list of packages,
 * first which folders count and then how it follows changes between two calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/model/LibraryJSON.h"
#include "core/sync/SyncFolder.h"
#include "core/sync/SyncStore.h"
#include "core/sync/tests/SyncFixtures.h"

using namespace cadrillo;
using testsupport::readFile;
namespace fs = std::filesystem;

namespace {

// The base class is built before the member, so library exists by the time the store is made from
// it.
struct StoreLibrary : testsupport::SyncLibrary {
    SyncStore store{library};
};

// The operation fails with a file system error of that condition.
template <class Operation>
void expectFailure(Operation operation, std::errc condition, const std::string& what) {
    // Just file system errors are caught; an exception of another type leaves the helper and fails
    // the test. The code is compared with a portable condition, so the category in which the error
    // was raised does not matter.
    try {
        operation();
        ADD_FAILURE() << what << ": no error";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), condition) << what << ": " << error.what();
    }
}

// The smallest record that makes a package: a JSON object with nothing but its id.
std::string recordWithID(const UUID& id) {
    return makeLibraryJSONEncoder().encode(JSONValue(JSONObject{{"id", JSONValue(id.text())}}));
}

}  // namespace

// The first write also has to make both folders, since the library starts without them.
TEST(SyncStore, WriteReadStampAndHasFile) {
    StoreLibrary lib;
    // The odd 7 ms show that a date keeps its milliseconds on the way to the file and back: noon
    // that day is 1714564800 s, so the stamp must read 1714564800007.
    const Date modified =
        ISO8601::parse("2024-05-01T12:00:00Z").value() + std::chrono::milliseconds(7);
    lib.store.syncWrite("la la", "P.cwpr/S.cwso/lyrics.md", modified);
    EXPECT_EQ(readFile(lib.at("P.cwpr/S.cwso/lyrics.md")), "la la");
    EXPECT_EQ(lib.store.syncRead("P.cwpr/S.cwso/lyrics.md"), "la la");
    const auto stamp = lib.store.syncStamp("P.cwpr/S.cwso/lyrics.md");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 5);
    EXPECT_EQ(stamp->modifiedMilliseconds(), 1'714'564'800'007);
    EXPECT_TRUE(lib.store.syncHasFile("P.cwpr/S.cwso/lyrics.md"));

    // Shorter than the text before it, so bytes left over from "la la" would show in the next
    // read.
    lib.store.syncWrite("new", "P.cwpr/S.cwso/lyrics.md");
    EXPECT_EQ(lib.store.syncRead("P.cwpr/S.cwso/lyrics.md"), "new");

    // A missing file and a missing folder both read as nothing, not as an error.
    EXPECT_EQ(lib.store.syncRead("P.cwpr/S.cwso/notes.md"), std::nullopt);
    EXPECT_EQ(lib.store.syncRead("Q.cwpr/notes.md"), std::nullopt);
    EXPECT_EQ(lib.store.syncStamp("P.cwpr/S.cwso/notes.md"), std::nullopt);
    EXPECT_FALSE(lib.store.syncHasFile("P.cwpr/S.cwso/notes.md"));

    // A cloud placeholder stands for its file in existence tests.
    lib.put("P.cwpr/S.cwso/.chords.md.icloud", "");
    EXPECT_TRUE(lib.store.syncHasFile("P.cwpr/S.cwso/chords.md"));
    // The name exists but its bytes are not here. Reading throws instead of returning nothing, so
    // that a caller cannot take the file for deleted.
    EXPECT_THROW(lib.store.syncRead("P.cwpr/S.cwso/chords.md"), fs::filesystem_error);
}

TEST(SyncStore, StampRoundsToTheNearestMillisecond) {
    StoreLibrary lib;
    lib.put("a.md", "x");
    struct Case {
        std::int64_t seconds;
        long nanoseconds;
        std::int64_t ms;
    };
    // The nanoseconds count forward from the second, also before 1970. So -1 s and 500000 ns is
    // -999.5 ms, which goes to -1000: halves round away from zero. One nanosecond less is still
    // nearer to -1000, and -1 s with 999500000 ns is -0.5 ms, which gives -1.
    const Case cases[] = {{1'700'000'000, 499'999, 1'700'000'000'000},
                          {1'700'000'000, 500'000, 1'700'000'000'001},
                          {-1, 500'000, -1'000},
                          {-1, 499'999, -1'000},
                          {-1, 999'500'000, -1}};
    for (const auto& c : cases) {
        testsupport::setModified(lib.at("a.md"), c.seconds, c.nanoseconds);
        EXPECT_EQ(lib.store.syncStamp("a.md")->modifiedMilliseconds(), c.ms)
            << c.seconds << " " << c.nanoseconds;
    }
}

// The paths cover the notes folder in either case, a step up, an absolute path, an empty one, an
// empty part and a dot part. Several would lead to b.md if they were tidied up instead of refused.
TEST(SyncStore, UnsafePathsAreRefusedEverywhere) {
    StoreLibrary lib;
    lib.put("b.md", "b");
    // Making this object must not create .sync; the listing at the end of the test would show it.
    const SyncFolder notes(lib.library.root());
    for (const std::string path :
         {".SYNC/state.json", ".sync/state.json", "a/../b.md", "/b.md", "", "a//b.md", "./b.md"}) {
        SCOPED_TRACE(path);
        const auto invalid = std::errc::invalid_argument;
        expectFailure([&] { lib.store.syncRead(path); }, invalid, "syncRead");
        expectFailure([&] { lib.store.syncWrite("x", path); }, invalid, "syncWrite");
        expectFailure([&] { lib.store.syncRemove(path); }, invalid, "syncRemove");
        // A move is tried with the bad path on either side, the other side being valid, so the
        // error can come from the bad one alone.
        expectFailure([&] { lib.store.syncMove(path, "c.md"); }, invalid, "syncMove from");
        expectFailure([&] { lib.store.syncMove("b.md", path); }, invalid, "syncMove to");
        // These three report a bad path by their result and do not throw.
        EXPECT_FALSE(lib.store.syncFillPlaceholder("x", path));
        EXPECT_EQ(lib.store.syncStamp(path), std::nullopt);
        EXPECT_FALSE(lib.store.syncHasFile(path));
        expectFailure([&] { notes.writeBase(path, "x"); }, invalid, "writeBase");
        expectFailure([&] { notes.readBase(path); }, invalid, "readBase");
        expectFailure([&] { notes.removeBase(path); }, invalid, "removeBase");
        expectFailure([&] { notes.moveBase(path, "c.md"); }, invalid, "moveBase");
    }
    // Neither c.md, a .sync folder nor the folder "a" may have appeared, so a refusal has to come
    // before anything is created.
    EXPECT_EQ(testsupport::folderEntryNames(lib.library.root()), std::vector<std::string>{"b.md"});
    EXPECT_EQ(readFile(lib.at("b.md")), "b");
}

// A link inside the library that points out of it leads nothing outside: not a
// write, a removal, a read or a base copy.
TEST(SyncStore, LinksOutOfTheLibraryAreNeverFollowed) {
    StoreLibrary lib;
    // The library gets a link to a folder, "a", and one to a file, "l.md". Both lead to the same
    // outside file, whose name and text are checked at the end.
    testsupport::writeFile(lib.outside / "f.md", "outside");
    fs::create_symlink(lib.outside.path(), lib.at("a"));
    fs::create_symlink(lib.outside / "f.md", lib.at("l.md"));
    // What the system reports (ELOOP) when a file is opened without following links and turns out
    // to be one.
    const auto loop = std::errc::too_many_symbolic_link_levels;

    // Three writes below the linked folder: a new file, a file that exists outside, and one that
    // needs a new folder first. The last would leave a folder outside if folders were made before
    // the link is noticed.
    expectFailure([&] { lib.store.syncWrite("x", "a/x.md"); }, loop, "write through a folder link");
    expectFailure([&] { lib.store.syncWrite("x", "a/f.md"); }, loop, "overwrite through a link");
    expectFailure([&] { lib.store.syncWrite("x", "a/new/x.md"); }, loop, "create through a link");
    expectFailure([&] { lib.store.syncWrite("x", "l.md"); }, loop, "write onto a file link");
    expectFailure([&] { lib.store.syncRemove("a/f.md"); }, loop, "remove through a link");
    expectFailure([&] { lib.store.syncRead("a/f.md"); }, loop, "read through a link");
    expectFailure([&] { lib.store.syncRead("l.md"); }, loop, "read a file link");
    expectFailure([&] { lib.store.syncMove("a/f.md", "moved.md"); }, loop, "move out of a link");
    lib.put("here.md", "here");
    // The source is valid here, so the refusal comes from the target, and here.md must stay where
    // it is.
    expectFailure([&] { lib.store.syncMove("here.md", "a/here.md"); }, loop, "move into a link");
    // A path through a link looks like a missing file to these two, although f.md can be reached
    // that way.
    EXPECT_EQ(lib.store.syncStamp("a/f.md"), std::nullopt);
    EXPECT_FALSE(lib.store.syncHasFile("a/f.md"));

    // Removing the link itself leaves what it points to.
    lib.store.syncRemove("l.md");
    EXPECT_FALSE(fs::is_symlink(lib.at("l.md")));

    // Base copies: a link inside the notes folder, and the notes folder itself a link.
    const SyncFolder notes(lib.library.root());
    // This valid write creates .sync/base, which the link on the next line needs as its parent.
    notes.writeBase("ok.md", "base");
    fs::create_symlink(lib.outside.path(), lib.at(".sync/base/a"));
    expectFailure([&] { notes.writeBase("a/x.md", "x"); }, loop, "writeBase through a link");
    expectFailure([&] { notes.writeBase("a/f.md", "x"); }, loop, "writeBase over a linked file");
    expectFailure([&] { notes.removeBase("a/f.md"); }, loop, "removeBase through a link");
    // remove_all deletes the link inside the folder, not what it points to, so the outside file
    // survives for the checks below.
    fs::remove_all(lib.at(".sync"));
    fs::create_symlink(lib.outside.path(), lib.at(".sync"));
    expectFailure([&] { notes.writeBase("z.md", "x"); }, loop,
                  "writeBase into a linked notes folder");
    expectFailure([&] { notes.saveState({}); }, loop, "notes into a linked notes folder");

    // Any x.md, new, z.md or saved notes that slipped through a link would be listed here.
    EXPECT_EQ(testsupport::folderEntryNames(lib.outside.path()), std::vector<std::string>{"f.md"});
    EXPECT_EQ(readFile(lib.outside / "f.md"), "outside");
    EXPECT_EQ(readFile(lib.at("here.md")), "here");
}

// A name stored decomposed is the file of its composed path: it is updated in place,
// never joined by a twin, and new folders are made composed.
TEST(SyncStore, DecomposedNamesAreTheFileOfTheirNFCPath) {
    StoreLibrary lib;
    // The same visible name in two spellings: "e" followed by the combining accent U+0301, and the
    // single character U+00E9. Their bytes differ, so to Linux they are two separate names.
    const std::string nfd = "Cafe\xCC\x81.cwso/lyrics.md";
    const std::string nfc = "Caf\xC3\xA9.cwso/lyrics.md";
    lib.put(nfd, "old");
    lib.store.syncWrite("new", nfc);
    // One entry, still under its old bytes: the write neither renamed the folder nor made a
    // composed one beside it.
    EXPECT_EQ(testsupport::folderEntryNames(lib.library.root()),
              std::vector<std::string>{"Cafe\xCC\x81.cwso"});
    EXPECT_EQ(testsupport::folderEntryNames(lib.at("Cafe\xCC\x81.cwso")),
              std::vector<std::string>{"lyrics.md"});
    EXPECT_EQ(readFile(lib.at(nfd)), "new");
    EXPECT_EQ(lib.store.syncRead(nfc), "new");
    EXPECT_EQ(lib.store.syncStamp(nfc)->size, 3);

    // Here the path is the decomposed one and no such folder exists yet, so the store picks the
    // spelling, and the check below asks for the composed bytes.
    lib.store.syncWrite("x", "Ne\xCC\x81w/a.md");
    EXPECT_TRUE(fs::is_directory(lib.at("N\xC3\xA9w")));

    // The emptied folder goes too, though it is stored under another spelling than the path given.
    lib.store.syncRemove(nfc);
    EXPECT_FALSE(fs::exists(lib.at("Cafe\xCC\x81.cwso")));
}

// Both files have the same composed path, so the store cannot tell which one is meant. It refuses
// to act on either rather than pick one.
TEST(SyncStore, TwinNamesAreLeftAlone) {
    StoreLibrary lib;
    lib.put("S/\xC3\xA9.md", "composed");
    lib.put("S/e\xCC\x81.md", "decomposed");
    const auto invalid = std::errc::invalid_argument;
    expectFailure([&] { lib.store.syncRead("S/\xC3\xA9.md"); }, invalid, "read");
    expectFailure([&] { lib.store.syncWrite("x", "S/\xC3\xA9.md"); }, invalid, "write");
    expectFailure([&] { lib.store.syncRemove("S/\xC3\xA9.md"); }, invalid, "remove");
    expectFailure([&] { lib.store.syncMove("S/\xC3\xA9.md", "x.md"); }, invalid, "move");
    EXPECT_EQ(lib.store.syncStamp("S/\xC3\xA9.md"), std::nullopt);
    // Still true while the stamp is empty: something is there, and it must not pass for missing.
    EXPECT_TRUE(lib.store.syncHasFile("S/\xC3\xA9.md"));
    EXPECT_EQ(readFile(lib.at("S/\xC3\xA9.md")), "composed");
    EXPECT_EQ(readFile(lib.at("S/e\xCC\x81.md")), "decomposed");
}

TEST(SyncStore, RemoveTakesEmptiedFoldersAlong) {
    StoreLibrary lib;
    lib.put("a/b/c.md", "c");
    lib.put("a/keep.md", "k");
    lib.put("d/e/f.md", "f");
    lib.put("d/e/.DS_Store", "");
    // Clears a/b, which is then empty, and stops at a, which still holds keep.md.
    lib.store.syncRemove("a/b/c.md");
    EXPECT_FALSE(fs::exists(lib.at("a/b")));
    EXPECT_TRUE(fs::exists(lib.at("a/keep.md")));
    // The hidden .DS_Store counts as content, so d/e stays and the file is not deleted along with
    // the song's.
    lib.store.syncRemove("d/e/f.md");
    EXPECT_TRUE(fs::exists(lib.at("d/e/.DS_Store")));
    // Removing what is not there is no error, whether the folder or just the file is missing, and
    // takes no folder along.
    lib.store.syncRemove("nothing/here.md");
    lib.store.syncRemove("a/missing.md");
    EXPECT_TRUE(fs::exists(lib.at("a/keep.md")));
    expectFailure([&] { lib.store.syncRemove("d/e"); }, std::errc::is_a_directory, "a folder");
    EXPECT_TRUE(fs::exists(lib.at("d/e/.DS_Store")));
}

TEST(SyncStore, MoveNeverReplaces) {
    StoreLibrary lib;
    lib.put("a.md", "a");
    lib.put("b.md", "b");
    // A plain rename on Linux would replace b.md without a word; here the move fails and both
    // files keep their text.
    expectFailure([&] { lib.store.syncMove("a.md", "b.md"); }, std::errc::file_exists, "occupied");
    EXPECT_EQ(readFile(lib.at("a.md")), "a");
    EXPECT_EQ(readFile(lib.at("b.md")), "b");
    lib.put("S.cwso/song.json", "{}");
    // The target's folders are made on the way. Unlike a removal, a move leaves the emptied source
    // folder standing.
    lib.store.syncMove("S.cwso/song.json", "New/T.cwso/song.json");
    EXPECT_EQ(readFile(lib.at("New/T.cwso/song.json")), "{}");
    EXPECT_TRUE(fs::is_directory(lib.at("S.cwso")));
}

// The result tells whether the bytes were written. A file with content is kept and a missing one
// is not created, so the fill cannot overwrite a recording or bring back a deleted one.
TEST(SyncStore, FillPlaceholderOnlyOverAnEmptyFile) {
    StoreLibrary lib;
    lib.put("t/Take.m4a", "");
    lib.put("t/Full.m4a", "x");
    EXPECT_TRUE(lib.store.syncFillPlaceholder("audio", "t/Take.m4a"));
    EXPECT_EQ(readFile(lib.at("t/Take.m4a")), "audio");
    EXPECT_FALSE(lib.store.syncFillPlaceholder("audio", "t/Full.m4a"));
    EXPECT_FALSE(lib.store.syncFillPlaceholder("audio", "t/None.m4a"));
    EXPECT_EQ(readFile(lib.at("t/Full.m4a")), "x");
    EXPECT_FALSE(fs::exists(lib.at("t/None.m4a")));
}

TEST(SyncStore, PackagesOfTheLibrary) {
    StoreLibrary lib;
    EXPECT_TRUE(lib.store.syncPackages().empty());
    // Named ids are those the list must contain. The records that must not count get an unnamed
    // random id, valid in itself, so that something other than the id has to rule them out.
    const UUID project = UUID::random(), album = UUID::random(), song = UUID::random(),
               deep = UUID::random(), inner = UUID::random(), upper = UUID::random();
    lib.put("P.cwpr/project.json", recordWithID(project));
    lib.put("P.cwpr/A.cwal/album.json", recordWithID(album));
    lib.put("P.cwpr/A.cwal/S.cwso/song.json", recordWithID(song));
    lib.put("Other/Deep.cwso/song.json", recordWithID(deep));
    // A folder without a usable id is no package, but it is still searched: Inner.cwso below it
    // must be found.
    lib.put("Bad.cwso/song.json", R"({"title":"no id"})");
    lib.put("Bad.cwso/Inner.cwso/song.json", recordWithID(inner));
    lib.put("Odd.cwso/song.json", R"({"id":"not a uuid"})");
    // The folder's extension may be in capitals, while the record's name may not: Song.json in
    // Wrong.cwso does not count.
    lib.put("Demo.CWSO/song.json", recordWithID(upper));
    lib.put("Wrong.cwso/Song.json", recordWithID(UUID::random()));
    lib.put(".hidden.cwso/song.json", recordWithID(UUID::random()));
    testsupport::writeFile(lib.outside / "Out.cwso/song.json", recordWithID(UUID::random()));
    fs::create_symlink(lib.outside / "Out.cwso", lib.at("Link.cwso"));
    // A folder where the record should be; it must be passed over without an error.
    fs::create_directories(lib.at("Dir.cwso/song.json"));

    // The expected order is by path and not by creation, with a package ahead of those inside it.
    EXPECT_EQ(lib.store.syncPackages(), (std::vector<SyncPackage>{
                                            {"Bad.cwso/Inner.cwso", inner},
                                            {"Demo.CWSO", upper},
                                            {"Other/Deep.cwso", deep},
                                            {"P.cwpr", project},
                                            {"P.cwpr/A.cwal", album},
                                            {"P.cwpr/A.cwal/S.cwso", song},
                                        }));
}

TEST(SyncStore, PackagesFollowTheirMetaFilesBetweenLooks) {
    StoreLibrary lib;
    const UUID first = UUID::random(), second = UUID::random();
    lib.put("S.cwso/song.json", recordWithID(first));
    lib.put("T.cwso/song.json", R"({"title":"no id"})");
    EXPECT_EQ(lib.store.syncPackages(), (std::vector<SyncPackage>{{"S.cwso", first}}));
    // Rewritten at once with bytes of the same length, and the other one mended.
    lib.put("S.cwso/song.json", recordWithID(second));
    // The id that S.cwso had now belongs to T.cwso, so an id remembered for the old path would
    // show up twice.
    lib.put("T.cwso/song.json", recordWithID(first));
    EXPECT_EQ(lib.store.syncPackages(),
              (std::vector<SyncPackage>{{"S.cwso", second}, {"T.cwso", first}}));
    // The folder S.cwso is still there; without its record it stops being a package.
    fs::remove(lib.at("S.cwso/song.json"));
    EXPECT_EQ(lib.store.syncPackages(), (std::vector<SyncPackage>{{"T.cwso", first}}));
}
