/*
 * Edits hand-placed drum rows, stored as flat lists of steps bar after bar, and maps each piece to
 * its name and voices. The edits work on a copy and return it, so the pattern they are called on
 * stays as it was. A row may be shorter or longer than the pattern: bar reads take a missing step
 * as off, while toggles and pastes first fit the row to bars times steps. The pattern stores no
 * steps per bar, so the same value has to come with every call on it.
 */
#include "core/drums/ManualPattern.h"

#include <algorithm>
#include <cmath>

#include "core/model/TimeSignature.h"

namespace cadrillo {

std::string_view displayName(ManualPiece piece) {
    static constexpr std::array<std::string_view, 7> names{
        "Hi-Hat", "Open Hat", "Ride", "Crash", "High Tom", "Mid Tom", "Floor Tom"};
    // Indexed by the enum's value, so the names must stay in the order ManualPiece declares.
    return names[static_cast<std::size_t>(piece)];
}

DrumVoice voice(ManualPiece piece) {
    // Needs every list in voices() to hold at least one voice, with the one a manual step writes
    // in front.
    return voices(piece).front();
}

std::span<const DrumVoice> voices(ManualPiece piece) {
    using V = DrumVoice;
    // Static storage keeps the returned spans valid after the call.
    static constexpr std::array<V, 1> hiHat{V::closedHat}, openHat{V::openHat}, highTom{V::highTom},
        midTom{V::midTom};
    static constexpr std::array<V, 2> floorTom{V::floorTom, V::lowTom};
    static constexpr std::array<V, 3> ride{V::ride, V::rideBell, V::rideCrash};
    static constexpr std::array<V, 4> crash{V::crash, V::crash2, V::china, V::splash};
    switch (piece) {
        case ManualPiece::hiHat:
            return hiHat;
        case ManualPiece::openHat:
            return openHat;
        case ManualPiece::ride:
            return ride;
        case ManualPiece::crash:
            return crash;
        case ManualPiece::highTom:
            return highTom;
        case ManualPiece::midTom:
            return midTom;
        case ManualPiece::floorTom:
            return floorTom;
    }
    return hiHat;
}

namespace {

// The row cut to n entries or padded with off steps.
std::vector<bool> fitted(std::vector<bool> row, std::int64_t n) {
    // A negative n counts as zero; cast directly it would ask for an enormous row.
    row.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), false);
    return row;
}

// A step before the start or past the end reads as off, so callers need not fit the row first.
bool entry(const std::vector<bool>& row, std::int64_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < row.size() && row[static_cast<std::size_t>(i)];
}

// The result has s entries however short the row is; with s = 16, bar 1 reads entries 16 to 31.
std::vector<bool> barOf(const std::vector<bool>& row, std::int64_t bar, std::int64_t s) {
    std::vector<bool> out(static_cast<std::size_t>(std::max<std::int64_t>(s, 0)));
    for (std::int64_t i = 0; i < s; ++i)
        out[static_cast<std::size_t>(i)] = entry(row, bar * s + i);
    return out;
}

}  // namespace

std::int64_t ManualPattern::stepsPerBar(std::int64_t beats, std::int64_t unit) {
    // Both numbers are replaced together, so an invalid meter gives 16 steps whatever its beats
    // were.
    if (!TimeSignature{beats, unit}.isValid()) beats = unit = 4;
    // 6/8 gives 12 steps and 7/8 gives 14. The minimum of 1 keeps the cycle length that rowSlots
    // divides by above zero.
    const auto steps = std::llround(static_cast<double>(beats) * 16 / static_cast<double>(unit));
    return std::max<std::int64_t>(steps, 1);
}

ManualPattern ManualPattern::resized(std::int64_t newBars, std::int64_t s) const {
    if (s < 1) return *this;
    ManualPattern out = *this;
    out.bars = barsRange.clamped(newBars);
    // Caps what counts as old, so entries a long row holds past its bars do not surface when the
    // pattern grows.
    const auto oldLength = std::max<std::int64_t>(bars, 0) * s;
    auto refit = [&](const std::vector<bool>& row) {
        const auto first = barOf(row, 0, s);
        std::vector<bool> result(static_cast<std::size_t>(s * out.bars));
        for (std::int64_t i = 0; i < s * out.bars; ++i) {
            // Going from one bar to two with s = 16, index 20 is not old and takes step 4 of the
            // first bar. The missing tail of a short row is filled the same way.
            const bool old = i < static_cast<std::int64_t>(row.size()) && i < oldLength;
            result[static_cast<std::size_t>(i)] =
                old ? row[static_cast<std::size_t>(i)] : first[static_cast<std::size_t>(i % s)];
        }
        return result;
    };
    out.kick = refit(kick);
    out.snare = refit(snare);
    for (auto& [piece, row] : out.others)
        row = refit(row);
    return out;
}

ManualPattern ManualPattern::toggle(Row row, std::int64_t index, std::int64_t s) const {
    const auto total = s * bars;
    // With zero steps or zero bars the total is 0 and every index is refused.
    if (index < 0 || index >= total) return *this;
    ManualPattern out = *this;
    auto& steps = row == Row::kick ? out.kick : out.snare;
    // Fitting comes first so that the index exists in a short row; it also drops entries past the
    // pattern.
    steps = fitted(std::move(steps), total);
    steps[static_cast<std::size_t>(index)] = !steps[static_cast<std::size_t>(index)];
    return out;
}

std::pair<std::vector<bool>, std::vector<bool>> ManualPattern::barSteps(std::int64_t bar,
                                                                        std::int64_t s) const {
    return {barOf(kick, bar, s), barOf(snare, bar, s)};
}

ManualPattern ManualPattern::pasteBar(const std::vector<bool>& kickSteps,
                                      const std::vector<bool>& snareSteps, std::int64_t bar,
                                      std::int64_t s) const {
    if (bar < 0 || bar >= bars || s < 1) return *this;
    ManualPattern out = *this;
    // Both rows get full length before the loop, whose last write can reach s * bars - 1.
    out.kick = fitted(std::move(out.kick), s * bars);
    out.snare = fitted(std::move(out.snare), s * bars);
    for (std::int64_t i = 0; i < s; ++i) {
        // A source bar shorter than s clears the rest of the bar: 12 steps pasted into 16 leave
        // the last four off.
        out.kick[static_cast<std::size_t>(bar * s + i)] = entry(kickSteps, i);
        out.snare[static_cast<std::size_t>(bar * s + i)] = entry(snareSteps, i);
    }
    return out;
}

ManualPattern ManualPattern::toggleOther(ManualPiece piece, std::int64_t index,
                                         std::int64_t s) const {
    const auto total = s * bars;
    if (index < 0 || index >= total) return *this;
    ManualPattern out = *this;
    // Makes an empty row when the piece has none, which is why the index is checked before.
    // Toggling the step off again leaves an all-off row, and that still displaces the Drummer's
    // hits.
    auto& steps = out.others[piece];
    steps = fitted(std::move(steps), total);
    steps[static_cast<std::size_t>(index)] = !steps[static_cast<std::size_t>(index)];
    return out;
}

std::optional<std::vector<bool>> ManualPattern::otherBarSteps(std::int64_t bar, ManualPiece piece,
                                                              std::int64_t s) const {
    auto it = others.find(piece);
    // Having no row differs from an all-off bar: without a row the Drummer plays the piece.
    if (it == others.end()) return std::nullopt;
    return barOf(it->second, bar, s);
}

}  // namespace cadrillo
