#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/drums/ClosedRange.h"
#include "core/drums/DrumPattern.h"
#include "core/drums/DrumRegion.h"
#include "core/model/TimeSignature.h"

namespace cadrillo {

// A drum part: its patterns, played along the chain, or by regions on the bar timeline
// when there are any (the chain is then kept but neither played nor stored).
struct DrumMachine {
    static constexpr ClosedRange<std::int64_t> swingRange{0, 60};
    // Bar counts on the region timeline.
    static constexpr ClosedRange<std::int64_t> barRange{1, 999};

    std::vector<DrumPattern> patterns;
    std::vector<std::string> chain;
    // Percent; applies to 16ths only.
    std::int64_t swing = 0;
    // 4 (16ths) or 3 (triplets).
    std::int64_t stepsPerBeat = 4;
    std::vector<DrumRegion> regions;

    // The starter machine.
    DrumMachine();
    // Swing clamped to swingRange; steps per beat 3 when 3 is given, 4 otherwise.
    DrumMachine(std::vector<DrumPattern> patterns, std::vector<std::string> chain,
                std::int64_t swing, std::int64_t stepsPerBeat, std::vector<DrumRegion> regions);

    // A new part's machine: pattern "A" of one bar with kick, snare and closed hat rows.
    static DrumMachine starter();

    // beats x 4 / unit x perBeat, rounded half away from zero, at least 1. A meter
    // without a valid unit counts as 4/4.
    static std::int64_t stepsPerBar(std::int64_t beats, std::int64_t unit, std::int64_t perBeat);
    std::int64_t stepsPerBar(TimeSignature meter) const;

    // The first pattern of that name, or none.
    const DrumPattern* pattern(std::string_view name) const;
    DrumPattern* pattern(std::string_view name);
    // What the chain plays, in order; without a match the first pattern alone.
    std::vector<const DrumPattern*> chainPatterns() const;
    // The machine's length in bars, at least 1.
    std::int64_t bars() const;
    // "A" to "Z", then "P" and a number from the pattern count + 1 on: a name not in use.
    std::string nextPatternName() const;
    // The step of the voice's row in the named pattern; off when anything is missing.
    DrumStep step(std::string_view patternName, DrumVoice voice, std::int64_t index) const;

    friend bool operator==(const DrumMachine&, const DrumMachine&) = default;
};

}  // namespace cadrillo
