/*
 * Holds the editing settings of the parts and carries out the changes that rewrite notes. Values
 * kept in the sidecar are read into the part's document on first use and answered from there
 * afterwards. A change to quantize, gate time or expression runs inside withNotes: the document
 * gets the new value, settingsChanged goes out, the sidecar write is queued, and the reworked
 * notes go to applyEdit. Selection and cursor stay in the document, while clipboard and note
 * repeat are members here and belong to no single part.
 */
#include "app/parts/PartSettings.h"

#include "app/library/AppModel.h"
#include "app/parts/PartEditQueue.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "core/editing/Expression.h"
#include "core/editing/NoteTiming.h"
#include "core/editing/Quantize.h"
#include "core/library/SongNode.h"
#include "core/library/SongParts.h"

namespace cadrillo {

namespace {

// The pencil's note when neither the cache nor the sidecar has one.
PartNote standardNote() {
    return PartNote(60, QuarterNotes(0), QuarterNotes(0.25), 80);
}

// In quarter notes: 4 bars of 6/8 give 6 * 4 * 4 / 8 = 12. A meter with unit 0 gives length 0
// instead of a division by zero.
QuarterNotes partLength(const InstrumentPart& part, const SongNode& song) {
    const TimeSignature& meter = song.meta.timeSignature;
    if (meter.unit == 0) return QuarterNotes(0);
    return QuarterNotes(static_cast<double>(meter.beats * part.bars) * 4.0 /
                        static_cast<double>(meter.unit));
}

std::set<std::int64_t> selectionOf(const NoteSelection& selection) {
    return {selection.begin(), selection.end()};
}

}  // namespace

// Checks the stored indices against the cached notes without loading any: {1, 4} with three notes
// gives {1}. Notes not read yet, or not readable, give an empty set. The stored set itself isn't
// trimmed, so an index can count again once there are enough notes.
std::set<std::int64_t> PartSettings::selection(const InstrumentPart& part) const {
    const PartDocument* document = parts_.existingDocument(part.id);
    if (!document || document->selection.empty()) return {};
    std::int64_t count = 0;
    if (document->notes && *document->notes)
        count = static_cast<std::int64_t>((*document->notes)->size());
    std::set<std::int64_t> out;
    for (const std::int64_t index : document->selection)
        if (index >= 0 && index < count) out.insert(index);
    return out;
}

// Indices are stored unchecked, since selection() filters them on each read. Setting the same set
// again sends no signal, which keeps a view that answers the signal by setting the selection from
// going round in circles.
void PartSettings::setSelection(const std::set<std::int64_t>& indices, const InstrumentPart& part) {
    PartDocument& document = parts_.document(part.id);
    if (document.selection == indices) return;
    document.selection = indices;
    emit parts_.selectionChanged(part.id);
}

void PartSettings::setCursor(const InstrumentPart& part, double position) {
    PartDocument& document = parts_.document(part.id);
    if (document.cursor.value() == position) return;
    // Written as a test for above zero, so NaN ends up at 0 just like a negative position. There
    // is no upper limit: the cursor may stand past the part's last bar.
    document.cursor = QuarterNotes(position > 0 ? position : 0);
    emit parts_.cursorChanged(part.id);
}

double PartSettings::cursor(const InstrumentPart& part) const {
    const PartDocument* document = parts_.existingDocument(part.id);
    return document ? document->cursor.value() : 0;
}

double PartSettings::position(const InstrumentPart& part, const SongNode& song) {
    if (const auto playing = parts_.player().playPosition(part, song)) return playing->value();
    return cursor(part);
}

// Reads at once and not through the edit queue, so a change still waiting there may be missing
// from the result. The setters therefore have to put the new value in the document, where the
// getters look first.
PartExtras PartSettings::sidecar(const InstrumentPart& part, const SongNode& song) const {
    if (!parts_.model().library()) return {};
    Library library = *parts_.model().library();
    return SongParts(library).readPartExtras(part, song.url);
}

// Without a library nothing is queued and the new value lives in the document alone. `change` may
// run after the caller has returned, so it must own what it uses; the callers here capture by
// value. Each of them sets a single field and leaves the rest of the extras as it finds them.
void PartSettings::changeSidecar(const InstrumentPart& part, const SongNode& song,
                                 std::function<void(PartExtras&)> change) {
    if (!parts_.model().library()) return;
    // Only the sidecar changes: the library stays as read.
    parts_.edits().enqueue(part, song, {.sidecar = true}, std::nullopt,
                           [change = std::move(change), part, folder = song.url](Library& library) {
                               SongParts(library).updatePartExtras(part, folder, change);
                           });
}

// The standard note is kept in the document like a stored one, but isn't written to the sidecar
// until setDefaultNote changes it.
PartNote PartSettings::defaultNote(const InstrumentPart& part, const SongNode& song) {
    PartDocument& document = parts_.document(part, song);
    if (!document.defaultNote)
        document.defaultNote = sidecar(part, song).defaultNote.value_or(standardNote());
    return *document.defaultNote;
}

void PartSettings::setDefaultNote(const PartNote& given, UUID partID, UUID songID) {
    const auto held = parts_.heldPart(partID, songID);
    if (!held) return;
    const InstrumentPart& part = *held->part;
    const SongNode& song = *held->song;
    const PartNote current = defaultNote(part, song);
    // Only length and velocity count as a change. A note that differs in pitch alone is ignored,
    // though the pitch is stored along with a change that does count.
    if (current.length == given.length && current.velocity == given.velocity) return;
    PartNote note = given;
    // Place and mute belong to the note that was taken as the model, so they are reset before the
    // default is kept.
    note.start = QuarterNotes(0);
    note.muted = false;
    parts_.document(part, song).defaultNote = note;
    emit parts_.settingsChanged(part.id);
    changeSidecar(part, song, [note](PartExtras& extras) { extras.defaultNote = note; });
}

// Quantize and gate are filled together from one sidecar read. Whoever replaces one of them has to
// carry the other over, as quantize and applyGateTime do.
PartSettings::Timing PartSettings::timing(const InstrumentPart& part, const SongNode& song) {
    PartDocument& document = parts_.document(part, song);
    if (!document.timing) {
        const PartExtras extras = sidecar(part, song);
        document.timing = Timing{extras.quantize, extras.gate};
    }
    return *document.timing;
}

// `held` keeps the part and song alive while `change` runs. The call ends before this returns,
// which is why the callers' lambdas may capture their arguments by reference.
template <class Change>
void PartSettings::withNotes(UUID partID, UUID songID, Change change) {
    const auto held = parts_.heldPart(partID, songID);
    if (!held) return;
    if (const auto notes = parts_.notes(*held->part, *held->song))
        change(*held->part, *held->song, *notes);
}

void PartSettings::quantize(const std::optional<QuantizeSettings>& given, UUID partID,
                            UUID songID) {
    withNotes(
        partID, songID,
        [&](const InstrumentPart& part, const SongNode& song, const std::vector<PartNote>& notes) {
            // Settings without a grid count as off and become an empty value. Document and sidecar
            // then know one form of off, and the undo name below can use the grid without checking
            // it.
            const std::optional<QuantizeSettings> settings =
                given && given->grid ? given : std::optional<QuantizeSettings>();
            // The gate is fetched through timing(), which reads the sidecar if need be; writing
            // the new quantize alone would lose it.
            const Timing now{settings, timing(part, song).gate};
            parts_.document(part, song).timing = now;
            emit parts_.settingsChanged(part.id);
            changeSidecar(part, song,
                          [settings](PartExtras& extras) { extras.quantize = settings; });
            NoteSelection all;
            for (std::size_t i = 0; i < notes.size(); ++i)
                all.insert(static_cast<std::int64_t>(i));
            // Works on all the notes, whatever is selected. Turning quantize off goes through
            // apply too, with default settings, so it can change notes as well. The edit is
            // committed with an empty selection, unlike gate time and expression, which pass on
            // the selection their edit returns.
            const NoteEdit edit = cadrillo::apply(settings.value_or(QuantizeSettings{}), notes, all,
                                                  partLength(part, song));
            parts_.applyEdit(edit.notes, {},
                             settings ? "Quantize " + settings->grid->label() : "Quantize Off",
                             partID, songID);
        });
}

// The counterpart of quantize: it keeps the stored quantize and replaces the gate. An empty gate
// is still applied to the notes, under its own undo name.
void PartSettings::applyGateTime(const std::optional<GateTime>& gate, UUID partID, UUID songID) {
    withNotes(
        partID, songID,
        [&](const InstrumentPart& part, const SongNode& song, const std::vector<PartNote>& notes) {
            const Timing now{timing(part, song).quantize, gate};
            parts_.document(part, song).timing = now;
            emit parts_.settingsChanged(part.id);
            changeSidecar(part, song, [gate](PartExtras& extras) { extras.gate = gate; });
            const NoteEdit edit = cadrillo::apply(gate, notes, partLength(part, song));
            parts_.applyEdit(edit.notes, selectionOf(edit.selection),
                             gate ? "Gate Time" : "Gate Time Off", partID, songID);
        });
}

// The dereference needs a value in the document, which the line before it provides. What it yields
// may still be no expression.
std::optional<PartExpression> PartSettings::expression(const InstrumentPart& part,
                                                       const SongNode& song) {
    PartDocument& document = parts_.document(part, song);
    if (!document.expression) document.expression = sidecar(part, song).expression;
    return *document.expression;
}

void PartSettings::applyExpression(const std::optional<PartExpression>& given, UUID partID,
                                   UUID songID) {
    withNotes(
        partID, songID,
        [&](const InstrumentPart& part, const SongNode& song, const std::vector<PartNote>& notes) {
            // A neutral expression is stored as none, so a part set back to neutral looks the same
            // as one that never had an expression. The notes are still put through apply below, as
            // the earlier expression may have changed them.
            const std::optional<PartExpression> expression =
                given && *given != PartExpression::neutral() ? given : std::nullopt;
            parts_.document(part, song).expression = expression;
            emit parts_.settingsChanged(part.id);
            changeSidecar(part, song,
                          [expression](PartExtras& extras) { extras.expression = expression; });
            const NoteEdit edit = cadrillo::apply(expression, notes);
            parts_.applyEdit(edit.notes, selectionOf(edit.selection), "Part Velocity & Transpose",
                             partID, songID);
        });
}

const std::optional<NoteClip>& PartSettings::clipboard() const {
    return clipboard_;
}

// The comparison has to come before the move, which leaves `clip` without a dependable value. The
// signal names no part because the clipboard is shared.
void PartSettings::setClipboard(std::optional<NoteClip> clip) {
    if (clip == clipboard_) return;
    clipboard_ = std::move(clip);
    emit parts_.clipboardChanged();
}

bool PartSettings::noteRepeatOn() const {
    return noteRepeatOn_;
}

// Sends the same signal as setNoteRepeat and the step input settings, so a listener can't tell
// from it which of them changed.
void PartSettings::setNoteRepeatOn(bool on) {
    if (on == noteRepeatOn_) return;
    noteRepeatOn_ = on;
    emit parts_.inputChanged();
}

const NoteRepeat& PartSettings::noteRepeat() const {
    return noteRepeat_;
}

void PartSettings::setNoteRepeat(const NoteRepeat& repeat) {
    if (repeat == noteRepeat_) return;
    noteRepeat_ = repeat;
    emit parts_.inputChanged();
}

}  // namespace cadrillo
