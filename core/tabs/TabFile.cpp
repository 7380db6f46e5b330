/*
 * Turns tab text into a part and back. read cuts the text into lines and hands those before the
 * first "|" line to parseHeaderLine; later ones are tried as a beat, then as a section or repeat,
 * and otherwise stored on the current measure. What cannot be interpreted is kept as text beside
 * the parsed values: header lines, measure lines, single words, and unreadable values by key.
 * write puts these back at places where the parser will take them as kept text again, so the two
 * directions have to be changed together.
 */
#include "core/tabs/TabFile.h"

#include <algorithm>

#include "core/text/Unicode.h"
#include "core/text/WholeNumber.h"

namespace cadrillo::TabFile {

namespace {

bool isASCIISpace(char c) {
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isASCII(char c) {
    // Where char is signed, a byte such as 0xC3 is negative and would pass the comparison without
    // the cast.
    return static_cast<unsigned char>(c) < 0x80;
}

// White space and line breaks trimmed from both ends, as text::trimWhite does. Most
// lines are ASCII at both ends after their ASCII blanks, and then a byte scan gives the
// same answer without segmenting the line into characters.
std::string_view trimmed(std::string_view line) {
    std::size_t begin = 0, end = line.size();
    while (begin < end && isASCIISpace(line[begin]))
        ++begin;
    while (end > begin && isASCIISpace(line[end - 1]))
        --end;
    if (begin == end) return {};
    if (isASCII(line[begin]) && isASCII(line[end - 1])) return line.substr(begin, end - begin);
    return text::trimWhite(line);
}

// Splits at the first ":" into the lower-cased, trimmed key and the trimmed value.
bool splitKey(std::string_view line, std::string& key, std::string_view& value) {
    // Later colons belong to the value, so "title: A: B" gives "A: B". The key is a new string,
    // but the value is a view into the line and lives no longer than it.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    key = text::lowercased(trimmed(line.substr(0, colon)));
    value = trimmed(line.substr(colon + 1));
    return true;
}

// Words at white space, runs counting once. ASCII bytes are judged by a byte test;
// anything else goes through the Unicode white-space rule.
std::vector<std::string_view> words(std::string_view line) {
    if (std::any_of(line.begin(), line.end(), [](char c) { return !isASCII(c); }))
        return text::whitespaceSeparated(line);
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isASCIISpace(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isASCIISpace(line[i]))
            ++i;
        // Trailing blanks leave start at the end of the line, and this test keeps an empty word
        // from being added.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "s:f" with one or two digits on each side.
std::optional<std::pair<int, int>> noteWord(std::string_view word) {
    const auto colon = word.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto s = word.substr(0, colon), f = word.substr(colon + 1);
    const auto number = [](std::string_view digits) -> std::optional<int> {
        // Two digits at most keep n within 99, so it cannot overflow. An empty side, as in ":3",
        // makes the whole word no note.
        if (digits.empty() || digits.size() > 2) return std::nullopt;
        int n = 0;
        for (char c : digits) {
            if (!isDigit(c)) return std::nullopt;
            n = n * 10 + (c - '0');
        }
        return n;
    };
    const auto string = number(s), fret = number(f);
    if (!string || !fret) return std::nullopt;
    return std::pair{*string, *fret};
}

// The start of a word the writer writes, cut short: a note's string without its fret ("1",
// "1:"), or the first letters of a technique, an effect or "tie".
bool cutShort(std::string_view word) {
    // Without a colon substr takes the whole word, so "1" and "1:" both give the string "1". A
    // complete "1:2" fails the test below because something follows its colon.
    const auto colon = word.find(':');
    const auto string = word.substr(0, colon);
    if (!string.empty() && string.size() <= 2 &&
        std::all_of(string.begin(), string.end(), isDigit) &&
        (colon == std::string_view::npos || colon + 1 == word.size()))
        return true;
    const auto begins = [&](std::string_view whole) {
        // The whole must be longer than the word, so a complete "tie" or code does not count as
        // cut short.
        return whole.size() > word.size() && whole.starts_with(word);
    };
    if (begins("tie")) return true;
    for (const TabTechnique t : TabTechniques::all)
        if (begins(TabTechniques::code(t))) return true;
    for (const TabBeatEffect e : TabBeatEffects::all)
        if (begins(TabBeatEffects::code(e))) return true;
    return false;
}

// "Title" written as kept, else the part's own value.
const std::string* unread(const TabPart& part, const std::string& key) {
    // Keys are looked up in lower case, as parseHeaderLine stores them. The pointer leads into the
    // part's own map.
    const auto it = part.unreadHeader.find(key);
    return it == part.unreadHeader.end() ? nullptr : &it->second;
}

void appendNote(std::string& out, const TabNote& note) {
    out += std::to_string(note.string);
    out += ':';
    out += std::to_string(note.fret);
    // The tie and the techniques must directly follow their note, because parseBeat gives such
    // words to the note read last: string 2, fret 5, tied is "2:5 tie".
    if (note.tied) out += " tie";
    for (auto t : note.techniques) {
        out += ' ';
        out += TabTechniques::code(t);
    }
}

}  // namespace

void parseHeaderLine(std::string_view line, TabPart& part) {
    if (line == magic) return;
    std::string key;
    std::string_view value;
    if (!splitKey(line, key, value)) {
        part.headerExtras.emplace_back(line);
        return;
    }
    // A later readable value sets the part, but what was kept unread from an earlier
    // line of the same key stays to be written back.
    const auto setKeepingUnread = [&](auto&& set) {
        // Whatever a setter does to the map is undone here. After "capo: 30" and then "capo: 2"
        // the part has capo 2, while write still puts out the kept "30".
        auto kept = part.unreadHeader;
        set();
        part.unreadHeader = std::move(kept);
    };
    if (key == "title") {
        part.title = std::string(value);
    } else if (key == "tuning") {
        if (auto tuning = Tuning::parse(value)) {
            setKeepingUnread([&] { part.setTuning(*tuning); });
        } else {
            part.unreadHeader["tuning"] = std::string(value);
        }
    } else if (key == "capo") {
        const auto capo = text::parseWholeNumber(value);
        // 0 and 24 are both accepted; 25, a negative number or a word is stored as text instead.
        if (capo && *capo >= 0 && *capo <= 24) {
            setKeepingUnread([&] { part.setCapo(static_cast<int>(*capo)); });
        } else {
            part.unreadHeader["capo"] = std::string(value);
        }
    } else if (key == "sound") {
        // Both sides are case-folded, so the display name matches in any mixture of capitals.
        const std::string folded = text::caseFolded(value);
        const auto& all = InstrumentPresets::all();
        const auto match = std::find_if(all.begin(), all.end(), [&](InstrumentPreset p) {
            return text::caseFolded(displayName(p)) == folded;
        });
        if (match != all.end()) {
            setKeepingUnread([&] { part.setSound(*match); });
        } else {
            part.unreadHeader["sound"] = std::string(value);
        }
    } else {
        part.headerExtras.emplace_back(line);
    }
}

bool parseMeasureLine(std::string_view line, TabMeasure& measure) {
    std::string key;
    std::string_view value;
    if (!splitKey(line, key, value)) return false;
    if (key == "section") {
        // A second section is refused rather than replacing the first; read then keeps that line
        // among the extra lines.
        if (value.empty() || measure.section) return false;
        measure.section = std::string(value);
        return true;
    }
    if (key != "repeat") return false;
    const std::string lower = text::lowercased(value);
    if (lower == "start") {
        if (measure.repeatStart) return false;
        measure.repeatStart = true;
        return true;
    }
    if (measure.repeatEnd) return false;
    std::vector<std::string_view> pieces;
    // Runs of blanks give no empty pieces, so "end   3" becomes "end" and "3". The pieces are
    // views into lower, which has to outlive them.
    for (std::size_t i = 0; i < lower.size();) {
        const auto end = std::min(lower.find(' ', i), lower.size());
        if (end > i) pieces.push_back(std::string_view(lower).substr(i, end - i));
        i = end + 1;
    }
    if (pieces.empty() || pieces[0] != "end" || pieces.size() > 2) return false;
    if (pieces.size() == 1) {
        // A bare "end" means two times through, and write leaves the number out again for 2.
        measure.repeatEnd = 2;
        return true;
    }
    const auto count = text::parseWholeNumber(pieces[1]);
    if (!count || *count < 2 || *count > 99) return false;
    measure.repeatEnd = static_cast<int>(*count);
    return true;
}

std::optional<TabBeat> parseBeat(std::string_view line) {
    const auto ws = words(line);
    if (ws.empty()) return std::nullopt;
    const auto duration = TabDuration::parse(ws[0]);
    if (!duration) return std::nullopt;

    TabBeat beat(*duration);
    std::vector<TabBeatEffect> effects;
    // True while a tie or technique may still join the last note. A kept word ends this: in "4 6:3
    // foo tie" the tie is stored as a word after string 6, which is also how it reads when written
    // back.
    bool attached = false;
    // The string whose note a word that is kept as it stands is written after: the last
    // note's, or the string a second note word named. Kept words then come back in the
    // same order after the same note, where each is read as a kept word again.
    std::optional<int> anchor;
    const auto extra = [&](std::string_view word) {
        beat.extras.push_back(TabExtra{std::string(word), anchor});
        attached = false;
    };
    for (std::size_t i = 1; i < ws.size(); ++i) {
        const auto word = ws[i];
        if (word == "rest") continue;
        // "chord=" has six characters, so a name must follow it. A second chord is kept as a word
        // and the first stays in force.
        if (word.starts_with("chord=") && word.size() > 6) {
            if (beat.chord) {
                extra(word);
            } else {
                beat.chord = std::string(word.substr(6));
            }
            continue;
        }
        if (const auto effect = TabBeatEffects::fromCode(word)) {
            if (std::find(effects.begin(), effects.end(), *effect) != effects.end()) {
                extra(word);
            } else {
                effects.push_back(*effect);
            }
            continue;
        }
        if (word == "tie") {
            if (attached && !beat.notes.back().tied) {
                beat.notes.back().tied = true;
            } else {
                extra(word);
            }
            continue;
        }
        if (const auto technique = TabTechniques::fromCode(word)) {
            TabNote* last = attached ? &beat.notes.back() : nullptr;
            // A repeated technique or a second bend on the same note is kept as a word, and
            // techniques after it are then kept as words too.
            if (last && !last->has(*technique) &&
                !(TabTechniques::isBend(*technique) && last->bend())) {
                last->techniques.push_back(*technique);
                last->techniques = TabNote::canonical(last->techniques);
            } else {
                extra(word);
            }
            continue;
        }
        // String 0 is not a note and falls through to the kept words; noteWord itself lets it
        // pass.
        if (const auto note = noteWord(word); note && note->first >= 1) {
            anchor = note->first;
            if (!beat.note(note->first)) {
                beat.notes.emplace_back(note->first, note->second);
                attached = true;
            } else {
                // Written after its string's own note, the second one stays a word: written
                // before it, it would be read as the note next time.
                extra(word);
            }
            continue;
        }
        extra(word);
    }
    // Sorting has to wait until all words are read, because the loop relies on the back of the
    // list being the note read last.
    std::stable_sort(beat.notes.begin(), beat.notes.end(),
                     [](const TabNote& a, const TabNote& b) { return a.string < b.string; });
    // Effects were gathered in the order of the line and get their fixed order here.
    beat.effects = TabBeat::canonical(effects);
    return beat;
}

TabPart read(std::string_view text) {
    TabPart part;
    bool inHeader = true;
    std::size_t start = 0;
    // With "less or equal" a text ending in a line break yields one more, empty line, which is
    // skipped. A last line without a break sets start past the size and ends the loop.
    while (start <= text.size()) {
        const auto feed = text.find('\n', start);
        const auto end = feed == std::string_view::npos ? text.size() : feed;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty()) continue;
        if (line.front() == '|') {
            // The number after the bar is not read; write counts the measures afresh from 1.
            part.measures.emplace_back();
            inHeader = false;
            continue;
        }
        if (inHeader) {
            parseHeaderLine(line, part);
            continue;
        }
        // The header ends only when a measure is added, so there is always one here.
        TabMeasure& measure = part.measures.back();
        if (auto beat = parseBeat(line)) {
            // A file cut inside a beat ends in part of a word: kept, it would be written
            // back with every later save.
            if (feed == std::string_view::npos && !beat->extras.empty() &&
                beat->extras.back().word == words(line).back() && cutShort(words(line).back()))
                beat->extras.pop_back();
            measure.beats.push_back(std::move(*beat));
        } else if (!parseMeasureLine(line, measure)) {
            measure.extraLines.emplace_back(line);
        }
    }
    return part;
}

std::string tuningText(const Tuning& tuning) {
    std::string out;
    for (int note : tuning.notes) {
        if (!out.empty()) out += ' ';
        out += Tuning::noteName(note);
    }
    return out;
}

std::string beatLine(const TabBeat& beat) {
    std::string out = beat.duration.text();
    // At least one blank separates the length from what follows, and short lengths are padded to
    // three columns so that the items line up.
    out.append(out.size() < 3 ? 3 - out.size() : 1, ' ');
    bool first = true;
    const auto item = [&]() -> std::string& {
        if (!first) out += ' ';
        first = false;
        return out;
    };
    if (beat.chord) item() += "chord=" + *beat.chord;
    for (auto e : beat.effects)
        item() += TabBeatEffects::code(e);
    // With no notes to follow, all kept words are written in their stored order, including those
    // tied to a string whose note was cleared.
    if (beat.isRest()) {
        for (const auto& e : beat.extras)
            item() += e.word;
        return out;
    }
    // Words without a string go before the first note. Placed after one, a kept "tie" would be
    // read as that note's tie.
    for (const auto& e : beat.extras)
        if (!e.afterString) item() += e.word;
    for (const auto& note : beat.notes) {
        appendNote(item(), note);
        for (const auto& e : beat.extras)
            if (e.afterString == note.string) item() += e.word;
    }
    // Words whose string no longer has a note, for instance after a deletion, come last instead of
    // being lost.
    for (const auto& e : beat.extras)
        if (e.afterString && !beat.note(*e.afterString)) item() += e.word;
    return out;
}

std::string write(const TabPart& part) {
    std::string out;
    out.reserve(128 + part.measures.size() * 96);
    const auto line = [&](std::string_view a, std::string_view b = {}) {
        out += a;
        out += b;
        out += '\n';
    };
    line(magic);
    line("title: ", part.title);
    // Text kept unread takes precedence over the part's own value, here and for capo and sound.
    const auto* tuning = unread(part, "tuning");
    line("tuning: ", tuning ? *tuning : tuningText(part.tuning()));
    const auto* capo = unread(part, "capo");
    line("capo: ", capo ? *capo : std::to_string(part.capo()));
    const auto* sound = unread(part, "sound");
    line("sound: ", sound ? std::string_view(*sound) : displayName(part.sound()));
    for (const auto& extra : part.headerExtras)
        line(extra);
    line("");
    for (std::size_t i = 0; i < part.measures.size(); ++i) {
        const TabMeasure& m = part.measures[i];
        line("| ", std::to_string(i + 1));
        if (m.section) line("section: ", *m.section);
        if (m.repeatStart) line("repeat: start");
        if (m.repeatEnd) {
            if (*m.repeatEnd == 2) {
                line("repeat: end");
            } else {
                line("repeat: end ", std::to_string(*m.repeatEnd));
            }
        }
        // All beats come before the kept lines, so a kept line that stood between two beats moves
        // behind them.
        for (const auto& beat : m.beats)
            line(beatLine(beat));
        for (const auto& extra : m.extraLines)
            line(extra);
    }
    return out;
}

}  // namespace cadrillo::TabFile
