#pragma once

// The package folders of a library: the standard folders, new projects, albums and
// songs, cover art, renaming and moving folders, and the stored orders of albums and
// songs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/model/PackageMeta.h"
#include "core/model/UUID.h"

namespace cadrillo {

class Library;

class PackageFolders {
  public:
    explicit PackageFolders(Library& library) : library_(library) {}
    explicit PackageFolders(Library&&) = delete;

    // Makes the root, "Inbox" and "Recently Deleted" with any missing enclosing folders.
    void createStandardFolders();

    // Makes a folder for the record in the parent, named by the safe form of its title
    // and the extension (numbered when taken, ignoring case and counting cloud
    // placeholders), and writes the record into it. The parent must exist. A failed
    // record write leaves the empty folder.
    template <PackageMeta T>
    std::filesystem::path createPackage(const T& meta, const std::filesystem::path& parent);

    // Each returns the new folder. A failure after the folder was made is thrown and
    // leaves what was made.
    std::filesystem::path createProject(const std::string& title);
    std::filesystem::path createAlbum(const std::string& title,
                                      const std::filesystem::path& project);
    // In the album when one is given (its track order gets the song), else directly in
    // the project.
    std::filesystem::path createSong(const std::string& title, const std::filesystem::path& project,
                                     const std::optional<std::filesystem::path>& album);

    // Makes the image the package's cover art "art." + its extension in lower case
    // ("art.jpg" without one) and removes the previous art file. Throws LibraryError
    // notAnImage for a file that holds no image, before anything is read or written.
    template <PackageMeta T>
    void setArt(const std::filesystem::path& image, const std::filesystem::path& folder);
    // Clears the record's art and removes its file; nothing happens without art.
    template <PackageMeta T>
    void removeArt(const std::filesystem::path& folder);

    // Sets the record's title as given and names the folder after it (the safe name
    // and the kind's extension, numbered when taken). Returns the folder's new place.
    template <PackageMeta T>
    std::filesystem::path renamePackage(const std::filesystem::path& folder,
                                        const std::string& title);
    // Moves a folder, never over an existing item; a change of letter case only goes
    // through a temporary name. Returns the folder's final place.
    std::filesystem::path moveFolder(const std::filesystem::path& from,
                                     const std::filesystem::path& to);
    // Moves the song folder into the album (or, without one, directly into the
    // project), keeping its name (numbered when taken), takes it out of its old album's
    // track order and puts it into the new album's at the position (clamped; last
    // without one). Returns the song folder's new place.
    std::filesystem::path moveSong(const std::filesystem::path& song,
                                   const std::filesystem::path& project,
                                   const std::optional<std::filesystem::path>& album,
                                   std::optional<std::int64_t> position = std::nullopt);

    // The ids of the album's songs in the order they are shown: those in the track
    // order first, in its order, then the others by title and path.
    std::vector<UUID> albumTrackOrder(const std::filesystem::path& album) const;
    void setTrackOrder(const std::filesystem::path& album, const std::vector<UUID>& ids);
    void setAlbumOrder(const std::filesystem::path& project, const std::vector<UUID>& ids);

  private:
    Library& library_;
};

}  // namespace cadrillo
