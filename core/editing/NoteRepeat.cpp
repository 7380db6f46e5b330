/*
 * Turns one held key into a run of evenly spaced notes. repeatedNotes gets the spacing from step,
 * snaps the key's start to the nearest multiple of it and walks forward until the release. label
 * and step are separate lookups over the same enum, so a new rate needs a case in both.
 */
#include "core/editing/NoteRepeat.h"

#include <algorithm>
#include <cmath>

#include "core/editing/EditingMath.h"

namespace cadrillo {

namespace {

// The shortest a repeated note gets when the key is released just after a step.
constexpr QuarterNotes shortestRepeat{0.05};

}  // namespace

std::string_view label(NoteRepeat::Rate rate) {
    switch (rate) {
        case NoteRepeat::Rate::quarter:
            return "1/4";
        case NoteRepeat::Rate::eighth:
            return "1/8";
        case NoteRepeat::Rate::eighthTriplet:
            return "1/8T";
        case NoteRepeat::Rate::sixteenth:
            return "1/16";
        case NoteRepeat::Rate::sixteenthTriplet:
            return "1/16T";
        case NoteRepeat::Rate::thirtySecond:
            return "1/32";
    }
    return {};
}

QuarterNotes step(NoteRepeat::Rate rate) {
    switch (rate) {
        case NoteRepeat::Rate::quarter:
            return QuarterNotes(1);
        case NoteRepeat::Rate::eighth:
            return QuarterNotes(1.0 / 2);
        case NoteRepeat::Rate::eighthTriplet:
            return QuarterNotes(1.0 / 3);
        case NoteRepeat::Rate::sixteenth:
            return QuarterNotes(1.0 / 4);
        case NoteRepeat::Rate::sixteenthTriplet:
            return QuarterNotes(1.0 / 6);
        case NoteRepeat::Rate::thirtySecond:
            return QuarterNotes(1.0 / 8);
    }
    // A value outside the enum counts as a quarter, which keeps the divisor in repeatedNotes above
    // zero.
    return QuarterNotes(1);
}

std::vector<PartNote> NoteRepeat::repeatedNotes(std::uint8_t pitch, std::int64_t playedVelocity,
                                                const NoteRepeat& settings, QuarterNotes from,
                                                QuarterNotes until) {
    const QuarterNotes s = step(settings.rate);
    const auto velocity = editing::midiVelocity(settings.velocity.value_or(playedVelocity));
    // A gate that is not a number takes the lower bound.
    const QuarterNotes length = std::max(0.1, std::min(settings.gate, 1.0)) * s;
    // The smaller of the two, so the floor never stretches a note past its gate: a thirty-second
    // at gate 0.1 lasts 0.0125, not 0.05.
    const QuarterNotes floor = std::min(length, shortestRepeat);
    from = editing::finiteOrZero(from);
    until = editing::finiteOrZero(until);

    std::vector<PartNote> out;
    double k = std::round(from / s);
    // Multiplied out from k each time, so rounding errors don't build up over a long hold.
    QuarterNotes position = k * s;
    // The body runs before the test, so even a short tap gives a note. Sixteenths at gate 0.5 held
    // from 0.1 to 0.6 start at 0, 0.25 and 0.5, and the release cuts the last from 0.125 to 0.1.
    do {
        const QuarterNotes sounding = std::max(std::min(until - position, length), floor);
        out.emplace_back(pitch, position, sounding, velocity);
        k += 1;
        position = k * s;
    } while (position < until - QuarterNotes(editing::tolerance));
    return out;
}

}  // namespace cadrillo
