/*
 * Keeps a single engraving together with the key it was made for. A caller builds a key from the
 * current state, then asks for the rows; a key equal to the stored one skips the engraving.
 * Nothing older is kept, so switching between two keys engraves each time.
 */
#include "app/score/views/ScoreMemo.h"

#include <cmath>

#include "app/parts/PartScoreTexts.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartsModel.h"
#include "core/library/SongNode.h"
#include "core/model/EnumCoding.h"
#include "core/score/ScoreSettingsFile.h"

namespace cadrillo {

ScoreMemo::Key ScoreMemo::key(PartsModel& parts, const InstrumentPart& part, const SongNode& song,
                              double widthPoints, double zoom, bool concert) {
    Key key;
    key.notes = parts.notes(part, song).value_or(std::vector<PartNote>{});
    key.selection = parts.settings().selection(part);
    key.settings = ScoreFile::text(parts.scores().scoreSettings(part, song));
    // std::round takes halves away from zero.
    key.width = std::round(widthPoints / (zoom * 8) * 4) * 0.25;
    key.bars = part.bars;
    key.preset = part.presetName().value_or(std::string(enumName(part.preset())));
    key.meter = song.meta.timeSignature.description();
    key.key = song.meta.key.value_or(std::string());
    key.title = part.title;
    key.concert = concert;
    if (const auto& entry = parts.scoreTextEditing().scoreTextEntry();
        entry && entry->partID == part.id) {
        // Line breaks keep neighbouring numbers apart: staff 1, verse 12 differs from staff 11,
        // verse 2.
        key.draft = entry->partID.text() + '\n' + std::string(enumName(entry->kind)) + '\n' +
                    std::to_string(entry->staff) + '\n' + std::to_string(entry->verse) + '\n' +
                    std::to_string(entry->tick.value()) + '\n' + (entry->edited ? "1" : "0") +
                    '\n' + entry->text;
    }
    return key;
}

const ScoreRows& ScoreMemo::rows(const Key& key, const std::function<ScoreRows()>& engrave) {
    // Engraves before replacing last_. The returned reference points into last_, so the next
    // differing key overwrites the rows behind it.
    if (!last_ || !(last_->key == key)) last_ = Last{key, engrave()};
    return last_->rows;
}

}  // namespace cadrillo
