/*
 * Replaces the stems of one take: its earlier stems go to Recently Deleted, the new audio files
 * move into the song, and "song.json" is switched over last. The source is looked up before any
 * file moves, and the records change in a single update once the files are in place. Two lists
 * note each move as it succeeds, and the catch block walks them backwards to undo the work. Free
 * names and the folder come from SongTakes.
 */
#include "core/library/SongStems.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SongTakes.h"
#include "core/model/FileNaming.h"
#include "core/model/TakeList.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// An item moved by a split, so that a failure can put it back.
struct Moved {
    fs::path from;
    fs::path to;
};

}  // namespace

std::vector<Take> SongStems::saveStems(const Take& sourceTake, const fs::path& songFolder,
                                       const std::vector<StemFile>& stems, Date date) {
    SongTakes takes(library_);
    const fs::path takesFolder = takes.makeTakesFolder(songFolder);

    const SongMeta first = library_.readSongMeta(songFolder).meta;
    // The source may be a file without a stored record, so it is sought among the reconciled
    // takes; looking only in the stored ones would refuse it as gone.
    const std::vector<Take> effective =
        TakeList::reconcile(first.takes, SongTakes::takeFileNames(songFolder));
    const auto found = std::find_if(effective.begin(), effective.end(),
                                    [&](const Take& t) { return t.id == sourceTake.id; });
    if (found == effective.end()) throw LibraryError::takeGone(sourceTake.title);
    const Take source = *found;

    std::vector<Take> oldStems;
    // Old stems are gathered from the stored records, so one whose file is missing still counts:
    // its move is skipped below, but its record is removed all the same.
    for (const Take& take : first.takes)
        if (take.stemOf == source.id) oldStems.push_back(take);

    std::vector<Moved> movedOld;
    std::vector<Moved> movedNew;
    try {
        for (const Take& old : oldStems) {
            // A stored name that is no plain name counts as a missing file.
            const auto file = FileNaming::resolveStoredName(takesFolder, old.file);
            if (!file || !itemExists(*file)) continue;
            const fs::path wrapped =
                RecentlyDeleted(library_).moveToRecentlyDeleted(*file, old.title, date);
            movedOld.push_back({*file, wrapped});
        }

        std::vector<Take> made;
        for (const StemFile& stem : stems) {
            const std::string title =
                source.title + " \u2013 " + std::string(displayName(stem.part));
            // The name is chosen after the old stems have left and after the previous new stem has
            // arrived. Asking for all names before moving would let two stems of the same part
            // receive the same one.
            const std::string name = takes.freeTakeFileName(
                title, text::asciiLowercased(fileExtension(stem.file)), songFolder);
            const fs::path destination = takesFolder / name;
            CoordinatedFile::move(stem.file, destination);
            movedNew.push_back({stem.file, destination});

            Take take(UUID::random(), name, title, date);
            take.bpm = source.bpm;
            take.timeSignature = source.timeSignature;
            take.downbeatOffset = source.downbeatOffset;
            take.latencyOffset = source.latencyOffset;
            take.stemOf = source.id;
            take.stemPart = stem.part;
            made.push_back(std::move(take));
        }

        // Parts made from an old stem follow the new stem of the same kind.
        std::map<UUID, UUID> successor;
        for (const Take& old : oldStems) {
            if (!old.stemPart) continue;
            // The first new stem of the part wins when there are several. An old stem with no
            // counterpart gets no entry, so parts made from it keep their old take id.
            const auto match = std::find_if(made.begin(), made.end(), [&](const Take& t) {
                return t.stemPart == old.stemPart;
            });
            if (match != made.end()) successor.emplace(old.id, match->id);
        }

        library_.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
            // Records are removed by id from the song as the update hands it over, rather than
            // writing back the copy read earlier, so changes made to other takes since then are
            // kept.
            std::erase_if(meta.takes, [&](const Take& t) {
                return std::any_of(oldStems.begin(), oldStems.end(),
                                   [&](const Take& old) { return old.id == t.id; });
            });
            meta.takes.insert(meta.takes.end(), made.begin(), made.end());
            for (InstrumentPart& part : meta.parts) {
                if (!part.madeFrom()) continue;
                const auto next = successor.find(part.madeFrom()->take);
                if (next == successor.end()) continue;
                PartSource changed = *part.madeFrom();
                changed.take = next->second;
                part.setMadeFrom(changed);
            }
        });
        return made;
    } catch (...) {
        // Put every file back where it was; what cannot go back stays where it is now,
        // so nothing is lost, and the first failure is the one reported.
        for (auto it = movedNew.rbegin(); it != movedNew.rend(); ++it) {
            try {
                CoordinatedFile::move(it->to, it->from);
            } catch (...) {
            }
        }
        for (auto it = movedOld.rbegin(); it != movedOld.rend(); ++it) {
            try {
                CoordinatedFile::move(it->to, it->from);
            } catch (...) {
                // The old stem still lies in its Recently Deleted folder, so the removal below
                // must be skipped or it would take the audio along.
                continue;
            }
            try {
                CoordinatedFile::remove(it->to.parent_path());
            } catch (...) {
            }
        }
        throw;
    }
}

}  // namespace cadrillo
