#pragma once

// The multitrack sessions of a song folder: its "daw" folder holds one folder per
// session, each with "session.json" and the clips' files. A value stands for one session
// folder and reads its clip files for the applier and the playback plan; the functions on
// a song list, create and find its sessions. Decoded sessions are shared through the
// process's session cache; failures of the library's reads and writes pass through.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/drums/DrummerSettings.h"
#include "core/model/PartNote.h"
#include "core/model/UUID.h"
#include "core/multitrack/DAWApplier.h"
#include "core/multitrack/DAWClipFiles.h"
#include "core/multitrack/DAWEdit.h"
#include "core/multitrack/DAWSession.h"

namespace cadrillo {

class Library;

class DAWLibraryFiles final : public DAWClipFiles {
  public:
    // What clip reads do with the library's offline copies: store each copy as its file is
    // read, or leave them waiting for Library::storeWaitingCopies, so that a plan's first
    // read is not held up by writing them (its maker stores them once the plan is ready).
    enum class Copies { storedAsRead, leftWaiting };

    DAWLibraryFiles(Library& library, std::string folder, std::filesystem::path song,
                    Copies copies = Copies::storedAsRead)
        : library_(library), folder_(std::move(folder)), song_(std::move(song)), copies_(copies) {}
    DAWLibraryFiles(Library&&, std::string, std::filesystem::path,
                    Copies = Copies::storedAsRead) = delete;

    const std::string& folder() const { return folder_; }
    const std::filesystem::path& song() const { return song_; }
    // song / "daw" / folder.
    std::filesystem::path sessionFolder() const;
    static std::filesystem::path dawFolder(const std::filesystem::path& song);

    // ---- Clip files ----

    // Refused with "That file name isn't allowed." for a name DAWClip::isSafeFileName
    // refuses; none when the file is not there; the library's read errors pass through.
    std::optional<std::string> readClipFile(std::string_view name) const override;
    // The file's full path and "path|modification time|size"; none for a name that is not
    // allowed or a file whose size and date can't be had.
    std::optional<DAWClipStamp> clipStamp(std::string_view name) const override;
    // Every note of every track of an instrument clip's file; DAWError unreadableClip for
    // an audio clip or a file that is missing or does not read.
    std::vector<PartNote> clipNotes(const DAWClip& clip) const;
    // The Drummer settings of a Drummer clip's file; DAWError unreadableClip likewise.
    DrummerSettings drummerSettings(const DAWClip& clip) const;
    // The same, and whether the file is in Cadrillo's own form: one that isn't (edited by
    // hand or in another program, cut at a line break) is kept beside itself as ".damaged"
    // before its first write.
    struct DrummerClip {
        DrummerSettings settings;
        bool ownForm = true;
    };
    DrummerClip drummerClip(const DAWClip& clip) const;

    // ---- This session ----

    // DAWError missing when the folder is gone, unreadable when "session.json" can't be
    // read or decoded, or is past the bounds of a record (LibraryDocument). An unchanged file is
    // answered from the session cache.
    DAWSession readSession() const;
    // Writes "session.json" (the folder made when missing). Unless `skipCheck`, the
    // stored session is read first, so one that does not read is never overwritten.
    void writeSession(const DAWSession& session, bool skipCheck = false);
    // Applies an edit list to the stored session and writes the clip files it changes (in
    // name order), then "session.json". Refused with "This session changed. Reload it
    // and try again." when an expected revision is given and the stored one differs.
    // Applies to one session wait for each other, here and in other programs. When a
    // write fails, the clip files written so far are put back and "session.json" keeps
    // its revision.
    DAWApplyResult applyEdits(const std::vector<DAWEdit>& edits,
                              std::optional<std::int64_t> expectedRevision, bool refuseFileWrites);
    // Moves the folder to a free name made from the new name and stores that name in the
    // session; returns the folder's new name.
    std::string renameSession(std::string_view newName);
    // Moves the session folder into Recently Deleted.
    void deleteSession();

    // ---- The sessions of a song ----

    // One row per folder in "daw" (hidden ones left out), in the file manager's order of
    // their names; a session that does not read gives a row named after its folder.
    static std::vector<DAWSessionSummary> listSessions(Library& library,
                                                       const std::filesystem::path& song);
    // "Session n" with the first n that names no entry of the folder, ignoring case.
    static std::string defaultSessionName(const std::filesystem::path& dawFolder);

    struct Created {
        std::string folder;
        DAWSession session;
    };
    // A new empty session in the song's tempo (converted to quarter notes) and meter, in
    // a free folder named after `name` or the default name.
    static Created createSession(Library& library, const std::optional<std::string>& name,
                                 const std::filesystem::path& song);
    // The names of the sessions with a clip that plays the take, in list order.
    static std::vector<std::string> sessionsUsingTake(Library& library, const UUID& take,
                                                      const std::filesystem::path& song);

  private:
    // Where a stored clip file name lies: the entry of that name, or the one whose NFC
    // form matches; the name joined to the folder when there is none.
    std::filesystem::path clipFileURL(std::string_view name) const;
    std::filesystem::path sessionFile() const;
    // Writes the bytes, or removes the file for none, its source-cache entry dropped first.
    void changeClipFile(const std::string& name, const std::optional<std::string>& bytes);

    Library& library_;
    std::string folder_;
    std::filesystem::path song_;
    Copies copies_;
};

}  // namespace cadrillo
