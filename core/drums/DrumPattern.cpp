/*
 * Fits, trims and compares the step rows of a pattern. Stored rows stay as they were given,
 * whatever their length: row() fits a copy to the wanted length, and equality works on trimmed
 * copies. Voices past the always shown ones are visible only while their key is in the rows map,
 * even with no step set.
 */
#include "core/drums/DrumPattern.h"

#include <algorithm>

namespace cadrillo {

namespace {

// isExtra compares enum values with this count, so the always shown voices must stay first in
// DrumVoice.
constexpr std::size_t firstExtraVoice = DrumVoices::alwaysShown.size();

bool isExtra(DrumVoice voice) {
    return static_cast<std::size_t>(voice) >= firstExtraVoice;
}

std::map<DrumVoice, std::vector<DrumStep>> trimmedRows(
    const std::map<DrumVoice, std::vector<DrumStep>>& rows) {
    std::map<DrumVoice, std::vector<DrumStep>> out;
    for (const auto& [voice, row] : rows)
        if (auto trimmed = DrumPattern::trimmedRow(row)) out.emplace(voice, std::move(*trimmed));
    return out;
}

}  // namespace

DrumPattern::DrumPattern(std::string name, std::int64_t bars,
                         std::map<DrumVoice, std::vector<DrumStep>> rows)
    : name(std::move(name)), bars(barRange.clamped(bars)), rows(std::move(rows)) {}

std::vector<DrumStep> DrumPattern::row(DrumVoice voice, std::int64_t length) const {
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(length, 0));
    std::vector<DrumStep> out;
    if (auto it = rows.find(voice); it != rows.end())
        out.assign(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(
                                                                std::min(size, it->second.size())));
    // Pads a shorter row and leaves a cut one as it is: x- read at length 4 gives x---, at length
    // 1 just x.
    out.resize(size, DrumStep::off);
    return out;
}

std::vector<DrumVoice> DrumPattern::visibleVoices() const {
    std::vector<DrumVoice> out;
    for (auto voice : DrumVoices::all)
        if (!isExtra(voice) || rows.contains(voice)) out.push_back(voice);
    return out;
}

std::set<DrumVoice> DrumPattern::extraVoices() const {
    std::set<DrumVoice> out;
    for (const auto& [voice, row] : rows)
        if (isExtra(voice)) out.insert(voice);
    return out;
}

std::optional<std::vector<DrumStep>> DrumPattern::trimmedRow(const std::vector<DrumStep>& row) {
    auto end = row.end();
    while (end != row.begin() && *(end - 1) == DrumStep::off)
        --end;
    if (end == row.begin()) return std::nullopt;
    return std::vector<DrumStep>(row.begin(), end);
}

// An empty kick row equals a missing one, but an empty ride row does not, as extraVoices reads the
// untrimmed keys.
bool operator==(const DrumPattern& a, const DrumPattern& b) {
    return a.name == b.name && a.bars == b.bars && a.drummer == b.drummer &&
           a.keptLines == b.keptLines && trimmedRows(a.rows) == trimmedRows(b.rows) &&
           a.extraVoices() == b.extraVoices();
}

}  // namespace cadrillo
