/*
 * Brings a library's offline copies up to date in one pass. perform lists the library's files,
 * asks OfflineCopies for a plan and carries out its actions in order, saving the manifest once at
 * the end. Audio goes through encodeCopy, which checks free space, encodes to a temporary file and
 * moves it into place only if the source is still as listed. The free space query is shared by all
 * callers and guarded by a mutex.
 */
#include "app/library/OfflineSync.h"

#include <sys/statvfs.h>

#include <mutex>

#include "core/analysis/AudioFileOpening.h"
#include "core/library/CloudItem.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/OfflineCopies.h"
#include "core/model/UUID.h"
#include "core/sync/RecordingStoragePolicy.h"
#include "platform/audio/AACFileWriter.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo::OfflineSync {

namespace fs = std::filesystem;

namespace {

std::mutex queryMutex;

// Callers hold queryMutex while they use the reference.
FreeSpaceQuery& freeSpaceQuery() {
    static FreeSpaceQuery query;
    return query;
}

std::optional<std::int64_t> statvfsSpace(const fs::path& folder) {
    struct statvfs facts {};
    if (statvfs(folder.c_str(), &facts) != 0) return std::nullopt;
    // Both factors are widened before multiplying, so the product is computed in 64 bits: 250,000
    // blocks of 4,096 bytes give 1,024,000,000, just enough for an encode.
    return static_cast<std::int64_t>(facts.f_bavail) * static_cast<std::int64_t>(facts.f_frsize);
}

}  // namespace

std::optional<std::int64_t> availableSpace(const fs::path& folder) {
    FreeSpaceQuery query;
    {
        // The query is copied under the lock and called outside it, so a slow one blocks nobody
        // and one that calls setFreeSpaceQuery can't deadlock.
        std::lock_guard lock(queryMutex);
        query = freeSpaceQuery();
    }
    return query ? query(folder) : statvfsSpace(folder);
}

void setFreeSpaceQuery(FreeSpaceQuery query) {
    std::lock_guard lock(queryMutex);
    // An empty query brings back the statvfs reading.
    freeSpaceQuery() = std::move(query);
}

void encodeAudio(const fs::path& source, const fs::path& destination, int bitRate) {
    const auto reader = AudioFileOpening::open(source, SystemAudioFileOpener());
    AACFileWriter::write(*reader, destination, bitRate, bufferFrames);
}

bool encodeCopy(const std::string& path, const OfflineFileState& state, const Library& library,
                OfflineCopies& copies) {
    const auto space = availableSpace(library.root());
    // Unknown free space doesn't prevent the encode; only a known shortage does.
    if (space && *space < minimumFreeBytes) return false;
    const fs::path copy = copies.fileURL(path);
    // Placed beside the final copy so that the rename stays on one volume and readers never see a
    // half-written file. The random name keeps two encodes apart.
    const fs::path temporary = copy.parent_path() / (".encoding-" + UUID::random().text() + ".m4a");
    std::error_code ignored;
    try {
        fs::create_directories(copy.parent_path());
        encodeAudio(library.root() / path, temporary,
                    RecordingStoragePolicy::copyBitRate(path, state.size));
        const auto now = fileSizeAndDate(library.root() / path);
        // A file that changed while it was encoded gets no copy.
        if (!now || now->size != state.size || now->modified != state.modified) {
            fs::remove(temporary, ignored);
            return false;
        }
        fs::rename(temporary, copy);
    } catch (const std::exception&) {
        fs::remove(temporary, ignored);
        return false;
    }
    // Recorded only after the rename, so an encode that failed or was discarded leaves no entry.
    copies.recordEntry(path, state.size, state.modified);
    copies.clearStale(path);
    return true;
}

std::int64_t perform(const Library& library) {
    const auto& copies = library.offline();
    if (!copies) return 0;
    const std::vector<OfflineFileState> states = OfflineCopies::fileStates(library.root());
    // Lets an encode action find the size and date its file was listed with; an action without a
    // listed file is skipped.
    std::map<std::string, OfflineFileState> byPath;
    for (const OfflineFileState& state : states)
        byPath.emplace(state.path, state);
    std::int64_t done = 0;
    for (const OfflineSyncAction& action : copies->plan(states)) {
        switch (action.kind) {
            case OfflineSyncAction::Kind::copy:
                OfflineCopies::refresh(library, action.path);
                ++done;
                break;
            case OfflineSyncAction::Kind::encode:
                if (const auto state = byPath.find(action.path); state != byPath.end())
                    if (encodeCopy(action.path, state->second, library, *copies)) ++done;
                break;
            case OfflineSyncAction::Kind::download:
                // Only started here, so it isn't counted: one copy, one refused encode, three
                // downloads and one removal return 2.
                startDownloading(library.root() / action.path);
                break;
            case OfflineSyncAction::Kind::remove:
                copies->removeCopyFile(action.path);
                ++done;
                break;
        }
    }
    try {
        copies->saveManifest();
    } catch (const std::exception&) {
        // The next pass writes it again.
    }
    return done;
}

}  // namespace cadrillo::OfflineSync
