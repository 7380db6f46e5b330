#pragma once

// The library store value: the library folder, its optional offline copies and the
// deadline of its reads. Every read and write of a file inside the library goes
// through readData and writeData.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/library/InboxItem.h"
#include "core/library/LoadProgress.h"
#include "core/library/LoadedMeta.h"
#include "core/library/OfflineCopies.h"
#include "core/library/RecentlyDeleted.h"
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
#include "core/model/TabPartRef.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct LibrarySnapshot;
struct LoadContext;

class Library {
  public:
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

    // --- Takes in song folders (SongTakes.cpp).

    // A free name in the song's "takes" folder (made when missing) for the title and the
    // extension in lower case.
    std::string freeTakeFileName(std::string_view title, std::string_view extension,
                                 const std::filesystem::path& songFolder) const;
    // Records a take whose file lies in the song's "takes" folder: replaces a record of
    // the same file (or keeps it when not replacing) or appends. Returns the take as
    // recorded.
    Take recordTake(const Take& take, const std::filesystem::path& songFolder,
                    bool replacing) const;

    // --- Inbox (Inbox.cpp).

    static constexpr std::string_view inboxFolderName = "Inbox";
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

    // The names in the song folder's "takes" folder that do not begin with ".", in
    // listing order; empty when the folder cannot be listed.
    std::vector<std::string> takeFileNames(const std::filesystem::path& songFolder) const;

  private:
    std::string readWithOfflineCopies(const std::filesystem::path& file,
                                      OfflineCopies& offline) const;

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

}  // namespace cadrillo
