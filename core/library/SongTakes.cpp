/*
 * Keeps a song's take files and their records in step. Adding goes file first, record second: a
 * recording is moved, or an import copied, under a free name, and recordTake then writes the
 * record. The stored file name ties the two together, so recordTake matches by file, while
 * updateTake matches by id. Reading merges the stored records with the folder's listing through
 * TakeList::reconcile, so a file without a record still counts as a take.
 */
#include "core/library/SongTakes.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/model/SongMeta.h"
#include "core/model/TakeList.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

fs::path takesFolder(const fs::path& songFolder) {
    return LibraryLayout::takesFolder(songFolder);
}

}  // namespace

std::vector<std::string> SongTakes::takeFileNames(const fs::path& songFolder) {
    return visibleNames(takesFolder(songFolder));
}

std::vector<Take> SongTakes::takes(const fs::path& songFolder) const {
    const SongMeta meta = library_.readSongMeta(songFolder).meta;
    return TakeList::reconcile(meta.takes, takeFileNames(songFolder));
}

std::string SongTakes::nextTakeTitle(const fs::path& songFolder) const {
    const SongMeta meta = library_.readSongMeta(songFolder).meta;
    return TakeList::nextTitle(meta.takes, takeFileNames(songFolder));
}

fs::path SongTakes::makeTakesFolder(const fs::path& songFolder) {
    const fs::path folder = takesFolder(songFolder);
    fs::create_directories(folder);
    return folder;
}

std::string SongTakes::freeTakeFileName(std::string_view title, std::string_view extension,
                                        const fs::path& songFolder) {
    // Making the folder here means addTake and importAudio can move or copy into it straight
    // afterwards. The name is not reserved, so it should be used before another is asked for.
    const fs::path folder = makeTakesFolder(songFolder);
    const std::string lower = text::asciiLowercased(extension);
    const auto file = lower.empty()
                          ? FileNaming::uniqueFileURL(folder, FileNaming::safeName(title))
                          : FileNaming::uniqueFileURL(folder, FileNaming::safeName(title), lower);
    return file.filename().string();
}

Take SongTakes::recordTake(const Take& take, const fs::path& songFolder) {
    // Checked before the update starts, so a refused take leaves "song.json" unwritten.
    if (!FileNaming::resolveStoredName(takesFolder(songFolder), take.file))
        throw LibraryError::takeFileMissing(take.file);

    library_.updateMeta<SongMeta>(songFolder, [&](SongMeta& song) {
        // Matching by file means that recording the same file twice leaves one record. The whole
        // record is replaced, id included, and keeps its position in the list.
        const auto it = std::find_if(song.takes.begin(), song.takes.end(),
                                     [&](const Take& t) { return t.file == take.file; });
        if (it == song.takes.end())
            song.takes.push_back(take);
        else
            *it = take;
    });
    return take;
}

Take SongTakes::addTake(Take take, const fs::path& recordedFile, const fs::path& songFolder) {
    const std::string name = freeTakeFileName(take.title, fileExtension(recordedFile), songFolder);
    CoordinatedFile::move(recordedFile, takesFolder(songFolder) / name);
    // From here on the recording lies in the song: when it cannot be recorded it stays
    // there, and the song lists it with a generated record.
    take.file = name;
    return recordTake(take, songFolder);
}

Take SongTakes::importAudio(const fs::path& audioFile, const fs::path& songFolder, Date date) {
    const std::string fileName = audioFile.filename().string();
    if (!isAudioFileName(fileName)) throw LibraryError::notAudio(fileName);
    const std::string title = fileNameWithoutExtension(fileName);
    // For "Riff.WAV" the title is "Riff" and the extension is lowered to "wav", so the wanted name
    // is "Riff.wav", or a free variant when that is taken.
    const std::string name = freeTakeFileName(title, fileExtension(audioFile), songFolder);
    CoordinatedFile::copy(audioFile, takesFolder(songFolder) / name);
    Take take(UUID::random(), name, title, date);
    take.imported = true;
    return recordTake(take, songFolder);
}

void SongTakes::updateTake(const UUID& takeID, const fs::path& songFolder,
                           const std::function<void(Take&)>& change) {
    const std::vector<std::string> listing = takeFileNames(songFolder);
    library_.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
        const auto stored = std::find_if(meta.takes.begin(), meta.takes.end(),
                                         [&](const Take& t) { return t.id == takeID; });
        if (stored != meta.takes.end()) {
            change(*stored);
            return;
        }
        // A file without a record yet: its generated record becomes a stored one.
        for (const Take& take : TakeList::reconcile(meta.takes, listing)) {
            if (take.id != takeID) continue;
            // The loop's element is const and belongs to the reconciled list, so the change is
            // made on a copy, which is then stored with the id the caller asked for.
            Take copy = take;
            change(copy);
            meta.takes.push_back(std::move(copy));
            break;
        }
    });
}

fs::path SongTakes::deleteTake(const Take& take, const fs::path& songFolder, Date deletedAt) {
    const fs::path folder = takesFolder(songFolder);
    std::optional<fs::path> file = FileNaming::resolveStoredName(folder, take.file);
    // When no existing item resolves, the path is built from the name alone, leaving a missing
    // file for moveToRecentlyDeleted to deal with. Only a name that cannot be joined either is
    // refused as unsafe.
    if (!file) file = FileNaming::joinStoredName(folder, take.file);
    // A stored name that is no plain name never reaches the file system.
    if (!file) throw LibraryError::unsafeFileName(take.file);
    return RecentlyDeleted(library_).moveToRecentlyDeleted(*file, take.title, deletedAt);
}

}  // namespace cadrillo
