/*
 * Reads, writes and measures chord shapes, and looks up common guitar fingerings by chord. Parsing
 * turns text into one optional fret per string, and the other shape methods work on that list. The
 * library runs its rows through the same parser together with ChordSymbol::parse, and keeps the
 * results in a map keyed by libraryKey. A lookup by name first moves the chord down by the capo,
 * so the shape it returns is counted from the capo.
 */
#include "core/theory/ChordShape.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "core/text/Unicode.h"
#include "core/theory/ChordSymbol.h"

namespace cadrillo {

namespace {

// A fret token: a decimal whole number of ASCII digits with an optional sign, 0 to maxFret.
std::optional<int> readFret(std::string_view token) {
    std::size_t i = 0;
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        i = 1;
    }
    // Catches an empty token as well as a lone sign.
    if (i == token.size()) return std::nullopt;
    long value = 0;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Giving up at the first value above maxFret also keeps a long run of digits from
        // overflowing.
        if (value > ChordShape::maxFret) return std::nullopt;
    }
    if (negative) value = -value;
    // Tested on the value and not on the sign, so "-0" is accepted as 0.
    if (value < 0) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::optional<ChordShape> ChordShape::parse(std::string_view text) {
    const auto trimmed = text::trimSpaces(text);
    std::vector<std::string_view> tokens;
    // A space inside the text decides how it is cut. "10 12 12 11 10 10" gives six tokens, whereas
    // the compact "x32010" gives one token per character and so has no way to write fret 10.
    if (trimmed.find(' ') != std::string_view::npos) {
        std::size_t start = 0;
        while (start <= trimmed.size()) {
            auto end = trimmed.find(' ', start);
            if (end == std::string_view::npos) end = trimmed.size();
            // Repeated spaces leave empty stretches, which are passed over and do not count as
            // strings.
            if (end > start) tokens.push_back(trimmed.substr(start, end - start));
            start = end + 1;
        }
    } else {
        tokens = text::graphemes(trimmed);
    }
    // The limits apply to the number of strings, muted ones included.
    if (tokens.size() < 4 || tokens.size() > 10) return std::nullopt;
    ChordShape out;
    for (auto token : tokens) {
        if (token == "x" || token == "X") {
            out.frets.emplace_back(std::nullopt);
            continue;
        }
        auto fret = readFret(token);
        // One unreadable token rejects the whole shape; skipping it would shift the later frets
        // onto the wrong strings.
        if (!fret) return std::nullopt;
        out.frets.emplace_back(*fret);
    }
    return out;
}

// Frets are joined by spaces even when all have one digit, so that two-digit frets read back as
// single tokens.
std::string ChordShape::text() const {
    std::string out;
    for (std::size_t i = 0; i < frets.size(); ++i) {
        if (i > 0) out += ' ';
        out += frets[i] ? std::to_string(*frets[i]) : "x";
    }
    return out;
}

std::vector<int> ChordShape::pitches(const Tuning& tuning, int capo) const {
    std::vector<int> out;
    // When shape and tuning differ in length, the surplus strings of the longer one are ignored.
    const std::size_t strings = std::min(frets.size(), tuning.notes.size());
    for (std::size_t i = 0; i < strings; ++i)
        if (frets[i]) out.push_back(tuning.notes[i] + capo + *frets[i]);
    return out;
}

// Gives the first fret to draw and how many. Open and muted strings do not count. Shapes within
// the first five frets start at fret 1; 466544 reaches fret 6, so it starts at its lowest fret, 4,
// and its span of 3 is widened to 5.
ChordShape::Window ChordShape::diagramWindow() const {
    std::optional<int> lowest, highest;
    for (const auto& f : frets) {
        if (!f || *f <= 0) continue;
        lowest = lowest ? std::min(*lowest, *f) : *f;
        highest = highest ? std::max(*highest, *f) : *f;
    }
    if (!highest || *highest <= 5) return {1, 5};
    return {*lowest, std::max(5, *highest - *lowest + 1)};
}

// An open string counts as sounding, and a shape with no strings counts as all muted.
bool ChordShape::isAllMuted() const {
    return std::none_of(frets.begin(), frets.end(), [](const auto& f) { return f.has_value(); });
}

namespace ChordShapeLibrary {

namespace {

// Common guitar shapes in standard tuning without a capo, one character per string.
constexpr std::array<std::pair<std::string_view, std::string_view>, 97> rows{{
    // major
    {"C", "x32010"},
    {"C#", "x46664"},
    {"D", "xx0232"},
    {"Eb", "x68886"},
    {"E", "022100"},
    {"F", "133211"},
    {"F#", "244322"},
    {"G", "320003"},
    {"Ab", "466544"},
    {"A", "x02220"},
    {"Bb", "x13331"},
    {"B", "x24442"},
    // minor
    {"Cm", "x35543"},
    {"C#m", "x46654"},
    {"Dm", "xx0231"},
    {"Ebm", "x68876"},
    {"Em", "022000"},
    {"Fm", "133111"},
    {"F#m", "244222"},
    {"Gm", "355333"},
    {"Abm", "466444"},
    {"Am", "x02210"},
    {"Bbm", "x13321"},
    {"Bm", "x24432"},
    // seventh
    {"C7", "x32310"},
    {"D7", "xx0212"},
    {"E7", "020100"},
    {"F7", "131211"},
    {"G7", "320001"},
    {"A7", "x02020"},
    {"B7", "x21202"},
    {"Bb7", "x13131"},
    // major seventh
    {"Cmaj7", "x32000"},
    {"Dmaj7", "xx0222"},
    {"Emaj7", "021100"},
    {"Fmaj7", "xx3210"},
    {"Gmaj7", "320002"},
    {"Amaj7", "x02120"},
    {"Bbmaj7", "x13231"},
    // minor seventh
    {"Cm7", "x35343"},
    {"Dm7", "xx0211"},
    {"Em7", "022030"},
    {"F#m7", "242222"},
    {"Gm7", "353333"},
    {"Am7", "x02010"},
    {"Bm7", "x20202"},
    // sus2
    {"Csus2", "x30013"},
    {"Dsus2", "xx0230"},
    {"Esus2", "024400"},
    {"Asus2", "x02200"},
    // sus4
    {"Csus4", "x33011"},
    {"Dsus4", "xx0233"},
    {"Esus4", "022200"},
    {"Gsus4", "330013"},
    {"Asus4", "x02230"},
    // add9
    {"Cadd9", "x32033"},
    {"Gadd9", "320203"},
    {"Dadd9", "xx0252"},
    {"Eadd9", "024100"},
    // 7sus4
    {"A7sus4", "x02030"},
    {"D7sus4", "xx0213"},
    {"E7sus4", "020200"},
    // power
    {"E5", "022xxx"},
    {"F5", "133xxx"},
    {"G5", "355xxx"},
    {"A5", "x022xx"},
    {"B5", "x244xx"},
    {"C5", "x355xx"},
    {"D5", "xx023x"},
    // sixth
    {"C6", "x32210"},
    {"D6", "xx0202"},
    {"E6", "022120"},
    {"G6", "320000"},
    {"A6", "x02222"},
    {"Am6", "x02212"},
    {"Dm6", "xx0201"},
    {"Em6", "022020"},
    // diminished, augmented
    {"Bdim", "x2343x"},
    {"Cdim7", "x3424x"},
    {"Bm7b5", "x2323x"},
    {"Caug", "x32110"},
    {"Eaug", "032110"},
    // ninth
    {"C9", "x32333"},
    {"E9", "020102"},
    {"A9", "x02423"},
    {"Dm9", "x5355x"},
    {"Am9", "x02413"},
    // slash
    {"C/G", "332010"},
    {"C/E", "032010"},
    {"D/F#", "200232"},
    {"G/B", "x20003"},
    {"Am/G", "302210"},
    {"Am/E", "002210"},
    {"D/A", "x00232"},
    {"F/C", "x33211"},
    {"G/D", "xx0003"},
    {"E/G#", "4x2100"},
}};

// Built on the first call and then shared. Keys come from the parsed symbol and not from the
// written name, so a lookup must use libraryKey too.
const std::unordered_map<std::string, ChordShape>& library() {
    static const std::unordered_map<std::string, ChordShape> map = [] {
        std::unordered_map<std::string, ChordShape> out;
        for (const auto& [name, frets] : rows) {
            auto symbol = ChordSymbol::parse(name);
            auto shape = ChordShape::parse(frets);
            // A row that does not parse is left out without a message, so a mistyped entry shows
            // up only as a chord with no shape.
            if (!symbol || !shape) continue;
            out.emplace(symbol->libraryKey(), std::move(*shape));  // the first row stays
        }
        return out;
    }();
    return map;
}

}  // namespace

std::optional<ChordShape> shape(const ChordSymbol& chord) {
    const auto& map = library();
    if (auto it = map.find(chord.libraryKey()); it != map.end()) return it->second;
    return std::nullopt;
}

std::optional<ChordShape> shape(std::string_view chordName, const Tuning& tuning,
                                std::optional<int> capo) {
    // The fingerings hold for standard tuning alone; on other strings the same frets would sound
    // other notes.
    if (tuning != Tuning::standard()) return std::nullopt;
    auto symbol = ChordSymbol::parse(chordName);
    if (!symbol) return std::nullopt;
    // Reduced first so that no capo value can overflow when negated.
    const int down = -(capo.value_or(0) % 12);
    std::optional<PitchClass> bass;
    // The bass moves with the root to keep the slash chord intact: Ab/C with capo 1 is looked up
    // as G/B and gives x20003.
    if (symbol->bass()) bass = symbol->bass()->transposed(down);
    // The name given is the sounding chord: F with capo 1 finds the E shape, 022100. A capo of 13
    // reduces to 1 and finds the same.
    return shape(ChordSymbol(symbol->root().transposed(down), symbol->quality(), bass));
}

}  // namespace ChordShapeLibrary

}  // namespace cadrillo
