// Moving a pattern between its step rows and the Drummer, and the tempo a Drummer
// pattern records.

#include <algorithm>
#include <cmath>
#include <map>

#include "core/drums/DrumMachine.h"
#include "core/drums/DrummerPlan.h"

namespace cadrillo {

namespace {

// A Drummer slot's velocity at or above this becomes an accented step.
constexpr double accentLevel = 108;

// True for 6/8, 9/8 and 12/8. 3/8 is left out, as is every meter whose unit is not 8.
bool isCompound(TimeSignature meter) {
    return meter.unit == 8 && meter.beats % 3 == 0 && meter.beats >= 6;
}

bool hasHit(const DrumPattern& p) {
    return std::any_of(p.rows.begin(), p.rows.end(), [](const auto& entry) {
        return std::any_of(entry.second.begin(), entry.second.end(),
                           [](DrumStep s) { return s != DrumStep::off; });
    });
}

// The step a planned slot leaves; none for ghost notes, which have no step.
std::optional<DrumStep> stepOf(const Drummer::Slot& slot) {
    using Kind = Drummer::Slot::Role::Kind;
    switch (slot.role.kind()) {
        case Kind::accent:
            return DrumStep::accent;
        case Kind::main:
        case Kind::extra:
            return slot.velocity && *slot.velocity >= accentLevel ? DrumStep::accent : DrumStep::on;
        // A fill's loudness is taken from its role's level, not from the slot's velocity; without
        // a level it counts as 0 and leaves a plain step.
        case Kind::fill:
            return slot.role.level().value_or(0) >= accentLevel ? DrumStep::accent : DrumStep::on;
        case Kind::ghost:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

void DrumMachine::useDrummer(std::string_view name, std::uint32_t seed) {
    DrumPattern* p = pattern(name);
    if (!p) return;
    // The stored hits are dropped here for good: from now on the settings, not rows, say what the
    // pattern plays.
    p->rows.clear();
    p->drummer.emplace(DrummerStyle::rock, seed);
    // One bar has no room for a fill that would not swallow the groove.
    if (p->bars == 1) p->drummer->fillAmount = 0;
    regionsFromChain();
}

void DrumMachine::regenerate(std::string_view name, std::uint32_t seed) {
    DrumPattern* p = pattern(name);
    if (!p || !p->drummer) return;
    p->drummer->seed = seed;
    p->drummer->generator = DrummerSettings::currentGenerator;
    // Clearing the tempo lets stampTempo record a new one, since it passes over patterns that
    // already have one.
    p->drummer->tempo.reset();
}

void DrumMachine::convertToSteps(std::string_view name, TimeSignature songMeter) {
    const TimeSignature meter = songMeter.isValid() ? songMeter : TimeSignature::fourFour;
    const DrumPattern* found = pattern(name);
    if (!found || !found->drummer) return;
    const DrummerSettings settings = *found->drummer;
    const std::int64_t bars = found->bars;
    const std::string ownName = found->name;

    // The grid and the swing belong to the whole machine. They follow this pattern's style only
    // when no other step pattern has a hit that the change would move or swing.
    const bool otherHits = std::any_of(patterns.begin(), patterns.end(), [&](const DrumPattern& p) {
        return p.name != ownName && !p.drummer && hasHit(p);
    });
    if (!otherHits) {
        // This pattern still has its Drummer settings here, so setStepsPerBeat leaves it alone.
        // Once the grid is 3, the swing test below no longer applies. Compound meters keep the
        // grid they have.
        if (swings(settings.style) && stepsPerBeat == 4 && !isCompound(meter))
            setStepsPerBeat(3, meter);
        if (stepsPerBeat == 4 && settings.swingSixteenths && !swings(settings.style))
            swing = swingRange.clamped(settings.swing);
    }

    // Measured after the grid may have changed, because the rows below are laid out with this
    // length.
    const std::int64_t perBar = stepsPerBar(meter);
    const auto [grid, slots] = Drummer::plan(settings, bars, meter.beats, meter.unit, false);
    std::map<DrumVoice, std::vector<DrumStep>> rows;
    for (const auto& slot : slots) {
        // Only slots exactly on the planner's grid become steps; a shifted one has no place in a
        // row.
        if (slot.offset.value() != 0) continue;
        const auto kind = stepOf(slot);
        if (!kind) continue;
        // Converts the planner's grid to the machine's, both counted within the bar. From 4 per
        // beat to 3, slot step 4 lands on 3, and step 6 gives 4.5, which rounds to 5.
        const std::int64_t place = static_cast<std::int64_t>(
            std::round(1.0 / static_cast<double>(grid.perBeat) * static_cast<double>(slot.step) *
                       static_cast<double>(stepsPerBeat)));
        // A place at or beyond perBar would write into the next bar, or past the end of the row in
        // the last bar.
        if (slot.bar < 0 || slot.bar >= bars || place < 0 || place >= perBar) continue;
        auto& row = rows[slot.voice];
        if (row.empty()) row.assign(static_cast<std::size_t>(bars * perBar), DrumStep::off);
        auto& step = row[static_cast<std::size_t>(slot.bar * perBar + place)];
        // Several slots can round to the same step; an accent already there stays, whatever comes
        // later.
        if (step != DrumStep::accent) step = *kind;
    }

    DrumPattern* p = pattern(ownName);
    p->rows = std::move(rows);
    // With the settings gone and the rows in place, the other edits treat this as a step pattern.
    p->drummer.reset();
}

void DrumMachine::stampTempo(std::optional<MeterBPM> tempo, const DrumMachine* previous) {
    if (!tempo || tempo->value() <= 0) return;
    std::map<std::string, std::optional<DrummerSettings>, std::less<>> before;
    if (previous)
        for (const auto& p : previous->patterns)
            before.try_emplace(p.name, p.drummer);
    for (auto& p : patterns) {
        if (!p.drummer || p.drummer->tempo) continue;
        const auto it = before.find(p.name);
        // A pattern that is missing from `previous`, was a step pattern there or had other
        // settings counts as changed. Since the match is by name, a renamed pattern is stamped as
        // well.
        const bool unchanged = it != before.end() && it->second && *it->second == *p.drummer;
        if (!unchanged) p.drummer->tempo = *tempo;
    }
}

DrumMachine DrumMachine::drummerStarter(std::uint32_t seed) {
    // Starts with no patterns at all rather than the starter's "A", so the only pattern is the one
    // addRegion brings.
    DrumMachine machine({}, {}, 0, 4, {});
    machine.addRegion(std::nullopt, 8, seed);
    return machine;
}

}  // namespace cadrillo
