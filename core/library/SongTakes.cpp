// Take files in a song's "takes" folder and their records in "song.json".

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/library/CoordinatedFile.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/model/FileNaming.h"
#include "core/model/SongMeta.h"
#include "core/model/TakeList.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The extension of a file name without its dot; a dot that begins the name starts none.
std::string extensionOf(const fs::path& file) {
    std::string ext = file.filename().extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    return ext;
}

}  // namespace

std::vector<std::string> Library::takeFileNames(const fs::path& songFolder) const {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(songFolder / takesFolderName, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with('.')) names.push_back(std::move(name));
    }
    if (ec) return {};
    return names;
}

std::vector<Take> Library::takes(const fs::path& songFolder) const {
    const SongMeta meta = readSongMeta(songFolder).meta;
    return TakeList::reconcile(meta.takes, takeFileNames(songFolder));
}

std::string Library::nextTakeTitle(const fs::path& songFolder) const {
    const SongMeta meta = readSongMeta(songFolder).meta;
    return TakeList::nextTitle(meta.takes, takeFileNames(songFolder));
}

fs::path Library::makeTakesFolder(const fs::path& songFolder) const {
    const fs::path folder = songFolder / takesFolderName;
    fs::create_directories(folder);
    return folder;
}

std::string Library::freeTakeFileName(std::string_view title, std::string_view extension,
                                      const fs::path& songFolder) const {
    const fs::path folder = makeTakesFolder(songFolder);
    const std::string lower = asciiLower(extension);
    const auto file = lower.empty()
                          ? FileNaming::uniqueFileURL(folder, FileNaming::safeName(title))
                          : FileNaming::uniqueFileURL(folder, FileNaming::safeName(title), lower);
    return file.filename().string();
}

Take Library::recordTake(const Take& take, const fs::path& songFolder) const {
    if (!FileNaming::resolveStoredName(songFolder / takesFolderName, take.file))
        throw LibraryError::takeFileMissing(take.file);

    SongMeta song = readSongMeta(songFolder).meta;
    const auto it = std::find_if(song.takes.begin(), song.takes.end(),
                                 [&](const Take& t) { return t.file == take.file; });
    if (it == song.takes.end())
        song.takes.push_back(take);
    else
        *it = take;
    writeSongMeta(song, songFolder);
    return take;
}

Take Library::addTake(Take take, const fs::path& recordedFile, const fs::path& songFolder) const {
    const std::string name = freeTakeFileName(take.title, extensionOf(recordedFile), songFolder);
    CoordinatedFile::move(recordedFile, songFolder / takesFolderName / name);
    // From here on the recording lies in the song: when it cannot be recorded it stays
    // there, and the song lists it with a generated record.
    take.file = name;
    return recordTake(take, songFolder);
}

Take Library::importAudio(const fs::path& audioFile, const fs::path& songFolder, Date date) const {
    const std::string fileName = audioFile.filename().string();
    if (!isAudioFileName(fileName)) throw LibraryError::notAudio(fileName);
    const std::string title = fileNameWithoutExtension(fileName);
    const std::string name = freeTakeFileName(title, extensionOf(audioFile), songFolder);
    CoordinatedFile::copy(audioFile, songFolder / takesFolderName / name);
    Take take(UUID::random(), name, title, date);
    take.imported = true;
    return recordTake(take, songFolder);
}

void Library::updateTake(const UUID& takeID, const fs::path& songFolder,
                         const std::function<void(Take&)>& change) const {
    const std::vector<std::string> listing = takeFileNames(songFolder);
    SongMeta meta = readSongMeta(songFolder).meta;
    const auto stored = std::find_if(meta.takes.begin(), meta.takes.end(),
                                     [&](const Take& t) { return t.id == takeID; });
    if (stored != meta.takes.end()) {
        change(*stored);
    } else {
        // A file without a record yet: its generated record becomes a stored one.
        for (const Take& take : TakeList::reconcile(meta.takes, listing)) {
            if (take.id != takeID) continue;
            Take copy = take;
            change(copy);
            meta.takes.push_back(std::move(copy));
            break;
        }
    }
    writeSongMeta(meta, songFolder);
}

void Library::deleteTake(const Take& take, const fs::path& songFolder, Date deletedAt) const {
    const fs::path folder = songFolder / takesFolderName;
    std::optional<fs::path> file = FileNaming::resolveStoredName(folder, take.file);
    if (!file) file = FileNaming::joinStoredName(folder, take.file);
    // A stored name that is no plain name never reaches the file system.
    if (!file) throw LibraryError::unsafeFileName(take.file);
    moveToRecentlyDeleted(*file, take.title, deletedAt);
}

}  // namespace cadrillo
