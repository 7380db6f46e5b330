/*
 * Moves the starts of selected notes towards a grid and stores how far each one went, so that
 * restore can bring it back. The work runs in a fixed order: a target for each note or group, then
 * range and strength, then flams, then the limits of the part and the stored offset. The lists of
 * played starts, targets and new starts run parallel to the list of selected indices, so position
 * k in them means the k-th selected note, not the k-th note of the part.
 */
#include "core/editing/Quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "core/editing/EditingMath.h"

namespace cadrillo {

namespace {

// At 50 percent the offbeat lies midway between two beats. Both constants also stand in for
// settings that are not finite.
constexpr double straight = 50;
constexpr double fullStrength = 100;

struct GridPoints {
    QuarterNotes step;
    std::optional<QuarterNotes> alternative;  // the straight grid of the combined grids
    double swing;
};

// A swing that belongs to the grid itself takes precedence over the one in the settings.
GridPoints gridPoints(const QuantizeGrid& grid, double swing) {
    return {grid.step(), grid.alternativeStep(),
            grid.swingPercent().value_or(std::isfinite(swing) ? swing : straight)};
}

QuarterNotes gridTarget(const GridPoints& grid, QuarterNotes position) {
    QuarterNotes target = nearestSwingPoint(position, grid.step, grid.swing);
    if (grid.alternative) {
        // The alternative grid is never swung. It wins only when strictly nearer, so a tie stays
        // with the main grid.
        const QuarterNotes triplet = nearestSwingPoint(position, *grid.alternative, straight);
        if (std::abs((triplet - position).value()) < std::abs((target - position).value()))
            target = triplet;
    }
    return target;
}

// A chord or cluster (notes with the same target) moves as a block, so that its centre,
// weighted by velocity, lands on the grid and its inner spread is kept.
std::vector<QuarterNotes> smartTargets(const GridPoints& grid, const std::vector<PartNote>& notes,
                                       const std::vector<std::size_t>& work,
                                       const std::vector<QuarterNotes>& played) {
    struct Group {
        double weight = 0;
        double weightedPosition = 0;
        QuarterNotes shift{0};
    };
    std::vector<Group> groups;
    std::vector<std::size_t> groupOf(work.size());
    std::unordered_map<double, std::size_t> groupAt;
    groupAt.reserve(work.size());
    for (std::size_t k = 0; k < work.size(); ++k) {
        // Keys match by exact value, so notes share a group only when their targets are the same
        // double. Adding 0.0 turns a negative zero into a plain one.
        const double key = gridTarget(grid, played[k]).value() + 0.0;
        // The size before insertion is the index the new group gets, so the group must be appended
        // right after a key is added.
        auto [at, added] = groupAt.try_emplace(key, groups.size());
        if (added) groups.emplace_back();
        groupOf[k] = at->second;
        // At least 1, so that a group of notes with velocity 0 does not divide by zero below.
        const double weight = std::max<double>(notes[work[k]].velocity, 1);
        groups[at->second].weight += weight;
        groups[at->second].weightedPosition += weight * played[k].value();
    }
    for (auto& g : groups) {
        // On a plain grid of 1, notes at 1.02 (velocity 90) and 1.08 (velocity 30) have their
        // centre at 1.035. Both shift by -0.035, to 0.985 and 1.045.
        const QuarterNotes centre = QuarterNotes(g.weightedPosition / g.weight);
        g.shift = gridTarget(grid, centre) - centre;
    }
    std::vector<QuarterNotes> targets(work.size());
    for (std::size_t k = 0; k < work.size(); ++k)
        targets[k] = played[k] + groups[groupOf[k]].shift;
    return targets;
}

// Notes landing on the same tick spread by `flam` ticks each, from the lowest pitch up (or,
// for a negative flam, from the highest down).
void spreadFlams(std::int64_t flam, const std::vector<PartNote>& notes,
                 const std::vector<std::size_t>& work, std::vector<QuarterNotes>& starts) {
    // Through a double: the magnitude of the most negative flam has no 64-bit integer.
    const QuarterNotes spacing =
        QuarterNotes(std::abs(static_cast<double>(flam)) / noteTicksPerQuarter);
    // Each note's group by its tick, then the groups laid out one after another in a flat
    // list (in the order of the work list within each group).
    constexpr std::size_t alone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> groupOf(work.size(), alone);
    std::vector<std::size_t> sizes;
    std::unordered_map<std::int64_t, std::size_t> groupAt;
    groupAt.reserve(work.size());
    for (std::size_t k = 0; k < work.size(); ++k) {
        const auto tick = toNoteTicks(starts[k]);
        if (!tick) continue;  // no tick to share with another note
        auto [at, added] = groupAt.try_emplace(tick->value(), sizes.size());
        if (added) sizes.push_back(0);
        groupOf[k] = at->second;
        ++sizes[at->second];
    }
    // Running totals: sizes 2, 1 and 3 give 0, 2, 3 and 6, and group g fills the places from
    // begins[g] up to but not including begins[g + 1].
    std::vector<std::size_t> begins(sizes.size() + 1, 0);
    for (std::size_t g = 0; g < sizes.size(); ++g)
        begins[g + 1] = begins[g] + sizes[g];
    std::vector<std::size_t> members(begins.back());
    // The next free place of each group, advanced as its members are written.
    std::vector<std::size_t> filled(begins.begin(), begins.end() - 1);
    for (std::size_t k = 0; k < work.size(); ++k)
        if (groupOf[k] != alone) members[filled[groupOf[k]]++] = k;

    for (std::size_t g = 0; g < sizes.size(); ++g) {
        if (sizes[g] < 2) continue;
        const auto first = members.begin() + static_cast<std::ptrdiff_t>(begins[g]);
        const auto last = members.begin() + static_cast<std::ptrdiff_t>(begins[g + 1]);
        // Notes of equal pitch keep the order of the work list, so the spread is repeatable.
        std::stable_sort(first, last, [&](std::size_t a, std::size_t b) {
            const auto pa = notes[work[a]].pitch;
            const auto pb = notes[work[b]].pitch;
            return flam > 0 ? pa < pb : pa > pb;
        });
        // The first note stays and the others are delayed, whatever the sign: with a flam of 10,
        // pitches 60, 64 and 67 move by 0, 10 and 20 ticks; with -10, 67 stays and 60 moves by 20.
        for (auto k = first + 1; k != last; ++k)
            starts[*k] += spacing * static_cast<double>(k - first);
    }
}

// The latest start still leaves room for the whole note: 3 for a length of 1 in a part of 4. A
// note longer than the part starts at 0, and its length is not touched.
QuarterNotes keptInPart(QuarterNotes start, const PartNote& note, QuarterNotes partLength) {
    return std::min(std::max(start, QuarterNotes(0)),
                    std::max(partLength - note.length, QuarterNotes(0)));
}

}  // namespace

QuarterNotes nearestSwingPoint(QuarterNotes position, QuarterNotes step, double swing) {
    // Written as a negation so that a NaN step is caught as well; the position then comes back as
    // it was.
    if (!(step > QuarterNotes(0)) || !editing::isFinite(step) || !editing::isFinite(position))
        return position;
    if (!std::isfinite(swing)) swing = straight;
    // The grid repeats every two steps, and swing places the offbeat within that pair: a step of
    // 0.5 at 66 percent gives points at 0, 0.66, 1, 1.66.
    const QuarterNotes pair = step * 2.0;
    const QuarterNotes offbeat = pair * (swing / 100);
    // The tolerance counts a position a rounding error below a pair's start as belonging to that
    // pair.
    const QuarterNotes base = pair * std::floor(position / pair + editing::tolerance);
    // The neighbouring pairs have to be offered too: at 0.9 in the grid above, the next pair's
    // start at 1 is nearer than the offbeat at 0.66.
    const std::array<QuarterNotes, 4> candidates{base - pair + offbeat, base, base + offbeat,
                                                 base + pair};
    // Only a strictly nearer point replaces the choice, so a position halfway between two points
    // goes to the earlier one in the list.
    QuarterNotes nearest = candidates[0];
    for (const auto candidate : candidates)
        if (std::abs((candidate - position).value()) < std::abs((nearest - position).value()))
            nearest = candidate;
    // Very large values can overflow to infinity on the way; the position is kept then.
    return editing::isFinite(nearest) ? nearest : position;
}

NoteEdit apply(const QuantizeSettings& settings, const std::vector<PartNote>& notes,
               const NoteSelection& selection, QuarterNotes partLength) {
    // Without a grid, quantizing means going back to the played starts.
    if (!settings.grid) return restore(settings, notes, selection, partLength);
    partLength = editing::finiteOrZero(partLength);
    const GridPoints grid = gridPoints(*settings.grid, settings.swing);
    const double strength = std::isfinite(settings.strength) ? settings.strength : fullStrength;
    const auto work = NoteEditing::selectedIndices(selection, notes);

    // Distances and moves are measured from the played starts, so a second pass does not build on
    // the result of the first.
    std::vector<QuarterNotes> played(work.size());
    for (std::size_t k = 0; k < work.size(); ++k)
        played[k] = notes[work[k]].playedStart();

    std::vector<QuarterNotes> targets;
    if (settings.smart) {
        targets = smartTargets(grid, notes, work, played);
    } else {
        targets.resize(work.size());
        for (std::size_t k = 0; k < work.size(); ++k)
            targets[k] = gridTarget(grid, played[k]);
    }

    // The range counts ticks, signed: above 0 notes already within it stay as played; below
    // 0 only the notes within it are caught.
    const double range = static_cast<double>(settings.range) / noteTicksPerQuarter;
    std::vector<QuarterNotes> starts(work.size());
    for (std::size_t k = 0; k < work.size(); ++k) {
        const double distance = std::abs((targets[k] - played[k]).value());
        // With a range of 10 ticks, a note 6 off stays and one 15 off moves; with -10 it is the
        // other way round. Zero moves them all.
        const bool moved = range == 0  ? true
                           : range > 0 ? distance > range + editing::tolerance
                                       : distance <= -range + editing::tolerance;
        // Strength is the share of the way to go: at 50 percent, a note played at 1.1 with its
        // target at 1 starts at 1.05.
        starts[k] = moved ? played[k] + (targets[k] - played[k]) * (strength / 100) : played[k];
    }
    // Runs on the starts as they now stand, because flams look for notes sharing a tick, and
    // before the part limits, which then also hold the delayed notes.
    if (settings.flam != 0) spreadFlams(settings.flam, notes, work, starts);

    std::vector<PartNote> out = notes;
    for (std::size_t k = 0; k < work.size(); ++k) {
        auto& note = out[work[k]];
        note.start = keptInPart(starts[k], note, partLength);
        // Measured after the limits, so that start plus offset is the played start: played at 1.1
        // and moved to 1, the note stores 0.1. Less than half a tick is stored as no offset.
        const QuarterNotes offset = played[k] - note.start;
        note.quantizeOffset = std::abs(offset.value()) < editing::halfTick.value()
                                  ? std::nullopt
                                  : std::optional<QuarterNotes>(offset);
    }
    return NoteEdit::make(std::move(out), NoteEditing::selectionFlags(selection, notes.size()));
}

// The settings are not read; the way back depends only on what the notes carry.
NoteEdit restore(const QuantizeSettings&, const std::vector<PartNote>& notes,
                 const NoteSelection& selection, QuarterNotes partLength) {
    partLength = editing::finiteOrZero(partLength);
    std::vector<PartNote> out = notes;
    for (auto i : NoteEditing::selectedIndices(selection, notes)) {
        auto& note = out[i];
        // The played start has to be read before the next line clears the offset it relies on.
        note.start = keptInPart(note.playedStart(), note, partLength);
        note.quantizeOffset = std::nullopt;
    }
    return NoteEdit::make(std::move(out), NoteEditing::selectionFlags(selection, notes.size()));
}

}  // namespace cadrillo
