#pragma once

// Velocities (and for a few transforms pitches and timing) of the selected notes: the drags
// of the velocity tool and lane, the velocity and pitch transforms, and the colour of a note
// drawn by its velocity.

#include <cstdint>
#include <random>
#include <vector>

#include "core/editing/NoteEdit.h"
#include "core/editing/RandomDraws.h"
#include "core/theory/RGBColor.h"

namespace cadrillo::NoteVelocity {

// The velocities every operation keeps to, both ends included.
inline constexpr std::int64_t lowestVelocity = 1;
inline constexpr std::int64_t highestVelocity = 127;

struct DragMode {
    enum class Kind {
        same,        // every selected note takes the dragged note's velocity plus the delta
        relative,    // all move by the delta, limited so that none leaves 1 ... 127
        pastLimits,  // all move by the delta, each clamped on its own
    };

    Kind kind = Kind::relative;
    std::int64_t dragged = 0;  // the dragged note's index, for `same`

    static DragMode same(std::int64_t dragged) { return {Kind::same, dragged}; }
    static DragMode relative() { return {Kind::relative, 0}; }
    static DragMode pastLimits() { return {Kind::pastLimits, 0}; }

    // The index counts only for `same`.
    friend bool operator==(const DragMode& a, const DragMode& b) {
        return a.kind == b.kind && (a.kind != Kind::same || a.dragged == b.dragged);
    }
};

struct Transform {
    enum class Kind {
        fixedVelocity,        // velocity = the value
        randomVelocity,       // a random velocity in lowest ... highest
        crescendo,            // a ramp from `from` at the earliest start to `to` at the latest
        exponentialVelocity,  // (velocity / 127) ^ exponent × 127
        velocityLimiter,      // velocity held within lowest ... highest
        humanize,             // random shifts of start, velocity and length
        randomPitch,          // pitch moved by a random amount within ±semitones
        transposition,        // pitch + semitones
        reversePitch,         // the selected pitches reversed in time order
    };

    Kind kind = Kind::fixedVelocity;
    std::uint8_t velocity = 0;                   // fixedVelocity
    std::int64_t lowest = 0, highest = 0;        // randomVelocity, velocityLimiter
    std::int64_t from = 0, to = 0;               // crescendo
    double exponent = 1;                         // exponentialVelocity
    std::int64_t ticks = 0, velocityAmount = 0;  // humanize: start (ticks), velocity
    std::int64_t lengthTicks = 0;                // humanize: length (ticks)
    std::int64_t semitones = 0;                  // randomPitch, transposition

    static Transform fixedVelocity(std::uint8_t v);
    static Transform randomVelocity(std::int64_t lowest, std::int64_t highest);
    static Transform crescendo(std::int64_t from, std::int64_t to);
    static Transform exponentialVelocity(double exponent);
    static Transform velocityLimiter(std::int64_t lowest, std::int64_t highest);
    static Transform humanize(std::int64_t ticks, std::int64_t velocity, std::int64_t length);
    static Transform randomPitch(std::int64_t range);
    static Transform transposition(std::int64_t semitones);
    static Transform reversePitch();

    // Equal cases with equal values; values a case does not have are not compared.
    friend bool operator==(const Transform& a, const Transform& b);
};

// The delta applied to the selected velocities as the mode says. Unchanged when nothing
// selected names a note, or the dragged index names none.
NoteEdit drag(const std::vector<PartNote>& notes, const NoteSelection& selection,
              std::int64_t delta, const DragMode& mode);

// The transform applied to each selected note with the draws given; unchanged when nothing
// selected names a note. Starts stay within the part, lengths at least a tick and within it.
NoteEdit applyWith(const Transform& transform, const std::vector<PartNote>& notes,
                   const NoteSelection& selection, QuarterNotes partLength,
                   editing::RandomDraws& draws);

// Only randomVelocity, humanize and randomPitch draw from the generator; a seeded one gives
// the same result each time.
template <std::uniform_random_bit_generator G>
NoteEdit apply(const Transform& transform, const std::vector<PartNote>& notes,
               const NoteSelection& selection, QuarterNotes partLength, G& generator) {
    editing::RandomDraws draws(generator);
    return applyWith(transform, notes, selection, partLength, draws);
}

// Soft notes blue, then teal, green, yellow, loud notes red.
RGBColor color(std::int64_t velocity);

}  // namespace cadrillo::NoteVelocity
