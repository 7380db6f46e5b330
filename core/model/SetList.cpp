#include "core/model/SetList.h"

#include <unicode/uchar.h>

#include "core/text/CodePoints.h"
#include "core/text/TextLines.h"
#include "core/text/TrimCodePoints.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

constexpr std::string_view emDashSeparator = " \xE2\x80\x94 ";  // space, U+2014, space

// Carriage returns too: one left before a line feed belongs to the line break (files saved
// with Windows line endings), and a stray one at a line's end is no text of the line.
bool isTrimmed(std::int32_t c) {
    return c == '\t' || c == '\r' || u_charType(c) == U_SPACE_SEPARATOR;
}

// Spaces, tabs, other space separators and carriage returns at both ends.
std::string_view trim(std::string_view s) {
    return text::trimCodePoints(s, isTrimmed);
}

// Text before the first "." is non-empty and wholly numeric characters, and a space
// follows the ".".
bool isNumbered(std::string_view line) {
    auto dot = line.find('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    if (dot + 1 >= line.size() || line[dot + 1] != ' ') return false;
    for (const text::CodePoint c : text::CodePoints(line.substr(0, dot)))
        if (!c.isValid() || u_getNumericValue(c.value) == U_NO_NUMERIC_VALUE) return false;
    return true;
}

SetList::Entry readEntry(std::string_view line) {
    if (line.size() >= 4 && line.starts_with("--") && line.ends_with("--"))
        return SetList::Divider{std::string(trim(line.substr(2, line.size() - 4)))};
    if (isNumbered(line)) {
        std::string_view rest = trim(line.substr(line.find('.') + 1));
        SetListSong song;
        std::string_view titlePart = rest;
        if (auto sep = rest.find(emDashSeparator); sep != std::string_view::npos) {
            song.note = std::string(trim(rest.substr(sep + emDashSeparator.size())));
            titlePart = rest.substr(0, sep);
        }
        if (titlePart.ends_with(']')) {
            if (auto open = titlePart.rfind('['); open != std::string_view::npos) {
                auto inner = titlePart.substr(open + 1, titlePart.size() - open - 2);
                if (auto id = UUID::parse(inner)) {
                    song.id = *id;
                    titlePart = titlePart.substr(0, open);
                }
            }
        }
        song.title = std::string(trim(titlePart));
        return song;
    }
    return SetList::Other{std::string(line)};
}

// The search goes on where the replacement began: a replacement that ends in a space can
// make a new match with what follows it (" — — " holds a second " — " once the first is
// replaced).
std::string replaced(std::string s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at))
        s.replace(at, from.size(), to);
    return s;
}

}  // namespace

SetList SetList::parse(std::string_view text) {
    SetList list;
    // Every piece, the empty one after a final line feed too: a line break is what
    // tells the line endings.
    const std::vector<std::string_view> lines = TextLines::split(text);
    list.layout.endsWithNewline = text.empty() || text.back() == '\n';
    list.layout.carriageReturns = lines.size() > 1 && lines.front().ends_with('\r');

    bool titleTaken = false;  // a "#" line was read, possibly with an empty title
    bool headerOpen = true;
    bool entriesOnly = false;  // a blank line after the title ended the header
    for (std::string_view raw : lines) {
        // Read as the writer writes it, line breaks inside as spaces, so a line keeps its
        // meaning at the next save (a form feed after "2." would make it a song there).
        const std::string spaced = TextLines::lineBreaksAsSpaces(raw);
        std::string_view line = trim(spaced);
        if (entriesOnly) {
            if (!line.empty()) list.entries.push_back(readEntry(line));
            continue;
        }
        // The writer gives an empty title as "# ", which trims to "#": that is the title line
        // too, or the date and place after it would turn into entries after one save.
        if (!titleTaken && list.entries.empty() && (line.starts_with("# ") || line == "#")) {
            list.title = line == "#" ? std::string() : std::string(trim(line.substr(2)));
            titleTaken = true;
            continue;
        }
        if (line.empty()) {
            if (titleTaken) {
                entriesOnly = true;
                headerOpen = false;
            }
            continue;
        }
        if (headerOpen && line.find(':') != std::string_view::npos && !isNumbered(line)) {
            auto colon = line.find(':');
            std::string key = text::lowercased(trim(line.substr(0, colon)));
            std::string value(trim(line.substr(colon + 1)));
            if (key == "date")
                list.date = value;
            else if (key == "place")
                list.place = value;
            else
                list.extraHeader.emplace_back(line);
            continue;
        }
        list.entries.push_back(readEntry(line));
        headerOpen = false;
        entriesOnly = true;
    }
    return list;
}

std::string SetList::text() const {
    // Every field goes out as one trimmed line, the form the reader gives it back in, so
    // reading what was written and writing it again gives the same text.
    auto line = [](std::string_view field) {
        return std::string(trim(TextLines::lineBreaksAsSpaces(field)));
    };
    std::vector<std::string> lines;
    lines.push_back("# " + line(title));
    if (const std::string d = line(date); !d.empty()) lines.push_back("Date: " + d);
    if (const std::string p = line(place); !p.empty()) lines.push_back("Place: " + p);
    for (const auto& h : extraHeader)
        if (std::string header = line(h); !header.empty()) lines.push_back(std::move(header));
    lines.emplace_back();
    const std::size_t header = lines.size();
    int number = 0;
    for (const auto& entry : entries) {
        if (auto* song = std::get_if<SetListSong>(&entry)) {
            std::string t = replaced(replaced(line(song->title), "[", "("), "]", ")");
            t = replaced(std::move(t), emDashSeparator, " - ");
            const std::string note = line(song->note);
            // A title ending in " —" followed by a blank would end where the note begins.
            constexpr std::string_view danglingDash = emDashSeparator.substr(0, 4);
            if ((song->id || !note.empty()) && t.ends_with(danglingDash))
                t.replace(t.size() - danglingDash.size(), danglingDash.size(), " -");
            std::string songLine = std::to_string(++number) + ". " + t;
            if (song->id) songLine += " [" + song->id->text() + "]";
            if (!note.empty()) songLine += std::string(emDashSeparator) + note;
            lines.push_back(std::move(songLine));
        } else if (auto* divider = std::get_if<Divider>(&entry)) {
            lines.push_back("-- " + line(divider->label) + " --");
        } else if (std::string other = line(std::get<Other>(entry).text); !other.empty()) {
            lines.push_back(std::move(other));
        }
    }
    // Without entries the blank line that ends the header is the last line, and it ends
    // with its line break however the file read ended, or it would read back as none.
    const bool endsWithNewline = layout.endsWithNewline || lines.size() == header;
    return TextLines::join(lines, endsWithNewline, layout.carriageReturns ? "\r\n" : "\n");
}

std::vector<SetListSong> SetList::songs() const {
    std::vector<SetListSong> out;
    for (const auto& entry : entries)
        if (auto* song = std::get_if<SetListSong>(&entry)) out.push_back(*song);
    return out;
}

}  // namespace cadrillo
