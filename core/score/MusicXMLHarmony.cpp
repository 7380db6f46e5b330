#include "core/score/MusicXMLHarmony.h"

#include <optional>

#include "core/text/Unicode.h"
#include "core/theory/ChordSymbol.h"

namespace cadrillo {

namespace {

struct Step {
    char letter = 'C';
    int alter = 0;
};

// The first character upper-cased must be a note letter; each later "#" or "♯" raises
// it, each "b" or "♭" lowers it, anything else is ignored.
std::optional<Step> noteStep(std::string_view name) {
    const auto characters = text::graphemes(name);
    if (characters.empty()) return std::nullopt;
    const std::string first = text::uppercased(characters.front());
    if (first.size() != 1 || std::string_view("CDEFGAB").find(first[0]) == std::string_view::npos)
        return std::nullopt;
    Step out{first[0], 0};
    for (std::size_t i = 1; i < characters.size(); ++i) {
        const auto c = characters[i];
        if (c == "#" || c == "\u266F") ++out.alter;
        if (c == "b" || c == "\u266D") --out.alter;
    }
    return out;
}

void appendStep(std::string& out, std::string_view element, const Step& step) {
    out += "<";
    out += element;
    out += "-step>";
    out += step.letter;
    out += "</";
    out += element;
    out += "-step>";
    if (step.alter != 0) {
        out += "<";
        out += element;
        out += "-alter>" + std::to_string(step.alter) + "</";
        out += element;
        out += "-alter>";
    }
}

}  // namespace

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

std::string MusicXMLExport::escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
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
            default:
                out += c;
        }
    }
    return out;
}

std::string MusicXMLExport::harmony(std::string_view name, std::string_view trailing) {
    const auto chord = ChordSymbol::parse(name);
    const auto root = chord ? noteStep(chord->rootName()) : std::nullopt;
    if (!root)
        return "<harmony><root><root-step text=\"\">C</root-step></root><kind text=\"" +
               escaped(name) + "\">none</kind>" + std::string(trailing) + "</harmony>";
    const std::string& suffix = chord->quality().suffix;
    const auto kind = chordKinds().find(suffix);
    std::string out = "<harmony><root>";
    appendStep(out, "root", *root);
    out += "</root><kind text=\"" + escaped(suffix) + "\">" +
           (kind == chordKinds().end() ? std::string("other") : kind->second) + "</kind>";
    if (const auto bass = chord->bassName() ? noteStep(*chord->bassName()) : std::nullopt) {
        out += "<bass>";
        appendStep(out, "bass", *bass);
        out += "</bass>";
    }
    out += trailing;
    out += "</harmony>";
    return out;
}

}  // namespace cadrillo
