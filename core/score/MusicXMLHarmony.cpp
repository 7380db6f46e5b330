
/*
 * Builds the chord and text pieces of a MusicXML document as strings. A chord name is parsed, its
 * root and optional bass are each split into a letter and an alteration, and its quality suffix is
 * looked up in a fixed table. Chord text bound for an attribute is escaped on the way.
 */
#include "core/score/MusicXMLExport.h"
#include "core/text/UTF8.h"
#include "core/text/Unicode.h"
#include "core/theory/ChordSymbol.h"

namespace cadrillo {

// Built once on first use and then shared. Lookup is exact and case-sensitive, so keys must match
// the suffixes ChordSymbol gives.
const std::map<std::string, std::string>& MusicXMLExport::chordKinds() {
    static const std::map<std::string, std::string> kinds{
        {"", "major"},
        {"m", "minor"},
        {"7", "dominant"},
        {"maj7", "major-seventh"},
        {"m7", "minor-seventh"},
        {"dim", "diminished"},
        {"dim7", "diminished-seventh"},
        {"aug", "augmented"},
        {"sus4", "suspended-fourth"},
        {"sus2", "suspended-second"},
        {"5", "power"},
        {"6", "major-sixth"},
        {"m6", "minor-sixth"},
        {"m7b5", "half-diminished"},
        {"mMaj7", "major-minor"},
        {"9", "dominant-ninth"},
        {"maj9", "major-ninth"},
        {"m9", "minor-ninth"},
    };
    return kinds;
}

// One pass over the input, so the ampersand of an entity just written is not escaped again.
std::string MusicXMLExport::escaped(std::string_view text) {
    // Bytes that are not UTF-8 would make the whole document unreadable: each such
    // sequence becomes U+FFFD first.
    const std::string wellFormed = text::wellFormedUTF8(text);
    std::string out;
    out.reserve(wellFormed.size());
    for (std::size_t i = 0; i < wellFormed.size(); ++i) {
        const char c = wellFormed[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\t':
            case '\n':
            case '\r':
                out += c;
                break;
            default:
                // XML 1.0 has no way to hold the other control characters, nor U+FFFE
                // and U+FFFF (EF BF BE, EF BF BF), not even as references.
                if (static_cast<unsigned char>(c) < 0x20) break;
                // On the last byte i + 1 equals the size, which compare accepts as an empty range
                // and finds unequal.
                if (c == '\xEF' && wellFormed.compare(i + 1, 1, "\xBF") == 0 &&
                    i + 2 < wellFormed.size() &&
                    (wellFormed[i + 2] == '\xBE' || wellFormed[i + 2] == '\xBF')) {
                    // Lands on the third byte; the loop's increment then passes the whole
                    // character.
                    i += 2;
                    break;
                }
                out += c;
        }
    }
    return out;
}

std::optional<MusicXMLExport::NoteStep> MusicXMLExport::noteStep(std::string_view name) {
    const auto characters = text::graphemes(name);
    if (characters.empty()) return std::nullopt;
    const std::string first = text::uppercased(characters.front());
    // The size test refuses letters with a combining mark and non-ASCII characters, which take
    // more than one byte.
    if (first.size() != 1 || std::string_view("CDEFGAB").find(first[0]) == std::string_view::npos)
        return std::nullopt;
    NoteStep out{first[0], 0};
    // Starts after the letter, so "bb" is B with alteration -1 and "F##" is F with 2.
    for (std::size_t i = 1; i < characters.size(); ++i) {
        const auto c = characters[i];
        if (c == "#" || c == "♯") ++out.alter;
        if (c == "b" || c == "♭") --out.alter;
    }
    return out;
}

std::string MusicXMLExport::harmony(std::string_view name, std::string_view trailing) {
    const auto chord = ChordSymbol::parse(name);
    // A chord that parses but whose root noteStep refuses takes the same fallback as an unparsed
    // name.
    const auto root = chord ? noteStep(chord->rootName()) : std::nullopt;
    if (!root) {
        return "<harmony><root><root-step text=\"\">C</root-step></root><kind text=\"" +
               escaped(name) + "\">none</kind>" + std::string(trailing) + "</harmony>";
    }
    const std::string& suffix = chord->quality().suffix;
    const auto kind = chordKinds().find(suffix);
    std::string out = "<harmony><root><root-step>";
    out += root->step;
    out += "</root-step>";
    if (root->alter != 0) out += "<root-alter>" + std::to_string(root->alter) + "</root-alter>";
    // The suffix stays as the displayed text even when the kind is "other", so an unlisted quality
    // remains readable.
    out += "</root><kind text=\"" + escaped(suffix) + "\">" +
           (kind == chordKinds().end() ? std::string("other") : kind->second) + "</kind>";
    // A bass that noteStep refuses is left out; the rest of the chord still stands.
    if (const auto bass = chord->bassName() ? noteStep(*chord->bassName()) : std::nullopt) {
        out += "<bass><bass-step>";
        out += bass->step;
        out += "</bass-step>";
        if (bass->alter != 0) out += "<bass-alter>" + std::to_string(bass->alter) + "</bass-alter>";
        out += "</bass>";
    }
    // Goes in unescaped, so it must already be finished XML.
    out += trailing;
    out += "</harmony>";
    return out;
}

}  // namespace cadrillo
