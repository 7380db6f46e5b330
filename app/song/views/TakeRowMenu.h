#pragma once

// The menu of a take row, built afresh each time it opens from the take, the song, the
// analysis, the player, the recording phase and the running jobs.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/analysis/TakeAnalysis.h"
#include "core/model/SongMeta.h"
#include "core/model/Take.h"

class QMenu;

namespace cadrillo {

class TakeRow;

namespace TakeRowMenu {

// The tempo "Use … BPM as the Song's Tempo" offers, none when it would change nothing.
std::optional<std::int64_t> tempoToOffer(const Take& take, const SongMeta& song,
                                         const std::optional<TakeAnalysis>& analysis);

struct Alternative {
    std::int64_t bpm = 0;
    QString label;
    friend bool operator==(const Alternative&, const Alternative&) = default;
};
// The double- and half-time tempos offered instead, the song's own left out.
std::vector<Alternative> alternativeTempos(const Take& take, const SongMeta& song,
                                           const std::optional<TakeAnalysis>& analysis);

// The parts of a whole take that notes can be found in, in display order (no drums).
std::vector<Take> notePartTakes(const Take& take, const std::vector<Take>& songTakes);

void fill(QMenu& menu, TakeRow& row);

}  // namespace TakeRowMenu

}  // namespace cadrillo
