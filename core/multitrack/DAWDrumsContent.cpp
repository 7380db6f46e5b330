#include "core/multitrack/DAWDrumsContent.h"

#include <algorithm>

#include "core/drums/DrumFile.h"
#include "core/text/UTF8.h"

namespace cadrillo {

std::optional<DAWDrumsContent> DAWDrumsContent::read(std::string_view bytes) {
    if (!text::isValidUTF8(bytes)) return std::nullopt;
    // A file cut inside a line, or one whose chain names a pattern it lacks, is damaged;
    // one cut at a line break reads as what is left, and its bytes are kept before it is
    // written over (isOwnForm).
    auto whole = DrumFile::parseWhole(bytes, 1);
    if (!whole) return std::nullopt;
    DrumFile::Parsed parsed = std::move(*whole);
    for (auto& pattern : parsed.machine.patterns) {
        if (!pattern.drummer) continue;
        DAWDrumsContent content;
        content.settings = *pattern.drummer;
        content.bars = pattern.bars;
        content.name = std::move(pattern.name);
        content.unknownLines = std::move(parsed.unknownLines);
        content.keptLines = std::move(pattern.keptLines);
        content.meter = parsed.meter;
        return content;
    }
    return std::nullopt;
}

bool DAWDrumsContent::isOwnForm(std::string_view bytes) {
    const auto content = read(bytes);
    return content && content->fileData(content->meter.value_or(TimeSignature::fourFour)) == bytes;
}

std::string DAWDrumsContent::fileData(TimeSignature meter) const {
    DrumPattern pattern;
    pattern.name = name;
    pattern.bars = std::clamp<std::int64_t>(bars, 1, 999);
    pattern.drummer = settings;
    pattern.keptLines = keptLines;
    const DrumMachine machine({std::move(pattern)}, {name}, 0, 4, {});
    return DrumFile::write(machine, unknownLines, meter);
}

}  // namespace cadrillo
