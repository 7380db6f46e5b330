#pragma once

// The benchmark songs' grooves beyond a rock band's, and the broadened set: every groove at
// every few beats a minute over its common range, each in renders whose instruments, chords,
// voicings, velocities and timing differ, so that no rule on the tempo level or bar one can be
// tuned to one render.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "core/analysis/BenchmarkSong.h"

namespace cadrillo::BenchmarkGrooves {

struct Chord {
    std::int64_t bass;
    std::array<std::int64_t, 4> tones;  // rising
};

// Writes a note at beat x of the song, lengthBeats long.
using NoteWriter = std::function<void(BenchmarkSong::Part, double x, double lengthBeats,
                                      std::int64_t pitch, std::int64_t velocity)>;

// The four chords of a progression, one a bar: 0 E minor, C, G, D; 1 C, A minor, F, G; 2 D,
// B minor, G, A. `inversion` of each chord's lowest tones go up an octave.
std::array<Chord, 4> progression(std::int64_t which, std::int64_t inversion);

// Writes bar `bar` (from beat `first`) of the recipe's groove when its style is one of pop,
// bossa, one-drop, steppers, four on the floor or arpeggios; false for the others. `drums`
// says whether the drums play in this bar.
bool writeBar(const BenchmarkSong::Recipe& recipe, const NoteWriter& note, double first,
              std::int64_t bar, const std::array<Chord, 4>& chords, bool drums);

// Adds what the recipe's other written pattern (Recipe::pattern) plays in bar `bar` (from beat
// `first`) over the groove's own: nothing for pattern 0.
void writeVariation(const BenchmarkSong::Recipe& recipe, const NoteWriter& note, double first,
                    std::int64_t bar, const Chord& chord, bool drums);

// Where the recipe's other written pattern plays a note of the groove's own at beat x into bar
// `bar`: its beat into the bar and its pitch, or nothing where the pattern leaves it out. Pattern 1
// pushes the kicks after one an eighth early in every other bar and plays the snare there as a
// side stick (a side stick as the snare); pattern 2 leaves the groove's kick and snare out where
// its fill plays. Other parts, and pattern 0, play as written.
std::optional<std::pair<double, std::int64_t>> ownNote(const BenchmarkSong::Recipe& recipe,
                                                       std::int64_t bar, BenchmarkSong::Part part,
                                                       double x, std::int64_t pitch);

}  // namespace cadrillo::BenchmarkGrooves
