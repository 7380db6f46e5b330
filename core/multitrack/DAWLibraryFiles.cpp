/*
 * Stores a song's sessions on disk and keeps each "session.json" in step with the clip files
 * beside it. Reads go through the session cache, keyed by path and file stamp, and a decoded
 * session is put back there after a read or a write. applyEdits is the main path: under the
 * library's lock it reads the session, lets the applier work out the result, changes the clip
 * files and writes the session last, undoing the clip files if a step throws. The functions on a
 * whole song make a short-lived value for each session folder and read through it.
 */
#include "core/multitrack/DAWLibraryFiles.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryDocument.h"
#include "core/library/LibraryPaths.h"
#include "core/library/RecentlyDeleted.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/FinderOrder.h"
#include "core/model/LibraryJSON.h"
#include "core/model/MIDIFile.h"
#include "core/multitrack/DAWDrumsContent.h"
#include "core/multitrack/DAWError.h"
#include "core/multitrack/DAWSessionCache.h"
#include "core/multitrack/DAWSourceCache.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace fs = std::filesystem;

fs::path DAWLibraryFiles::dawFolder(const fs::path& song) {
    return LibraryLayout::sessionsFolder(song);
}

fs::path DAWLibraryFiles::sessionFolder() const {
    return dawFolder(song_) / folder_;
}

fs::path DAWLibraryFiles::sessionFile() const {
    return LibraryLayout::sessionFile(sessionFolder());
}

fs::path DAWLibraryFiles::clipFileURL(std::string_view name) const {
    const fs::path folder = sessionFolder();
    if (auto stored = FileNaming::resolveStoredName(folder, name)) return *stored;
    return folder / std::string(name);
}

// ---- Clip files ----

std::optional<std::string> DAWLibraryFiles::readClipFile(std::string_view name) const {
    // Tested before the name is joined to the folder, so a refused name is not looked up on disk.
    if (!DAWClip::isSafeFileName(name)) throw DAWError::refused("That file name isn't allowed.");
    const fs::path file = clipFileURL(name);
    // A file present just as its cloud placeholder counts as there, so it goes on to the library's
    // read instead of giving none.
    if (!fileOrPlaceholderExists(file)) return std::nullopt;
    if (copies_ == Copies::leftWaiting) return library_.readDataCopyingLater(file);
    return library_.readData(file);
}

std::optional<DAWClipStamp> DAWLibraryFiles::clipStamp(std::string_view name) const {
    if (!DAWClip::isSafeFileName(name)) return std::nullopt;
    const fs::path file = clipFileURL(name);
    const auto facts = fileSizeAndDate(file);
    if (!facts) return std::nullopt;
    // The same path text that changeClipFile hands to the source cache when it drops an entry, so
    // the two must be built alike.
    std::string key = file.string();
    std::string stamp = key + "|" + DAWSessionCache::stampText(*facts);
    return DAWClipStamp{std::move(key), std::move(stamp)};
}

namespace {

// The bytes of a notes or drum clip's file, or unreadableClip for any problem.
std::string clipBytes(const DAWLibraryFiles& files, const DAWClip& clip) {
    // A clip with a take plays recorded audio and has no notes or settings to read.
    if (clip.take) throw DAWError::unreadableClip(clip.id);
    std::optional<std::string> bytes;
    try {
        bytes = files.readClipFile(clip.file);
    } catch (const std::exception&) {
        // Whatever went wrong, a refused name included, callers see one error that carries the
        // clip's id.
        throw DAWError::unreadableClip(clip.id);
    }
    if (!bytes) throw DAWError::unreadableClip(clip.id);
    return std::move(*bytes);
}

}  // namespace

std::vector<PartNote> DAWLibraryFiles::clipNotes(const DAWClip& clip) const {
    const std::string bytes = clipBytes(*this, clip);
    MIDIFile file;
    // Parse errors alone are turned into unreadableClip here; clipBytes has already done so for
    // the read.
    try {
        file = MIDIFile::parse(bytes);
    } catch (const MIDIFile::Error&) {
        throw DAWError::unreadableClip(clip.id);
    }
    return DAWApplier::allNotes(file);
}

DrummerSettings DAWLibraryFiles::drummerSettings(const DAWClip& clip) const {
    return drummerClip(clip).settings;
}

DAWLibraryFiles::DrummerClip DAWLibraryFiles::drummerClip(const DAWClip& clip) const {
    const std::string bytes = clipBytes(*this, clip);
    const auto content = DAWDrumsContent::read(bytes);
    if (!content) throw DAWError::unreadableClip(clip.id);
    // Judged on the very bytes the settings came from, so the flag and the settings describe the
    // same state of the file.
    return {content->settings, DAWDrumsContent::isOwnForm(bytes)};
}

// ---- This session ----

DAWSession DAWLibraryFiles::readSession() const {
    // Asked first, so a session that is gone is told apart from one that is there but damaged.
    if (!itemExists(sessionFolder())) throw DAWError::missing();
    const fs::path file = sessionFile();
    const std::string key = file.string();
    // Taken before the file is read: if the file changes in between, the session is cached under
    // the old stamp and the next read, with a new stamp, decodes again. A stamp taken afterwards
    // could tie old content to the new file.
    const auto stamp = DAWSessionCache::stamp(file);
    if (stamp)
        if (auto cached = DAWSessionCache::shared().session(key, *stamp)) return std::move(*cached);
    DAWSession session;
    try {
        // Bounded as a record is: a huge file is damaged at once, not read for a minute.
        const auto bytes = LibraryDocument::read(library_, file);
        if (!bytes) throw DAWError::unreadable();
        session = DAWSession::fromJSON(LibraryJSONDecoder(Library::maxRecordValues).decode(*bytes));
    } catch (const std::exception&) {
        throw DAWError::unreadable();
    }
    // Without a stamp there is nothing to tell a later change by, so the session is not cached.
    if (stamp) DAWSessionCache::shared().store(session, key, *stamp);
    return session;
}

void DAWLibraryFiles::writeSession(const DAWSession& session, bool skipCheck) {
    const fs::path folder = sessionFolder();
    if (itemExists(folder)) {
        // A session that does not read is never overwritten.
        if (!skipCheck) (void)readSession();
    } else {
        fs::create_directories(folder);
    }
    const fs::path file = sessionFile();
    library_.writeData(makeLibraryJSONEncoder().encode(session.toJSON()), file);
    // The stamp of the file just written lets the next readSession answer without decoding. When
    // none can be had, the entry for the earlier content is dropped instead.
    if (const auto stamp = DAWSessionCache::stamp(file))
        DAWSessionCache::shared().store(session, file.string(), *stamp);
    else
        DAWSessionCache::shared().remove(file.string());
}

namespace {

// A Drummer clip's file that is not Cadrillo's own form (cut at a line break, edited by
// hand, damaged) keeps its bytes beside it as ".damaged" before it is written over, once
// for the same bytes; a failure to read or keep it is thrown before anything is written.
void keepDrummerClip(const Library& library, const fs::path& file) {
    std::optional<std::string> seen;
    // On return `seen` is compared with the copies already kept, so the same damaged bytes are not
    // stored a second time.
    if (!LibraryDocument::needsKeeping(library, file, &DAWDrumsContent::isOwnForm, &seen)) return;
    for (const fs::path& copy : LibraryDocument::damagedCopies(file))
        if (seen && library.readData(copy) == *seen) return;
    LibraryDocument::keep(file,
                          file.filename().string() + std::string(LibraryLayout::damagedSuffix));
}

}  // namespace

void DAWLibraryFiles::changeClipFile(const std::string& name,
                                     const std::optional<std::string>& bytes) {
    const fs::path file = clipFileURL(name);
    // Dropped before the file is touched, so a write or removal that throws can't leave the old
    // entry behind.
    DAWSourceCache::shared().remove(file.string());
    if (bytes) {
        // Runs ahead of the write, while the old bytes are still there to keep; if keeping them
        // throws, the file stays as it was.
        if (LibraryLayout::isClipFileName(name, true)) keepDrummerClip(library_, file);
        library_.writeData(*bytes, file);
    } else if (itemExists(file)) {
        CoordinatedFile::remove(file);
    } else if (const fs::path placeholder = placeholderPath(file); itemExists(placeholder)) {
        CoordinatedFile::remove(placeholder);
    }
}

DAWApplyResult DAWLibraryFiles::applyEdits(const std::vector<DAWEdit>& edits,
                                           std::optional<std::int64_t> expectedRevision,
                                           bool refuseFileWrites) {
    if (!itemExists(sessionFolder())) throw DAWError::missing();
    // Held from the read of the revision to the write of the new one, so two applies to
    // one session never both pass the revision test.
    const auto lock = library_.lockForUpdate(sessionFile());
    // Read under the lock; a session read earlier could carry a revision that another apply has
    // since replaced.
    const DAWSession stored = readSession();
    if (expectedRevision && *expectedRevision != stored.revision)
        throw DAWError::refused(DAWError::revisionMovedMessage);

    // The whole result is worked out before a file is changed, so an edit the applier refuses by
    // throwing leaves the disk as it was.
    DAWApplyResult result = DAWApplier::applyAll(edits, stored, *this, refuseFileWrites);
    // Matched to result.files by position: entry 2 here puts back the file changed by entry 2
    // there.
    const auto restoring = result.restoringWrites();
    std::vector<std::size_t> changed;
    try {
        std::size_t i = 0;
        for (const auto& [name, bytes] : result.files) {
            // A refused name throws inside the try, so files changed earlier in the loop are put
            // back too.
            if (!DAWClip::isSafeFileName(name))
                throw DAWError::refused("That file name isn't allowed.");
            changeClipFile(name, bytes);
            // Noted after the change has returned, so the undo below runs over completed changes.
            changed.push_back(i++);
        }
        // Written last, so the new revision appears once the clip files it speaks of are in place.
        // The check is skipped because readSession succeeded above under the same lock.
        writeSession(result.session, true);
    } catch (...) {
        // Put back what was changed, the last first, so the stored session and its clip
        // files still agree.
        for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
            if (*it >= restoring.size()) continue;
            try {
                changeClipFile(restoring[*it].file, restoring[*it].data);
            } catch (const std::exception&) {
                // Nothing more can be done for this file; the first failure is reported.
            }
        }
        // Rethrows the failure that started the undo; errors caught inside the loop have been
        // dealt with by then.
        throw;
    }
    return result;
}

std::string DAWLibraryFiles::renameSession(std::string_view newName) {
    // Read before anything moves, so a session that does not read keeps its folder.
    DAWSession session = readSession();
    const fs::path daw = dawFolder(song_);
    const fs::path current = sessionFolder();
    const std::string base = FileNaming::safeName(newName);
    fs::path target = daw / base;
    // Compares without regard to case, so changing "verse" to "Verse" counts as the same folder
    // and does not send the name through uniqueFileURL.
    const auto sameFolder = [](const fs::path& a, const fs::path& b) {
        return text::lowercased(standardizedPathText(a)) ==
               text::lowercased(standardizedPathText(b));
    };
    if (!sameFolder(target, current))
        target = FileNaming::uniqueFileURL(daw, base, std::nullopt, current);
    // This comparison is exact: a change of case alone still moves the folder, while an unchanged
    // name skips the move.
    if (target.string() != current.string()) CoordinatedFile::move(current, target);
    // Taken from the target, not from the requested name, because making it free may have altered
    // it.
    const std::string folder = target.filename().string();
    session.name = folder;
    // This value still stands for the old folder, so a new one writes to the moved session.
    // Callers must likewise go on with the returned name.
    DAWLibraryFiles(library_, folder, song_).writeSession(session, true);
    return folder;
}

void DAWLibraryFiles::deleteSession() {
    if (!itemExists(sessionFolder())) throw DAWError::missing();
    std::string name = folder_;
    try {
        name = readSession().name;
    } catch (const DAWError&) {
        // A damaged session is named after its folder.
    }
    // A fallback set before the try, so a failed read leaves it in place.
    std::string songTitle = song_.stem().string();
    try {
        songTitle = library_.readSongMeta(song_).meta.title;
    } catch (const std::exception&) {
        // Without a readable record the song is named after its folder.
    }
    // A session "Verse" of the song "Blue" is listed there as "Verse (DAW session in Blue)".
    RecentlyDeleted(library_).moveToRecentlyDeleted(sessionFolder(),
                                                    name + " (DAW session in " + songTitle + ")",
                                                    std::chrono::system_clock::now());
}

// ---- The sessions of a song ----

std::vector<DAWSessionSummary> DAWLibraryFiles::listSessions(Library& library,
                                                             const fs::path& song) {
    std::vector<DAWSessionSummary> rows;
    std::error_code ec;
    // The error code keeps iteration from throwing: a song without a "daw" folder gives an empty
    // list, and an error part way ends the list with the rows found so far.
    for (fs::directory_iterator it(dawFolder(song), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with('.') || !isDirectory(it->path())) continue;
        // Starts as the unreadable row, named after its folder; it is replaced in one step once
        // the session has been read and measured, so a throw leaves it whole.
        DAWSessionSummary row{name, std::nullopt, name, 0, 0, false};
        try {
            const DAWSession session = DAWLibraryFiles(library, name, song).readSession();
            const QuarterNotes end = session.end();
            row = {name,
                   session.id,
                   session.name,
                   static_cast<std::int64_t>(session.lanes.size()),
                   barsCovering(session.timeSignature.beats, session.timeSignature.unit, end),
                   true};
        } catch (const std::exception&) {
            // Listed, as a session that can't be read.
        }
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return FinderOrder::less(a.name, b.name);
    });
    return rows;
}

// Entries are lowercased to match the lowercase candidate; with "Session 1" and "SESSION 3"
// present the result is "Session 2". Files count as well as folders, and the search ends because
// the entries are finite.
std::string DAWLibraryFiles::defaultSessionName(const fs::path& daw) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(daw, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(text::lowercased(it->path().filename().string()));
    for (std::int64_t n = 1;; ++n) {
        const std::string candidate = "session " + std::to_string(n);
        if (std::find(names.begin(), names.end(), candidate) == names.end())
            return "Session " + std::to_string(n);
    }
}

DAWLibraryFiles::Created DAWLibraryFiles::createSession(Library& library,
                                                        const std::optional<std::string>& name,
                                                        const fs::path& song) {
    // Read before any folder is made, so a song whose record does not read is left untouched.
    const SongMeta meta = library.readSongMeta(song).meta;
    const fs::path daw = dawFolder(song);
    fs::create_directories(daw);
    const std::string base = name ? FileNaming::safeName(*name) : defaultSessionName(daw);
    // The free folder name also becomes the session's name, as it does in renameSession.
    const std::string folder = FileNaming::uniqueFileURL(daw, base).filename().string();

    QuarterBPM bpm = DAWSession::defaultBPM;
    // Rounded first and clamped second, so the result can't be rounded out of the range. Without a
    // song tempo the default stands.
    if (meta.bpm) bpm = tempoRange.clamped(rounded(inQuarterNotes(*meta.bpm, meta.timeSignature)));
    DAWSession session(UUID::random(), folder, bpm, meta.timeSignature);
    const fs::path sessionFolder = daw / folder;
    fs::create_directories(sessionFolder);
    library.writeData(makeLibraryJSONEncoder().encode(session.toJSON()),
                      LibraryLayout::sessionFile(sessionFolder));
    return {folder, std::move(session)};
}

std::vector<std::string> DAWLibraryFiles::sessionsUsingTake(Library& library, const UUID& take,
                                                            const fs::path& song) {
    std::vector<std::string> names;
    for (const auto& row : listSessions(library, song)) {
        if (!row.readable) continue;
        try {
            // The rows carry no clips, so the session is read again; an unchanged file can be
            // answered from the cache listSessions filled.
            const DAWSession session = DAWLibraryFiles(library, row.folder, song).readSession();
            if (std::any_of(session.clips.begin(), session.clips.end(),
                            [&](const DAWClip& c) { return c.take == take; }))
                names.push_back(session.name);
        } catch (const DAWError&) {
            // Gone or damaged since it was listed.
        }
    }
    return names;
}

}  // namespace cadrillo
