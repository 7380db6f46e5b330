// The step editor's edits of a machine: patterns, bars, steps, the grid and the meter.

#include <algorithm>
#include <cmath>

#include "core/drums/DrumMachine.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

// One name per pattern on the Regions line and in headers: no white space, and none of
// the characters that end a header ("]") or that earlier versions split a region token at
// ("@").
bool isUsableName(std::string_view name) {
    if (name.empty() || name.find_first_of("]@") != std::string_view::npos) return false;
    // Comparing sizes catches white space at either end, which still leaves a single piece, only
    // shorter than the name.
    const auto pieces = text::whitespaceSeparated(name);
    return pieces.size() == 1 && pieces.front().size() == name.size();
}

std::int64_t roundedHalfAway(double x) {
    return static_cast<std::int64_t>(std::round(x));
}

}  // namespace

std::string DrumMachine::addPattern(std::int64_t bars) {
    std::string name = nextPatternName();
    // No rows are stored yet; setStep adds a voice's row when its first step is set.
    patterns.emplace_back(name, bars, std::map<DrumVoice, std::vector<DrumStep>>{});
    return name;
}

std::optional<std::string> DrumMachine::duplicatePattern(std::string_view name) {
    const DrumPattern* source = pattern(name);
    if (!source) return std::nullopt;
    // The rows are copied before addPattern, which may reallocate `patterns` and leave `source`
    // dangling. The bars are read in time too, as an argument of that call.
    auto rows = source->rows;
    std::string copy = addPattern(source->bars);
    patterns.back().rows = std::move(rows);
    return copy;
}

bool DrumMachine::renamePattern(std::string_view oldName, std::string_view newName) {
    const std::string name(text::trimSpaces(newName));
    // The old name counts as taken as well, so renaming a pattern to its own name returns false.
    if (!isUsableName(name) || pattern(name)) return false;
    DrumPattern* renamed = pattern(oldName);
    if (!renamed) return false;
    // Copied before the assignment below, because `oldName` may be a view of the very string being
    // overwritten, and the chain and the regions still have to be compared with the old text.
    const std::string old(oldName);
    renamed->name = name;
    std::replace(chain.begin(), chain.end(), old, name);
    // Regions refer to their pattern by name only; they keep playing it.
    for (auto& region : regions)
        if (region.pattern == old) region.pattern = name;
    return true;
}

void DrumMachine::deletePattern(std::string_view name) {
    if (patterns.size() < 2) return;
    std::erase_if(patterns, [&](const DrumPattern& p) { return p.name == name; });
    // This may empty the chain, in which case chainPatterns falls back to the first pattern left.
    std::erase(chain, std::string(name));
}

void DrumMachine::setBars(std::string_view name, std::int64_t bars, TimeSignature meter) {
    DrumPattern* p = pattern(name);
    if (!p) return;
    p->bars = DrumPattern::barRange.clamped(bars);
    const std::int64_t length = p->bars * stepsPerBar(meter);
    for (auto& [voice, row] : p->rows)
        row = p->row(voice, length);
}

void DrumMachine::setStep(std::string_view name, DrumVoice voice, std::int64_t index, DrumStep step,
                          TimeSignature meter) {
    DrumPattern* p = pattern(name);
    if (!p) return;
    // The valid range follows from the meter, not from the stored row: two bars of 4/4 with 4
    // steps per beat accept 0 to 31.
    const std::int64_t length = p->bars * stepsPerBar(meter);
    if (index < 0 || index >= length) return;
    // The row is fitted before it is indexed, since the stored one may be shorter than the pattern
    // or not exist; the full-length row is then stored back.
    auto row = p->row(voice, length);
    row[static_cast<std::size_t>(index)] = step;
    p->rows[voice] = std::move(row);
}

void DrumMachine::cycleStep(std::string_view name, DrumVoice voice, std::int64_t index,
                            TimeSignature meter) {
    const DrumPattern* p = pattern(name);
    if (!p) return;
    const std::int64_t length = p->bars * stepsPerBar(meter);
    if (index < 0 || index >= length) return;
    // Reads from a row fitted to the same length that setStep uses, so both agree on what the
    // index means.
    const DrumStep current = p->row(voice, length)[static_cast<std::size_t>(index)];
    setStep(name, voice, index, next(current), meter);
}

void DrumMachine::setStepsPerBeat(std::int64_t perBeat, TimeSignature meter) {
    const std::int64_t n = perBeat == 3 ? 3 : 4;
    const std::int64_t o = stepsPerBeat;
    if (n == o) return;
    // The old bar length is needed to read the stored hits and the new one to place them, so both
    // are worked out with their own grid.
    const std::int64_t oldPerBar = stepsPerBar(meter.beats, meter.unit, o);
    stepsPerBeat = n;
    const std::int64_t newPerBar = stepsPerBar(meter.beats, meter.unit, n);
    for (auto& p : patterns) {
        // Drummer patterns play from their settings, so there are no hits to move.
        if (p.drummer) continue;
        for (auto& [voice, stored] : p.rows) {
            const auto fitted = p.row(voice, p.bars * oldPerBar);
            std::vector<DrumStep> moved(static_cast<std::size_t>(p.bars * newPerBar),
                                        DrumStep::off);
            for (std::size_t j = 0; j < fitted.size(); ++j) {
                if (fitted[j] == DrumStep::off) continue;
                const auto index = static_cast<std::int64_t>(j);
                const std::int64_t bar = index / oldPerBar;
                // Each hit keeps its time within the bar, rounded to the nearest new step. Going
                // from 4 to 3 in 4/4, step 4 moves to 3, while 14 (10.5) and 15 (11.25) both land
                // on 11. Merged hits stay merged, so switching back does not restore the row: 11
                // returns as 15.
                const std::int64_t place = roundedHalfAway(
                    static_cast<double>(n * (index % oldPerBar)) / static_cast<double>(o));
                // A hit rounded past the bar's end is dropped; kept, it would sound in the next
                // bar or index past the row.
                if (place >= newPerBar) continue;
                auto& target = moved[static_cast<std::size_t>(bar * newPerBar + place)];
                // An accent is never lost to a plain hit that lands on the same step.
                if (target != DrumStep::accent) target = fitted[j];
            }
            stored = std::move(moved);
        }
    }
}

DrumMachine DrumMachine::withMeter(TimeSignature oldMeter, TimeSignature newMeter) const {
    const std::int64_t oldPerBar = stepsPerBar(oldMeter);
    const std::int64_t newPerBar = stepsPerBar(newMeter);
    DrumMachine out = *this;
    // Different meters can share a bar length: 3/4 and 6/8 both have 12 steps with 4 per beat, so
    // the rows already fit.
    if (oldPerBar == newPerBar) return out;
    const std::int64_t kept = std::min(oldPerBar, newPerBar);
    for (auto& p : out.patterns) {
        if (p.drummer) continue;
        for (auto& [voice, stored] : p.rows) {
            // Fitting to the old length first makes every bar's slice below lie inside the row,
            // even when the stored one is short.
            const auto fitted = p.row(voice, p.bars * oldPerBar);
            std::vector<DrumStep> refitted;
            refitted.reserve(static_cast<std::size_t>(p.bars * newPerBar));
            for (std::int64_t bar = 0; bar < p.bars; ++bar) {
                const auto from = fitted.begin() + bar * oldPerBar;
                // Works bar by bar so that each downbeat stays a downbeat. From 4/4 to 3/4 the
                // first 12 of 16 steps are kept and the last 4 are lost; the other way, 12 are
                // copied and 4 off steps are added. Cutting or padding only the row's end would
                // shift all later bars.
                refitted.insert(refitted.end(), from, from + kept);
                refitted.resize(refitted.size() + static_cast<std::size_t>(newPerBar - kept),
                                DrumStep::off);
            }
            stored = std::move(refitted);
        }
    }
    return out;
}

}  // namespace cadrillo
