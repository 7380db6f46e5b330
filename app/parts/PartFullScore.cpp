/*
 * Builds a score from every part of a song, either as one laid-out page or as one MusicXML
 * document. Both ways start from partScores, which asks the parts model for each part's own
 * record, so the combined score shows what the single scores show. The page then goes through
 * FullScore::combine and ScoreLayout; the document takes the records nearly as they are.
 */
#include "app/parts/PartFullScore.h"

#include <vector>

#include "app/parts/PartScores.h"
#include "app/parts/PartsModel.h"
#include "core/library/SongNode.h"
#include "core/score/FullScore.h"
#include "core/score/InstrumentRange.h"
#include "core/score/MusicXMLExport.h"
#include "core/score/ScoreLayout.h"

namespace cadrillo {

namespace {

// Each part's own score record: what its score shows, read as its settings say.
std::vector<std::pair<InstrumentPart, MusicXMLExport::Score>> partScores(PartsModel& parts,
                                                                         const SongNode& song) {
    std::vector<std::pair<InstrumentPart, MusicXMLExport::Score>> out;
    for (const InstrumentPart& part : song.parts())
        out.emplace_back(part, parts.scores().musicXMLScore(part, song));
    return out;
}

}  // namespace

ScorePage PartFullScore::fullScore(const SongNode& song, bool multiBarRests, double width) {
    std::vector<FullScore::Part> list;
    // The records are local to this call, so their staves and texts are moved out of them instead
    // of copied.
    for (auto& [part, score] : partScores(parts_, song))
        list.push_back({part.title, std::move(score.staves), score.clef, score.key,
                        score.transposition, std::move(score.spellings), std::move(score.marks),
                        std::move(score.texts), InstrumentRange::forPreset(part.preset())});
    const TimeSignature meter = song.meta.timeSignature;
    FullScore::Combined combined = FullScore::combine(list, meter.beats, meter.unit);

    ScoreLayout::Input input;
    input.beats = meter.beats;
    input.unit = meter.unit;
    input.title = song.meta.title;
    input.width = width;
    input.marks = std::move(combined.marks);
    input.texts = std::move(combined.texts);
    // The song's tempo counts beats of its meter, the layout takes quarter notes; a song without a
    // tempo leaves the field unset.
    if (song.meta.bpm) input.tempo = rounded(inQuarterNotes(*song.meta.bpm, meter));
    input.multiRests = multiBarRests;
    input.setups = std::move(combined.setups);
    input.hideEmptyStaves = true;
    return ScoreLayout::layOut(ScoreReading{std::move(combined.staves), {}}, input);
}

std::string PartFullScore::fullScoreMusicXML(const SongNode& song) {
    std::vector<MusicXMLExport::Score> list;
    for (auto& [part, score] : partScores(parts_, song)) {
        // The name must be set before the record is moved into the list.
        score.partName = FullScore::displayName(part.title);
        list.push_back(std::move(score));
    }
    return MusicXMLExport::document(list, song.meta.title);
}

}  // namespace cadrillo
