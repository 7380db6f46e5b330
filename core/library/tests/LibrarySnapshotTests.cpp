/*
 * Builds small library trees in memory and checks lookups by id, walking order, art paths,
 * equality and node ordering on them. The node helpers nest into one another, and sample() joins
 * their results into a snapshot whose ids and paths the expectations spell out. Paths are compared
 * as plain values, so no files have to exist. Tests that need the tree call sample() for a fresh
 * one, so an edit in one test can't reach another.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/library/LibrarySnapshot.h"
#include "core/library/OrderedNode.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using ::testing::ElementsAre;

namespace {

// Pads n to twelve digits, so id(12) ends in 000000000012. The 24 characters before it and the 12
// digits make 36, and with the terminator they fill the buffer exactly. The parsed result is
// dereferenced unchecked, so n must not be negative: a minus sign would take the place of a digit.
UUID id(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *UUID::parse(text);
}

// The url sits directly in P.cwpr whichever project or album later holds the song. Song S in Q's
// album B therefore has the folder /lib/P.cwpr/S.cwso, and the art expectations below rely on
// that.
SongNode songNode(int n, std::string title, std::optional<std::string> art = std::nullopt) {
    SongNode node;
    node.url = "/lib/P.cwpr/" + title + ".cwso";
    // Moves the title away, so the url above has to be built first.
    node.meta = SongMeta(id(n), std::move(title));
    node.meta.artFile = std::move(art);
    return node;
}

// Takes over the songs as they are: their urls are not moved under the album's folder. As with
// songs, the album's own url names P.cwpr even when the album ends up in Q.
AlbumNode albumNode(int n, std::string title, std::vector<SongNode> songs,
                    std::optional<std::string> art = std::nullopt) {
    AlbumNode node;
    node.url = "/lib/P.cwpr/" + title + ".cwal";
    node.meta = AlbumMeta(id(n), std::move(title));
    node.meta.artFile = std::move(art);
    node.songs = std::move(songs);
    return node;
}

// Here the url does come from the project's own title. Since Q's albums and songs still carry urls
// under P.cwpr, the lookups that expect Q as their project can be met only by following the
// nesting, not the paths.
ProjectNode projectNode(int n, std::string title, std::vector<AlbumNode> albums,
                        std::vector<SongNode> unsorted,
                        std::optional<std::string> art = std::nullopt) {
    ProjectNode node;
    node.url = "/lib/" + title + ".cwpr";
    node.meta = ProjectMeta(id(n), std::move(title));
    node.meta.artFile = std::move(art);
    node.albums = std::move(albums);
    node.unsorted = std::move(unsorted);
    return node;
}

// The pointers lead into the snapshot, which must outlive the list; the titles are copied out, so
// the result stands on its own.
std::vector<std::string> titles(const std::vector<const SongNode*>& songs) {
    std::vector<std::string> out;
    for (const SongNode* s : songs)
        out.push_back(s->meta.title);
    return out;
}

// Two projects: P (unsorted U; albums A1 with art, A2 without, A3 with art) and
// Q (art of its own; album B without art holding songs S and T, S with its own art).
LibrarySnapshot sample() {
    // Projects, albums and songs draw on separate id ranges (1 and 2, 10 to 20, 100 to 202), so a
    // lookup given an id of the wrong kind finds nothing by accident.
    LibrarySnapshot snapshot;
    snapshot.projects.push_back(projectNode(
        1, "P",
        {albumNode(10, "A1", {songNode(100, "a1s")}, "art.png"),
         albumNode(11, "A2", {songNode(110, "a2s")}),
         albumNode(12, "A3", {songNode(120, "a3s"), songNode(121, "a3t")}, "cover.jpg")},
        {songNode(101, "U")}));
    snapshot.projects.push_back(projectNode(
        2, "Q", {albumNode(20, "B", {songNode(200, "S", "own.png"), songNode(201, "T")})},
        {songNode(202, "V")}, "q.png"));
    return snapshot;
}

}  // namespace

TEST(LibrarySnapshot, EmptyAnswersNothing) {
    const LibrarySnapshot& empty = LibrarySnapshot::empty();
    // The same address twice means one shared instance, so a reference to it can be kept without
    // copying.
    EXPECT_EQ(&empty, &LibrarySnapshot::empty());
    EXPECT_TRUE(empty.allSongs().empty());
    EXPECT_EQ(empty.project(id(1)), nullptr);
    EXPECT_EQ(empty.album(id(1)), nullptr);
    EXPECT_EQ(empty.song(id(1)), nullptr);
    EXPECT_EQ(empty.location(id(1)), std::nullopt);
    EXPECT_EQ(empty.projectOfAlbum(id(1)), nullptr);
    EXPECT_EQ(empty.artURLForAlbum(id(1)), std::nullopt);
    EXPECT_EQ(empty.artURLForSong(id(1)), std::nullopt);
    EXPECT_EQ(empty.artURLForProject(id(1)), std::nullopt);
    EXPECT_FALSE(empty.stillSyncing);
}

TEST(LibrarySnapshot, WalksProjectsUnsortedSongsFirst) {
    const LibrarySnapshot snapshot = sample();
    // P gives its unsorted U before the songs of A1, A2 and A3, and Q gives V before S and T,
    // although the helpers take the albums first.
    EXPECT_THAT(titles(snapshot.allSongs()),
                ElementsAre("U", "a1s", "a2s", "a3s", "a3t", "V", "S", "T"));
    EXPECT_EQ(snapshot.project(id(2))->meta.title, "Q");
    EXPECT_EQ(snapshot.album(id(12))->meta.title, "A3");
    EXPECT_EQ(snapshot.song(id(121))->meta.title, "a3t");
    EXPECT_EQ(snapshot.song(id(202))->meta.title, "V");
    EXPECT_EQ(snapshot.projectOfAlbum(id(20))->meta.title, "Q");
    EXPECT_EQ(snapshot.projectOfAlbum(id(1)), nullptr);  // a project id is no album
    EXPECT_EQ(snapshot.song(id(10)), nullptr);           // nor an album id a song

    // An unsorted song does have a location, with the project set and the album null, so callers
    // must test the album before following it.
    const auto unsorted = snapshot.location(id(101));
    ASSERT_TRUE(unsorted);
    EXPECT_EQ(unsorted->project->meta.title, "P");
    EXPECT_EQ(unsorted->album, nullptr);
    const auto inAlbum = snapshot.location(id(201));
    ASSERT_TRUE(inAlbum);
    EXPECT_EQ(inAlbum->project->meta.title, "Q");
    EXPECT_EQ(inAlbum->album->meta.title, "B");
}

TEST(LibrarySnapshot, FirstMatchWinsForRepeatedIds) {
    LibrarySnapshot snapshot = sample();
    // The same id as an unsorted song of P and as a song of Q's album.
    snapshot.projects[1].albums[0].songs[1].meta.id = id(101);
    // U and T now share id 101. U is met first in the walk, because P comes before Q and its
    // unsorted songs come before its albums.
    EXPECT_EQ(snapshot.song(id(101))->meta.title, "U");
    // The edit is made straight in the tree, and the next lookup has to see it. An index built
    // once and kept would still lead to U.
    snapshot.projects[0].unsorted.clear();
    EXPECT_EQ(snapshot.song(id(101))->meta.title, "T");
    EXPECT_EQ(snapshot.location(id(101))->album->meta.title, "B");
}

TEST(LibrarySnapshot, ArtFollowsSongAlbumAndProjectRules) {
    LibrarySnapshot snapshot = sample();
    // The art paths are worked out while the table is filled, so the edits to the snapshot after
    // the loop don't change these rows.
    const struct {
        const char* what;
        std::optional<fs::path> art;
        std::optional<fs::path> expected;
    } cases[] = {
        {"album with art", snapshot.artURLForAlbum(id(10)), "/lib/P.cwpr/A1.cwal/art.png"},
        {"album without art", snapshot.artURLForAlbum(id(11)), std::nullopt},
        {"song in album with art", snapshot.artURLForSong(id(100)), "/lib/P.cwpr/A1.cwal/art.png"},
        {"song without art in album without", snapshot.artURLForSong(id(110)), std::nullopt},
        {"song with own art", snapshot.artURLForSong(id(200)), "/lib/P.cwpr/S.cwso/own.png"},
        {"unsorted song ignores project art", snapshot.artURLForSong(id(202)), std::nullopt},
        {"project without art: last album with art", snapshot.artURLForProject(id(1)),
         "/lib/P.cwpr/A3.cwal/cover.jpg"},
        {"project with own art", snapshot.artURLForProject(id(2)), "/lib/Q.cwpr/q.png"},
        {"unknown song", snapshot.artURLForSong(id(999)), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.art, c.expected) << c.what;

    // A stored art name that would lead out of its folder is no art.
    snapshot.projects[0].albums[0].meta.artFile = "../../secret.png";
    snapshot.projects[0].albums[2].meta.artFile = "..";
    // No album of P has usable art now: A1 and A3 have names that are refused and A2 has none. The
    // project lookup therefore ends with nothing instead of falling back to a refused name.
    EXPECT_EQ(snapshot.artURLForAlbum(id(10)), std::nullopt);
    EXPECT_EQ(snapshot.artURLForProject(id(1)), std::nullopt);
}

TEST(SongNode, TakesPartsAndFolders) {
    SongNode node = songNode(1, "S");
    // The names are set by hand, so parts() and takes() are matched against these lists and need
    // no folder on disk.
    node.takeFiles = {"Take 1.m4a", "Loose.wav"};
    node.partFiles = {"bass.MID", "Keys.mid", "imported"};
    InstrumentPart bass(id(2), "Bass", "Bass.mid");
    InstrumentPart gone(id(3), "Gone", "gone.mid");
    InstrumentPart keys(id(4), "Keys", "Keys.mid");
    InstrumentPart escape(id(5), "Escape", "../../Keys.mid");
    InstrumentPart again(id(6), "Bass again", "bass.mid");
    // The result follows this order, not that of partFiles. Case is ignored, so "Bass.mid" finds
    // "bass.MID", and two parts may share that file. "../../Keys.mid" is dropped even though its
    // last component is listed.
    node.meta.parts = {keys, gone, bass, escape, again};
    std::vector<std::string> partTitles;
    for (const auto& p : node.parts())
        partTitles.push_back(p.title);
    EXPECT_THAT(partTitles, ElementsAre("Keys", "Bass", "Bass again"));

    node.meta.takes = {Take(id(7), "Take 1.m4a", "Take 1", Date{}),
                       Take(id(8), "Deleted.m4a", "Deleted", Date{})};
    EXPECT_EQ(node.takes().size(), 2u);  // Take 1 and a new take for Loose.wav
    // With no current id set the answer is none, not the first take.
    EXPECT_EQ(node.currentTake(), std::nullopt);
    node.meta.currentTakeID = id(8);  // its file is gone
    EXPECT_EQ(node.currentTake(), std::nullopt);
    node.meta.currentTakeID = id(7);
    ASSERT_TRUE(node.currentTake());
    EXPECT_EQ(node.currentTake()->title, "Take 1");

    EXPECT_EQ(node.takesFolder(), "/lib/P.cwpr/S.cwso/takes");
    EXPECT_EQ(node.partsFolder(), "/lib/P.cwpr/S.cwso/parts");
    EXPECT_EQ(node.tabsFolder(), "/lib/P.cwpr/S.cwso/tabs");
}

TEST(LibrarySnapshot, EqualityIsDeepAndOrdered) {
    const LibrarySnapshot a = sample();
    LibrarySnapshot b = sample();
    EXPECT_EQ(a, b);
    // Both snapshots still hold the same songs, so only a comparison that heeds order tells them
    // apart.
    std::swap(b.projects[0].albums[2].songs[0], b.projects[0].albums[2].songs[1]);
    EXPECT_NE(a, b);
    b = sample();
    // Changes one number deep in the tree, which a comparison of ids and titles alone would miss.
    b.projects[1].albums[0].songs[0].checklist.done = 1;
    EXPECT_NE(a, b);
    b = sample();
    b.stillSyncing = true;
    EXPECT_NE(a, b);
}

TEST(OrderedNode, ListedIdsFirstThenTitleThenPath) {
    std::vector<SongNode> nodes = {songNode(1, "b"), songNode(2, "Track 10"),
                                   songNode(3, "track 9"), songNode(4, "a")};
    nodes.push_back(songNode(5, "a"));
    nodes.back().url = "/lib/P.cwpr/0.cwso";  // same title as song 4, earlier path
    // In the second row 2 and 1 lead in the listed order, while the unknown 99 and the repeated 2
    // add nothing. The rest go by title: 5 and 4, then 3. In the first row "track 9" comes before
    // "Track 10", so case is ignored and numbers compare by value.
    const struct {
        std::vector<UUID> ids;
        std::vector<int> expected;
    } cases[] = {
        {{}, {5, 4, 1, 3, 2}},
        {{id(2), id(99), id(1), id(2)}, {2, 1, 5, 4, 3}},
        {{id(99)}, {5, 4, 1, 3, 2}},
    };
    for (const auto& c : cases) {
        // Turns the ids back into the numbers 1 to 5, so a failure prints a readable order; a node
        // that was lost would leave the list short.
        std::vector<int> got;
        for (const auto& n : OrderedNode::ordered(nodes, c.ids))
            for (int k = 1; k <= 5; ++k)
                if (n.meta.id == id(k)) got.push_back(k);
        EXPECT_EQ(got, c.expected);
    }
}
