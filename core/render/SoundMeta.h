#pragma once

// The description of a sampled instrument, read from the JSON shipped with its samples:
// where each sample lies and which zone sounds for which key and velocity.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/JSONValue.h"

namespace cadrillo {

// Where one sample lies in an instrument's sample data, and the rate it sounds at at its
// root key.
struct SampleSpan {
    std::int64_t start = 0;  // first frame
    std::int64_t end = 0;    // just after the last frame
    double rate = 44100;     // Hz

    friend bool operator==(const SampleSpan&, const SampleSpan&) = default;
};

// Which sample sounds for which keys and velocities, and how.
struct SoundZone {
    std::uint8_t keyLo = 0;
    std::uint8_t keyHi = 127;  // inclusive
    std::uint8_t velLo = 0;
    std::uint8_t velHi = 127;  // inclusive; also the scale of a layered zone's level
    std::int64_t sample = 0;   // index into the description's samples
    double root = 60;          // MIDI key, may be fractional
    double tune = 0;           // cents
    std::int64_t start = 0;    // the sample's first frame in the loop points' numbering
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    bool loop = false;  // only with loopStart < loopEnd
    double attack = 0;  // seconds of linear rise
    double hold = 0;    // seconds at the peak
    double decay = 0;   // seconds of a 60 dB approach to the sustain level
    double sustain = 1;
    double release = 0;      // seconds of a 60 dB fall after the note
    double attenuation = 0;  // dB
    double pan = 0;          // -1...1, added to the note's pan
    bool oneShot = false;    // no envelope, the note's length ignored
    std::optional<std::int64_t> exclusive;
    std::optional<std::string> alt;  // round-robin group
    bool layered = false;            // velocity scales linearly against velHi

    SoundZone() = default;
    // Every other field at its default.
    SoundZone(std::uint8_t keyLo, std::uint8_t keyHi, std::uint8_t velLo, std::uint8_t velHi,
              std::int64_t sample, double root, bool oneShot = false,
              std::optional<std::int64_t> exclusive = std::nullopt,
              std::optional<std::string> alt = std::nullopt, bool layered = false)
        : keyLo(keyLo),
          keyHi(keyHi),
          velLo(velLo),
          velHi(velHi),
          sample(sample),
          root(root),
          oneShot(oneShot),
          exclusive(exclusive),
          alt(std::move(alt)),
          layered(layered) {}

    friend bool operator==(const SoundZone&, const SoundZone&) = default;
};

// A sampled instrument's description: its samples and zone map, read from its JSON
// resource; never written.
struct SoundMeta {
    // The encoded audio file holding the data, "name.extension"; none for the raw "pcm"
    // file of the instrument's name.
    std::optional<std::string> audio;
    std::optional<double> fileRate;  // the rate the spans count in with `audio`; 44100 when none
    std::vector<SampleSpan> samples;
    std::vector<SoundZone> zones;  // order matters
    double gain = 1;               // linear, on every voice
    double trimDB = 0;             // carried along; the voice engine does not apply it

    static constexpr double defaultFileRate = 44100;

    // Required keys must be there with their types, optional ones present must have
    // theirs; keys and velocities must fit 0...255. One bad sample or zone fails the
    // whole description (DecodingError).
    static SoundMeta fromJSON(const JSONValue& value);
    static SoundMeta parse(std::string_view jsonText);

    friend bool operator==(const SoundMeta&, const SoundMeta&) = default;
};

}  // namespace cadrillo
