#pragma once

// Finding which tracked beat starts bar 1 of a take, from low onsets, harmony changes and
// any known chord and bass starts.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/analysis/ChromaBuilder.h"
#include "core/model/TimeUnits.h"

namespace cadrillo::DownbeatFinder {

// What points at bar starts in a take.
struct Evidence {
    std::vector<float> lowOnsets;  // onset envelope of the band up to 150 Hz
    double lowFPS = 0;
    std::vector<ChromaFrame> chroma;
    double chromaFPS = 0;
    std::vector<Seconds> chordChanges;  // known chord changes; may be empty
    std::vector<Seconds> bassStarts;    // known bass note starts; may be empty
    // The bass's chroma and the chords' (ChromaBuilder), at chromaFPS; may be empty.
    std::vector<ChromaFrame> bassChroma, chordChroma;
    // The onset envelope above 2 kHz (a snare's), at lowFPS; may be empty.
    std::vector<float> highOnsets;
};

struct Weights {
    double kick = 1.0;
    double harmony = 1.5;
    double chords = 2.0;
    double bass = 1.0;
    double start = 0.0;  // bonus of the phase of the first beat after the music start
    double root = 1.0;   // the bass on the root of the bar it starts
    // A bar's lone snare (DownbeatFinder::loneSnare) two beats on, over the mean above 2 kHz:
    // twice the kick's weight, as a one-drop's kick falls with that snare.
    double drop = 2.0;
};

struct Found {
    std::int64_t index = 0;  // the bar-one beat
    double confidence = 0;   // how clearly the best phase beats the second

    friend bool operator==(const Found&, const Found&) = default;
};

// Which beat starts bar 1: the first beat at or after the music start whose bar phase
// has the most weighted evidence. The harmony is heard beat by beat and over half a bar
// either side, half its weight each: a bass that walks a note a beat changes the chroma on
// every beat, most where it leaves the fifth for the octave on beat three and least at its
// half step into the bar's root, while the chords change at the bar. What tells the walk's
// first beat is its note: the bass plays the root of the bar's chords on the bar's first
// beat, a note the chords over the bar hold (rootOnBeats). In a bar of four, a beat that alone
// carries the snare (the drop of a one-drop or of steppers, a half-time snare) is the bar's
// third: every beat is scored besides by what the beat two after it carries above 2 kHz when one
// beat of the bar stands alone there (loneSnare, Weights::drop), added to the kick's evidence,
// which a one-drop plays with that snare, and not in its place.
Found find(std::span<const Seconds> beats, std::int64_t beatsPerBar, const Evidence& evidence,
           const Weights& weights, Seconds musicStart);

// Per beat, how much the harmony of the beat after differs from the beat before.
std::vector<double> harmonyChanges(std::span<const Seconds> beats,
                                   std::span<const ChromaFrame> chroma, double chromaFPS);
// The same over `span` beats either side; 0 for the beats with fewer on either side.
std::vector<double> harmonyChanges(std::span<const Seconds> beats,
                                   std::span<const ChromaFrame> chroma, double chromaFPS,
                                   std::size_t span);

// Per beat, how closely the bass's pitch classes over the beat match the chords' over the
// bar that starts at it (cosine, 0...1); 0 for the beats without a whole bar after them.
std::vector<double> rootOnBeats(std::span<const Seconds> beats, std::span<const ChromaFrame> bass,
                                std::span<const ChromaFrame> chords, double chromaFPS,
                                std::size_t beatsPerBar);

// The phase, of a bar of `beatsPerBar` beats from beat `start`, whose values stand alone: at
// least 1.45 times the mean of the phases and 1.6 times any other phase's; none otherwise.
std::optional<std::size_t> loneSnare(std::span<const double> values, std::size_t start,
                                     std::size_t beatsPerBar);

// The element-wise sum of the chroma frames from round(from fps) to round(to fps),
// that end excluded.
ChromaFrame chromaSum(std::span<const ChromaFrame> chroma, Seconds from, Seconds to,
                      double chromaFPS);

}  // namespace cadrillo::DownbeatFinder
