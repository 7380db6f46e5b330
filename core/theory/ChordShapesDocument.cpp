/*
 * Reads Markdown text into a list of typed lines, edits that list and writes it back. Parsing
 * tries each line as the tuning line, then the capo line, then a chord bullet, and keeps it as
 * plain text when none fits. An entry carries its source line until an edit drops it, and writing
 * prefers that source, so a changed entry is rebuilt from its fields while its neighbours stay as
 * read. The tuning and capo fields repeat what their first lines say, so the setters change field
 * and line together.
 */
#include "core/theory/ChordShapesDocument.h"

#include <algorithm>

#include "core/text/TextLines.h"
#include "core/theory/ChordSymbol.h"

namespace cadrillo {

namespace {

// The carriage return is left out on purpose of trimming: bodyOf and entryLine take it off the end
// first.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

std::string_view trimBlank(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Narrower than trimBlank: form feeds and vertical tabs at the ends stay part of a chord name.
std::string_view trimSpacesAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string_view bodyOf(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// "Key:" with a capital or small first letter after optional white space; the rest after
// the colon, or none.
std::optional<std::string_view> afterKey(std::string_view body, std::string_view key) {
    body = trimBlank(body);
    // The extra character is the colon. This check also keeps body[0] and body[key.size()] below
    // in range.
    if (body.size() < key.size() + 1) return std::nullopt;
    char first = body[0];
    // The small letter is computed from key[0], so the key must start with an ASCII capital.
    // "capo:" matches, while "CAPO:" and "Capo :" do not.
    if (first != key[0] && first != static_cast<char>(key[0] - 'A' + 'a')) return std::nullopt;
    if (body.substr(1, key.size() - 1) != key.substr(1) || body[key.size()] != ':')
        return std::nullopt;
    return body.substr(key.size() + 1);
}

// A tuning that cannot be read gives none, so the line stays as other text and a later tuning line
// can still count.
std::optional<Tuning> tuningLine(std::string_view body) {
    auto value = afterKey(body, "Tuning");
    if (!value) return std::nullopt;
    auto v = trimBlank(*value);
    if (v.empty()) return std::nullopt;
    return Tuning::parse(v);
}

std::optional<int> capoLine(std::string_view body) {
    auto value = afterKey(body, "Capo");
    if (!value) return std::nullopt;
    auto v = trimBlank(*value);
    // Two characters at most keep n at 99 or less, so the sum cannot overflow. "07" reads as 7;
    // "25" is refused here, not clamped as in setCapoLine.
    if (v.empty() || v.size() > 2) return std::nullopt;
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > ChordShapesDocument::maxCapo) return std::nullopt;
    return n;
}

// Cuts the line into indent, bullet and the rest. "  -  Am: x02210" gives an indent of two spaces,
// the bullet "-  ", the name "Am" and a shape.
std::optional<ChordShapesDocument::Entry> entryLine(std::string_view line) {
    ChordShapesDocument::Entry e;
    std::string_view body = line;
    if (!body.empty() && body.back() == '\r') {
        e.lineEnding = "\r";
        body.remove_suffix(1);
    }
    std::size_t i = 0;
    while (i < body.size() && isBlank(body[i]))
        ++i;
    if (i >= body.size() || (body[i] != '-' && body[i] != '*' && body[i] != '+'))
        return std::nullopt;
    std::size_t j = i + 1;
    while (j < body.size() && body[j] == ' ')
        ++j;
    // At least one space must follow the bullet character, so "---" and "-Am" are not entries.
    if (j == i + 1) return std::nullopt;
    std::string_view rest = body.substr(j);
    // A task-list item belongs to the checklist, not here.
    if (rest.size() >= 3 && rest[0] == '[' &&
        (rest[1] == ' ' || rest[1] == 'x' || rest[1] == 'X') && rest[2] == ']')
        return std::nullopt;
    std::string_view name = trimSpacesAndTabs(rest);
    // The first colon splits the line only when a shape follows it. "Am: see bridge" stays whole
    // as a name without a shape.
    if (auto colon = rest.find(':'); colon != std::string_view::npos) {
        if (auto shape = ChordShape::parse(rest.substr(colon + 1))) {
            e.shape = std::move(*shape);
            name = trimSpacesAndTabs(rest.substr(0, colon));
        }
    }
    if (name.empty()) return std::nullopt;
    e.id = UUID::random();
    e.name = std::string(name);
    e.indent = std::string(body.substr(0, i));
    e.bullet = std::string(body.substr(i, j - i));
    // Holds the full line, carriage return included; lineEnding serves only when the entry is
    // rebuilt.
    e.original = std::string(line);
    return e;
}

// A rebuilt entry takes the spaced fret form: bullet "* ", name "Am" and frets x02210 give "* Am:
// x 0 2 2 1 0".
std::string entryText(const ChordShapesDocument::Entry& e) {
    if (e.original) return *e.original;
    std::string out = e.indent + e.bullet + e.name;
    if (e.shape) out += ": " + e.shape->text();
    return out + e.lineEnding;
}

// Line breaks become spaces, colons go, spaces and tabs are trimmed; "?" when nothing is left.
std::string cleanedName(std::string_view name) {
    // A colon or line break inside a name would make entryLine split the written line in another
    // place when it is read again. " A:\r\nm " becomes "A m".
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '\r' && i + 1 < name.size() && name[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (c == '\r' || c == '\n') {
            out += ' ';
        } else if (c != ':') {
            out += c;
        }
    }
    std::string trimmed(trimSpacesAndTabs(out));
    // entryLine refuses an empty name, so the placeholder keeps the written line readable as an
    // entry.
    return trimmed.empty() ? "?" : trimmed;
}

// Signed result, -1 when no line of this kind exists; callers test the sign before they use it as
// an index.
template <class Kind>
std::ptrdiff_t firstIndex(const std::vector<ChordShapesDocument::Line>& lines) {
    auto it = std::find_if(lines.begin(), lines.end(),
                           [](const auto& l) { return std::holds_alternative<Kind>(l); });
    return it == lines.end() ? -1 : it - lines.begin();
}

template <class Kind>
std::ptrdiff_t lastIndex(const std::vector<ChordShapesDocument::Line>& lines) {
    for (auto i = static_cast<std::ptrdiff_t>(lines.size()) - 1; i >= 0; --i)
        if (std::holds_alternative<Kind>(lines[static_cast<std::size_t>(i)])) return i;
    return -1;
}

std::ptrdiff_t entryIndex(const std::vector<ChordShapesDocument::Line>& lines, const UUID& id) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (auto* e = std::get_if<ChordShapesDocument::Entry>(&lines[i]); e && e->id == id)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

}  // namespace

ChordShapesDocument ChordShapesDocument::parse(std::string_view text) {
    ChordShapesDocument doc;
    auto [pieces, endsWithNewline] = TextLines::read(text);
    doc.endsWithNewline = endsWithNewline;
    // Only the first valid line of each kind sets its field. A second "Capo: 3" has no bullet and
    // is kept as other text.
    bool haveTuning = false, haveCapo = false;
    for (auto piece : pieces) {
        auto body = bodyOf(piece);
        if (!haveTuning) {
            if (auto t = tuningLine(body)) {
                doc.tuning = std::move(*t);
                doc.lines.emplace_back(TuningLine{std::string(piece)});
                haveTuning = true;
                continue;
            }
        }
        if (!haveCapo) {
            if (auto c = capoLine(body)) {
                doc.capo = *c;
                doc.lines.emplace_back(CapoLine{std::string(piece)});
                haveCapo = true;
                continue;
            }
        }
        // Gets the piece with its carriage return, not body, because entryLine has to remember the
        // line ending.
        if (auto e = entryLine(piece))
            doc.lines.emplace_back(std::move(*e));
        else
            doc.lines.emplace_back(Other{std::string(piece)});
    }
    return doc;
}

std::string ChordShapesDocument::text() const {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& line : lines)
        std::visit(
            [&](const auto& l) {
                // Entries go through entryText; the other kinds all have a text member, which a
                // new kind of line would need too.
                if constexpr (std::is_same_v<std::decay_t<decltype(l)>, Entry>)
                    out.push_back(entryText(l));
                else
                    out.push_back(l.text);
            },
            line);
    return TextLines::join(out, endsWithNewline);
}

ChordShapesDocument ChordShapesDocument::templateDocument() {
    ChordShapesDocument doc;
    // Written straight into lines without parsing, so these texts must agree with the default
    // tuning and capo fields.
    doc.lines = {TuningLine{"Tuning: " + Tuning::standard().text()}, CapoLine{"Capo: 0"},
                 Other{""}};
    return doc;
}

std::vector<ChordShapesDocument::Entry> ChordShapesDocument::entries() const {
    std::vector<Entry> out;
    for (const auto& l : lines)
        if (auto* e = std::get_if<Entry>(&l)) out.push_back(*e);
    return out;
}

void ChordShapesDocument::setTuning(const Tuning& newTuning) {
    tuning = newTuning;
    Line line = TuningLine{"Tuning: " + tuning.text()};
    if (auto i = firstIndex<TuningLine>(lines); i >= 0)
        lines[static_cast<std::size_t>(i)] = std::move(line);
    else
        lines.insert(lines.begin(), std::move(line));
}

// Chord names stay as they are. A missing capo line goes right below the tuning line, or to the
// top when there is none either.
void ChordShapesDocument::setCapoLine(int newCapo) {
    capo = std::clamp(newCapo, 0, maxCapo);
    Line line = CapoLine{"Capo: " + std::to_string(capo)};
    if (auto i = firstIndex<CapoLine>(lines); i >= 0)
        lines[static_cast<std::size_t>(i)] = std::move(line);
    else if (auto t = firstIndex<TuningLine>(lines); t >= 0)
        lines.insert(lines.begin() + t + 1, std::move(line));
    else
        lines.insert(lines.begin(), std::move(line));
}

void ChordShapesDocument::setCapo(int newCapo, bool transpose) {
    const int old = capo;
    setCapoLine(newCapo);
    // Measured after clamping: from capo 20, a request for 30 stops at 24 and moves the names by
    // 4, not 10.
    const int d = capo - old;
    if (!transpose || d == 0) return;
    for (auto& l : lines) {
        auto* e = std::get_if<Entry>(&l);
        if (!e) continue;
        auto chord = ChordSymbol::parse(e->name);
        if (!chord) continue;
        // Shapes keep their frets, since these count from the capo. With the capo raised by 2, an
        // entry "Am" is renamed "Bm".
        e->name = chord->transposed(d).description();
        // Without this, entryText would write the old line and the new name would be lost.
        e->original.reset();
    }
}

UUID ChordShapesDocument::addEntry(std::string_view name, std::optional<ChordShape> shape) {
    Entry e;
    e.id = UUID::random();
    e.name = cleanedName(name);
    e.shape = std::move(shape);
    // Copied before e is moved into lines.
    const UUID id = e.id;
    auto last = lastIndex<Entry>(lines);
    if (last < 0) {
        // A blank line between the capo line and the first entry.
        if (!lines.empty() && std::holds_alternative<CapoLine>(lines.back()))
            lines.emplace_back(Other{""});
        lines.emplace_back(std::move(e));
    } else {
        // Right after the last entry and not at the end of the document, so closing text stays
        // below the chords.
        lines.insert(lines.begin() + last + 1, Line(std::move(e)));
    }
    return id;
}

void ChordShapesDocument::updateEntry(const UUID& id, std::string_view name,
                                      std::optional<ChordShape> shape) {
    auto i = entryIndex(lines, id);
    if (i < 0) return;
    auto& e = std::get<Entry>(lines[static_cast<std::size_t>(i)]);
    std::string cleaned = cleanedName(name);
    // Returning early keeps the source line, so saving unchanged values does not turn "x02210"
    // into "x 0 2 2 1 0".
    if (cleaned == e.name && shape == e.shape) return;
    e.name = std::move(cleaned);
    e.shape = std::move(shape);
    e.original.reset();
}

void ChordShapesDocument::removeEntry(const UUID& id) {
    if (auto i = entryIndex(lines, id); i >= 0) lines.erase(lines.begin() + i);
}

void ChordShapesDocument::moveEntry(const UUID& id, std::optional<UUID> before) {
    // Once the line is taken out, its own id could no longer be found and the entry would go to
    // the end.
    if (before == id) return;
    auto from = entryIndex(lines, id);
    if (from < 0) return;
    Line moving = std::move(lines[static_cast<std::size_t>(from)]);
    lines.erase(lines.begin() + from);
    // Looked up after the erase, because later indexes shift down. Moving A before C in A, B, C
    // finds C at 1 and gives B, A, C.
    auto target = before ? entryIndex(lines, *before) : -1;
    if (target >= 0) {
        lines.insert(lines.begin() + target, std::move(moving));
        return;
    }
    auto last = lastIndex<Entry>(lines);
    // When no other entry is left, the line returns to its old index.
    lines.insert(lines.begin() + (last >= 0 ? last + 1 : from), std::move(moving));
}

std::string tuningAndCapoCaption(const ChordShapesDocument& document, bool nameDefaults) {
    std::vector<std::string> parts;
    // With both values at their defaults and nameDefaults off, no part is added and the caption is
    // empty.
    if (document.tuning == Tuning::standard()) {
        if (nameDefaults) parts.emplace_back("Standard tuning");
    } else if (const auto* preset = document.tuning.preset()) {
        parts.push_back(preset->name);
    } else {
        parts.push_back(document.tuning.text());
    }
    if (document.capo >= 1)
        parts.push_back("Capo " + std::to_string(document.capo));
    else if (nameDefaults)
        parts.emplace_back("No capo");
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += " \xC2\xB7 ";  // middle dot
        out += parts[i];
    }
    return out;
}

std::optional<std::string> capoShapeName(std::string_view chordName, int capo) {
    if (capo <= 0) return std::nullopt;
    auto chord = ChordSymbol::parse(chordName);
    if (!chord) return std::nullopt;
    // Fingering sits below the sound by the capo's frets: capo 2 and a sounding "Bm" give "Am".
    return chord->transposed(-capo).description();
}

}  // namespace cadrillo
