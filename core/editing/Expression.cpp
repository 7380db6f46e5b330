/*
 * Recovers a note's played velocity and pitch as stored value plus offset, applies the expression
 * to those, and stores the result with a new offset back to what was played. The optional and
 * nullopt overloads both end in the one taking a PartExpression, which works on a copy of the
 * list.
 */
#include "core/editing/Expression.h"

#include <cmath>
#include <limits>

#include "core/editing/EditingMath.h"

namespace cadrillo {

namespace {

using editing::saturatingAdd;

// played - now, none when they agree.
std::optional<std::int64_t> offsetFrom(std::int64_t played, std::uint8_t now) {
    const std::int64_t offset = saturatingAdd(played, -static_cast<std::int64_t>(now));
    return offset == 0 ? std::nullopt : std::optional<std::int64_t>(offset);
}

}  // namespace

NoteEdit apply(std::optional<PartExpression> expression, const std::vector<PartNote>& notes) {
    return apply(expression.value_or(PartExpression::neutral()), notes);
}

NoteEdit apply(std::nullopt_t, const std::vector<PartNote>& notes) {
    return apply(PartExpression::neutral(), notes);
}

NoteEdit apply(PartExpression e, const std::vector<PartNote>& notes) {
    std::vector<PartNote> out = notes;
    for (auto& note : out) {
        // Offsets come from hand-editable records: the sums saturate rather than overflow.
        const std::int64_t playedVelocity =
            saturatingAdd(note.velocity, note.velocityOffset.value_or(0));
        const std::int64_t playedPitch = saturatingAdd(note.pitch, note.pitchOffset.value_or(0));

        double scaled = 64;
        if (e.dynamics.percentage) {
            // Scales the distance from 64: at 50 percent a played 100 becomes 50 * 36 / 100 + 64 =
            // 82. Without a percentage, scaled stays 64 whatever was played.
            const double p = static_cast<double>(*e.dynamics.percentage);
            scaled = std::round(p * (static_cast<double>(playedVelocity) - 64) / 100 + 64);
        }
        const double gain = static_cast<double>(e.velocityOffset) + scaled;
        note.velocity = editing::midiVelocity(editing::clampedWhole(gain, 1, 127, 64));
        // Measured from the velocity as stored, so rounding and limiting are undone too: played
        // 100 and stored 92 leave 8.
        note.velocityOffset = offsetFrom(playedVelocity, note.velocity);

        note.pitch = editing::midiPitch(saturatingAdd(playedPitch, e.transpose));
        note.pitchOffset = offsetFrom(playedPitch, note.pitch);
    }
    return NoteEdit::make(std::move(out), {}, 0);
}

}  // namespace cadrillo
