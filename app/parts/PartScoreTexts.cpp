/*
 * Keeps at most one text entry open on a part's score (a chord symbol, lyric syllable, rehearsal
 * mark or other kind) and writes what is typed there into the part's stored score texts. Typing
 * changes only the open entry, which is laid over the stored texts for display. Stepping, changing
 * verse, moving or finishing commits it through the parts model as a named edit. Commit has to
 * come before the entry's place or verse changes, since these decide where the text lands. Two
 * bulk fills, chords from the sounding notes and lyrics from the song's lyrics file, go through
 * the same model edit.
 */
#include "app/parts/PartScoreTexts.h"

#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

#include "app/library/AppModel.h"
#include "app/parts/PartScoreEditing.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartsModel.h"
#include "core/library/SongNode.h"
#include "core/model/LibraryLayout.h"
#include "core/score/ScoreMarking.h"
#include "core/score/ScoreMeter.h"
#include "core/score/ScoreTextEditing.h"
#include "core/theory/LyricText.h"

namespace cadrillo {

namespace {

// A whole note is 192 ticks, so 4/4 gives 4 * 192 / 4 = 192 and 6/8 gives 6 * 192 / 8 = 144.
// Raising both numbers to at least 1 keeps a zero unit from dividing by zero.
std::int64_t ticksPerBar(const TimeSignature& meter) {
    return std::max<std::int64_t>(meter.beats, 1) * 192 / std::max<std::int64_t>(meter.unit, 1);
}

// Integer division drops the remainder: in 4/4, tick 300 gives 300 / 192 = 1, so bar start 192.
ScoreTicks barStart(ScoreTicks tick, const TimeSignature& meter) {
    const std::int64_t bar = ticksPerBar(meter);
    return ScoreTicks(tick.value() / bar * bar);
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// An entry may be open on another part, so the part-bound operations test this first and do
// nothing on a mismatch.
bool PartScoreTexts::isOpenOn(const InstrumentPart& part) const {
    return entry_ && entry_->partID == part.id;
}

// Signals only on a real change, so setting an equal entry again causes no refresh.
void PartScoreTexts::setEntry(std::optional<ScoreTextEntry> entry) {
    if (entry_ == entry) return;
    entry_ = std::move(entry);
    emit parts_.inputChanged();
}

ScoreTexts PartScoreTexts::stored(const InstrumentPart& part, const SongNode& song) {
    return parts_.scores().scoreSettings(part, song).texts;
}

// Shows uncommitted typing in place on its own part, while other parts get their stored texts
// unchanged.
ScoreTexts PartScoreTexts::scoreTexts(const InstrumentPart& part, const SongNode& song) {
    const ScoreTexts texts = stored(part, song);
    return isOpenOn(part) ? entry_->applied(texts) : texts;
}

// Leaves the entry itself open and unchanged; callers close or reopen it. An untouched entry, or
// one whose text equals what is stored, makes no edit and so no empty undo step.
void PartScoreTexts::commitScoreText(const ScoreTextEntry& entry, const InstrumentPart& part,
                                     const SongNode& song) {
    if (!entry.edited || entry.partID != part.id) return;
    const ScoreTexts before = stored(part, song);
    const ScoreTexts after = entry.applied(before);
    if (after == before) return;
    std::string name(undoName(entry.kind));
    // Text of nothing but whitespace counts as a removal in the edit's name.
    if (trimmed(entry.text).empty()) name = "Delete " + name;
    parts_.applyScoreTextEdit(after, name, part.id, song.id());
}

// The first selected position wins over the part's caret; with neither, a default caret is used.
ScoreCaret PartScoreTexts::startSpot(const InstrumentPart& part, const ScoreEditContext& context) {
    const auto positions =
        ScoreMarking::selectedPositions(parts_.settings().selection(part), context);
    if (!positions.empty()) return positions.front();
    return parts_.scoreEditing().scoreCaret(part.id).value_or(ScoreCaret{});
}

void PartScoreTexts::open(ScoreTextEntry entry, const InstrumentPart& part, const SongNode& song) {
    // The snap must precede the lookup of stored text, which depends on the entry's tick;
    // otherwise a mark already at the bar start would not be found.
    if (entry.kind == ScoreTextKind::rehearsal)
        entry.tick = barStart(entry.tick, song.meta.timeSignature);
    // Merely opening an entry must not count as typing, or a later commit would treat it as
    // changed.
    entry.edited = false;
    entry.text = entry.storedText(stored(part, song));
    setEntry(std::move(entry));
}

void PartScoreTexts::beginScoreText(ScoreTextKind kind, const InstrumentPart& part,
                                    const SongNode& song) {
    // The verse is read before the old entry is closed, so a new entry carries on in the same
    // verse.
    const std::int64_t verse = entry_ ? entry_->verse : 1;
    // The open entry may belong to a different part than the new one, so its owner is looked up in
    // the song. If that part is gone, the typed text is dropped.
    if (entry_)
        for (const InstrumentPart& present : song.parts())
            if (present.id == entry_->partID) commitScoreText(*entry_, present, song);
    setEntry(std::nullopt);
    const auto context = parts_.scoreEditing().scoreEditContext(part, song);
    if (!context) return;
    const ScoreCaret spot = startSpot(part, *context);
    open(ScoreTextEntry{part.id, kind, spot.staff, verse, spot.tick, {}, false}, part, song);
}

// Takes the field's whole text, not just the new key. A separator is recognised only when exactly
// one character was added at the end; pasted or shortened text is stored as it is.
void PartScoreTexts::typeScoreText(const std::string& text, const InstrumentPart& part,
                                   const SongNode& song) {
    if (!isOpenOn(part)) return;
    ScoreTextEntry entry = *entry_;
    const bool oneMore = entry.kind == ScoreTextKind::chord || entry.kind == ScoreTextKind::lyric;
    if (oneMore && text.size() == entry.text.size() + 1 && text.starts_with(entry.text)) {
        const char typed = text.back();
        if (typed == ' ') {
            // The entry keeps the text without the space: "Am" followed by a space commits "Am"
            // and moves on.
            entry.edited = true;
            setEntry(entry);
            stepScoreText(true, part, song);
            return;
        }
        // The hyphen or underscore stays in the syllable, so "la-" is committed whole. The size
        // test lets a lone "-" be typed without stepping.
        if (entry.kind == ScoreTextKind::lyric && text.size() >= 2 &&
            (typed == '-' || typed == '_')) {
            entry.text = text;
            entry.edited = true;
            // Stepping reads the entry back from the member, so the new text must be set before
            // the call.
            setEntry(entry);
            stepScoreText(true, part, song);
            return;
        }
    }
    entry.text = text;
    entry.edited = true;
    setEntry(entry);
}

// Commits, then reopens at the neighbouring beat for chords or note onset for lyrics, and takes
// the part's caret along. Other kinds have no neighbour, so stepping closes them. If the notes
// cannot be read, the entry stays open and uncommitted.
void PartScoreTexts::stepScoreText(bool forward, const InstrumentPart& part, const SongNode& song) {
    if (!isOpenOn(part)) return;
    const auto context = parts_.scoreEditing().scoreEditContext(part, song);
    if (!context) return;
    ScoreTextEntry entry = *entry_;
    commitScoreText(entry, part, song);
    const TimeSignature& meter = song.meta.timeSignature;
    std::optional<ScoreTicks> next;
    if (entry.kind == ScoreTextKind::chord) {
        const ScoreTicks beat = ticksPerBeat(meter);
        // Going back subtracts one tick before rounding down, so a chord on a beat reaches the
        // beat before. With a beat of 48 ticks, 96 gives 95 / 48 * 48 = 48, while 100 gives 96. At
        // tick 0 there is no earlier beat and the entry closes.
        if (forward)
            next = ScoreTextEditing::nextBeat(entry.tick, meter.beats, meter.unit);
        else if (entry.tick.value() > 0)
            next = ScoreTicks((entry.tick.value() - 1) / beat.value() * beat.value());
    } else if (entry.kind == ScoreTextKind::lyric) {
        // Both searches need the onsets in ascending order. They find the nearest onset strictly
        // after or before the tick, so the entry cannot step onto its own place, even when it sits
        // between notes.
        const auto ticks = ScoreTextEditing::onsets(entry.staff, context->reading);
        if (forward) {
            const auto after = std::upper_bound(ticks.begin(), ticks.end(), entry.tick);
            if (after != ticks.end()) next = *after;
        } else {
            const auto before = std::lower_bound(ticks.begin(), ticks.end(), entry.tick);
            if (before != ticks.begin()) next = *std::prev(before);
        }
    }
    // The part's end is exclusive: four bars of 4/4 end at 768, and a step to 768 closes the
    // entry.
    if (!next || next->value() >= part.bars * ticksPerBar(meter)) {
        setEntry(std::nullopt);
        return;
    }
    entry.tick = *next;
    open(entry, part, song);
    parts_.scoreEditing().setScoreCaret(part.id, ScoreCaret{entry.staff, *next});
}

void PartScoreTexts::setScoreTextVerse(std::int64_t verse, const InstrumentPart& part,
                                       const SongNode& song) {
    if (!isOpenOn(part)) return;
    ScoreTextEntry entry = *entry_;
    // The old verse's text is committed before the number changes, or it would be written into the
    // new verse.
    commitScoreText(entry, part, song);
    entry.verse = std::clamp<std::int64_t>(verse, 1, verses);
    entry.text = entry.storedText(stored(part, song));
    entry.edited = false;
    setEntry(entry);
}

void PartScoreTexts::moveScoreText(const ScoreTarget& target, const InstrumentPart& part,
                                   const SongNode& song) {
    if (!isOpenOn(part)) return;
    const auto context = parts_.scoreEditing().scoreEditContext(part, song);
    if (!context) return;
    std::optional<ScoreCaret> spot;
    if (const auto* staff = std::get_if<ScoreTarget::Staff>(&target.value)) {
        spot = ScoreCaret{staff->staff, staff->tick};
    } else {
        // A drawn note can stand for several source notes; the first one with a placement in the
        // reading decides the spot.
        for (const std::int64_t index : std::get<ScoreTarget::Note>(target.value).sources)
            if (const auto placement = context->reading.placement(index)) {
                spot = ScoreCaret{placement->staff, placement->tick};
                break;
            }
    }
    // Without a spot the entry stays open where it was, with its typing intact.
    if (!spot) return;
    // Finishing clears the member, so the copy is taken first to keep the kind and verse for
    // reopening.
    ScoreTextEntry entry = *entry_;
    finishScoreText(part, song);
    entry.staff = spot->staff;
    entry.tick = spot->tick;
    open(entry, part, song);
}

void PartScoreTexts::finishScoreText(const InstrumentPart& part, const SongNode& song) {
    if (!isOpenOn(part)) return;
    commitScoreText(*entry_, part, song);
    setEntry(std::nullopt);
}

// Reloads the text from the store and discards uncommitted typing. Clearing the edited flag keeps
// a later commit from writing the reloaded text back.
void PartScoreTexts::refreshScoreTextEntry(const InstrumentPart& part, const SongNode& song) {
    if (!isOpenOn(part)) return;
    ScoreTextEntry entry = *entry_;
    entry.text = entry.storedText(stored(part, song));
    entry.edited = false;
    setEntry(entry);
}

// Harmony is gathered from the whole song, leaving out drum kits and muted parts, but the symbols
// go to the given part alone, up to its last bar. Its chord list is replaced, while its other
// texts are kept.
void PartScoreTexts::fillChordSymbols(const InstrumentPart& part, const SongNode& song) {
    std::vector<PartNote> notes;
    for (const InstrumentPart& source : song.parts()) {
        if (isDrumKit(source.preset()) || source.muted) continue;
        const std::vector<PartNote> sounding = parts_.unmutedNotes(source, song);
        notes.insert(notes.end(), sounding.begin(), sounding.end());
    }
    const TimeSignature& meter = song.meta.timeSignature;
    ScoreTexts texts = stored(part, song);
    texts.chords = ScoreTextEditing::fillChords(notes, meter.beats, meter.unit,
                                                ScoreTicks(part.bars * ticksPerBar(meter)));
    parts_.applyScoreTextEdit(texts, "Fill Chord Symbols", part.id, song.id());
}

QFuture<void> PartScoreTexts::fillLyrics(const InstrumentPart& givenPart,
                                         const SongNode& givenSong) {
    const auto& library = parts_.model().library();
    if (!library) return QtFuture::makeReadyFuture();
    // The worker gets its own copies of the library and folder, so it does not reach into the
    // model while reading.
    const Library reader = *library;
    const std::filesystem::path folder = givenSong.url;
    QPointer<PartsModel> model(&parts_);
    return QtConcurrent::run(&parts_.model().pool(),
                             [reader, folder]() -> std::optional<std::string> {
                                 try {
                                     return reader.readText(LibraryLayout::lyricsFileName, folder);
                                 } catch (const std::exception&) {
                                     // A failed read becomes an empty result, which the
                                     // continuation treats as nothing to do.
                                     return std::nullopt;
                                 }
                             })
        .then(&parts_, [this, model, part = givenPart,
                        song = givenSong](const std::optional<std::string>& text) {
            // With the parts model as context, this step runs on that object's thread, where
            // editing the model belongs.
            if (!model || !text) return;
            // Headings and blank lines carry no syllables.
            std::string lines;
            for (const std::string& line : LyricText::lyricLines(*text))
                lines += line + "\n";
            if (lines.empty()) return;
            const auto context = parts_.scoreEditing().scoreEditContext(part, song);
            if (!context) return;
            // Start and verse are taken once the file has been read, so a selection changed in the
            // meantime counts.
            const ScoreCaret start = startSpot(part, *context);
            const std::int64_t verse = entry_ ? entry_->verse : 1;
            const ScoreTexts texts = ScoreTextEditing::fillLyrics(
                lines, start.tick, start.staff, verse,
                ScoreTextEditing::onsets(start.staff, context->reading), stored(part, song));
            parts_.applyScoreTextEdit(texts, "Fill Lyrics", part.id, song.id());
        });
}

}  // namespace cadrillo
