#include "core/editing/NoteEdit.h"

#include <algorithm>
#include <compare>

#include "core/editing/EditingMath.h"

namespace cadrillo {

namespace {

// The one note order: start, then pitch, then place in the list. Starts are compared in a
// total order so that even a list holding a NaN sorts safely.
struct OrderKey {
    double start;
    std::uint8_t pitch;
    std::size_t index;
};

constexpr auto inNoteOrder = [](const OrderKey& a, const OrderKey& b) {
    if (auto c = std::weak_order(a.start, b.start); c != 0) return c < 0;
    if (a.pitch != b.pitch) return a.pitch < b.pitch;
    return a.index < b.index;
};

// The same order for starts known to be finite, where < is already total.
constexpr auto inFiniteNoteOrder = [](const OrderKey& a, const OrderKey& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.pitch != b.pitch) return a.pitch < b.pitch;
    return a.index < b.index;
};

// Most lists arrive in order already (a recording, an edit that moved nothing past another
// note); those need no sort.
template <typename Less>
std::vector<OrderKey> orderOf(const std::vector<PartNote>& notes, Less less) {
    std::vector<OrderKey> keys(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        keys[i] = {notes[i].start.value(), notes[i].pitch, i};
    if (!std::is_sorted(keys.begin(), keys.end(), less)) std::sort(keys.begin(), keys.end(), less);
    return keys;
}

// A value whose tick count is not finite reads as 0, so rounding always gives a note on the
// grid; -0.0 comes out as 0.
PartNote settled(PartNote note) {
    const auto ticksFinite = [](QuarterNotes q) {
        return std::isfinite(q.value() * noteTicksPerQuarter);
    };
    if (!ticksFinite(note.start)) note.start = QuarterNotes(0);
    if (!ticksFinite(note.length) || !ticksFinite(note.start + note.length))
        note.length = QuarterNotes(0);
    if (note.quantizeOffset && !ticksFinite(note.start + *note.quantizeOffset))
        note.quantizeOffset = QuarterNotes(0);
    if (note.gateOffset && !ticksFinite(note.length + *note.gateOffset))
        note.gateOffset = QuarterNotes(0);
    // Read from a record a pitch may hold up to 255; every result is a MIDI note.
    note.pitch = std::min<std::uint8_t>(note.pitch, 127);
    PartNote rounded = note.roundedToTicks();
    rounded.start = QuarterNotes(rounded.start.value() + 0.0);
    return rounded;
}

}  // namespace

NoteEdit NoteEdit::make(std::vector<PartNote> notes, const std::vector<bool>& selected,
                        std::int64_t dropped) {
    for (auto& note : notes)
        note = settled(note);
    NoteEdit out;
    out.dropped = dropped;
    // Most edits leave the notes in order (a transpose, a velocity or length change); those
    // keep their list and only their flags become the selection.
    const auto keyAt = [&notes](std::size_t i) {
        return OrderKey{notes[i].start.value(), notes[i].pitch, i};
    };
    bool inOrder = true;
    for (std::size_t i = 1; i < notes.size() && inOrder; ++i)
        inOrder = inFiniteNoteOrder(keyAt(i - 1), keyAt(i));
    if (inOrder) {
        const std::size_t flagged = std::min(selected.size(), notes.size());
        for (std::size_t i = 0; i < flagged; ++i)
            if (selected[i])
                out.selection.insert(out.selection.end(), static_cast<std::int64_t>(i));
        out.notes = std::move(notes);
        return out;
    }
    out.notes.reserve(notes.size());
    for (const auto& key : orderOf(notes, inFiniteNoteOrder)) {
        if (key.index < selected.size() && selected[key.index]) {
            out.selection.insert(out.selection.end(), static_cast<std::int64_t>(out.notes.size()));
        }
        out.notes.push_back(std::move(notes[key.index]));
    }
    return out;
}

NoteEdit NoteEdit::unchanged(std::vector<PartNote> notes, NoteSelection selection) {
    NoteEdit out;
    out.notes = std::move(notes);
    out.selection = std::move(selection);
    return out;
}

NoteEdit NoteEdit::deleteSelected(const std::vector<PartNote>& notes,
                                  const NoteSelection& selection) {
    const auto remove = NoteEditing::selectionFlags(selection, notes.size());
    std::vector<PartNote> kept;
    kept.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (!remove[i]) kept.push_back(notes[i]);
    return make(std::move(kept), {});
}

namespace NoteEditing {

std::vector<std::size_t> selectedIndices(const NoteSelection& selection,
                                         const std::vector<PartNote>& notes) {
    std::vector<std::size_t> out;
    for (auto i = selection.lower_bound(0); i != selection.end(); ++i) {
        if (!editing::isIndex(*i, notes.size())) break;
        out.push_back(static_cast<std::size_t>(*i));
    }
    return out;
}

std::vector<bool> selectionFlags(const NoteSelection& selection, std::size_t count) {
    std::vector<bool> flags(count, false);
    for (auto i = selection.lower_bound(0); i != selection.end(); ++i) {
        if (!editing::isIndex(*i, count)) break;
        flags[static_cast<std::size_t>(*i)] = true;
    }
    return flags;
}

SortedNotes sortNotes(std::vector<PartNote> notes, std::int64_t tracked) {
    SortedNotes out;
    out.tracked = tracked;
    out.notes.reserve(notes.size());
    for (const auto& key : orderOf(notes, inNoteOrder)) {
        if (editing::isIndex(tracked, notes.size()) &&
            key.index == static_cast<std::size_t>(tracked))
            out.tracked = static_cast<std::int64_t>(out.notes.size());
        out.notes.push_back(std::move(notes[key.index]));
    }
    return out;
}

std::optional<std::size_t> noteAt(const std::vector<PartNote>& notes, int pitch,
                                  QuarterNotes position) {
    for (std::size_t i = notes.size(); i-- > 0;) {
        const auto& n = notes[i];
        if (n.pitch == pitch && n.start <= position && position < n.start + n.length) return i;
    }
    return std::nullopt;
}

std::vector<PartNote> removeNote(std::vector<PartNote> notes, std::int64_t index) {
    if (editing::isIndex(index, notes.size()))
        notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(index));
    return notes;
}

}  // namespace NoteEditing

}  // namespace cadrillo
