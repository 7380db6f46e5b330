/*
 * Turns a score reading into one page by passing a single working record through fixed stages:
 * notes are prepared, measures spaced and systems stacked, then each staff is drawn, with marks
 * and texts placed last. Each stage reads what earlier ones left in the record, so their order
 * can't change.
 */
#include "core/score/ScoreLayout.h"

#include <algorithm>

#include "core/score/ScoreEngraving.h"
#include "core/score/ScoreMeter.h"

namespace cadrillo {

double ScoreLayout::Engraving::header(bool firstSystem) const {
    return nameWidth(firstSystem) + 0.6 + 3 + keyWidth + (firstSystem ? timeWidth : 0) + 0.8;
}

double ScoreLayout::Engraving::middle(std::int64_t staff, std::int64_t measure) const {
    const auto& frame = page.systems[static_cast<std::size_t>(systemOf(measure))];
    return frame.staffMiddles[static_cast<std::size_t>(staff)];
}

ScorePage ScoreLayout::layOut(const ScoreReading& reading, const Input& input) {
    Engraving e(reading, input);
    e.barTicks = barTicks(input.beats, input.unit);
    e.beatTicks =
        ScoreTicks(std::max<std::int64_t>(ticksPerBeat(input.beats, input.unit).value(), 1));
    e.page.width = input.width;
    e.page.title = input.title;
    e.page.titleY = 5;

    prepareNotes(e);
    spaceMeasures(e);
    stackSystems(e);

    for (std::vector<Placed>& staff : e.placed) {
        // Events on a hidden staff are dropped before stems are set, so neither the drawing nor
        // the marks placed later find them.
        std::erase_if(staff, [&](const Placed& p) {
            const auto& hidden =
                e.page.systems[static_cast<std::size_t>(e.systemOf(p.measure))].hiddenStaves;
            return hidden.contains(p.staff);
        });
        setStemsAndBeams(e, staff);
        drawStaff(e, staff);
    }

    if (!input.marks.isEmpty()) {
        placeMarks(input.marks, e.placed, e.page, e.measures, e.systems, e.barTicks,
                   e.dynamicsLines);
    }
    if (!input.texts.isEmpty() || !e.tempos.empty()) {
        const ScoreTexts& t = input.texts;
        placeTexts(t.chords, t.lyrics, t.rehearsals, t.staffTexts, e.tempos, e.page, e.textRows);
    }
    // The record ends with this call; a returned member would be copied without the move.
    return std::move(e.page);
}

}  // namespace cadrillo
