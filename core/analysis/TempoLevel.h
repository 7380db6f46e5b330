#pragma once

// Which multiple of a found pulse is the beat a meter counts. What decides it is measured
// once from the onset envelope (how strongly each multiple pulses, how much sounds between
// its beats, whether the tempo holds), so that the take row, which keeps only the
// measurement, and the beat tracker choose the same level by the same rule.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/analysis/ChromaBuilder.h"
#include "core/model/JSONValue.h"

namespace cadrillo::TempoLevel {

// One multiple of the found tempo.
struct Pulse {
    double bpm = 0;
    double strength = 0;  // TempoDetector::pulseStrength of the smoothed envelope
    double between = 0;   // TempoDetector::betweenBeats of the smoothed envelope
    // How sharply the harmony changes every four of its beats: the chord changes at their
    // best phase over their mean, 0 when the harmony was not heard.
    double chords = 0;

    // Strict: all four fields are required (DecodingError).
    static Pulse fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const Pulse&, const Pulse&) = default;
};

struct Evidence {
    // The multiples 1/4, 1/3, 1/2, 2/3, 1, 3/2, 2, 3 and 4 of the found tempo that lie
    // within 30...330, in that order.
    std::vector<Pulse> pulses;
    bool holds = true;  // the tempo of 10 s windows stays within 5 %

    // Strict: "pulses" and "holds" are required (DecodingError).
    static Evidence fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const Evidence&, const Evidence&) = default;
};

// From the onset envelope and, when given, the take's chroma frames.
Evidence measure(std::span<const float> envelope, double fps, double bpm,
                 std::span<const ChromaFrame> chroma = {}, double chromaFPS = 0);

// Of the levels the meter folds by (halves and doubles, thirds and triples in a meter of
// three or six), the one whose pulse is strongest weighed by how likely it is to be the
// beat the meter counts: near `expected` when known, else about 125 quarters or 190
// eighths a minute. When no such level of a steady tempo meets `expected` within 8 %, the
// pulse nearest it within 8 % that pulses at least half as strongly as the found tempo
// does, if one does: a groove heard across its sixteenths, a third off every level of it.
// Without `expected`, in a meter of two or four quarters the weighing is then corrected by
// what a quarter-note beat is: one whose every other beat is empty, or that has nothing
// between its beats while its half has (the eighths of a slow song) and whose chords do not
// change every four of its beats as sharply as every eight (a piano's chords struck on every
// beat, a chord a bar), gives way to its half, never below 56. Between a steady level of 75...110
// and its double the backbeat decides: the double gives way to the level when the level pulses more
// strongly and its own beats alternate strong and weak, as a snare on every other beat makes them
// (the sixteenths of a slow funk groove); the level gives way to its double when its beats are all
// alike, the double pulses nearly as strongly, is divided itself and falls where this level's
// midpoints sound as loud as its beats (the backbeat of a fast rock song). The found tempo
// when the evidence holds no pulse.
double choose(const Evidence& evidence, double found, std::int64_t beatsPerBar,
              std::int64_t beatUnit, std::optional<double> expected);

}  // namespace cadrillo::TempoLevel
