#pragma once

// Songs for measuring the follow on real audio: a band (drums, bass, piano) playing a
// chord a bar, rendered by FluidSynth at 44.1 kHz, and the share of time on which a
// followed chord timeline names the chord that sounds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/follow/FollowSheet.h"
#include "core/model/ChordSpan.h"
#include "core/model/MIDIFile.h"
#include "platform/audio/tests/AudioTestSupport.h"

namespace cadrillo::testsupport {

struct BandChord {
    const char* name;
    int root;                  // MIDI note of the bass's root, around E2
    std::vector<int> voicing;  // the piano's notes
};

// One chord a bar.
const std::vector<BandChord> bandChords{
    {"C", 36, {48, 60, 64, 67}}, {"Am", 45, {45, 60, 64, 69}}, {"F", 41, {53, 60, 65, 69}},
    {"G", 43, {43, 59, 62, 67}}, {"Em", 40, {52, 59, 64, 67}}, {"Dm", 38, {50, 62, 65, 69}},
    {"G", 43, {43, 59, 62, 67}}, {"C", 36, {48, 60, 64, 67}},
};

struct Band {
    bool drums = true;
    bool bass = true;
    bool piano = true;
    // The piano strikes on a rhythm of its own in every bar, so no two bars sound alike in
    // time, as takes of one song never do.
    bool varied = false;
};

// The eighths (bit i: eighth i of the bar) the piano strikes with a varied rhythm.
inline constexpr std::uint8_t variedRhythms[] = {0b10010011, 0b01100101, 0b10001101, 0b11010010,
                                                 0b00101011, 0b10110001, 0b01001110, 0b10011001};

// `bars` bars of 4/4 at `bpm` quarter notes a minute, cycling through the chords: piano
// chords on every beat, bass eighths on the root and its octave, kick, snare and hi-hat.
inline std::filesystem::path renderBand(const std::filesystem::path& wav, double bpm, int bars,
                                        Band band = {},
                                        const std::vector<BandChord>& chords = bandChords) {
    MIDIFile::Track piano, bass, drums;
    piano.channel = 0;
    piano.program = 0;
    bass.channel = 1;
    bass.program = 33;
    drums.channel = 9;
    for (int bar = 0; bar < bars; ++bar) {
        const auto& chord = chords[static_cast<std::size_t>(bar) % chords.size()];
        const double start = 4.0 * bar;
        for (int eighth = 0; eighth < 8; ++eighth) {
            const bool strikes =
                band.varied ? (variedRhythms[bar % 8] >> eighth) & 1 : eighth % 2 == 0;
            if (!strikes) continue;
            for (int note : chord.voicing)
                piano.notes.emplace_back(static_cast<std::uint8_t>(note),
                                         QuarterNotes(start + 0.5 * eighth),
                                         QuarterNotes(band.varied ? 0.45 : 0.9), std::uint8_t{72});
        }
        for (int beat = 0; beat < 4; ++beat) {
            drums.notes.emplace_back(static_cast<std::uint8_t>(beat % 2 == 0 ? 36 : 38),
                                     QuarterNotes(start + beat), QuarterNotes(0.25),
                                     std::uint8_t{100});
            for (int half = 0; half < 2; ++half) {
                const double at = start + beat + 0.5 * half;
                drums.notes.emplace_back(std::uint8_t{42}, QuarterNotes(at), QuarterNotes(0.2),
                                         std::uint8_t{60});
                bass.notes.emplace_back(static_cast<std::uint8_t>(chord.root + 12 * half),
                                        QuarterNotes(at), QuarterNotes(0.45), std::uint8_t{92});
            }
        }
    }
    std::vector<MIDIFile::Track> tracks;
    if (band.piano) tracks.push_back(piano);
    if (band.bass) tracks.push_back(bass);
    if (band.drums) tracks.push_back(drums);
    const auto bytes = MIDIFile(960, QuarterTempo(bpm), TimeSignature::fourFour, tracks).encoded();
    renderWithFluidSynth(std::string(bytes.begin(), bytes.end()), wav);
    return wav;
}

// The chord of the bar at that time.
inline const char* bandChordAt(double seconds, double bpm,
                               const std::vector<BandChord>& chords = bandChords) {
    const auto bar = static_cast<std::size_t>(seconds / (240.0 / bpm));
    return chords[bar % chords.size()].name;
}

// The share of 10 ms steps from `from` to `to` on which the followed chord is the bar's.
inline double rightShare(const std::vector<ChordSpan>& spans, double bpm, double from, double to) {
    std::size_t right = 0, steps = 0;
    for (double t = from + 0.005; t < to; t += 0.01, ++steps) {
        const auto heard = FollowSheet::chordAt(spans, Seconds(t));
        if (heard && heard->chord == bandChordAt(t, bpm)) ++right;
    }
    return steps == 0 ? 0 : static_cast<double>(right) / static_cast<double>(steps);
}

inline std::string spansText(const std::vector<ChordSpan>& spans) {
    std::string out;
    for (const auto& s : spans)
        out += s.chord + "@" + std::to_string(s.start.value()).substr(0, 5) + " ";
    return out;
}

// Every channel of a file mixed to one, scaled to a peak of 1.
inline std::vector<float> normalisedMono(const std::filesystem::path& file) {
    auto samples = decodeWithOurReader(file).mono();
    float peak = 0;
    for (float x : samples)
        peak = std::max(peak, std::abs(x));
    if (peak > 0)
        for (auto& x : samples)
            x /= peak;
    return samples;
}

}  // namespace cadrillo::testsupport
