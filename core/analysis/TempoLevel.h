#pragma once

// Which multiple of a found pulse is the beat a meter counts. What decides it is measured
// once from the onset envelope (how strongly each multiple pulses, how much sounds between
// its beats, whether the tempo holds), so that the take row, which keeps only the
// measurement, and the beat tracker choose the same level by the same rule.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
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
    // How strongly its beats alternate a kick and a snare: at its best phase the onsets up to
    // 150 Hz of every other beat outweigh the others' by a factor and those above 2 kHz are
    // outweighed the other way; the smaller of the two natural logarithms, 0 when they do not
    // oppose or the bands were not heard.
    double backbeat = 0;
    // How much more strongly the onsets up to 150 Hz pulse at half its tempo than at it: near 2
    // where a bass sounds on every other of its beats, near 1 where on each; 0 when not heard.
    double bass = 0;

    // Strict: all six fields are required (DecodingError).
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

// Onset envelopes of the take at the envelope's frame rate: up to 150 Hz, up to 2 kHz, and
// the whole spectrum (the part above 2 kHz is the whole less the part below).
struct Bands {
    std::span<const float> low, lowMid, full;
};

// From the onset envelope and, when given, the take's chroma frames and its bands.
Evidence measure(std::span<const float> envelope, double fps, double bpm,
                 std::span<const ChromaFrame> chroma = {}, double chromaFPS = 0,
                 const Bands& bands = {});

// Of the levels the meter folds by (halves and doubles, thirds and triples in a meter of
// three or six), the one whose pulse is strongest weighed by how likely it is to be the
// beat the meter counts: near `expected` when known, else about 125 quarters or 190
// eighths a minute. In a meter of two or four the found tempo gives way to its 3/2 or 2/3 when
// that one pulses at least as strongly and, with its halves and doubles, more strongly than the
// found tempo with its own (a groove heard across a beat and a half). When no such level of a
// steady tempo meets `expected` within 8 %, the pulse nearest it within 8 % that pulses at least
// half as strongly as the found tempo does, if one does: a groove heard across its sixteenths, a
// third off every level of it. Without `expected`, in a meter of two or four quarters the weighing
// is then corrected by what a quarter-note beat is: one whose every other beat is empty, or that
// has nothing between its beats while its half has (the eighths of a slow song) and whose chords do
// not change every four of its beats as sharply as every eight (a piano's chords struck on every
// beat, a chord a bar) unless the half's bass sounds on every other of its beats (a slow song's
// two chords a bar, each taken by the bass, in eighths), gives way to its half, never below
// 56. Between a steady level of 70...120 and its double the accents decide: the double gives way
// to the level when the level pulses more strongly, its own beats alternate strong and weak and
// the level has a backbeat (a kick and a snare alternating on its beats, the sixteenths of a
// slow funk groove) or a bass on every other beat, unless the double's own kick and bass sound on
// every other of its beats while its hi-hat divides each, or its low band sounds on each of its
// eighths, a floor tom keeping them (a half-time groove); the level gives way
// to its double when it has no backbeat, or one clearly weaker than its double's, and no bass on
// every other of its alternating beats, the double pulses nearly as strongly, is divided itself and
// falls where this level's midpoints sound as loud as its beats (the backbeat of a fast rock song).
// A tempo that moves takes another base only from a 3/2 or 2/3 clearly stronger by itself. The
// found tempo when the evidence holds no pulse.
double choose(const Evidence& evidence, double found, std::int64_t beatsPerBar,
              std::int64_t beatUnit, std::optional<double> expected);

struct ProbeAccess;

// One measure the accents' rule held against one of its marks.
struct MarkReading {
    std::string_view measure;  // what was measured, as "double: the backbeat over the level's"
    double mark = 0;           // what it was held against
    double value = 0;
};

// While one lives on a thread, the readings of the last `choose` there that weighed a level by its
// accents (without an expected tempo), so that a benchmark can tell how far its songs lie from each
// mark. Without one the rule reads nothing.
class MarkProbe {
  public:
    MarkProbe();
    ~MarkProbe();
    MarkProbe(const MarkProbe&) = delete;
    MarkProbe& operator=(const MarkProbe&) = delete;

    const std::vector<MarkReading>& readings() const { return readings_; }

  private:
    friend struct ProbeAccess;
    MarkProbe* outer_;
    std::vector<MarkReading> readings_;
};

}  // namespace cadrillo::TempoLevel
