/*
 * Enters notes key by key at a part's cursor. Each step finds the part in the current snapshot,
 * takes a session that fits the cursor, lets it work out the result, and moves the cursor to the
 * session's new position. New or longer notes are committed through applyEdit, after the part has
 * been given enough bars to hold them. The session carries over from one step to the next only
 * while its position and the cursor agree.
 */
#include "app/parts/PartStepInput.h"

#include <cmath>

#include "app/library/AppModel.h"
#include "app/library/SongRefresh.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartsModel.h"
#include "core/editing/NoteEdit.h"

namespace cadrillo {

// One part at a time has step input, so turning it on takes it from another part, and turning it
// off for a part that doesn't have it leaves the other one on. The session is dropped in each
// case.
void PartStepInput::setStepInput(bool on, const UUID& partID) {
    if (on)
        part_ = partID;
    else if (part_ == partID)
        part_.reset();
    session_.reset();
    emit parts_.inputChanged();
}

void PartStepInput::setStepInputSettings(const StepInput& input) {
    if (input_ == input) return;
    input_ = input;
    emit parts_.inputChanged();
}

// The index from part to song is rebuilt only when the snapshot is a new one. It is remembered by
// a weak pointer, which neither keeps an old snapshot alive nor mistakes a new one at the same
// address for it. The result is a pair of copies, so it stays valid when fitStepLength refreshes
// the song.
std::optional<std::pair<SongNode, InstrumentPart>> PartStepInput::partContext(const UUID& partID) {
    const std::shared_ptr<const LibrarySnapshot>& snapshot = parts_.model().sharedSnapshot();
    if (indexed_.lock() != snapshot) {
        songOfPart_.clear();
        for (const SongNode* song : snapshot->allSongs())
            for (const InstrumentPart& part : song->parts())
                songOfPart_.emplace(part.id, song->id());
        indexed_ = snapshot;
    }
    const auto found = songOfPart_.find(partID);
    if (found == songOfPart_.end()) return std::nullopt;
    const SongNode* song = snapshot->song(found->second);
    if (!song) return std::nullopt;
    for (const InstrumentPart& part : song->parts())
        if (part.id == partID) return std::pair{*song, part};
    return std::nullopt;
}

// A session at 1.5 goes on while the cursor is at 1.5; with the cursor moved to 3, a new one
// starts there. The result is a copy, so the caller has to store it in session_ after using it.
StepInputSession PartStepInput::currentStepSession(const InstrumentPart& part) const {
    const double cursor = parts_.settings().cursor(part);
    if (session_ && std::abs(session_->position.value() - cursor) < 1e-6) return *session_;
    return StepInputSession(QuarterNotes(cursor));
}

// Lengthens the part when `end` needs more bars and never shortens it. Nothing comes back when the
// bar limit is passed, the part is no longer held or on disk, or its notes can't be read; the
// caller must then leave the notes alone.
std::optional<PartStepInput::Fitted> PartStepInput::fitStepLength(const InstrumentPart& part,
                                                                  const SongNode& song,
                                                                  double end) {
    const std::int64_t needed = PartRecords::barsFor(end, song.meta.timeSignature);
    if (needed > PartRecords::barLimit) {
        parts_.setErrorMessage(PartRecords::tooLongMessage(part));
        return std::nullopt;
    }
    const UUID partID = part.id;
    const UUID songID = song.id();
    if (part.bars < needed) {
        parts_.records().setBars(partID, songID, needed);
        // The record as written shows at once; the library is read again in the background.
        SongRefresh(parts_.model()).refresh(songID);
    }
    // Looked up again because `part` still has the bar count from before setBars.
    const auto held = parts_.heldPart(partID, songID);
    if (!held || !PartsModel::partOnDisk(*held->part, *held->song)) return std::nullopt;
    auto notes = parts_.notes(*held->part, *held->song);
    if (!notes) return std::nullopt;
    return Fitted{std::move(*notes), *held->part};
}

void PartStepInput::stepKey(std::uint8_t pitch, const UUID& partID) {
    const auto context = partContext(partID);
    if (!context) return;
    const auto& [song, part] = *context;
    StepInputSession session = currentStepSession(part);
    const PartNote note = session.press(pitch, input_);
    // Stored before the fit is known. If that fails the cursor stays put, so a session that has
    // moved on no longer matches it and the next key starts afresh at the cursor.
    session_ = session;
    const auto fitted = fitStepLength(part, song, (note.start + note.length).value());
    if (!fitted) return;
    std::vector<PartNote> notes = fitted->notes;
    notes.push_back(note);
    // The new note is last before sorting: with three notes there it has index 3. `tracked` is its
    // index after sorting, which becomes the selection.
    const NoteEditing::SortedNotes sorted =
        NoteEditing::sortNotes(std::move(notes), static_cast<std::int64_t>(fitted->notes.size()));
    parts_.applyEdit(sorted.notes, {sorted.tracked}, "Step Input", fitted->part.id, song.id());
    parts_.settings().setCursor(fitted->part, session_->position.value());
}

// Adds no note and so needs no extra bars; the part grows only when a note is entered at the new
// place.
void PartStepInput::stepRest(const UUID& partID) {
    const auto context = partContext(partID);
    if (!context) return;
    StepInputSession session = currentStepSession(context->second);
    session.rest(input_);
    session_ = session;
    parts_.settings().setCursor(context->second, session.position.value());
}

void PartStepInput::stepSustain(const UUID& partID) {
    const auto context = partContext(partID);
    if (!context) return;
    const auto& [song, part] = *context;
    const auto notes = parts_.notes(part, song);
    if (!notes) return;
    StepInputSession session = currentStepSession(part);
    const std::vector<PartNote> longer = session.sustain(*notes, input_);
    session_ = session;
    // Moved before the checks below, so the cursor goes on even when no note gets longer or the
    // part can't grow.
    parts_.settings().setCursor(part, session.position.value());
    if (longer == *notes) return;
    // The furthest end of all the notes, since the last one in the list need not be the last to
    // end.
    double end = 0;
    for (const PartNote& note : longer)
        end = std::max(end, (note.start + note.length).value());
    const auto fitted = fitStepLength(part, song, end);
    if (!fitted) return;
    parts_.applyEdit(longer, {}, "Step Input Sustain", fitted->part.id, song.id());
}

void PartStepInput::release(std::uint8_t pitch) {
    if (session_) session_->release(pitch);
}

}  // namespace cadrillo
