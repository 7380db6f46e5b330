/*
 * Changes velocities, and for some transforms pitches, starts and lengths, on a copy of the notes,
 * and gives the colour for a velocity. Both drag and applyWith turn the selection into indices,
 * return the notes unchanged if there are none, and otherwise end in finished. New values are
 * worked out in 64-bit integers or doubles and narrowed only at the end, so large amounts do not
 * wrap on the way. Random transforms take their draws note by note from one shared source, so the
 * order of notes and draws decides the result for a given seed.
 */
#include "core/editing/NoteVelocity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/editing/EditingMath.h"

namespace cadrillo::NoteVelocity {

namespace {

using editing::midiPitch;
using editing::midiVelocity;
using editing::saturatingAdd;

// The magnitude of any 64-bit integer that has one; the most negative gives the largest.
std::int64_t magnitude(std::int64_t x) {
    // Negating the most negative value would overflow, which is undefined for signed integers.
    if (x == std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::max();
    return x < 0 ? -x : x;
}

// A real velocity rounded halves away from zero; NaN leaves the velocity as it was.
std::uint8_t roundedVelocity(double v, std::uint8_t otherwise) {
    return midiVelocity(
        editing::clampedWhole(std::round(v), lowestVelocity, highestVelocity, otherwise));
}

NoteEdit finished(std::vector<PartNote> notes, const NoteSelection& selection) {
    // The flags need the note count, so they are built before the list is moved away.
    const auto flags = NoteEditing::selectionFlags(selection, notes.size());
    return NoteEdit::make(std::move(notes), flags, 0);
}

void humanizeNote(PartNote& note, const Transform& t, QuarterNotes partLength,
                  editing::RandomDraws& draws) {
    // Gives a whole number of ticks between minus and plus the amount, as a double ready for the
    // division into quarter notes.
    const auto shift = [&](std::int64_t amount) {
        return static_cast<double>(draws.in(-amount, amount));
    };
    // An amount of 0 or less takes no draw at all. The order start, velocity, length is part of
    // the result: swapping the steps would change what a seeded generator produces.
    if (t.ticks > 0) note.start += QuarterNotes(shift(t.ticks) / noteTicksPerQuarter);
    if (t.velocityAmount > 0)
        note.velocity = midiVelocity(
            saturatingAdd(note.velocity, draws.in(-t.velocityAmount, t.velocityAmount)));
    if (t.lengthTicks > 0) note.length += QuarterNotes(shift(t.lengthTicks) / noteTicksPerQuarter);
    const QuarterNotes tick = editing::oneTick;
    // Applied even when nothing was shifted, and start before length, because the room for the
    // length is counted from the final start.
    note.start = std::min(std::max(note.start, QuarterNotes(0)),
                          std::max(partLength - tick, QuarterNotes(0)));
    note.length = std::min(std::max(partLength - note.start, tick), std::max(note.length, tick));
}

// The k-th note in time order (then by pitch) takes the pitch of the k-th from the end.
void reversePitches(std::vector<PartNote>& notes, std::vector<std::size_t> work) {
    // The index list is a copy, so sorting it leaves the caller's order alone. Notes equal in
    // start and pitch keep their list order, which makes the outcome repeatable.
    std::stable_sort(work.begin(), work.end(), [&](std::size_t a, std::size_t b) {
        if (notes[a].start != notes[b].start) return notes[a].start < notes[b].start;
        return notes[a].pitch < notes[b].pitch;
    });
    // The old pitches are saved first, since writing in place would overwrite ones still to be
    // read: 60, 64, 67 become 67, 64, 60.
    std::vector<std::uint8_t> old;
    for (auto i : work)
        old.push_back(notes[i].pitch);
    for (std::size_t k = 0; k < work.size(); ++k)
        notes[work[k]].pitch = old[work.size() - 1 - k];
}

}  // namespace

// The factories set only the fields their kind reads; the others keep their defaults and play no
// part in equality.
Transform Transform::fixedVelocity(std::uint8_t v) {
    return {.kind = Kind::fixedVelocity, .velocity = v};
}

Transform Transform::randomVelocity(std::int64_t lowest, std::int64_t highest) {
    return {.kind = Kind::randomVelocity, .lowest = lowest, .highest = highest};
}

Transform Transform::crescendo(std::int64_t from, std::int64_t to) {
    return {.kind = Kind::crescendo, .from = from, .to = to};
}

Transform Transform::exponentialVelocity(double exponent) {
    return {.kind = Kind::exponentialVelocity, .exponent = exponent};
}

Transform Transform::velocityLimiter(std::int64_t lowest, std::int64_t highest) {
    return {.kind = Kind::velocityLimiter, .lowest = lowest, .highest = highest};
}

// The velocity amount goes to its own field, because `velocity` belongs to the fixed velocity
// kind.
Transform Transform::humanize(std::int64_t ticks, std::int64_t velocity, std::int64_t length) {
    return {
        .kind = Kind::humanize, .ticks = ticks, .velocityAmount = velocity, .lengthTicks = length};
}

// Shares its field with transposition, but here the sign is dropped when the transform is applied.
Transform Transform::randomPitch(std::int64_t range) {
    return {.kind = Kind::randomPitch, .semitones = range};
}

Transform Transform::transposition(std::int64_t semitones) {
    return {.kind = Kind::transposition, .semitones = semitones};
}

Transform Transform::reversePitch() {
    return {.kind = Kind::reversePitch};
}

bool operator==(const Transform& a, const Transform& b) {
    if (a.kind != b.kind) return false;
    using Kind = Transform::Kind;
    // Without a default case, compilers can warn when a new kind is not handled here. The return
    // after the switch is reached only by a value outside the enumerators.
    switch (a.kind) {
        case Kind::fixedVelocity:
            return a.velocity == b.velocity;
        case Kind::randomVelocity:
        case Kind::velocityLimiter:
            return a.lowest == b.lowest && a.highest == b.highest;
        case Kind::crescendo:
            return a.from == b.from && a.to == b.to;
        case Kind::exponentialVelocity:
            return a.exponent == b.exponent;
        case Kind::humanize:
            return a.ticks == b.ticks && a.velocityAmount == b.velocityAmount &&
                   a.lengthTicks == b.lengthTicks;
        case Kind::randomPitch:
        case Kind::transposition:
            return a.semitones == b.semitones;
        case Kind::reversePitch:
            return true;
    }
    return false;
}

NoteEdit drag(const std::vector<PartNote>& notes, const NoteSelection& selection,
              std::int64_t delta, const DragMode& mode) {
    const auto work = NoteEditing::selectedIndices(selection, notes);
    if (work.empty()) return NoteEdit::unchanged(notes, selection);
    std::vector<PartNote> out = notes;
    switch (mode.kind) {
        case DragMode::Kind::same: {
            // Checked as a signed number before the cast below, so a negative index cannot turn
            // into a huge one. The dragged note only lends its velocity and need not be selected.
            if (!editing::isIndex(mode.dragged, notes.size()))
                return NoteEdit::unchanged(notes, selection);
            const auto v = midiVelocity(
                saturatingAdd(notes[static_cast<std::size_t>(mode.dragged)].velocity, delta));
            for (auto i : work)
                out[i].velocity = v;
            break;
        }
        case DragMode::Kind::relative: {
            std::int64_t lo = notes[work.front()].velocity, hi = lo;
            for (auto i : work) {
                lo = std::min<std::int64_t>(lo, notes[i].velocity);
                hi = std::max<std::int64_t>(hi, notes[i].velocity);
            }
            // The softest and loudest notes bound the delta, which keeps the differences between
            // notes: 40 and 120 dragged by 20 move by 7 to 47 and 127. Once bounded, the delta is
            // small enough for the plain addition below.
            delta = std::min(std::max(delta, lowestVelocity - lo), highestVelocity - hi);
            for (auto i : work)
                out[i].velocity = midiVelocity(notes[i].velocity + delta);
            break;
        }
        // Here differences can be lost at the limits: 40 and 120 dragged by 20 become 60 and 127.
        case DragMode::Kind::pastLimits:
            for (auto i : work)
                out[i].velocity = midiVelocity(saturatingAdd(notes[i].velocity, delta));
            break;
    }
    return finished(std::move(out), selection);
}

NoteEdit applyWith(const Transform& t, const std::vector<PartNote>& notes,
                   const NoteSelection& selection, QuarterNotes partLength,
                   editing::RandomDraws& draws) {
    const auto work = NoteEditing::selectedIndices(selection, notes);
    if (work.empty()) return NoteEdit::unchanged(notes, selection);
    partLength = editing::finiteOrZero(partLength);
    std::vector<PartNote> out = notes;
    using Kind = Transform::Kind;

    // The ends of the crescendo ramp, taken over the selected notes only.
    QuarterNotes earliest = notes[work.front()].start, latest = earliest;
    for (auto i : work) {
        earliest = std::min(earliest, notes[i].start);
        latest = std::max(latest, notes[i].start);
    }

    // Handled apart from the loop because each new pitch comes from another note. The matching
    // case in the switch below does nothing.
    if (t.kind == Kind::reversePitch) {
        reversePitches(out, work);
        return finished(std::move(out), selection);
    }
    for (auto i : work) {
        PartNote& note = out[i];
        switch (t.kind) {
            case Kind::fixedVelocity:
                note.velocity = midiVelocity(t.velocity);
                break;
            case Kind::randomVelocity:
                note.velocity = midiVelocity(draws.in(t.lowest, t.highest));
                break;
            case Kind::crescendo: {
                // The position between the ends, from 0 to 1; notes all starting together get 0,
                // which avoids dividing by zero. From 40 to 100 with starts 0, 1 and 4, the
                // velocities are 40, 55 and 100.
                const double f =
                    latest == earliest ? 0.0 : (note.start - earliest) / (latest - earliest);
                // Converted before subtracting, since the difference of two extreme 64-bit values
                // could overflow.
                const double from = static_cast<double>(t.from);
                const double to = static_cast<double>(t.to);
                note.velocity = roundedVelocity(f * (to - from) + from, note.velocity);
                break;
            }
            case Kind::exponentialVelocity:
                // With exponent 2, velocity 64 becomes 4096 / 127, about 32.25, and rounds to 32,
                // while 127 stays. Exponents between 0 and 1 raise the velocities below 127
                // instead.
                note.velocity = roundedVelocity(std::pow(note.velocity / 127.0, t.exponent) * 127.0,
                                                note.velocity);
                break;
            case Kind::velocityLimiter:
                // The upper bound is applied last, so it wins if the two are crossed; std::clamp
                // would be undefined in that case.
                note.velocity = midiVelocity(
                    std::min(t.highest, std::max<std::int64_t>(note.velocity, t.lowest)));
                break;
            case Kind::humanize:
                humanizeNote(note, t, partLength, draws);
                break;
            case Kind::randomPitch: {
                // A range of -3 acts like 3, and the lower bound never exceeds the upper one.
                const std::int64_t m = magnitude(t.semitones);
                note.pitch = midiPitch(saturatingAdd(note.pitch, draws.in(-m, m)));
                break;
            }
            case Kind::transposition:
                // The sum saturates, so a huge transposition cannot wrap round before it is
                // narrowed to a pitch.
                note.pitch = midiPitch(saturatingAdd(note.pitch, t.semitones));
                break;
            case Kind::reversePitch:
                break;
        }
    }
    return finished(std::move(out), selection);
}

RGBColor color(std::int64_t velocity) {
    static constexpr std::array<RGBColor, 5> stops{{{0.25, 0.45, 1.0},
                                                    {0.2, 0.85, 0.75},
                                                    {0.45, 0.95, 0.25},
                                                    {1.0, 0.85, 0.2},
                                                    {1.0, 0.3, 0.25}}};
    // Limiting first keeps the scaled value below from going negative, which could not be
    // converted to an unsigned index.
    const auto v = static_cast<double>(std::clamp(velocity, lowestVelocity, highestVelocity));
    // Maps 1 to 127 onto 0 to 4, placing the five stops at velocities 1, 32.5, 64, 95.5 and 127.
    const double t = (v - 1) / 126 * 4;
    // Velocity 127 gives exactly 4; holding the index at 3 mixes the last pair with a fraction of
    // 1 instead of reading past the stops.
    const auto i = std::min<std::size_t>(static_cast<std::size_t>(std::floor(t)), 3);
    const double f = t - static_cast<double>(i);
    // Weighted so that each stop comes back exactly at its own velocity.
    const auto mix = [f](double a, double b) { return a * (1 - f) + b * f; };
    const auto& a = stops[i];
    const auto& b = stops[i + 1];
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

}  // namespace cadrillo::NoteVelocity
