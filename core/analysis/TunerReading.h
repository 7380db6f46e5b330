#pragma once

// A detected frequency against the nearest equal-tempered note.

#include <cstdint>
#include <string>

namespace cadrillo {

struct TunerReading {
    double frequency = 0;   // Hz
    std::int64_t note = 0;  // MIDI note, 69 = A4
    double cents = 0;       // -50...+50, positive when sharp

    TunerReading() = default;
    // Against `reference`, the pitch of A4 in Hz.
    TunerReading(double frequency, double reference);

    // "C", "C♯", … for the note's pitch class.
    static std::string noteName(std::int64_t note);
    // MIDI 60 is in octave 4.
    static std::int64_t octave(std::int64_t note);
    static bool inTune(double cents) { return cents >= -3 && cents <= 3; }

    friend bool operator==(const TunerReading&, const TunerReading&) = default;
};

}  // namespace cadrillo
