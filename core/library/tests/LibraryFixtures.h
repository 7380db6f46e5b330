#pragma once

// A library in a temporary folder, and one with a song in a project.

#include <chrono>
#include <filesystem>

#include "core/library/Library.h"
#include "core/model/SongMeta.h"
#include "core/testing/TempDir.h"

namespace cadrillo::testsupport {

// A library rooted in a fresh temporary folder, nothing in it yet.
struct TempLibrary {
    TempDir dir;
    Library library{dir.path(), nullptr, std::chrono::seconds(2)};
};

struct SongLibrary : TempLibrary {
    std::filesystem::path song = library.root() / "Band.cwpr" / "Demo.cwso";

    SongLibrary() {
        std::filesystem::create_directories(song);
        library.writeSongMeta(SongMeta(UUID::random(), "Demo"), song);
    }

    SongMeta meta() const { return library.readSongMeta(song).meta; }
    void setMeta(const SongMeta& meta) { library.writeSongMeta(meta, song); }
    std::filesystem::path parts() const { return song / "parts"; }
    std::filesystem::path recentlyDeleted() const { return library.root() / "Recently Deleted"; }
};

inline std::size_t entryCount(const std::filesystem::path& folder) {
    std::error_code ec;
    std::size_t n = 0;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        ++n;
    return n;
}

}  // namespace cadrillo::testsupport
