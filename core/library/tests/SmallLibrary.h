#pragma once

// A small library made on disk for a test: one project with an album holding a song,
// written through the library's own record writers.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "core/library/Library.h"
#include "core/model/AlbumMeta.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SongMeta.h"
#include "core/testing/TempDir.h"

namespace cadrillo::testsupport {

struct SmallLibrary {
    TempDir dir;
    Library library{dir.path() / "Library", nullptr, std::chrono::seconds(2)};
    std::filesystem::path project;
    std::filesystem::path album;
    std::filesystem::path song;
    ProjectMeta projectMeta{UUID::random(), "Demos"};
    AlbumMeta albumMeta{UUID::random(), "First Album"};
    SongMeta songMeta{UUID::random(), "Night Drive"};

    SmallLibrary() {
        std::filesystem::create_directories(dir.path() / "Library");
        library = Library(dir.path() / "Library", nullptr, std::chrono::seconds(2));
        project = library.root() / "Demos.cwpr";
        album = project / "First Album.cwal";
        song = album / "Night Drive.cwso";
        std::filesystem::create_directories(song);
        albumMeta.trackOrder.push_back(songMeta.id);
        projectMeta.albumOrder.push_back(albumMeta.id);
        library.writeProjectMeta(projectMeta, project);
        library.writeAlbumMeta(albumMeta, album);
        library.writeSongMeta(songMeta, song);
    }

    SongMeta readSong() const { return library.readSongMeta(song).meta; }
};

// Every file below the folder with its bytes, keyed by the path below it; folders are
// listed with an empty value and a trailing "/".
inline std::map<std::string, std::string> treeOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> tree;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string key = std::filesystem::relative(it->path(), folder).string();
        if (it->is_directory())
            tree[key + "/"] = "";
        else
            tree[key] = readFile(it->path());
    }
    return tree;
}

}  // namespace cadrillo::testsupport
