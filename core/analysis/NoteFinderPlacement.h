#pragma once

// Puts found notes, which live in seconds of a take, on a new part's grid of quarter
// notes: along the take's beat map, or at a steady tempo from a downbeat.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/analysis/FoundNote.h"
#include "core/model/BeatMap.h"
#include "core/model/ControllerEvent.h"
#include "core/model/NoteSource.h"
#include "core/model/PartNote.h"
#include "core/model/Take.h"
#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct NoteFinderPlacement {
    MeterTempo bpm{120};
    std::optional<Seconds> downbeat;  // where bar 1 begins in the take; none is 0
    TimeSignature timeSignature;
    std::optional<BeatMap> beats;  // when set, it alone decides the positions

    // A placed part: its notes (by start frame, then pitch), the pitch bends of sung
    // notes, its length in bars (1...999), the beat map's bar it begins in (0 without a
    // beat map), and whether a steady tempo placed it.
    struct Result {
        std::vector<PartNote> notes;
        std::vector<ControllerEvent> controllers;
        std::int64_t bars = 1;
        std::int64_t firstBar = 0;
        bool fixedTempo = true;

        friend bool operator==(const Result&, const Result&) = default;
    };

    // With a beat map: the song's tempo (else the map's mean tempo), the take's meter
    // (else the song's). Without one: the take's tempo and downbeat (plus its latency
    // offset) when it has a tempo, else the hint, the song's tempo or 120 from 0.
    static NoteFinderPlacement make(const Take& take, std::optional<BeatMap> beats,
                                    std::optional<MeterTempo> bpmHint,
                                    std::optional<MeterBPM> songBPM,
                                    TimeSignature songTimeSignature);
    static NoteFinderPlacement make(const Take& take, std::optional<MeterTempo> bpmHint,
                                    std::optional<MeterBPM> songBPM,
                                    TimeSignature songTimeSignature);

    // A meter that is not valid counts as 4/4 here, so nothing divides by it.
    double quartersPerBeat() const;
    double quartersPerBar() const;
    double quartersPerSecond() const;
    bool hasDownbeat() const { return downbeat.has_value(); }

    Result place(std::vector<FoundNote> notes, NoteSource source) const;

    friend bool operator==(const NoteFinderPlacement&, const NoteFinderPlacement&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::NoteFinderPlacement> {
    std::size_t operator()(const cadrillo::NoteFinderPlacement& p) const noexcept;
};
