/*
 * Matches packages by id between this device and the service, so that a renamed or moved package
 * is handled as one folder move. metaToRead picks the meta files whose ids are needed, packageID
 * reads the ids, and plan combines the packages found here, on the service and in the base copies
 * with the service's changes and the agreed state. It returns the moves to make, the moves to put
 * back afterwards and the state with its records carried to the new paths. The tests pass these
 * lists in directly and touch no files.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/sync/PackageRelocation.h"

using namespace cadrillo;
namespace Relocation = cadrillo::PackageRelocation;

namespace {

// Size 10 and "meta" are fixed because no expectation here depends on them. The sequence number
// matters only where two changes share a path, so it defaults to 1.
RemoteFile change(std::string path, std::int64_t version, std::optional<std::string> hash,
                  bool deleted = false, std::int64_t seq = 1) {
    return {std::move(path), version, std::move(hash), 10, "meta", deleted, seq};
}

// A deletion is a change without a hash and with the deleted flag set.
RemoteFile deletion(std::string path, std::int64_t version = 9) {
    return change(std::move(path), version, std::nullopt, true);
}

const UUID X = UUID::random();
const UUID Y = UUID::random();
const UUID Z = UUID::random();

}  // namespace

TEST(PackageRelocation, MetaFilesAndPackagePaths) {
    // The extension decides the meta file, whatever its case, and a trailing slash is ignored. A
    // bare ".cwso" has no name before the extension and so is not a package.
    EXPECT_EQ(Relocation::metaFileName("Songs/My Song.CWSO"), "song.json");
    EXPECT_EQ(Relocation::metaFileName("P.cwpr"), "project.json");
    EXPECT_EQ(Relocation::metaFileName("P.cwpr/A.cwal/"), "album.json");
    EXPECT_EQ(Relocation::metaFileName(".cwso"), std::nullopt);
    EXPECT_EQ(Relocation::metaFileName("Song"), std::nullopt);
    EXPECT_EQ(Relocation::metaFileName(""), std::nullopt);
    // The reverse direction is stricter: the package extension may be in any case, but the meta
    // file's name must match exactly, so "Demo.CWSO/song.json" counts and "Demo.cwso/Song.json"
    // does not. The name must also belong to that kind of package.
    EXPECT_EQ(Relocation::packagePath("Demo.CWSO/song.json"), "Demo.CWSO");
    EXPECT_EQ(Relocation::packagePath("A.cwpr/B.cwal/album.json"), "A.cwpr/B.cwal");
    EXPECT_EQ(Relocation::packagePath("Demo.cwso/Song.json"), std::nullopt);
    EXPECT_EQ(Relocation::packagePath("A.cwpr/album.json"), std::nullopt);
    EXPECT_EQ(Relocation::packagePath("song.json"), std::nullopt);
}

TEST(PackageRelocation, PackageIDs) {
    EXPECT_EQ(Relocation::packageID("{\"id\":\"" + X.text() + "\",\"title\":\"T\"}"), X);
    // Ids are compared as values, so the same id written in small letters must be equal to X.
    std::string lower = X.text();
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The cast to unsigned char above is needed because tolower is undefined for negative values
    // other than EOF.
    EXPECT_EQ(Relocation::packageID("{\"id\":\"" + lower + "\"}"), X);
    // Empty text, broken JSON, a value that is not an object, and a missing, malformed or
    // non-string id all give no id instead of an exception, so one damaged meta file cannot stop
    // the matching.
    for (const char* bad : {"", "{", "[]", R"({"title":"x"})", R"({"id":"nope"})", R"({"id":7})"})
        EXPECT_EQ(Relocation::packageID(bad), std::nullopt) << bad;
}

TEST(PackageRelocation, ChangesKeyedInNFC) {
    // Both spell the same name: C3 A9 is the single character, while "e" followed by CC 81 is the
    // letter with a combining accent.
    const std::string nfc = "Caf\xC3\xA9.cwso/song.json";
    const std::string nfd = "Cafe\xCC\x81.cwso/song.json";
    // The two spellings fall on one key, and the higher sequence number wins: 6 beats 5, so
    // version 2 stays.
    auto map =
        Relocation::changesByPath({change(nfd, 1, "a", false, 5), change(nfc, 2, "b", false, 6)});
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(nfc).version, 2);
    EXPECT_EQ(map.at(nfc).path, nfc);
    // With equal sequence numbers the first change stays, hence version 1. Its path is still
    // rewritten to NFC, so key and path agree.
    map = Relocation::changesByPath({change(nfd, 1, "a", false, 6), change(nfc, 2, "b", false, 6)});
    EXPECT_EQ(map.at(nfc).version, 1);
    EXPECT_EQ(map.at(nfc).path, nfc);

    const auto live = Relocation::changesByPath({change("B.cwal/x.md", 1, "a")});
    EXPECT_TRUE(Relocation::hasLiveChangesInside("B.cwal", live));
    // "B.cwa" is a prefix of the text "B.cwal/x.md" but not a folder on that path.
    EXPECT_FALSE(Relocation::hasLiveChangesInside("B.cwa", live));
    // A plain folder is not a package, even with a live change inside.
    EXPECT_FALSE(Relocation::hasLiveChangesInside(
        "B", Relocation::changesByPath({change("B/x.md", 1, "a")})));
    // Once the service has deleted the meta file the package itself is gone there, so a live file
    // left under its path does not count.
    EXPECT_FALSE(Relocation::hasLiveChangesInside(
        "B.cwal",
        Relocation::changesByPath({change("B.cwal/x.md", 1, "a"), deletion("B.cwal/album.json")})));
    EXPECT_FALSE(Relocation::hasLiveChangesInside(
        "B.cwal", Relocation::changesByPath({deletion("B.cwal/x.md")})));
}

TEST(PackageRelocation, MetaToRead) {
    EXPECT_EQ(Relocation::metaToRead({{"A.cwso", X}}, {}, {}), Relocation::MetaToRead{});
    SyncState state;
    state.files["A.cwso/song.json"] = {1, "a"};
    state.files["B.cwal/album.json"] = {1, "b"};
    const auto songChange = change("A.cwso/song.json", 2, "a2");
    // The package still sits here at its agreed path, so a change to its meta file is no sign of a
    // move and need not be read.
    EXPECT_TRUE(Relocation::metaToRead({{"A.cwso", X}}, state, {songChange}).remote.empty());
    // With no such package here, the service's copy has to be read to learn whether it is one that
    // moved.
    EXPECT_EQ(Relocation::metaToRead({}, state, {songChange}).remote,
              std::vector<std::string>{"A.cwso/song.json"});
    // Only "N.cwso/song.json" can reveal an id: the deletion has no content left to read, and the
    // lyrics are not a meta file.
    EXPECT_EQ(
        Relocation::metaToRead({}, state,
                               {change("N.cwso/song.json", 1, "n"), deletion("M.cwso/song.json"),
                                change("N.cwso/lyrics.md", 1, "l")})
            .remote,
        std::vector<std::string>{"N.cwso/song.json"});

    // B.cwal is gone here: its base copy is needed only while the service changed
    // something inside it and kept its record.
    EXPECT_TRUE(Relocation::metaToRead({{"A.cwso", X}}, state, {}).base.empty());
    // The live change inside "B.cwal" makes its old id matter: if that package now sits elsewhere
    // here, it has to be matched with the place the service still uses.
    EXPECT_EQ(Relocation::metaToRead({{"A.cwso", X}}, state, {change("B.cwal/x.md", 3, "x")}).base,
              std::vector<std::string>{"B.cwal/album.json"});
    EXPECT_TRUE(
        Relocation::metaToRead({{"A.cwso", X}}, state,
                               {change("B.cwal/x.md", 3, "x"), deletion("B.cwal/album.json")})
            .base.empty());
}

TEST(PackageRelocation, NothingToDo) {
    SyncState state;
    state.lastSeq = 4;
    // The key is in decomposed form, so any normalising on the way through would make the state
    // differ.
    state.files["Cafe\xCC\x81.cwso/song.json"] = {1, "h"};
    const auto result = Relocation::plan({}, {}, {}, {}, state);
    EXPECT_TRUE(result.moves.empty());
    EXPECT_TRUE(result.putBack.empty());
    EXPECT_EQ(result.state, state);  // keys as they were, not normalised

    // The same package at the same path on both sides never moves.
    SyncState agreed;
    agreed.files["S.cwso/song.json"] = {1, "h"};
    // Neither an empty state nor an agreed one may turn a mere edit of the meta file into a move.
    for (const auto& s : {SyncState{}, agreed})
        EXPECT_TRUE(Relocation::plan({{"S.cwso", X}}, {{"S.cwso", X}}, {},
                                     {change("S.cwso/song.json", 2, "h2")}, s)
                        .moves.empty());
}

// Moved on the service: the folder follows, and the agreed records come along.
TEST(PackageRelocation, FollowsAMoveOnTheService) {
    SyncState state;
    state.lastSeq = 12;
    state.files["Old.cwso/song.json"] = {1, "s"};
    state.files["Old.cwso/lyrics.md"] = {2, "l"};
    state.files["Old.cwso/chords.md"] = {3, "c"};
    state.files["Old.cwso/notes.md"] = {4, "n"};
    state.files["Else.cwso/song.json"] = {5, "e"};
    // "chords.md" arrives with a hash other than the agreed one, and "notes.md" does not arrive at
    // all. These are the two cases in which a record cannot simply change its path.
    const std::vector<RemoteFile> changes{
        deletion("Old.cwso/song.json"), change("New.cwso/song.json", 20, "s"),
        change("New.cwso/lyrics.md", 21, "l"), change("New.cwso/chords.md", 22, "other")};
    const auto result = Relocation::plan({{"Old.cwso", X}}, {{"New.cwso", X}}, {}, changes, state);
    EXPECT_EQ(result.moves, (std::vector<PackageMove>{{"Old.cwso", "New.cwso"}}));
    EXPECT_TRUE(result.putBack.empty());
    EXPECT_EQ(result.state.lastSeq, 12);
    // Where the hashes match, the record takes the service's version: lyrics go from 2 to 21. The
    // chords keep the agreed hash "c" with version 0, so the service's different content is not
    // recorded as agreed. The record for "notes.md" is dropped, since nothing arrived for it, and
    // the package that did not move keeps its record.
    EXPECT_EQ(result.state.files, (std::map<std::string, SyncedFile>{
                                      {"Else.cwso/song.json", {5, "e"}},
                                      {"New.cwso/song.json", {20, "s"}},
                                      {"New.cwso/lyrics.md", {21, "l"}},
                                      {"New.cwso/chords.md", {0, "c"}},
                                  }));
}

// Here from A to B, on the service from A to C: the service's place wins.
TEST(PackageRelocation, BothSidesMovedThePackage) {
    SyncState state;
    state.files["A.cwso/song.json"] = {1, "s"};
    // The agreed path "A.cwso" is in neither package list. Both current places carry the id X, and
    // that alone links them.
    const auto result =
        Relocation::plan({{"B.cwso", X}}, {{"C.cwso", X}}, {},
                         {deletion("A.cwso/song.json"), change("C.cwso/song.json", 2, "s")}, state);
    EXPECT_EQ(result.moves, (std::vector<PackageMove>{{"B.cwso", "C.cwso"}}));
}

// Moved here while the service changed a file at the old place: back for the pass,
// then to the new place again.
TEST(PackageRelocation, MovedHereWhileChangedThere) {
    SyncState state;
    state.files["Old.cwso/song.json"] = {1, "s"};
    state.files["Old.cwso/lyrics.md"] = {2, "l"};
    // The service sent no change to the meta file, so its package list is empty and the old place
    // is known only from the base copy's id.
    const auto result = Relocation::plan({{"New.cwso", X}}, {}, {{"Old.cwso", X}},
                                         {change("Old.cwso/lyrics.md", 3, "l2")}, state);
    // Moving back first puts the local files on the path the service's change names, so both sides
    // of "lyrics.md" meet there. putBack then restores the user's new place.
    EXPECT_EQ(result.moves, (std::vector<PackageMove>{{"New.cwso", "Old.cwso"}}));
    EXPECT_EQ(result.putBack, (std::vector<PackageMove>{{"Old.cwso", "New.cwso"}}));
    // The records are already keyed by the old place, which is where the package sits during the
    // pass, so they stay as they are.
    EXPECT_EQ(result.state.files, state.files);

    // Without a change at the old place there is nothing to meet, and the package stays where the
    // user put it.
    EXPECT_TRUE(
        Relocation::plan({{"New.cwso", X}}, {}, {{"Old.cwso", X}}, {}, state).moves.empty());

    // Put-back moves come out in the reverse order of their moves.
    state.files["Old2.cwso/song.json"] = {1, "t"};
    const auto two = Relocation::plan(
        {{"New.cwso", X}, {"New2.cwso", Y}}, {}, {{"Old.cwso", X}, {"Old2.cwso", Y}},
        {change("Old.cwso/lyrics.md", 3, "l2"), change("Old2.cwso/x.md", 3, "x")}, state);
    EXPECT_EQ(two.moves,
              (std::vector<PackageMove>{{"New.cwso", "Old.cwso"}, {"New2.cwso", "Old2.cwso"}}));
    // Undoing in reverse order means each put-back finds the folders as they were just after its
    // own move.
    EXPECT_EQ(two.putBack,
              (std::vector<PackageMove>{{"Old2.cwso", "New2.cwso"}, {"Old.cwso", "New.cwso"}}));
}

TEST(PackageRelocation, AmbiguousOrBlockedMovesAreNotMade) {
    SyncState state;
    state.files["Old.cwso/song.json"] = {1, "s"};
    const std::vector<RemoteFile> gone{deletion("Old.cwso/song.json")};
    // The id is at two places on the service, and nothing says which of them the package moved to.
    EXPECT_TRUE(Relocation::plan({{"Old.cwso", X}}, {{"A.cwso", X}, {"B.cwso", X}}, {}, gone, state)
                    .moves.empty());
    // The same doubt about the old place: two base copies share the id, and the service changed
    // files in both.
    EXPECT_TRUE(Relocation::plan({{"New.cwso", X}}, {}, {{"A.cwso", X}, {"B.cwso", X}},
                                 {change("A.cwso/x.md", 1, "x"), change("B.cwso/x.md", 1, "x")}, {})
                    .moves.empty());
    // The service's new place is where another package of this device sits.
    EXPECT_TRUE(
        Relocation::plan({{"Old.cwso", X}, {"New.cwso", Z}}, {{"New.cwso", X}}, {}, gone, state)
            .moves.empty());
    // A package extension that does not match is another kind of package.
    EXPECT_TRUE(
        Relocation::plan({{"Old.cwso", X}}, {{"New.cwal", X}}, {}, gone, state).moves.empty());
}

// A project moved on the service takes its albums and songs along in one move.
TEST(PackageRelocation, AProjectMovesWithItsSongs) {
    SyncState state;
    state.files["P.cwpr/project.json"] = {1, "p"};
    state.files["P.cwpr/A.cwal/album.json"] = {1, "a"};
    state.files["P.cwpr/A.cwal/S.cwso/song.json"] = {1, "s"};
    state.files["P.cwpr/A.cwal/S.cwso/lyrics.md"] = {1, "l"};
    const std::vector<RemoteFile> changes{deletion("P.cwpr/project.json"),
                                          change("Q.cwpr/project.json", 5, "p"),
                                          change("Q.cwpr/A.cwal/album.json", 6, "a"),
                                          change("Q.cwpr/A.cwal/S.cwso/song.json", 7, "s")};
    const auto result = Relocation::plan(
        {{"P.cwpr", X}, {"P.cwpr/A.cwal", Y}, {"P.cwpr/A.cwal/S.cwso", Z}},
        {{"Q.cwpr", X}, {"Q.cwpr/A.cwal", Y}, {"Q.cwpr/A.cwal/S.cwso", Z}}, {}, changes, state);
    // The album and the song changed paths too, but only because they lie inside the project.
    // Listing them as well would name source folders that are gone after the first move.
    EXPECT_EQ(result.moves, (std::vector<PackageMove>{{"P.cwpr", "Q.cwpr"}}));
    // Records at every depth get the new prefix and the service's versions. "lyrics.md" loses its
    // record because no change arrived for it under "Q.cwpr".
    EXPECT_EQ(result.state.files, (std::map<std::string, SyncedFile>{
                                      {"Q.cwpr/project.json", {5, "p"}},
                                      {"Q.cwpr/A.cwal/album.json", {6, "a"}},
                                      {"Q.cwpr/A.cwal/S.cwso/song.json", {7, "s"}},
                                  }));
}

// A package never agreed on, where the service holds another package: it moves aside.
TEST(PackageRelocation, NameClashMovesAside) {
    const std::vector<RemoteFile> theirs{change("Songs/Demo.cwso/song.json", 1, "d")};
    // The state is empty, so the shared path is a coincidence of names and not an edit of one
    // package.
    EXPECT_EQ(
        Relocation::plan({{"Songs/Demo.cwso", X}}, {{"Songs/Demo.cwso", Y}}, {}, theirs, {}).moves,
        (std::vector<PackageMove>{{"Songs/Demo.cwso", "Songs/Demo 2.cwso"}}));
    auto taken = theirs;
    // A single file of the service inside "DEMO 2.cwso" is enough to take that name, and case is
    // ignored, so the next free number is 3.
    taken.push_back(change("Songs/DEMO 2.cwso/notes.md", 1, "n"));
    EXPECT_EQ(
        Relocation::plan({{"Songs/Demo.cwso", X}}, {{"Songs/Demo.cwso", Y}}, {}, taken, {}).moves,
        (std::vector<PackageMove>{{"Songs/Demo.cwso", "Songs/Demo 3.cwso"}}));

    // Two clashing packages of this device each get their own name.
    const auto two = Relocation::plan(
        {{"Demo.cwso", X}, {"demo.cwso", Z}}, {{"Demo.cwso", Y}, {"demo.cwso", UUID::random()}}, {},
        {change("Demo.cwso/song.json", 1, "d"), change("demo.cwso/song.json", 1, "e")}, {});
    // The two names differ only in case, so the numbers must not repeat: after "Demo 2.cwso" is
    // given out, "demo 2.cwso" counts as taken and the second package gets 3.
    EXPECT_EQ(two.moves, (std::vector<PackageMove>{{"Demo.cwso", "Demo 2.cwso"},
                                                   {"demo.cwso", "demo 3.cwso"}}));

    // Once both sides agreed on it, it is not moved aside.
    SyncState agreed;
    // One agreed record for the meta file is what separates this from the first case above, with
    // the same packages and changes.
    agreed.files["Songs/Demo.cwso/song.json"] = {1, "d"};
    EXPECT_TRUE(
        Relocation::plan({{"Songs/Demo.cwso", X}}, {{"Songs/Demo.cwso", Y}}, {}, theirs, agreed)
            .moves.empty());
}
