#pragma once

// The library store value: the library folder, its optional offline copies and the
// deadline of its reads. Every read and write of a file inside the library goes
// through readData and writeData.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/library/DeletedItem.h"
#include "core/library/HistoryVersion.h"
#include "core/library/InboxItem.h"
#include "core/library/LoadProgress.h"
#include "core/library/LoadedMeta.h"
#include "core/library/OfflineCopies.h"
#include "core/library/RecentlyDeleted.h"
#include "core/library/SaveOutcome.h"
#include "core/model/AlbumMeta.h"
#include "core/model/ChecklistDocument.h"
#include "core/model/ControllerEvent.h"
#include "core/model/Date.h"
#include "core/model/InstrumentPart.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/PackageMeta.h"
#include "core/model/PartExtras.h"
#include "core/model/PartNote.h"
#include "core/model/PartTimingRecord.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SectionLoad.h"
#include "core/model/SetList.h"
#include "core/model/SongMeta.h"
#include "core/model/StemPart.h"
#include "core/model/TabPartRef.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct LibrarySnapshot;
struct LoadContext;

class Library {
  public:
    // Fixed names of the library's folders and files.
    static constexpr std::string_view inboxFolderName = "Inbox";
    // Reserved at the root; nothing here creates it.
    static constexpr std::string_view commentsFolderName = "Cadrillo comments";
    static constexpr std::string_view takesFolderName = "takes";
    static constexpr std::string_view lyricsFileName = "lyrics.md";
    static constexpr std::string_view checklistFileName = "checklist.md";
    // The starting checklist of a project's new songs, in the project folder.
    static constexpr std::string_view songChecklistTemplateFileName = "song-checklist-template.md";

    // The root is made absolute with symbolic links resolved. The offline copies, when
    // given, are shared by every copy of this value.
    Library(const std::filesystem::path& root, std::shared_ptr<OfflineCopies> offline,
            std::chrono::nanoseconds readTimeout);

    const std::filesystem::path& root() const { return root_; }
    const std::shared_ptr<OfflineCopies>& offline() const { return offline_; }
    std::chrono::nanoseconds readTimeout() const { return readTimeout_; }

    // The file's whole contents. Throws CoordinatedFile::TimedOut when the file could
    // not be read in time and nothing could be served in its place, or the file
    // system's error.
    std::string readData(const std::filesystem::path& file) const;

    // Replaces the file's contents. Without `force`, a file whose offline copy was
    // served in place of it is refused with LibraryError outOfDate and left as it is.
    void writeData(std::string_view bytes, const std::filesystem::path& file,
                   bool force = false) const;

    // The path below the root, "/" between components; none for the root itself and
    // for anything outside it.
    std::optional<std::string> relativePath(const std::filesystem::path& url) const;

    // The text of a file in a folder; none when neither the file nor its cloud
    // placeholder exists. UTF-16 with a byte-order mark (either order) is read as
    // such, anything else as UTF-8; bytes that do not decode throw LibraryError
    // unreadableText.
    std::optional<std::string> readText(std::string_view name,
                                        const std::filesystem::path& folder) const;

    // Writes the text as UTF-8 without a byte-order mark through writeData.
    void writeText(std::string_view text, std::string_view name,
                   const std::filesystem::path& folder, bool force = false) const;

    // The state of a song page card for a section file; `arriving` when the cloud sync
    // says the file is still on its way.
    SectionLoad loadSection(std::string_view name, const std::filesystem::path& folder,
                            bool arriving) const;

    // Saved versions of texts, in folder/".history"/(name without extension). A file
    // name that is no plain component has no versions, and saving one is refused with
    // LibraryError unreadableText.

    // Newest first. Never fails: a missing or unreadable folder gives no versions.
    std::vector<HistoryVersion> versions(std::string_view fileName,
                                         const std::filesystem::path& folder) const;
    // The version's text; throws the read's error, or LibraryError unreadableText when
    // it is not UTF-8.
    std::string readVersion(const std::filesystem::path& url) const;
    // Writes the text as a new version file (creating the folders it needs) without
    // forcing past a stale offline copy.
    void saveVersion(std::string_view text, std::string_view fileName,
                     const std::filesystem::path& folder, std::string_view device, bool concurrent,
                     Date date) const;
    // A concurrent version of an unknown device.
    void keepConcurrentVersion(std::string_view text, std::string_view fileName,
                               const std::filesystem::path& folder, Date date) const;
    // Thins the versions of every text of the folder (or of one text): all of the last
    // day, the newest per UTC hour up to a week (concurrent ones all), then the newest
    // per UTC day. Stops at the first file that cannot be removed and throws its error.
    void pruneHistory(const std::filesystem::path& folder, Date now) const;
    void pruneItemHistory(std::string_view fileName, const std::filesystem::path& folder,
                          Date now) const;
    // Removes the custom section from "song.json", then its text file and its history
    // (failures of those two removals are ignored; a stored file name that is no plain
    // component is never touched). Throws only the record's read and write errors.
    void removeCustomSection(std::string_view id, const std::filesystem::path& songFolder) const;

    // Saves an editor's text. When the stored text was changed elsewhere since the
    // editor's `baseText`, the stored text is first kept as a concurrent version (a
    // failure there leaves the file untouched). Then the text is written and recorded
    // as a version of `device`: one version file per 180 seconds of editing.
    SaveOutcome saveText(std::string_view text, std::string_view fileName,
                         const std::filesystem::path& folder,
                         const std::optional<std::string>& baseText, std::string_view device,
                         Date date) const;
    // Rewrites the device's newest own version when it was started less than 180
    // seconds ago (unless this save kept a concurrent version), else adds one.
    void recordSavedVersion(std::string_view text, std::string_view fileName,
                            const std::filesystem::path& folder, std::string_view device,
                            bool keptConcurrentVersion, Date date) const;

    // Keeps what the cloud drive left of edits made elsewhere as concurrent versions of
    // the text, before the text is read: conflict versions of the file (the Linux
    // drives keep none) and numbered copies "name 2.ext" to "name 9.ext", which move
    // to Recently Deleted once their text is kept. Names among `reservedNames`
    // (compared ignoring case) are never copies. True when anything was kept or moved.
    bool resolveCloudConflicts(std::string_view fileName, const std::filesystem::path& folder,
                               const std::set<std::string>& reservedNames, Date date) const;

    // ---- Package records ("project.json", "album.json", "song.json") ----

    // The folder's path below the root; the whole standardized path for the root itself
    // and for anything outside it. Symbolic links are not resolved. The default ids of
    // damaged records are made from it.
    std::string identityPath(const std::filesystem::path& url) const;

    // The folder's record. Read failures (a missing file included) are thrown; bytes
    // that do not decode give the folder's default record marked damaged, with the
    // stable id of its identity path and the folder's name without its extension as
    // title. Nothing is written.
    template <PackageMeta T>
    LoadedMeta<T> readMeta(const std::filesystem::path& folder) const;
    LoadedMeta<ProjectMeta> readProjectMeta(const std::filesystem::path& folder) const;
    LoadedMeta<AlbumMeta> readAlbumMeta(const std::filesystem::path& folder) const;
    LoadedMeta<SongMeta> readSongMeta(const std::filesystem::path& folder) const;

    // Writes the record into the folder. Stored bytes that do not decode are first kept
    // beside it as "<record>.damaged" (or the first free "<record>.damaged N"); when
    // the stored file cannot be read, or keeping its bytes fails, nothing is written.
    template <PackageMeta T>
    void writeMeta(const T& meta, const std::filesystem::path& folder) const;
    void writeProjectMeta(const ProjectMeta& meta, const std::filesystem::path& folder) const;
    void writeAlbumMeta(const AlbumMeta& meta, const std::filesystem::path& folder) const;
    void writeSongMeta(const SongMeta& meta, const std::filesystem::path& folder) const;

    // Reads the record afresh (defaults when damaged), applies the change and writes it
    // back; returns the record as written. No lock is held between read and write.
    template <PackageMeta T>
    T updateMeta(const std::filesystem::path& folder, const std::function<void(T&)>& change) const;

    // ---- Creating packages ----

    // Makes the root, "Inbox" and "Recently Deleted" with any missing enclosing folders.
    void createStandardFolders() const;

    // Makes a folder for the record in the parent, named by the safe form of its title
    // and the extension (numbered when taken, ignoring case and counting cloud
    // placeholders), and writes the record into it. The parent must exist. A failed
    // record write leaves the empty folder.
    template <PackageMeta T>
    std::filesystem::path createPackage(const T& meta, const std::filesystem::path& parent) const;

    // Each returns the new folder. A failure after the folder was made is thrown and
    // leaves what was made.
    std::filesystem::path createProject(const std::string& title) const;
    std::filesystem::path createAlbum(const std::string& title,
                                      const std::filesystem::path& project) const;
    // In the album when one is given (its track order gets the song), else directly in
    // the project.
    std::filesystem::path createSong(const std::string& title, const std::filesystem::path& project,
                                     const std::optional<std::filesystem::path>& album) const;

    // Makes the image the package's cover art "art." + its extension in lower case
    // ("art.jpg" without one) and removes the previous art file. Throws LibraryError
    // notAnImage for a file that holds no image, before anything is read or written.
    template <PackageMeta T>
    void setArt(const std::filesystem::path& image, const std::filesystem::path& folder) const;
    // Clears the record's art and removes its file; nothing happens without art.
    template <PackageMeta T>
    void removeArt(const std::filesystem::path& folder) const;

    // ---- Package folder operations ----

    // Sets the record's title as given and names the folder after it (the safe name
    // and the kind's extension, numbered when taken). Returns the folder's new place.
    template <PackageMeta T>
    std::filesystem::path renamePackage(const std::filesystem::path& folder,
                                        const std::string& title) const;
    // Moves a folder, never over an existing item; a change of letter case only goes
    // through a temporary name. Returns the folder's final place.
    std::filesystem::path moveFolder(const std::filesystem::path& from,
                                     const std::filesystem::path& to) const;
    // Moves the song folder into the album (or, without one, directly into the
    // project), keeping its name (numbered when taken), takes it out of its old album's
    // track order and puts it into the new album's at the position (clamped; last
    // without one). Returns the song folder's new place.
    std::filesystem::path moveSong(const std::filesystem::path& song,
                                   const std::filesystem::path& project,
                                   const std::optional<std::filesystem::path>& album,
                                   std::optional<std::int64_t> position = std::nullopt) const;
    // The ids of the album's songs in the order they are shown: those in the track
    // order first, in its order, then the others by title and path.
    std::vector<UUID> albumTrackOrder(const std::filesystem::path& album) const;
    void setTrackOrder(const std::filesystem::path& album, const std::vector<UUID>& ids) const;
    void setAlbumOrder(const std::filesystem::path& project, const std::vector<UUID>& ids) const;

    // --- Song parts (SongParts.cpp). The song is given by its folder; "song.json" is
    // read afresh before every change. A part whose stored file name is no single plain
    // name has no files: reading finds none, writing refuses with unsafeFileName.

    // The names in the song's "parts" folder, hidden ones left out, in the file
    // system's order; empty when the folder cannot be listed.
    static std::vector<std::string> partFileNames(const std::filesystem::path& songFolder);

    // A new part with an empty MIDI file under a free name made from the title (the
    // next "Part n" when none is given), added to "song.json".
    InstrumentPart createPart(std::optional<std::string> title, InstrumentPreset preset,
                              const std::filesystem::path& songFolder) const;

    // Rewrites the part's MIDI file with the sounding notes and the controller events
    // (none given: the stored file's events are kept), and its sidecar when the muted
    // notes or timing records changed.
    void savePartNotes(const std::vector<PartNote>& notes,
                       const std::optional<std::vector<ControllerEvent>>& controllers,
                       const InstrumentPart& part, const std::filesystem::path& songFolder) const;

    // Sounding notes with their offsets and muted notes, by start, then pitch.
    std::vector<PartNote> readPartNotes(const InstrumentPart& part,
                                        const std::filesystem::path& songFolder) const;
    // The controller events of the part's MIDI file, by position.
    std::vector<ControllerEvent> readPartMIDI(const InstrumentPart& part,
                                              const std::filesystem::path& songFolder) const;

    // Changes the first part record with the id; writes "song.json" even when none has it.
    void updatePart(const UUID& id, const std::filesystem::path& songFolder,
                    const std::function<void(InstrumentPart&)>& change) const;

    // Moves the part's files into one Recently Deleted wrapper and removes its record.
    void deletePart(const InstrumentPart& part, const std::filesystem::path& songFolder) const;

    // --- Part sidecars (PartSidecar.cpp).

    // The stored sidecar, or an empty one when there is none or it does not decode.
    // Throws when it exists and cannot be read.
    PartExtras loadPartExtras(const InstrumentPart& part,
                              const std::filesystem::path& songFolder) const;
    // The same, with every failure giving an empty one.
    PartExtras readPartExtras(const InstrumentPart& part,
                              const std::filesystem::path& songFolder) const noexcept;
    // Reads, changes and stores the sidecar; removes it when nothing is left in it. A
    // sidecar that does not decode is kept beside it as ".damaged" first.
    void updatePartExtras(const InstrumentPart& part, const std::filesystem::path& songFolder,
                          const std::function<void(PartExtras&)>& change) const;
    void writePartExtras(const InstrumentPart& part, const std::filesystem::path& songFolder,
                         std::vector<PartNote> mutedNotes,
                         std::vector<PartTimingRecord> timing) const;

    // --- Recently Deleted (RecentlyDeleted.cpp).

    // Makes a new wrapper in "Recently Deleted" with the item's "deleted.json" and moves
    // the item into it under its own name; returns its new location.
    std::filesystem::path moveToRecentlyDeleted(const std::filesystem::path& item,
                                                const std::string& title, Date deletedAt,
                                                const std::optional<InstrumentPart>& part = {},
                                                const std::optional<TabPartRef>& tab = {}) const;
    // The folder's path below the root ("" for the root); symbolic links are not
    // followed. Throws LibraryError outsideLibrary with the title.
    std::string originalParentPath(const std::filesystem::path& folder,
                                   const std::string& title) const;
    // The ids of the album and project records above the item. Never fails.
    ContainerIDs containerIDs(const std::filesystem::path& item) const;

    // --- Recently Deleted items (RecentlyDeletedItems.cpp). Each call reads the folder
    // afresh.

    // The items whose wrapper holds a readable record and an item, newest first (equal
    // times in listing order). Throws the listing's error.
    std::vector<DeletedItem> recentlyDeleted() const;
    // Moves the item back where it came from, or into its album or project found by id
    // when that folder moved, under a free name; a part or tab is recorded in its song
    // again. Returns where it now lies. Throws LibraryError originalLocationMissing,
    // before anything moves, when no place is found. A stored original place that lies
    // outside the library counts as gone.
    std::filesystem::path restore(const DeletedItem& item) const;
    // The folder an item is restored into.
    std::filesystem::path restoreDestination(const DeletedItem& item) const;
    // Moves a restored part's side files next to it and records the part or tab in its
    // song.
    void restorePartOrTab(const DeletedItem& item, const std::filesystem::path& restored) const;
    // Whether an album with the id lies in Recently Deleted.
    bool isAlbumInRecentlyDeleted(const UUID& albumID) const;
    // Remove for good: one item, every listed item, or every item deleted more than the
    // days before now. The first failing removal is thrown; the rest stay.
    void purgeDeleted(const DeletedItem& item) const;
    void emptyRecentlyDeleted() const;
    void purgeRecentlyDeleted(std::int64_t days, Date now) const;

    // --- Takes in song folders (SongTakes.cpp). Every operation reads "song.json"
    // afresh; none undoes an earlier step when a later one fails.

    // The names in the song's "takes" folder, hidden ones (and cloud placeholders) left
    // out, in the file system's order; empty when the folder cannot be listed.
    std::vector<std::string> takeFileNames(const std::filesystem::path& songFolder) const;
    // The song's records matched with its take files, plus a generated record for each
    // file without one.
    std::vector<Take> takes(const std::filesystem::path& songFolder) const;
    // "Take " and one more than the highest number in use.
    std::string nextTakeTitle(const std::filesystem::path& songFolder) const;
    // Makes the song's "takes" folder (an existing one is fine) and returns it.
    std::filesystem::path makeTakesFolder(const std::filesystem::path& songFolder) const;
    // A free name in the song's "takes" folder (made when missing) for the title and the
    // extension in lower case.
    std::string freeTakeFileName(std::string_view title, std::string_view extension,
                                 const std::filesystem::path& songFolder) const;
    // Records a take whose file lies in the song's "takes" folder: it replaces the record
    // of the same file in its place, or is appended. Throws LibraryError takeFileMissing
    // for a name that is no plain name or whose file is not there.
    Take recordTake(const Take& take, const std::filesystem::path& songFolder) const;
    // Moves a finished recording into the song under a free name made from the take's
    // title and records it. When recording fails the file stays in "takes".
    Take addTake(Take take, const std::filesystem::path& recordedFile,
                 const std::filesystem::path& songFolder) const;
    // Copies an audio file into the song as a new imported take created at the date.
    // Throws LibraryError notAudio for any other file.
    Take importAudio(const std::filesystem::path& audioFile,
                     const std::filesystem::path& songFolder, Date date) const;
    // Changes the take with the id (a file without a record gets its generated record
    // stored) and writes "song.json" in every case.
    void updateTake(const UUID& takeID, const std::filesystem::path& songFolder,
                    const std::function<void(Take&)>& change) const;
    // Moves the take's file to Recently Deleted; its record stays, so the take comes back
    // whole when the file is restored.
    void deleteTake(const Take& take, const std::filesystem::path& songFolder,
                    Date deletedAt = std::chrono::system_clock::now()) const;

    // --- Stems (SongStems.cpp).

    // One separated audio file and the stem it holds.
    struct StemFile {
        StemPart part = StemPart::other;
        std::filesystem::path file;
    };
    // Files the stems into "takes" as new takes linked to the source take, in the given
    // order; the source's earlier stems leave "song.json" and their files go to Recently
    // Deleted, and parts made from them follow the new stem of the same kind. When a step
    // after the first move fails, every moved file is moved back before the failure is
    // thrown. Throws LibraryError takeGone when the source is no longer in the song.
    std::vector<Take> saveStems(const Take& source, const std::filesystem::path& songFolder,
                                const std::vector<StemFile>& stems, Date date) const;

    // --- Inbox (Inbox.cpp).

    std::filesystem::path inboxFolder() const;
    // Newest first. Never fails.
    std::vector<InboxItem> inbox() const;
    std::filesystem::path inboxURL(const InboxItem& item) const;
    bool inboxItemExists(const InboxItem& item) const;
    // Put a file into the Inbox under a free name made from the title.
    InboxItem moveToInbox(const std::filesystem::path& source, std::string_view title) const;
    InboxItem copyToInbox(const std::filesystem::path& source, std::string_view title) const;
    // Moves the recording into the song's "takes" folder and records it as a new take.
    // When recording the take fails, the file goes back to the Inbox.
    Take fileInboxItem(const InboxItem& item, const std::filesystem::path& songFolder,
                       Date date) const;
    void deleteInboxItem(const InboxItem& item, Date date) const;

    // --- Set lists (SetLists.cpp).

    static constexpr std::string_view setListsFolderName = "Set Lists";
    static constexpr std::string_view setListExtension = "setlist";
    std::filesystem::path setListsFolder() const;
    std::filesystem::path setListURL(std::string_view name) const;
    // By title, as a file browser orders them. Throws only when the folder exists but
    // cannot be listed; files that cannot be read are left out.
    std::vector<std::pair<std::filesystem::path, SetList>> setLists() const;
    SetList readSetList(const std::filesystem::path& file) const;
    // A new set list file with the title under a free name; returns its location.
    std::filesystem::path createSetList(std::string_view title) const;
    void saveSetList(const SetList& list, const std::filesystem::path& file) const;

    // ---- Loading (LibraryLoad.cpp) ----

    // Reads the whole library folder into a snapshot, calling `progress` once before each
    // record and each song's checklist is read. Only reads: a damaged record or a copied
    // package is shown as found and its files are left as they are. Throws only when the
    // root folder itself cannot be listed; every other problem becomes a warning.
    LibrarySnapshot load(const LoadProgressCallback& progress = {}) const;

    // The packages of kind T directly in the folder, in listing order (shorter names
    // first), each with its folder and its record as read. Adds the context's warnings,
    // ids and progress reports; throws only when the folder is the root and cannot be
    // listed.
    template <PackageMeta T>
    std::vector<std::pair<std::filesystem::path, LoadedMeta<T>>> readPackages(
        const std::filesystem::path& folder, LoadContext& context) const;

    // The progress of the folder's "checklist.md"; 0 of 0 when it is missing or unreadable.
    ChecklistProgress checklistProgress(const std::filesystem::path& folder) const;

  private:
    std::string readWithOfflineCopies(const std::filesystem::path& file,
                                      OfflineCopies& offline) const;
    // The first project (album) folder whose record has the id, folders in name order.
    std::optional<std::filesystem::path> findPackageFolder(const UUID& id, bool album) const;

    std::filesystem::path root_;
    std::shared_ptr<OfflineCopies> offline_;
    std::chrono::nanoseconds readTimeout_;
};

extern template LoadedMeta<ProjectMeta> Library::readMeta<ProjectMeta>(
    const std::filesystem::path&) const;
extern template LoadedMeta<AlbumMeta> Library::readMeta<AlbumMeta>(
    const std::filesystem::path&) const;
extern template LoadedMeta<SongMeta> Library::readMeta<SongMeta>(
    const std::filesystem::path&) const;
extern template void Library::writeMeta<ProjectMeta>(const ProjectMeta&,
                                                     const std::filesystem::path&) const;
extern template void Library::writeMeta<AlbumMeta>(const AlbumMeta&,
                                                   const std::filesystem::path&) const;
extern template void Library::writeMeta<SongMeta>(const SongMeta&,
                                                  const std::filesystem::path&) const;
extern template ProjectMeta Library::updateMeta<ProjectMeta>(
    const std::filesystem::path&, const std::function<void(ProjectMeta&)>&) const;
extern template AlbumMeta Library::updateMeta<AlbumMeta>(
    const std::filesystem::path&, const std::function<void(AlbumMeta&)>&) const;
extern template SongMeta Library::updateMeta<SongMeta>(const std::filesystem::path&,
                                                       const std::function<void(SongMeta&)>&) const;

extern template std::filesystem::path Library::createPackage<ProjectMeta>(
    const ProjectMeta&, const std::filesystem::path&) const;
extern template void Library::setArt<ProjectMeta>(const std::filesystem::path&,
                                                  const std::filesystem::path&) const;
extern template void Library::removeArt<ProjectMeta>(const std::filesystem::path&) const;
extern template std::filesystem::path Library::renamePackage<ProjectMeta>(
    const std::filesystem::path&, const std::string&) const;
extern template std::filesystem::path Library::createPackage<AlbumMeta>(
    const AlbumMeta&, const std::filesystem::path&) const;
extern template void Library::setArt<AlbumMeta>(const std::filesystem::path&,
                                                const std::filesystem::path&) const;
extern template void Library::removeArt<AlbumMeta>(const std::filesystem::path&) const;
extern template std::filesystem::path Library::renamePackage<AlbumMeta>(
    const std::filesystem::path&, const std::string&) const;
extern template std::filesystem::path Library::createPackage<SongMeta>(
    const SongMeta&, const std::filesystem::path&) const;
extern template void Library::setArt<SongMeta>(const std::filesystem::path&,
                                               const std::filesystem::path&) const;
extern template void Library::removeArt<SongMeta>(const std::filesystem::path&) const;
extern template std::filesystem::path Library::renamePackage<SongMeta>(const std::filesystem::path&,
                                                                       const std::string&) const;

}  // namespace cadrillo
