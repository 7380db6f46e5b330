/*
 * Writes an art name into a song record, calls removeArt, and checks both results: the name is
 * gone from the record, and a file goes with it only when the name is a plain one for a file the
 * art may own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/library/Library.h"
#include "core/library/PackageFolders.h"
#include "core/library/tests/SmallLibrary.h"
#include "core/testing/TestNames.h"

namespace cadrillo {
namespace {

using testsupport::SmallLibrary;
using testsupport::treeOf;

// An art file name in "song.json" comes from outside (sync, hand edits): removing the
// art may only ever remove a file of that plain name inside the song folder.
TEST(StoredNameRemoval, ArtNamesThatAreNoPlainNameRemoveNothing) {
    for (const std::string name :
         {"..", "", ".", "../Night Drive.cwso", "../../album.json", "takes", "song.json"}) {
        SCOPED_TRACE(name);
        SmallLibrary lib;
        // Real content behind "takes" and around the song, so that a removal that goes too far
        // shows up as a difference between the trees.
        writeFile(lib.song / "takes" / "Take 1.m4a", "take");
        writeFile(lib.song / "lyrics.md", "words");
        SongMeta meta = lib.readSong();
        meta.artFile = name;
        lib.library.writeSongMeta(meta, lib.song);
        auto before = treeOf(lib.library.root());

        PackageFolders(lib.library).removeArt<SongMeta>(lib.song);

        EXPECT_FALSE(lib.readSong().artFile);
        auto after = treeOf(lib.library.root());
        // Clearing artFile rewrites the record, so its entry is left out of both trees; the rest
        // must match exactly.
        const std::string record = "Demos.cwpr/First Album.cwal/Night Drive.cwso/song.json";
        before.erase(record);
        after.erase(record);
        EXPECT_EQ(after, before);
    }
}

TEST(StoredNameRemoval, PlainArtNameIsRemoved) {
    SmallLibrary lib;
    writeFile(lib.song / "art.png", "image");
    SongMeta meta = lib.readSong();
    meta.artFile = "art.png";
    lib.library.writeSongMeta(meta, lib.song);
    PackageFolders(lib.library).removeArt<SongMeta>(lib.song);
    EXPECT_FALSE(fs::exists(lib.song / "art.png"));
    EXPECT_FALSE(lib.readSong().artFile);
}

}  // namespace
}  // namespace cadrillo
