#pragma once

// The tempo of a take as the tempo detector found it. The pulse it finds is counted as
// the beat of the take's meter, as a take's tempo is; alignedToHint folds it onto the
// count of a song's own tempo.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/TempoLevel.h"
#include "core/model/JSONValue.h"
#include "core/model/SongMeta.h"
#include "core/model/Take.h"
#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"

namespace cadrillo {

struct TempoEstimate {
    // A tempo that moves steadily from one value to another over the take.
    struct Drift {
        MeterBPM from{0};  // rounded at the start
        MeterBPM to{0};    // rounded at the end

        friend bool operator==(const Drift&, const Drift&) = default;
    };

    static constexpr double steadyConfidence = 0.1;

    std::optional<MeterTempo> bpm;  // none when no steady tempo was found
    double confidence = 0;          // 0...1
    // The half and the double of bpm, rounded, those within 40...240, half first.
    std::vector<MeterBPM> alternatives;
    std::optional<Drift> drift;
    bool varies = false;  // local tempos spread by 5 % or more
    // What chooses the level a meter counts the tempo at; kept so that the take row counts
    // the beats the beat search will.
    std::optional<TempoLevel::Evidence> levels;

    static TempoEstimate none() { return {}; }

    std::optional<MeterBPM> roundedBPM() const;
    bool isSteady() const { return confidence >= steadyConfidence; }
    // "≈ 120 BPM (steady)", "No steady tempo", …
    std::string summary() const;
    // Folds the tempo by a half or a double onto a hint within about 6 %.
    TempoEstimate alignedToHint(std::optional<MeterBPM> hint) const;
    // The same in the song's meter: a meter of three, six, nine or twelve beats also folds
    // by a third or a triple, so a 6/8 take found at its dotted quarters meets a song
    // counted in eighths.
    TempoEstimate alignedToHint(std::optional<MeterBPM> hint, TimeSignature meter) const;
    // Counted at the level of another tempo of the same take, however far: the level, of
    // those the meter folds by, nearest to it.
    TempoEstimate atLevelOf(MeterTempo other, TimeSignature meter) const;

    // Strict: "confidence", "alternatives" and "varies" are required, "bpm", "drift" and
    // "levels" may be missing; anything mistyped fails the whole estimate (DecodingError).
    static TempoEstimate fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const TempoEstimate&, const TempoEstimate&) = default;
};

// The estimate of a take as its row shows it: at the level of the take's beats when it has
// them, so the row and the beats never count different beats (at the beats' own tempo when
// no fold of the estimate meets it within about 6 %); otherwise folded onto the
// song's tempo, or at the level the beat search will choose (TempoLevel::choose) when it
// is off the song's tempo or the song has none. In the take's own meter, or the song's.
TempoEstimate shownTempo(const TempoEstimate& estimate, const Take& take, const SongMeta& song);

// The alternatives of a tempo: its half and its double, rounded, those within 40...240.
std::vector<MeterBPM> tempoAlternatives(MeterTempo bpm);

// A rounded tempo: halves away from zero, NaN as 0, kept within ±1,000,000.
MeterBPM roundedTempo(MeterTempo bpm);

}  // namespace cadrillo
