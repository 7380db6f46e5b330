// Take files in a song's "takes" folder and their records in "song.json".

#include <algorithm>

#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/model/FileNaming.h"
#include "core/model/SongMeta.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view takesFolderName = "takes";

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string Library::freeTakeFileName(std::string_view title, std::string_view extension,
                                      const fs::path& songFolder) const {
    const fs::path folder = songFolder / takesFolderName;
    fs::create_directories(folder);
    const std::string lower = asciiLower(extension);
    const auto file = lower.empty()
                          ? FileNaming::uniqueFileURL(folder, FileNaming::safeName(title))
                          : FileNaming::uniqueFileURL(folder, FileNaming::safeName(title), lower);
    return file.filename().string();
}

Take Library::recordTake(const Take& take, const fs::path& songFolder, bool replacing) const {
    if (!FileNaming::resolveStoredName(songFolder / takesFolderName, take.file))
        throw LibraryError::takeFileMissing(take.file);

    SongMeta song = readSongMeta(songFolder).meta;
    Take recorded = take;
    const auto it = std::find_if(song.takes.begin(), song.takes.end(),
                                 [&](const Take& t) { return t.file == take.file; });
    if (it == song.takes.end()) {
        song.takes.push_back(take);
    } else if (replacing) {
        *it = take;
    } else {
        recorded = *it;
    }
    writeSongMeta(song, songFolder);
    return recorded;
}

}  // namespace cadrillo
