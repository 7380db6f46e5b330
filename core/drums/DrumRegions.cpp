// Drummer regions on the bar timeline of a machine.

#include <algorithm>
#include <limits>
#include <map>

#include "core/drums/DrumMachine.h"
#include "core/drums/DrummerPreset.h"
#include "core/text/Split.h"
#include "core/text/WholeNumber.h"

namespace cadrillo {

namespace {

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

// a + b, held at the 64-bit bounds instead of wrapping.
std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // A sum only overflows when both numbers have the same sign, so the sign of b tells which
    // bound was passed.
    return b > 0 ? largest : std::numeric_limits<std::int64_t>::min();
}

bool isValidIndex(std::int64_t index, std::size_t count) {
    return index >= 0 && static_cast<std::uint64_t>(index) < count;
}

}  // namespace

std::optional<std::int64_t> DrumMachine::regionIndex(std::string_view patternName) const {
    for (std::size_t i = 0; i < regions.size(); ++i)
        if (regions[i].pattern == patternName) return static_cast<std::int64_t>(i);
    return std::nullopt;
}

std::optional<std::int64_t> DrumMachine::indexOfRegion(std::string_view patternName,
                                                       std::int64_t start) const {
    for (std::size_t i = 0; i < regions.size(); ++i)
        if (regions[i].pattern == patternName && regions[i].start == start)
            return static_cast<std::int64_t>(i);
    return std::nullopt;
}

// The end is the first bar after the region: start 4 with 2 bars gives 6. A name without a pattern
// counts as one bar.
std::int64_t DrumMachine::regionEnd(std::string_view patternName, std::int64_t start) const {
    const DrumPattern* p = pattern(patternName);
    return saturatingSum(start, p ? p->bars : 1);
}

// The span a region may fill, from the end of the one before to the start of the one after; it
// relies on regions being sorted by start. The last region has no upper, and the first keeps the
// default lower.
std::optional<DrumMachine::RegionRoom> DrumMachine::regionRoom(std::int64_t index) const {
    if (!isValidIndex(index, regions.size())) return std::nullopt;
    const auto i = static_cast<std::size_t>(index);
    RegionRoom room;
    if (i > 0) room.lower = regionEnd(regions[i - 1].pattern, regions[i - 1].start);
    if (i + 1 < regions.size()) room.upper = regions[i + 1].start;
    return room;
}

// The index is stored even when it matches no region. The fill flag is only worked out when the
// region before ends exactly where this one starts and has Drummer settings.
DrummerContext DrumMachine::regionContext(std::int64_t index, TimeSignature meter) const {
    DrummerContext context;
    context.regionIndex = index;
    if (index <= 0 || !isValidIndex(index, regions.size())) return context;
    const DrumRegion& before = regions[static_cast<std::size_t>(index - 1)];
    const DrumRegion& region = regions[static_cast<std::size_t>(index)];
    if (regionEnd(before.pattern, before.start) != region.start) return context;
    const DrumPattern* p = pattern(before.pattern);
    if (!p || !p->drummer) return context;
    // The fill is placed in the region's own bars, so it is measured in the song's meter.
    context.previousEndedWithFill = p->drummer->endsWithFill(p->bars, meter);
    return context;
}

std::set<std::int64_t> DrumMachine::validRegionIndexes(
    const std::set<std::int64_t>& indexes) const {
    std::set<std::int64_t> out;
    for (auto i : indexes)
        if (isValidIndex(i, regions.size())) out.insert(i);
    return out;
}

// Adds a copy under a fresh name and returns that name; an unknown source gives a default pattern.
// Adding to patterns can move its elements, so a DrumPattern pointer taken before the call must
// not be used after it.
std::string DrumMachine::copyPattern(std::string_view source, std::int64_t bars,
                                     std::optional<std::uint32_t> seed) {
    DrumPattern copy;
    if (const DrumPattern* p = pattern(source)) {
        copy = *p;
        if (seed && copy.drummer) copy.drummer->seed = *seed;
    }
    copy.name = nextPatternName();
    copy.bars = bars;
    patterns.push_back(std::move(copy));
    return patterns.back().name;
}

std::string DrumMachine::addDrummerPattern(std::int64_t bars, DrummerSettings settings) {
    DrumPattern p;
    p.name = nextPatternName();
    p.bars = bars;
    p.drummer = std::move(settings);
    patterns.push_back(std::move(p));
    return patterns.back().name;
}

// Returns the index of the new region. The first one gets a rock pattern at bar 0; later ones copy
// the pattern of the region at after, or of the last region when after is missing or out of range.
std::int64_t DrumMachine::addRegion(std::optional<std::int64_t> after, std::int64_t bars,
                                    std::uint32_t seed) {
    bars = std::max<std::int64_t>(bars, 1);
    std::string name;
    std::int64_t start = 0;
    if ((!after || !isValidIndex(*after, regions.size())) && regions.empty()) {
        DrummerSettings settings(DrummerStyle::rock, seed);
        settings.time = DrummerTime::auto_;
        settings.snare = SnareSound::auto_;
        name = addDrummerPattern(bars, std::move(settings));
    } else {
        if (!after || !isValidIndex(*after, regions.size()))
            after = static_cast<std::int64_t>(regions.size()) - 1;
        const DrumRegion r = regions[static_cast<std::size_t>(*after)];
        start = regionEnd(r.pattern, r.start);
        std::int64_t length = bars;
        if (const auto upper = regionRoom(*after)->upper) {
            const std::int64_t gap = *upper - start;
            if (gap >= 1) {
                // A region ending at 4 with the next at 6 leaves a gap of 2, so 4 wanted bars
                // become 2.
                length = std::min(gap, bars);
            } else {
                start = regionEnd(regions.back().pattern, regions.back().start);
            }
        }
        name = copyPattern(r.pattern, length, seed);
    }
    regions.push_back({name, start});
    sortRegions();
    return indexOfRegion(name, start).value_or(static_cast<std::int64_t>(regions.size()) - 1);
}

// Moves and resizes a region between its neighbours. The length lives in the pattern, so a region
// whose pattern is missing is left alone.
void DrumMachine::setRegion(std::int64_t index, std::int64_t start, std::int64_t bars) {
    if (!isValidIndex(index, regions.size())) return;
    DrumRegion& region = regions[static_cast<std::size_t>(index)];
    DrumPattern* p = pattern(region.pattern);
    if (!p) return;
    const RegionRoom room = *regionRoom(index);
    const std::int64_t upper = room.upper.value_or(largest);
    // upper - 1 leaves room for one bar: with the next region at 8, a start of 9 becomes 7 and the
    // length 1.
    start = std::min(std::max(start, room.lower), upper - 1);
    region.start = start;
    p->bars = std::min({upper - start, std::max<std::int64_t>(bars, 1), barRange.upperBound});
}

// Moves the start while the end stays: a region from 4 to 8 asked to start at 10 starts at 7 with
// 1 bar. The end has to be read before start and bars change.
void DrumMachine::resizeRegionStart(std::int64_t index, std::int64_t start) {
    if (!isValidIndex(index, regions.size())) return;
    DrumRegion& region = regions[static_cast<std::size_t>(index)];
    DrumPattern* p = pattern(region.pattern);
    if (!p) return;
    const std::int64_t end = regionEnd(region.pattern, region.start);
    start = std::min(std::max(start, regionRoom(index)->lower), end - 1);
    region.start = start;
    p->bars = end - start;
}

// Moves a region without resizing it to a place where it overlaps no other, so it may jump past
// its neighbours. Otherwise it returns false and changes nothing.
bool DrumMachine::moveRegion(std::int64_t index, std::int64_t start) {
    if (!isValidIndex(index, regions.size()) || start < 0) return false;
    const auto i = static_cast<std::size_t>(index);
    const DrumRegion moved = regions[i];
    const std::int64_t newEnd = regionEnd(moved.pattern, start);
    for (std::size_t k = 0; k < regions.size(); ++k) {
        if (k == i) continue;
        const std::int64_t s = regions[k].start;
        const std::int64_t e = regionEnd(regions[k].pattern, s);
        // Ends are exclusive, so 4 to 6 may touch 6 to 8.
        if (start < e && s < newEnd) return false;
    }
    regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(i));
    regions.push_back({moved.pattern, start});
    sortRegions();
    return true;
}

// Cuts a region in two at bar, which must lie strictly inside so that both halves get at least one
// bar. Splitting 0 to 4 at 1 leaves 1 bar and adds a copy of 3 bars, with the new seed if it has
// Drummer settings.
void DrumMachine::splitRegion(std::int64_t index, std::int64_t bar, std::uint32_t seed) {
    if (!isValidIndex(index, regions.size())) return;
    const DrumRegion region = regions[static_cast<std::size_t>(index)];
    const std::int64_t end = regionEnd(region.pattern, region.start);
    DrumPattern* p = pattern(region.pattern);
    if (!(region.start < bar && bar < end) || !p) return;
    // Done before copyPattern, which may move the patterns and leave p dangling.
    p->bars = bar - region.start;
    std::string second = copyPattern(region.pattern, end - bar, seed);
    regions.push_back({std::move(second), bar});
    sortRegions();
}

// Puts a copy right behind the region if it fits before the next one, else behind all regions. For
// 0 to 2, a next region at 4 leaves room, one at 3 does not.
std::optional<std::int64_t> DrumMachine::duplicateRegion(std::int64_t index, std::uint32_t seed) {
    if (!isValidIndex(index, regions.size())) return std::nullopt;
    const auto i = static_cast<std::size_t>(index);
    const DrumRegion region = regions[i];
    const std::int64_t end = regionEnd(region.pattern, region.start);
    const std::int64_t length = end - region.start;
    std::int64_t start = end;
    if (i + 1 < regions.size() && regions[i + 1].start - end < length) {
        for (const auto& r : regions)
            start = std::max(start, regionEnd(r.pattern, r.start));
    }
    std::string name = copyPattern(region.pattern, length, seed);
    regions.push_back({name, start});
    sortRegions();
    return indexOfRegion(name, start).value_or(static_cast<std::int64_t>(regions.size()) - 1);
}

// Removes a region and, if no other region plays it, its pattern. The last remaining region cannot
// be deleted.
void DrumMachine::deleteRegion(std::int64_t index) {
    if (!isValidIndex(index, regions.size()) || regions.size() < 2) return;
    const std::string name = regions[static_cast<std::size_t>(index)].pattern;
    regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(index));
    if (regionIndex(name)) return;
    std::erase_if(patterns, [&](const DrumPattern& p) { return p.name == name; });
}

void DrumMachine::editRegions(const std::set<std::int64_t>& indexes,
                              const std::function<void(DrummerSettings&)>& edit) {
    for (auto index : indexes) {
        if (!isValidIndex(index, regions.size())) continue;
        DrumPattern* p = pattern(regions[static_cast<std::size_t>(index)].pattern);
        if (!p || !p->drummer) continue;
        DrummerSettings settings = *p->drummer;
        edit(settings);
        // Set after edit, so even a preset that replaces all settings ends up with the current
        // generator, and clamped() runs on the final values.
        settings.generator = DrummerSettings::currentGenerator;
        p->drummer = settings.clamped();
    }
}

void DrumMachine::applyPresetToRegions(const std::set<std::int64_t>& indexes,
                                       const DrummerPreset& preset) {
    editRegions(indexes, [&](DrummerSettings& s) { s = preset.apply(s); });
}

void DrumMachine::regenerateRegions(const std::set<std::int64_t>& indexes,
                                    const std::function<std::uint32_t()>& seedSource) {
    editRegions(indexes, [&](DrummerSettings& s) {
        s.seed = seedSource();
        // Without a tempo, Drummer::patternIndex counts with 120, which shifts nothing.
        s.tempo.reset();
    });
}

// Reads name@bar. Cutting at the last @ lets a name contain one, as in A@B@3. If no such pattern
// exists, empty pieces are dropped and two must remain: @A@3 then means A at bar 3.
std::optional<DrumMachine::RegionToken> DrumMachine::regionToken(std::string_view token) const {
    // The bar never holds "@", so a whole name is all before the last one.
    if (const auto at = token.rfind('@'); at != std::string_view::npos && at > 0) {
        const std::string_view name = token.substr(0, at);
        const auto bar = text::parseWholeNumber(token.substr(at + 1));
        if (bar && pattern(name)) return RegionToken{std::string(name), *bar};
    }
    const auto pieces = text::splitDroppingEmpty(token, '@');
    if (pieces.size() != 2 || !pattern(pieces[0])) return std::nullopt;
    const auto bar = text::parseWholeNumber(pieces[1]);
    if (!bar) return std::nullopt;
    return RegionToken{std::string(pieces[0]), *bar};
}

// Replaces all regions with those read from tokens that name a Drummer pattern and a bar from 1
// up. Reading comes first, then placing in order of start.
std::vector<std::string> DrumMachine::placeRegions(const std::vector<std::string>& tokens) {
    struct Candidate {
        std::string name;
        std::int64_t start;
        std::string token;
    };
    std::vector<Candidate> candidates;
    std::set<std::string> unused;
    for (const auto& token : tokens) {
        const auto named = regionToken(token);
        const DrumPattern* p = named && named->bar >= 1 ? pattern(named->pattern) : nullptr;
        if (!p || !p->drummer) {
            unused.insert(token);
            continue;
        }
        // Bars in the file count from 1; a hand-written bar far out is held to the timeline.
        candidates.push_back({named->pattern, barRange.clamped(named->bar) - 1, token});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.start < b.start; });

    regions.clear();
    for (auto& c : candidates) {
        // In order of start, only the last placed region needs testing: A@1 of 2 bars ends at 2,
        // so B@2, starting at 1, is refused.
        if (!regions.empty() && c.start < regionEnd(regions.back().pattern, regions.back().start)) {
            unused.insert(c.token);
            continue;
        }
        std::string name = c.name;
        // A region needs a pattern of its own to be resized or edited alone; this copy keeps the
        // seed.
        if (regionIndex(name)) name = copyPattern(name, pattern(name)->bars, std::nullopt);
        regions.push_back({std::move(name), c.start});
    }

    std::vector<std::string> out;
    for (const auto& token : tokens)
        if (unused.contains(token)) out.push_back(token);
    return out;
}

// Turns a chain made only of Drummer patterns into regions laid end to end from bar 0. A of 2
// bars, B of 1 and A again give A at 0, B at 2 and a copy of A at 3. It expects regions to be
// empty, as it neither clears nor sorts them.
void DrumMachine::regionsFromChain() {
    const auto played = chainPatterns();
    if (played.empty() ||
        std::any_of(played.begin(), played.end(), [](const DrumPattern* p) { return !p->drummer; }))
        return;
    // A chain longer than the timeline could never be regions; it stays as it is, and a
    // copy of a pattern per entry of a hostile chain would take time without end.
    std::int64_t total = 0;
    // Saturating keeps a huge sum above the limit instead of wrapping below it.
    for (auto p : played)
        total = saturatingSum(total, p->bars);
    if (total > barRange.upperBound) return;
    // Names only: copying patterns below moves them in memory.
    std::vector<std::string> names;
    for (auto p : played)
        names.push_back(p->name);
    std::int64_t start = 0;
    for (auto& name : names) {
        const DrumPattern* p = pattern(name);
        const std::int64_t bars = p ? p->bars : 1;
        std::string placed = name;
        if (regionIndex(name)) placed = copyPattern(name, bars, std::nullopt);
        regions.push_back({std::move(placed), start});
        start = saturatingSum(start, bars);
    }
    chain.clear();
}

// Has to run after a region is added or moved: regionRoom, regionContext and the uses of
// regions.back() count on the order of start.
void DrumMachine::sortRegions() {
    std::stable_sort(regions.begin(), regions.end(),
                     [](const DrumRegion& a, const DrumRegion& b) { return a.start < b.start; });
}

}  // namespace cadrillo
