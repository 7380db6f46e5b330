#pragma once

// Take files in a song's "takes" folder and their records in "song.json". The song is
// given by its folder. Every operation reads "song.json" afresh; none undoes an earlier
// step when a later one fails.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/Date.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"

namespace cadrillo {

class Library;

class SongTakes {
  public:
    explicit SongTakes(Library& library) : library_(library) {}
    explicit SongTakes(Library&&) = delete;

    // The names in the song's "takes" folder, hidden ones (and cloud placeholders) left
    // out, in the file system's order; empty when the folder cannot be listed.
    static std::vector<std::string> takeFileNames(const std::filesystem::path& songFolder);
    // The song's records matched with its take files, plus a generated record for each
    // file without one.
    std::vector<Take> takes(const std::filesystem::path& songFolder) const;
    // "Take " and one more than the highest number in use.
    std::string nextTakeTitle(const std::filesystem::path& songFolder) const;
    // Makes the song's "takes" folder (an existing one is fine) and returns it.
    std::filesystem::path makeTakesFolder(const std::filesystem::path& songFolder);
    // A free name in the song's "takes" folder (made when missing) for the title and the
    // extension in lower case.
    std::string freeTakeFileName(std::string_view title, std::string_view extension,
                                 const std::filesystem::path& songFolder);
    // Records a take whose file lies in the song's "takes" folder: it replaces the record
    // of the same file in its place, or is appended. Throws LibraryError takeFileMissing
    // for a name that is no plain name or whose file is not there.
    Take recordTake(const Take& take, const std::filesystem::path& songFolder);
    // Moves a finished recording into the song under a free name made from the take's
    // title and records it. When recording fails the file stays in "takes".
    Take addTake(Take take, const std::filesystem::path& recordedFile,
                 const std::filesystem::path& songFolder);
    // Copies an audio file into the song as a new imported take created at the date.
    // Throws LibraryError notAudio for any other file.
    Take importAudio(const std::filesystem::path& audioFile,
                     const std::filesystem::path& songFolder, Date date);
    // Changes the take with the id (a file without a record gets its generated record
    // stored) and writes "song.json" in every case.
    void updateTake(const UUID& takeID, const std::filesystem::path& songFolder,
                    const std::function<void(Take&)>& change);
    // Moves the take's file to Recently Deleted; its record stays, so the take comes back
    // whole when the file is restored. Returns where the file now lies.
    std::filesystem::path deleteTake(const Take& take, const std::filesystem::path& songFolder,
                                     Date deletedAt = std::chrono::system_clock::now());

  private:
    Library& library_;
};

}  // namespace cadrillo
