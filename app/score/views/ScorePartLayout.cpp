/*
 * Collects a part's notation, settings and song data into one ScoreLayout::Input and has
 * ScoreLayout engrave it. The struct holds only the caller's options, and layOut is const, so one
 * value can serve several parts in turn.
 */
#include "app/score/views/ScorePartLayout.h"

#include "app/parts/PartScoreTexts.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartsModel.h"
#include "core/library/SongNode.h"
#include "core/score/ScoreLayout.h"

namespace cadrillo {

ScorePage ScorePartLayout::layOut(PartsModel& parts, const InstrumentPart& part,
                                  const SongNode& song) const {
    PartScores& scores = parts.scores();
    // Read once, so that clef, spellings and marks come from the same settings.
    const ScoreSettings settings = scores.scoreSettings(part, song);
    const TimeSignature& meter = song.meta.timeSignature;
    ScoreLayout::Input input;
    input.clef = scores.scoreClef(settings, part, song);
    input.key = scores.scoreKey(part, song);
    input.beats = meter.beats;
    input.unit = meter.unit;
    input.title = part.title;
    input.width = width;
    // Sounding and transposed pitch each have their own spellings; the set must match the pitch
    // shown.
    input.spellings =
        scores.isConcertPitchShown(part, song) ? settings.concertSpellings : settings.spellings;
    if (withSelection) input.selection = parts.settings().selection(part);
    input.marks = settings.marks;
    input.transposition = scores.scoreTransposition(part, song);
    input.texts = parts.scoreTextEditing().scoreTexts(part, song);
    // Counted in quarter notes whatever the meter's beat; without a bpm the input keeps its
    // default tempo.
    if (song.meta.bpm) input.tempo = rounded(inQuarterNotes(*song.meta.bpm, meter));
    input.multiRests = multiRests;
    input.range = InstrumentRange::forPreset(part.preset());
    return ScoreLayout::layOut(ScoreReading{scores.scoreReading(part, song), {}}, input);
}

}  // namespace cadrillo
