/*
 * Stacks the staves of separately read parts into one score and makes the names printed beside
 * them. combine works part by part: it pads each staff to the longest one, builds that staff's
 * setup, then copies the part's marks and texts with their staff numbers moved past the staves
 * already stacked. The first staff of a part gets its long name from displayName, and shortName
 * abbreviates that result. Chords, rehearsal marks and tempos belong to the whole score, so there
 * an earlier part wins over a later one.
 */
#include "core/score/FullScore.h"

#include <algorithm>

#include "core/score/ScoreMeter.h"
#include "core/text/TrimCodePoints.h"
#include "core/text/Unicode.h"
#include "core/text/WholeNumber.h"

namespace cadrillo {

namespace {

// Cuts at the first place the separator occurs; without one the whole text comes back. The result
// is a view into the caller's text, which must outlive it.
std::string_view before(std::string_view text, std::string_view separator) {
    const auto at = text.find(separator);
    return at == std::string_view::npos ? text : text.substr(0, at);
}

// The count must not exceed the number of pieces, as the index is not checked. displayName asks
// for 17 out of at least 19, shortName for 3 out of at least 6.
std::string joined(const std::vector<std::string_view>& pieces, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += pieces[i];
    return out;
}

// The table's keys are lower case, so lowering the word first makes "TUBA" and "Tuba" both find
// "Tba.".
std::optional<std::string> abbreviationOf(std::string_view word) {
    const auto& table = FullScore::abbreviations();
    const auto found = table.find(text::lowercased(word));
    if (found == table.end()) return std::nullopt;
    return found->second;
}

bool isNumberWord(std::string_view word) {
    return text::parseWholeNumber(word).has_value();
}

}  // namespace

const std::map<std::string, std::string>& FullScore::abbreviations() {
    static const std::map<std::string, std::string> table{
        {"piccolo", "Picc."},  {"flute", "Fl."},           {"oboe", "Ob."},
        {"clarinet", "Cl."},   {"bassoon", "Bsn."},        {"saxophone", "Sax."},
        {"sax", "Sax"},        {"trumpet", "Tpt."},        {"cornet", "Cor."},
        {"horn", "Hn."},       {"french horn", "Hn."},     {"mellophone", "Mello."},
        {"trombone", "Tbn."},  {"baritone", "Bar."},       {"euphonium", "Euph."},
        {"tuba", "Tba."},      {"sousaphone", "Sousa."},   {"violin", "Vln."},
        {"viola", "Vla."},     {"cello", "Vc."},           {"violoncello", "Vc."},
        {"contrabass", "Cb."}, {"piano", "Pno."},          {"guitar", "Gtr."},
        {"organ", "Org."},     {"glockenspiel", "Glock."}, {"xylophone", "Xyl."},
        {"marimba", "Mar."},   {"vibraphone", "Vib."},     {"celesta", "Cel."},
        {"harp", "Hp."},       {"timpani", "Timp."},       {"voice", "Voice"},
        {"vocals", "Vox"}};
    return table;
}

std::string FullScore::displayName(std::string_view name) {
    const std::string_view cut = before(name, " from ");
    const auto characters = text::graphemes(cut);
    // Up to 18 graphemes pass unchanged. From 19 on, 17 are kept and the ellipsis makes 18, or
    // fewer when the cut leaves a space at the edge. Counting graphemes instead of bytes keeps an
    // accented letter in one piece.
    if (characters.size() < 19) return std::string(cut);
    const std::string first = joined(characters, 17);
    const auto trimmed =
        text::trimCodePoints(first, [](std::int32_t c) { return c == ' ' || c == '\t'; });
    return std::string(trimmed) + "\u2026";
}

std::string FullScore::shortName(std::string_view name) {
    const std::string_view base = before(name, " in ");
    // The whole name is tried before its words: "French Horn" finds the two-word key here and
    // gives "Hn.", while word by word it would become "F. Hn.".
    if (auto whole = abbreviationOf(base)) return *whole;

    std::vector<std::string_view> words;
    // A run of spaces gives end == start and adds no word. With no space left, end is clamped to
    // the size, so the last word is still taken and start then passes the size and ends the loop.
    for (std::size_t start = 0; start <= base.size();) {
        const auto end = std::min(base.find(' ', start), base.size());
        if (end > start) words.push_back(base.substr(start, end - start));
        start = end + 1;
    }
    if (words.empty()) return std::string(base);
    std::optional<std::size_t> last;
    // The last word that is not a number is taken as the instrument, so the "2" of "Lead Guitar 2"
    // does not hide "Guitar". A name made of numbers alone has no such word and is returned as it
    // is.
    for (std::size_t i = words.size(); i-- > 0;)
        if (!isNumberWord(words[i])) {
            last = i;
            break;
        }
    if (!last) return std::string(base);

    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        std::string shortWord;
        if (isNumberWord(word)) {
            shortWord = word;
        } else if (i < *last) {
            // Words before the instrument shrink to an initial, as in "Solo Violin 2" to "S. Vln.
            // 2". Empty words were never collected, so there is a first grapheme to take.
            const auto characters = text::graphemes(word);
            shortWord = text::uppercased(characters.front()) + ".";
        } else if (i == *last) {
            const auto characters = text::graphemes(word);
            // An instrument word outside the table is kept up to five graphemes and otherwise cut
            // to three: "Banjo" stays, "Strings" becomes "Str.".
            if (auto abbreviation = abbreviationOf(word)) {
                shortWord = *abbreviation;
            } else if (characters.size() < 6) {
                shortWord = word;
            } else {
                shortWord = joined(characters, 3) + ".";
            }
        } else {
            shortWord = word;
        }
        if (!out.empty()) out += ' ';
        out += shortWord;
    }
    return out;
}

FullScore::Combined FullScore::combine(const std::vector<Part>& parts, std::int64_t beats,
                                       std::int64_t unit) {
    std::size_t measureCount = 0;
    for (const Part& part : parts)
        for (const auto& staff : part.staves)
            measureCount = std::max(measureCount, staff.size());

    // Fills the bars a staff does not have. Its start is 0 because event starts count from their
    // own measure, and its length is the full bar whatever the meter.
    ScoreEvent rest;
    rest.start = ScoreTicks(0);
    rest.ticks = barTicks(beats, unit);
    rest.value = NoteValue::whole;
    rest.measureRest = true;
    const ScoreMeasure restMeasure{{rest}};

    Combined combined;
    bool haveChords = false;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        // The number of staves stacked before this part, so it must be read before the loop below
        // adds more. After a first part with two staves the offset is 2, and staff 0 of the next
        // part becomes staff 2.
        const auto offset = static_cast<std::int64_t>(combined.staves.size());
        const auto clefs = staffClefs(part.clef);
        for (std::size_t i = 0; i < clefs.size(); ++i) {
            // The clefs decide how many staves a part gets. A clef without a staff gets an empty
            // one, which the resize below fills with rest measures.
            std::vector<ScoreMeasure> measures =
                i < part.staves.size() ? part.staves[i] : std::vector<ScoreMeasure>{};
            measures.resize(std::max(measures.size(), measureCount), restMeasure);
            combined.staves.push_back(std::move(measures));

            ScoreStaffSetup setup;
            setup.clef = clefs[i];
            setup.key = part.key;
            setup.shift = part.transposition + octaveShift(part.clef);
            setup.spellings = part.spellings;
            // Only the top staff of a part carries names. The short name is made from the display
            // name, so a " from " ending is already gone when the words are abbreviated.
            if (i == 0) {
                setup.name = displayName(part.name);
                setup.shortName = shortName(*setup.name);
            }
            setup.group = static_cast<std::int64_t>(p);
            setup.range = part.range;
            combined.setups.push_back(std::move(setup));
        }

        ScoreMarks& marks = combined.marks;
        for (DynamicMark m : part.marks.dynamics) {
            m.staff += offset;
            marks.dynamics.push_back(m);
        }
        for (HairpinMark m : part.marks.hairpins) {
            m.staff += offset;
            marks.hairpins.push_back(m);
        }
        for (const ArticulationMark& m : part.marks.articulations)
            marks.articulations.emplace_back(m.tick, m.staff + offset, m.articulations);
        for (SlurMark m : part.marks.slurs) {
            m.staff += offset;
            marks.slurs.push_back(m);
        }

        ScoreTexts& texts = combined.texts;
        // Chord symbols come from the first part that has any, as a whole list; they are not mixed
        // between parts.
        if (!haveChords && !part.texts.chords.empty()) {
            texts.chords = part.texts.chords;
            haveChords = true;
        }
        for (LyricMark m : part.texts.lyrics) {
            m.staff += offset;
            texts.lyrics.push_back(std::move(m));
        }
        for (StaffTextMark m : part.texts.staffTexts) {
            m.staff += offset;
            texts.staffTexts.push_back(std::move(m));
        }
        // One mark per tick: a rehearsal mark is skipped when its tick is already taken, whatever
        // its text. The tempos below follow the same rule.
        for (const RehearsalMark& m : part.texts.rehearsals)
            if (std::none_of(texts.rehearsals.begin(), texts.rehearsals.end(),
                             [&](const RehearsalMark& r) { return r.tick == m.tick; }))
                texts.rehearsals.push_back(m);
        for (const TempoMark& m : part.texts.tempos)
            if (std::none_of(texts.tempos.begin(), texts.tempos.end(),
                             [&](const TempoMark& t) { return t.tick == m.tick; }))
                texts.tempos.push_back(m);
    }
    // The lists were filled part after part, so their ticks can run backwards where one part ends
    // and the next begins.
    combined.texts.sort();
    return combined;
}

}  // namespace cadrillo
