/*
 * Turns score settings into lines of text and back, and moves that text through the library.
 * Reading splits the text into lines and each line into key and value, then offers it to the mark,
 * text and setting readers in turn; a line that none of them takes is stored as unknown and
 * written out again on the next save. The readers add to the settings only once a whole line has
 * passed its checks, so a refused line leaves no half-read entry behind. What the writer puts out
 * has to stay within what those readers accept, or it would come back as an unknown line.
 */
#include "core/score/ScoreSettingsFile.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "core/library/LibraryDocument.h"
#include "core/library/LibraryError.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/score/ScoreInstrument.h"
#include "core/text/TextLines.h"
#include "core/text/UTF8.h"
#include "core/text/Unicode.h"
#include "core/text/WholeNumber.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// ---- Writing ----

// A text as it can stand on one line of the file.
std::string oneLine(std::string_view text) {
    // A line break inside a value would start a new line of the file, which parse would then read
    // as an entry of its own.
    return TextLines::lineBreaksAsSpaces(text);
}

std::string number(std::int64_t n) {
    return std::to_string(n);
}
std::string number(ScoreTicks t) {
    return std::to_string(t.value());
}

// Letter and alter are forced into the range spellingOf accepts, so the name can be read back:
// letter 3 with alter -3 is written "Fbb". With alter 0 the count is 0 and no sign is added,
// although the expression picks 'b'.
std::string noteName(const ScoreSpelling& s) {
    std::string name(1, letterNames[std::clamp<std::int64_t>(s.letter, 0, 6)]);
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(std::abs(s.alter), 2));
    name.append(count, s.alter > 0 ? '#' : 'b');
    return name;
}

// ---- Reading ----

using Fields = std::vector<std::string_view>;

// The pieces between runs of spaces.
Fields fieldsOf(std::string_view value) {
    // Empty pieces are skipped, so "0  480" gives two fields and no field is ever empty, which
    // spellingOf relies on. The last piece ends at the size of the value, and the next start then
    // lies past it and ends the loop. The fields are views into the value and must not outlive it.
    Fields out;
    for (std::size_t start = 0; start <= value.size();) {
        const auto end = std::min(value.find(' ', start), value.size());
        if (end > start) out.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::optional<std::int64_t> integer(std::string_view field) {
    return text::parseWholeNumber(field);
}

// This has to succeed for a field before at reads it; the conditions in the readers are ordered so
// that it does.
bool allIntegers(const Fields& fields, std::size_t count) {
    if (fields.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!integer(fields[i])) return false;
    return true;
}

// Dereferences without a check, so the field must already be known to be an integer.
std::int64_t at(const Fields& fields, std::size_t i) {
    return *integer(fields[i]);
}

// Runs of spaces shrink to one: "0 Slow   down" gives "Slow down" from field 1. Starting past the
// last field gives an empty text, as for a tempo without words.
std::string joinedFrom(const Fields& fields, std::size_t first) {
    std::string out;
    for (std::size_t i = first; i < fields.size(); ++i) {
        if (i > first) out += ' ';
        out += fields[i];
    }
    return out;
}

// The key and value of a line: split at the first colon after any leading colons.
std::pair<std::string_view, std::optional<std::string_view>> keyAndValue(std::string_view line) {
    // "::Clef: x" gives the key "Clef" and the value "x", and "Rehearsal: 0 A:B" keeps its second
    // colon in the value. A line of colons alone, one without a further colon and one with nothing
    // after it all come back without a value, which makes parse keep them as unknown.
    const auto keyStart = line.find_first_not_of(':');
    if (keyStart == std::string_view::npos) return {{}, std::nullopt};
    const auto colon = line.find(':', keyStart);
    if (colon == std::string_view::npos)
        return {text::trimSpaces(line.substr(keyStart)), std::nullopt};
    const auto key = text::trimSpaces(line.substr(keyStart, colon - keyStart));
    const auto value = text::trimSpaces(line.substr(colon + 1));
    if (value.empty()) return {key, std::nullopt};
    return {key, value};
}

// Expects key and value in lower case. False means either a foreign key or a value that does not
// fit, and the marks are then unchanged: a hairpin from 480 to 480 is refused because its start
// must lie before its end.
bool takeMark(std::string_view key, std::string_view value, ScoreMarks& marks) {
    const Fields f = fieldsOf(value);
    if (key == "dynamic") {
        if (f.size() != 3 || !allIntegers(f, 2) || at(f, 0) < 0 || at(f, 1) < 0) return false;
        const auto dynamic = enumFromName<Dynamic>(f[2]);
        if (!dynamic) return false;
        marks.dynamics.push_back({ScoreTicks(at(f, 0)), at(f, 1), *dynamic});
        return true;
    }
    if (key == "hairpin") {
        if (f.size() != 4 || !allIntegers(f, 3)) return false;
        const auto kind = enumFromName<HairpinKind>(f[3]);
        const auto start = at(f, 0), end = at(f, 1), staff = at(f, 2);
        if (!kind || start < 0 || start >= end || staff < 0) return false;
        marks.hairpins.push_back({ScoreTicks(start), ScoreTicks(end), staff, *kind});
        return true;
    }
    if (key == "articulation") {
        if (f.size() < 3 || !allIntegers(f, 2) || at(f, 0) < 0 || at(f, 1) < 0) return false;
        std::vector<Articulation> list;
        // One unknown name refuses the whole line, so that it is kept as written and the name is
        // not lost.
        for (std::size_t i = 2; i < f.size(); ++i) {
            const auto articulation = enumFromName<Articulation>(f[i]);
            if (!articulation) return false;
            list.push_back(*articulation);
        }
        marks.articulations.emplace_back(ScoreTicks(at(f, 0)), at(f, 1), list);
        return true;
    }
    if (key == "slur") {
        if (f.size() != 3 || !allIntegers(f, 3)) return false;
        const auto start = at(f, 0), end = at(f, 1), staff = at(f, 2);
        if (start < 0 || start >= end || staff < 0) return false;
        marks.slurs.push_back({ScoreTicks(start), ScoreTicks(end), staff});
        return true;
    }
    return false;
}

// Works like takeMark, but the value comes in its original case because its words are the user's
// own. Only the leading numbers are checked; the remaining fields are joined into the text.
bool takeText(std::string_view key, std::string_view value, ScoreTexts& texts) {
    const Fields f = fieldsOf(value);
    if (key == "chord") {
        if (f.size() < 2 || !allIntegers(f, 1)) return false;
        texts.chords.push_back({ScoreTicks(at(f, 0)), joinedFrom(f, 1)});
        return true;
    }
    if (key == "lyric") {
        if (f.size() < 4 || !allIntegers(f, 3) || at(f, 2) < 1 || at(f, 2) > 5) return false;
        auto [syllable, syllabic] = LyricMark::splitWritten(joinedFrom(f, 3));
        texts.lyrics.push_back(
            {ScoreTicks(at(f, 0)), at(f, 1), at(f, 2), std::move(syllable), syllabic});
        return true;
    }
    if (key == "rehearsal") {
        if (f.size() < 2 || !allIntegers(f, 1)) return false;
        texts.rehearsals.push_back({ScoreTicks(at(f, 0)), joinedFrom(f, 1)});
        return true;
    }
    if (key == "tempo") {
        // A tempo without words needs a positive number, while one with words may carry 0: "0 0
        // Freely" is taken and "0 0" is refused. The writer leaves out the same empty marks.
        if (f.size() < 2 || !allIntegers(f, 2) || (f.size() == 2 && at(f, 1) <= 0)) return false;
        texts.tempos.push_back({ScoreTicks(at(f, 0)), QuarterBPM(at(f, 1)), joinedFrom(f, 2)});
        return true;
    }
    if (key == "text") {
        if (f.size() < 3 || !allIntegers(f, 2)) return false;
        texts.staffTexts.push_back({ScoreTicks(at(f, 0)), at(f, 1), joinedFrom(f, 2)});
        return true;
    }
    return false;
}

// Reads tick, pitch and note name: "480 70 Bb" gives letter 6 and alter -1. A bare letter has no
// accidentals, passes the first test and gets alter 0; mixed signs such as "C#b" are refused.
// Whether the name suits the pitch is not checked here but in ScoreSpelling::fitting.
std::optional<ScoreSpelling> spellingOf(std::string_view value) {
    const Fields f = fieldsOf(value);
    if (f.size() != 3 || !allIntegers(f, 2)) return std::nullopt;
    const std::string_view name = f[2];
    const auto letter = std::string_view(letterNames).find(name.front());
    if (letter == std::string_view::npos || name.size() > 3) return std::nullopt;
    const std::string_view accidentals = name.substr(1);
    std::int64_t alter = 0;
    if (accidentals.find_first_not_of('#') == std::string_view::npos) {
        alter = static_cast<std::int64_t>(accidentals.size());
    } else if (accidentals.find_first_not_of('b') == std::string_view::npos) {
        alter = -static_cast<std::int64_t>(accidentals.size());
    } else {
        return std::nullopt;
    }
    return ScoreSpelling{ScoreTicks(at(f, 0)), at(f, 1), static_cast<std::int64_t>(letter), alter};
}

// Expects the key in lower case. When a key is repeated, the last valid detail, clef or instrument
// wins, while spellings add up.
bool takeSetting(std::string_view key, std::optional<std::string_view> value,
                 ScoreSettings& settings) {
    if (!value) return false;
    if (key == "detail") {
        const std::string lower = text::lowercased(*value);
        for (ScoreDetail detail : allCases<ScoreDetail>())
            if (lower == enumName(detail) || lower == text::lowercased(label(detail))) {
                settings.detail = detail;
                return true;
            }
        return false;
    }
    if (key == "clef") {
        const auto clef = enumFromName<ScoreClef>(text::lowercased(*value));
        if (clef) settings.clef = clef;
        return clef.has_value();
    }
    if (key == "spell" || key == "spell concert") {
        const auto spelling = spellingOf(*value);
        if (spelling)
            (key == "spell" ? settings.spellings : settings.concertSpellings).push_back(*spelling);
        return spelling.has_value();
    }
    if (key == "instrument") {
        // A known id is stored in the instrument's own spelling, whatever the case in the file.
        // Any other value is still taken as the instrument, so it does not end up among the
        // unknown lines.
        const std::string folded = text::caseFolded(*value);
        for (const ScoreInstrument& instrument : ScoreInstrument::all())
            if (text::caseFolded(instrument.id) == folded) {
                settings.instrument = instrument.id;
                return true;
            }
        settings.instrument = std::string(*value);
        return true;
    }
    return false;
}

}  // namespace

std::string ScoreFile::text(const ScoreSettings& settings) {
    std::vector<std::string> lines;
    lines.push_back("Detail: " + std::string(enumName(settings.detail)));
    if (settings.clef) lines.push_back("Clef: " + std::string(enumName(*settings.clef)));
    if (settings.instrument) lines.push_back("Instrument: " + oneLine(*settings.instrument));
    for (const ScoreSpelling& s : settings.spellings)
        lines.push_back("Spell: " + number(s.tick) + " " + number(s.pitch) + " " + noteName(s));
    for (const ScoreSpelling& s : settings.concertSpellings)
        lines.push_back("Spell Concert: " + number(s.tick) + " " + number(s.pitch) + " " +
                        noteName(s));

    // Sorting changes the lists, so it is done on a copy; the settings passed in keep their order.
    ScoreMarks marks = settings.marks;
    marks.sort();
    for (const DynamicMark& m : marks.dynamics)
        lines.push_back("Dynamic: " + number(m.tick) + " " + number(m.staff) + " " +
                        std::string(enumName(m.dynamic)));
    for (const HairpinMark& m : marks.hairpins)
        lines.push_back("Hairpin: " + number(m.start) + " " + number(m.end) + " " +
                        number(m.staff) + " " + std::string(enumName(m.kind)));
    for (const ArticulationMark& m : marks.articulations) {
        std::string line = "Articulation: " + number(m.tick) + " " + number(m.staff);
        for (Articulation a : m.articulations)
            line += " " + std::string(enumName(a));
        lines.push_back(std::move(line));
    }
    for (const SlurMark& m : marks.slurs)
        lines.push_back("Slur: " + number(m.start) + " " + number(m.end) + " " + number(m.staff));

    ScoreTexts texts = settings.texts;
    texts.sort();
    for (const ChordSymbolMark& m : texts.chords)
        lines.push_back("Chord: " + number(m.tick) + " " + oneLine(m.name));
    for (const LyricMark& m : texts.lyrics)
        lines.push_back("Lyric: " + number(m.tick) + " " + number(m.staff) + " " + number(m.verse) +
                        " " + oneLine(m.writtenText()));
    for (const RehearsalMark& m : texts.rehearsals)
        lines.push_back("Rehearsal: " + number(m.tick) + " " + oneLine(m.text));
    for (const TempoMark& m : texts.tempos) {
        // A mark with neither a tempo nor a text says nothing and would not read back.
        if (m.bpm <= QuarterBPM(0) && text::trimSpaces(oneLine(m.text)).empty()) continue;
        lines.push_back("Tempo: " + number(m.tick) + " " + number(m.bpm.value()) +
                        (m.text.empty() ? "" : " " + oneLine(m.text)));
    }
    for (const StaffTextMark& m : texts.staffTexts)
        lines.push_back("Text: " + number(m.tick) + " " + number(m.staff) + " " + oneLine(m.text));

    // Unknown lines keep their order among themselves but move behind all the known ones, wherever
    // they stood in the file that was read.
    for (const std::string& line : settings.unknownLines)
        lines.push_back(oneLine(line));
    return TextLines::join(lines, true);
}

ScoreSettings ScoreFile::parse(std::string_view fileText) {
    ScoreSettings settings;
    // Editors may start a UTF-8 file with a byte-order mark; it is no part of the first key.
    if (fileText.starts_with("\xEF\xBB\xBF")) fileText.remove_prefix(3);
    for (auto piece : TextLines::splitAtLineBreaks(fileText)) {
        const auto line = text::trimSpaces(piece);
        if (line.empty()) continue;
        const auto [key, value] = keyAndValue(line);
        const std::string lowerKey = text::lowercased(key);
        if (value) {
            // Marks consist of numbers and fixed names, so their case can be dropped; chords,
            // lyrics and other texts get the untouched value to keep their capitals. No key
            // belongs to two readers, so a line refused by its own reader falls through to the
            // unknown lines.
            if (takeMark(lowerKey, text::lowercased(*value), settings.marks)) continue;
            if (takeText(lowerKey, *value, settings.texts)) continue;
        }
        if (takeSetting(lowerKey, value, settings)) continue;
        settings.unknownLines.emplace_back(line);
    }
    return settings;
}

ScoreSettings ScoreFile::load(const InstrumentPart& part, const fs::path& songFolder,
                              const Library& library) {
    const auto file = url(part, songFolder);
    // A placeholder counts as a file, so it goes on to the read and does not pass for a part
    // without settings.
    if (!file || !fileOrPlaceholderExists(*file)) return {};
    const auto bytes = LibraryDocument::read(library, *file);
    // Throwing here, where a missing file gives defaults, lets a caller tell damaged settings from
    // none.
    if (!bytes || !text::isValidUTF8(*bytes))
        throw LibraryError::unreadableText(file->filename().string());
    return parse(*bytes);
}

ScoreSettings ScoreFile::loadOrDefault(const InstrumentPart& part, const fs::path& songFolder,
                                       const Library& library) noexcept {
    // The function is noexcept, so an exception that escaped would end the program. The caller
    // cannot tell a failed read from a missing file.
    try {
        return load(part, songFolder, library);
    } catch (...) {
        return {};
    }
}

void ScoreFile::save(const ScoreSettings& settings, const InstrumentPart& part,
                     const fs::path& songFolder, Library& library) {
    // Without a usable name load can fall back to defaults, but here the settings would be dropped
    // silently, so it is an error.
    const auto file = url(part, songFolder);
    if (!file) throw LibraryError::unsafeFileName(part.file);
    // Nothing the user kept there is lost: damaged bytes stay beside it.
    LibraryDocument::keepDamagedText(library, *file);
    // Comes after the damaged text has been set aside, because this write replaces the file.
    library.writeData(text(settings), *file);
}

}  // namespace cadrillo
