/*
 * Builds a machine and answers what the other methods keep asking of it: which pattern a name
 * means, what the chain plays, how long the machine is and which step a row holds. Patterns are
 * found by a linear search on the name, so chain entries and step lookups both resolve to the
 * first pattern of that name. When there are regions they alone decide the length; otherwise the
 * bars of the chain's patterns are summed.
 */
#include "core/drums/DrumMachine.h"

#include <algorithm>
#include <cmath>

namespace cadrillo {

DrumMachine::DrumMachine() : DrumMachine(starter()) {}

DrumMachine::DrumMachine(std::vector<DrumPattern> patterns, std::vector<std::string> chain,
                         std::int64_t swing, std::int64_t stepsPerBeat,
                         std::vector<DrumRegion> regions)
    : patterns(std::move(patterns)),
      chain(std::move(chain)),
      swing(swingRange.clamped(swing)),
      stepsPerBeat(stepsPerBeat == 3 ? 3 : 4),
      regions(std::move(regions)) {}

DrumMachine DrumMachine::starter() {
    DrumPattern a("A", 1,
                  {{DrumVoice::kick, DrumSteps::parseRow("x-------x-------")},
                   {DrumVoice::snare, DrumSteps::parseRow("----x-------x---")},
                   {DrumVoice::closedHat, DrumSteps::parseRow("x-x-x-x-x-x-x-x-")}});
    return DrumMachine({std::move(a)}, {"A"}, 0, 4, {});
}

std::int64_t DrumMachine::stepsPerBar(std::int64_t beats, std::int64_t unit, std::int64_t perBeat) {
    // Both numbers are replaced together, so a bad unit never pairs with the given beats. With 4
    // steps per beat 6/8 gives 6 x 4 / 8 x 4 = 12 steps; with 3, 7/8 gives 10.5, which rounds to
    // 11.
    if (!TimeSignature{beats, unit}.isValid()) beats = unit = 4;
    const double steps =
        static_cast<double>(beats) * 4.0 / static_cast<double>(unit) * static_cast<double>(perBeat);
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::round(steps)));
}

std::int64_t DrumMachine::stepsPerBar(TimeSignature meter) const {
    return stepsPerBar(meter.beats, meter.unit, stepsPerBeat);
}

const DrumPattern* DrumMachine::pattern(std::string_view name) const {
    auto it = std::find_if(patterns.begin(), patterns.end(),
                           [&](const DrumPattern& p) { return p.name == name; });
    return it == patterns.end() ? nullptr : &*it;
}

DrumPattern* DrumMachine::pattern(std::string_view name) {
    // The cast is sound because this overload only runs on a machine that is not const. The
    // pointer leads into `patterns`, so adding or removing a pattern can leave it dangling.
    return const_cast<DrumPattern*>(std::as_const(*this).pattern(name));
}

std::vector<const DrumPattern*> DrumMachine::chainPatterns() const {
    std::vector<const DrumPattern*> out;
    // A name listed twice plays twice; one that matches no pattern is skipped.
    for (const auto& name : chain)
        if (auto p = pattern(name)) out.push_back(p);
    if (out.empty() && !patterns.empty()) out.push_back(&patterns.front());
    return out;
}

std::int64_t DrumMachine::bars() const {
    std::int64_t result = 0;
    if (!regions.empty()) {
        bool first = true;
        for (const auto& region : regions) {
            // The latest end counts, so gaps between regions are part of the length and their
            // order does not matter.
            const std::int64_t end = regionEnd(region.pattern, region.start);
            result = first ? end : std::max(result, end);
            first = false;
        }
    } else {
        for (auto p : chainPatterns())
            result += p->bars;
    }
    return std::max<std::int64_t>(result, 1);
}

std::string DrumMachine::nextPatternName(const std::vector<DrumPattern>& patterns) {
    auto taken = [&](const std::string& name) {
        return std::any_of(patterns.begin(), patterns.end(),
                           [&](const DrumPattern& p) { return p.name == name; });
    };
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string name(1, letter);
        if (!taken(name)) return name;
    }
    // Ends because the patterns are finite in number: with exactly "A" to "Z" in use the first try
    // is "P27".
    for (std::size_t n = patterns.size() + 1;; ++n) {
        std::string name = "P" + std::to_string(n);
        if (!taken(name)) return name;
    }
}

DrumStep DrumMachine::step(std::string_view patternName, DrumVoice voice,
                           std::int64_t index) const {
    auto p = pattern(patternName);
    // Rows may be absent or shorter than the pattern, so an index past a row's end reads as off.
    if (!p || index < 0) return DrumStep::off;
    auto it = p->rows.find(voice);
    if (it == p->rows.end() || index >= static_cast<std::int64_t>(it->second.size()))
        return DrumStep::off;
    return it->second[static_cast<std::size_t>(index)];
}

}  // namespace cadrillo
