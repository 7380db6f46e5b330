/*
 * Places a frequency on the equal-tempered scale as a note and an offset in cents, and names notes
 * by pitch class and octave.
 */
#include "core/analysis/TunerReading.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cadrillo {

TunerReading::TunerReading(double frequency, double reference) : frequency(frequency) {
    // Against 440 Hz, 450 Hz gives about 69.39: note 69, some 39 cents sharp.
    const double x = 12 * std::log2(frequency / reference) + 69;
    const double rounded = std::round(x);
    // A frequency that names no note (0, NaN) reads as note 0, fully off.
    note = std::isfinite(rounded) ? static_cast<std::int64_t>(std::clamp(rounded, -1e6, 1e6)) : 0;
    cents = (x - static_cast<double>(note)) * 100;
}

std::string TunerReading::noteName(std::int64_t note) {
    static const std::array<const char*, 12> names{"C",  "C♯", "D",  "D♯", "E",  "F",
                                                   "F♯", "G",  "G♯", "A",  "A♯", "B"};
    // Remainders keep the sign in C++, so note -1 goes through -1 + 12 to index 11, a B.
    return names[static_cast<std::size_t>(((note % 12) + 12) % 12)];
}

std::int64_t TunerReading::octave(std::int64_t note) {
    std::int64_t q = note / 12;
    // Division truncates toward zero; stepping down puts note -1 in octave -2, below note 0 in
    // octave -1.
    if (note % 12 != 0 && note < 0) --q;
    return q - 1;
}

}  // namespace cadrillo
