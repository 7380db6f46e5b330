#pragma once

// The one way a multitrack session changes: edit lists applied all or nothing, giving the
// new session, its undo and the clip files to write. Pure over its inputs; the caller
// writes the files.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/MIDIFile.h"
#include "core/model/PartNote.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/multitrack/DAWClipFiles.h"
#include "core/multitrack/DAWEdit.h"
#include "core/multitrack/DAWSession.h"

namespace cadrillo {

// Clip files to change: bytes to write, or none to delete; in ascending name order.
using DAWFileChanges = std::map<std::string, std::optional<std::string>, std::less<>>;

// What applying an edit list gives: the new session (its revision raised by one), the
// edits that undo the whole list, and the clip files to write or delete.
struct DAWApplyResult {
    DAWSession session;
    std::vector<DAWEdit> inverse;
    DAWFileChanges files;

    // The leading fileWrite edits of the inverse: the stored contents of `files`.
    std::vector<DAWEdit::FileWrite> restoringWrites() const;

    friend bool operator==(const DAWApplyResult&, const DAWApplyResult&) = default;
};

// Applies edits to a working copy of a session, all or nothing: each edit is tested
// against the session as the earlier ones left it, and the first failing test refuses
// the whole list with a DAWError. Nothing is written: clip files are read through the
// source and every change of one is kept pending in `overrides`, which later edits read
// first. A clip file whose stored content can't be read is never replaced or deleted.
class DAWApplier {
  public:
    DAWApplier(DAWSession session, const DAWClipFiles& source)
        : session_(std::move(session)), source_(source) {}

    // With refuseFileWrites a fileWrite edit anywhere refuses the list ("That change
    // can't be made from here."); lists made by the user's actions are applied with it,
    // undo and redo steps without.
    static DAWApplyResult applyAll(const std::vector<DAWEdit>& edits, const DAWSession& session,
                                   const DAWClipFiles& source, bool refuseFileWrites);

    // Applies one edit to the working copy and returns the edits that undo it.
    std::vector<DAWEdit> apply(const DAWEdit& edit);

    const DAWSession& session() const { return session_; }
    const DAWFileChanges& overrides() const { return overrides_; }

    // ---- Shared by the operations ----

    // Of the first lane (clip) with the id; refused "That lane (clip) isn't in this session.".
    std::size_t laneIndex(const UUID& id) const;
    std::size_t clipIndex(const UUID& id) const;
    // The file's pending content, else the stored one; a failed read is refused with
    // "This clip's file couldn't be read.".
    std::optional<std::string> currentData(std::string_view file) const;
    // Deletes the file with the list when its name is allowed and it has content now; a
    // file that can't be read is left alone, without a message.
    void scheduleDelete(const std::string& file);
    // The largest top of the session's clips, 0 without clips.
    std::int64_t topmost() const;
    // The clip's position tested and clamped into the session's limits.
    DAWClip placedClip(DAWClip clip) const;
    // The pending files that really change, and the fileWrite edits that put back what is
    // stored now (a stored file that can't be read counts as none).
    std::pair<DAWFileChanges, std::vector<DAWEdit>> changedFiles() const;
    // Keeps a Drummer clip's drum file at the clip's bar count and the session's meter; an
    // unreadable, missing or foreign file is left as it is.
    void refitDrums(const DAWClip& clip);

    // ---- Clip files ----

    // The file of a copied or split-off clip: the id in lower case + ".mid" or ".drums".
    static std::string copyFileName(const UUID& id, DAWLaneKind kind);
    // Whether bytes read as the clip content of a lane of the kind.
    static bool isReadable(std::string_view bytes, DAWLaneKind kind);
    // The parsed file with the notes spread over its first track and as many layers of it
    // as read back every note whole (MIDIFile::layered); its other tracks keep everything
    // but their notes, and a former layer left empty goes.
    static std::string notesFileData(const MIDIFile& file, std::vector<PartNote> notes);
    // The notes of every track, one track after the other: a clip's notes.
    static std::vector<PartNote> allNotes(const MIDIFile& file);
    // The first file of a new instrument or Drummer clip whose file does not exist yet.
    static std::string newClipFile(const DAWClip& clip, const DAWLane& lane,
                                   const DAWSession& session);
    // A notes clip's file on an instrument lane, a drum file on a Drummer lane.
    static bool fileFitsLane(std::string_view file, DAWLaneKind kind);
    // Divides a clip's content at a point of its own timeline into the two pieces' files.
    void splitFiles(const DAWClip& left, const DAWClip& right, DAWLaneKind kind,
                    const std::string& bytes, QuarterNotes splitPoint);

  private:
    std::vector<DAWEdit> apply(const DAWEdit::AddLane& edit);
    std::vector<DAWEdit> apply(const DAWEdit::RemoveLane& edit);
    std::vector<DAWEdit> apply(const DAWEdit::SetLane& edit);
    std::vector<DAWEdit> apply(const DAWEdit::AddClip& edit);
    std::vector<DAWEdit> apply(const DAWEdit::RemoveClip& edit);
    std::vector<DAWEdit> apply(const DAWEdit::SetClip& edit);
    std::vector<DAWEdit> apply(const DAWEdit::SplitClip& edit);
    std::vector<DAWEdit> apply(const DAWEdit::DuplicateClip& edit);
    std::vector<DAWEdit> apply(const DAWEdit::SetSession& edit);
    std::vector<DAWEdit> apply(const DAWEdit::SetNotes& edit);
    std::vector<DAWEdit> apply(const DAWEdit::SetDrummer& edit);
    std::vector<DAWEdit> apply(const DAWEdit::FileWrite& edit);

    // The clip added as addClip adds it; returns the clip as stored.
    DAWClip addClip(const DAWClip& clip, std::optional<std::int64_t> index);
    // The name tested, its present content read, then the new content made pending.
    void replaceFile(const std::string& file, std::optional<std::string> bytes);
    std::optional<std::string> storedData(std::string_view file) const;
    // A quarter of a beat of the session's meter.
    QuarterNotes shortestLength() const;
    // 999 bars of the meter.
    QuarterNotes longestSession(TimeSignature meter) const;

    DAWSession session_;
    const DAWClipFiles& source_;
    DAWFileChanges overrides_;
};

}  // namespace cadrillo
