/*
 * Turns a part's stored score settings and its notes into staves, key, clef, transposition,
 * playback velocities and the MusicXML record, and writes changed settings back. The part's
 * document holds the settings after the first read, and the derived values start from that copy.
 * The clef decides the staff split, the split shapes each reading, and readings serve display,
 * dynamics and the moving of marks. Changes go through updateScoreSettings, which updates the
 * document first, then queues the file write and emits notesChanged. Nothing derived is kept here,
 * so each call works it out again.
 */
#include "app/parts/PartScores.h"

#include <algorithm>

#include "app/library/AppModel.h"
#include "app/parts/PartEditQueue.h"
#include "app/parts/PartsModel.h"
#include "core/library/LibraryError.h"
#include "core/library/ScoreFile.h"
#include "core/library/SongNode.h"
#include "core/score/NoteKeyFinder.h"
#include "core/score/PercussionNotation.h"
#include "core/score/ScoreMarking.h"
#include "core/score/ScorePerformance.h"
#include "core/score/ScoreReader.h"
#include "core/score/ScoreSettingsFile.h"
#include "core/theory/MusicalKey.h"

namespace cadrillo {

// One default for the whole app, not a setting of the part. Only the exact text "true" turns it
// on.
bool PartScores::concertPitch() const {
    return parts_.model().defaults().data(concertPitchKey) == "true";
}

// A stored ID that withID doesn't know is no error: the part's preset decides then, and the result
// is empty when the preset has no instrument either.
std::optional<ScoreInstrument> PartScores::instrument(const ScoreSettings& settings,
                                                      const InstrumentPart& part) const {
    if (settings.instrument)
        if (auto found = ScoreInstrument::withID(*settings.instrument)) return found;
    return ScoreInstrument::forPreset(part.preset());
}

// The unreadable flag has to go together with the settings, or scoreSettings would keep answering
// with defaults without trying the file. The signal goes out even for a part that has no document
// yet.
void PartScores::forget(const InstrumentPart& part) {
    if (PartDocument* document = parts_.existingDocument(part.id)) {
        document->scoreSettings.reset();
        document->scoreSettingsUnreadable = false;
    }
    emit parts_.notesChanged(part.id);
}

// The document is in one of three states: settings held, reading failed, or not tried yet. A
// failure is remembered, so a bad file or a missing library gives default settings on each call
// without another read, until forget or updateScoreSettings clears the flag.
ScoreSettings PartScores::scoreSettings(const InstrumentPart& part, const SongNode& song) {
    PartDocument& document = parts_.document(part, song);
    if (document.scoreSettings) return *document.scoreSettings;
    if (document.scoreSettingsUnreadable) return {};
    const auto& library = parts_.model().library();
    if (!library) {
        document.scoreSettingsUnreadable = true;
        return {};
    }
    try {
        document.scoreSettings = ScoreFile::load(part, song.url, *library);
        return *document.scoreSettings;
    } catch (const std::exception&) {
        document.scoreSettingsUnreadable = true;
        return {};
    }
}

// `part` and `song` are reached through `held`, so it must stay in scope to the end. Settings
// equal to the current ones return before any write or signal.
void PartScores::updateScoreSettings(const ScoreSettings& given, UUID partID, UUID songID) {
    const auto held = parts_.heldPart(partID, songID);
    if (!held) return;
    const InstrumentPart& part = *held->part;
    const SongNode& song = *held->song;
    const ScoreSettings current = scoreSettings(part, song);
    if (given == current) return;
    ScoreSettings settings = given;
    const bool layoutChanged = settings.detail != current.detail || settings.clef != current.clef ||
                               settings.instrument != current.instrument;
    // Clef and instrument count as layout because both can move or remove the staff split that a
    // reading uses. The same notes are read under the old and the new settings, and the marks are
    // carried from one reading to the other. Marks the caller changed as well are kept as given,
    // as are marks whose notes can't be read.
    if (layoutChanged && settings.marks == current.marks && !current.marks.isEmpty()) {
        if (const auto notes = parts_.notes(part, song)) {
            const ScoreReading before = read(*notes, current, current.detail, part, song);
            const ScoreReading after = read(*notes, settings, settings.detail, part, song);
            settings.marks = ScoreMarking::reattach(settings.marks, before, *notes, after, *notes);
        }
    }
    // With no library there is no file to write, so the new settings are dropped and the next
    // scoreSettings call gives the defaults.
    if (!parts_.model().library()) {
        forget(part);
        return;
    }
    // Only the part's score file changes: the library stays as read.
    PartDocument& document = parts_.document(part, song);
    // Set before the signal below, so whoever reads the score on notesChanged gets the new
    // settings and not the old ones.
    document.scoreSettings = settings;
    document.scoreSettingsUnreadable = false;
    // `current` is what this change started from, and the file must still say the same when the
    // edit runs. After two quick changes the second one's `current` is the first one's result, so
    // a part's edits have to run in the order they were queued. A file that can't be loaded throws
    // here, before save is reached. The closure holds copies, so it doesn't depend on the caller's
    // objects.
    parts_.edits().enqueue(
        part, song, {.score = true}, std::nullopt,
        [current, settings, part, folder = song.url](Library& library) {
            // A file another writer changed since it was read is not written over.
            if (ScoreFile::text(ScoreFile::load(part, folder, library)) !=
                ScoreFile::text(current)) {
                const auto url = ScoreFile::url(part, folder);
                throw LibraryError::outOfDate(url ? url->filename().string() : part.file);
            }
            ScoreFile::save(settings, part, folder, library);
        });
    emit parts_.notesChanged(part.id);
}

// Only the marks differ from the stored settings, so updateScoreSettings doesn't reattach them.
// The answer is read back from the document: it tells whether the change was taken, not whether
// the file is written yet. A part that is no longer held keeps its old marks, and the comparison
// shows it.
bool PartScores::storeScoreMarks(const ScoreMarks& marks, const InstrumentPart& part,
                                 const SongNode& song) {
    ScoreSettings settings = scoreSettings(part, song);
    if (settings.marks == marks) return true;
    settings.marks = marks;
    updateScoreSettings(settings, part.id, song.id());
    return scoreSettings(part, song).marks == marks;
}

bool PartScores::storeScoreTexts(const ScoreTexts& texts, const InstrumentPart& part,
                                 const SongNode& song) {
    ScoreSettings settings = scoreSettings(part, song);
    if (settings.texts == texts) return true;
    settings.texts = texts;
    updateScoreSettings(settings, part.id, song.id());
    return scoreSettings(part, song).texts == texts;
}

// With concert pitch on, -14 semitones give -14 / 12 * 12 = -12 and -2 gives 0; with it off both
// stay as they are. No instrument means no transposition.
int PartScores::scoreTransposition(const InstrumentPart& part, const SongNode& song) {
    const auto found = instrument(scoreSettings(part, song), part);
    if (!found) return 0;
    // Toward zero: only whole octaves stay at concert pitch.
    return concertPitch() ? found->semitones / 12 * 12 : found->semitones;
}

// Asks whether concert pitch changes more than the octave: -14 % 12 is -2, so yes, while -12 % 12
// is 0, so no. The sign of the remainder doesn't matter, as it is only compared with zero.
bool PartScores::isConcertPitchShown(const InstrumentPart& part, const SongNode& song) {
    if (!concertPitch()) return false;
    const auto found = instrument(scoreSettings(part, song), part);
    return found && found->semitones % 12 != 0;
}

// The nearest choice wins: the clef set by hand, the chosen instrument's, the preset's, and last a
// suggestion from the unmuted pitches. In that last case an edit or a mute can change the clef,
// and with it the staff split.
ScoreClef PartScores::scoreClef(const ScoreSettings& settings, const InstrumentPart& part,
                                const SongNode& song) {
    if (settings.clef) return *settings.clef;
    if (settings.instrument)
        if (const auto found = ScoreInstrument::withID(*settings.instrument)) return found->clef;
    if (const auto found = ScoreInstrument::forPreset(part.preset())) return found->clef;
    std::optional<std::string> source;
    if (part.madeFrom()) source = part.madeFrom()->source;
    std::vector<int> pitches;
    for (const PartNote& note : parts_.unmutedNotes(part, song))
        pitches.push_back(note.pitch);
    return ScoreClefs::suggested(part.preset(), source, pitches);
}

// The notes go to the reader untransposed, so the split moves instead: -12 semitones put it at 60
// + 12 = 72. The transposition is worked out from the given settings, not through
// scoreTransposition, because updateScoreSettings also asks for settings that aren't stored yet.
std::optional<int> PartScores::split(const ScoreSettings& settings, const InstrumentPart& part,
                                     const SongNode& song) {
    if (scoreClef(settings, part, song) != ScoreClef::grand) return std::nullopt;
    const auto found = instrument(settings, part);
    const int semitones = !found           ? 0
                          : concertPitch() ? found->semitones / 12 * 12
                                           : found->semitones;
    return ScoreClefs::grandStaffSplit - semitones;
}

ScoreReading PartScores::read(const std::vector<PartNote>& notes, const ScoreSettings& settings,
                              ScoreDetail detail, const InstrumentPart& part,
                              const SongNode& song) {
    const auto at = split(settings, part, song);
    // Without a grand staff the plain split value is passed together with a true last argument,
    // which lets the reader tell it from a real split.
    return ScoreReader::read(notes, song.meta.timeSignature, part.bars, detail,
                             at.value_or(ScoreClefs::grandStaffSplit), !at);
}

// Notes that can't be read count as none. Percussion notes are rewritten before the reading, so
// the measures are built from the rewritten ones.
std::vector<std::vector<ScoreMeasure>> PartScores::scoreReading(const InstrumentPart& part,
                                                                const SongNode& song,
                                                                std::optional<ScoreDetail> detail) {
    const ScoreSettings settings = scoreSettings(part, song);
    std::vector<PartNote> notes = parts_.notes(part, song).value_or(std::vector<PartNote>{});
    if (scoreClef(settings, part, song) == ScoreClef::percussion)
        notes = PercussionNotation::notes(notes, song.meta.timeSignature);
    return read(notes, settings, detail.value_or(settings.detail), part, song).staves;
}

// The song's own key comes first; a missing or unparsable one is replaced by a key found from the
// unmuted notes, and failing that by the neutral signature. Drum kits return early and are never
// transposed.
KeySignature PartScores::scoreKey(const InstrumentPart& part, const SongNode& song) {
    if (isDrumKit(part.preset())) return KeySignature(0, false);
    KeySignature key(0, false);
    if (const auto parsed = song.meta.key ? MusicalKey::parse(*song.meta.key) : std::nullopt)
        key = KeySignature(*parsed);
    else if (const auto found = NoteKeyFinder::key(parts_.unmutedNotes(part, song)))
        key = KeySignature(*found);
    const auto transposing = instrument(scoreSettings(part, song), part);
    return transposing ? transposing->writtenKey(key, concertPitch()) : key;
}

// A muted part counts as playing when it is played by itself, but not when the whole song plays.
bool PartScores::isScorePlaying(const InstrumentPart& part, const SongNode& song) const {
    const auto& playing = parts_.playing();
    if (!playing) return false;
    if (*playing == PartsModel::Playing::part(part.id)) return true;
    return *playing == PartsModel::Playing::song(song.id()) && !part.muted;
}

std::vector<PartNote> PartScores::playbackNotes(const InstrumentPart& part, const SongNode& song,
                                                const std::optional<std::vector<PartNote>>& given) {
    std::vector<PartNote> notes =
        given ? *given : parts_.notes(part, song).value_or(std::vector<PartNote>{});
    const ScoreSettings settings = scoreSettings(part, song);
    if (!settings.marks.isEmpty() && !isDrumKit(part.preset())) {
        const ScoreReading reading = read(notes, settings, settings.detail, part, song);
        notes =
            ScorePerformance::velocities(notes, reading, settings.marks, song.meta.timeSignature);
    }
    // Muted notes leave only now: marks are placed against readings of all the notes, as in
    // updateScoreSettings, and dropping notes earlier would give a different reading.
    std::erase_if(notes, [](const PartNote& note) { return note.muted; });
    return notes;
}

MusicXMLExport::Score PartScores::musicXMLScore(const InstrumentPart& part, const SongNode& song) {
    const ScoreSettings settings = scoreSettings(part, song);
    MusicXMLExport::Score score;
    score.title = song.meta.title;
    score.partName = part.title;
    score.staves = scoreReading(part, song, settings.detail);
    score.clef = scoreClef(settings, part, song);
    score.key = scoreKey(part, song);
    score.timeSignature = song.meta.timeSignature;
    score.transposition = scoreTransposition(part, song);
    // Chosen by isConcertPitchShown and not by the default alone, so a part that transposes by
    // whole octaves keeps its usual spellings even with concert pitch on.
    score.spellings =
        isConcertPitchShown(part, song) ? settings.concertSpellings : settings.spellings;
    score.marks = settings.marks;
    score.texts = settings.texts;
    if (song.meta.bpm)
        score.tempo = rounded(inQuarterNotes(*song.meta.bpm, song.meta.timeSignature));
    return score;
}

}  // namespace cadrillo
