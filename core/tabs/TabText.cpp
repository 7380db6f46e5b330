/*
 * Builds the title line first, then the measures in systems, with the string lines of a system
 * growing side by side beat by beat. Within a beat the cells of the strings have the same width,
 * which keeps the columns aligned; rhythm shows as the number of dashes after the fret.
 */
#include "core/tabs/TabText.h"

#include <algorithm>

#include "core/text/Unicode.h"
#include "core/theory/PitchClass.h"

namespace cadrillo::TabText {

std::string text(const TabPart& part, std::int64_t measuresPerLine) {
    const auto perLine = static_cast<std::size_t>(std::max<std::int64_t>(measuresPerLine, 1));
    const int strings = part.stringCount();

    std::string out = part.title + " (";
    for (std::size_t i = 0; i < part.tuning().notes.size(); ++i) {
        if (i > 0) out += ' ';
        out += PitchClass(part.tuning().notes[i]).name();
    }
    out += ", capo " + std::to_string(part.capo()) + ")\n";
    if (strings < 1 || part.measures.empty()) return out;

    // Labels top line first: string 1 in lower case, the others as named.
    std::vector<std::string> labels;
    for (int s = 1; s <= strings; ++s) {
        const std::string name(PitchClass(*part.openNote(s)).name());
        labels.push_back(s == 1 ? text::asciiLowercased(name) : name);
    }
    std::size_t labelWidth = 0;
    for (const auto& l : labels)
        labelWidth = std::max(labelWidth, l.size());
    for (auto& l : labels)
        l.resize(labelWidth, ' ');

    for (std::size_t first = 0; first < part.measures.size(); first += perLine) {
        const std::size_t end = std::min(first + perLine, part.measures.size());
        std::vector<std::string> lines;
        for (const auto& l : labels)
            lines.push_back(l + "|");
        for (std::size_t m = first; m < end; ++m) {
            for (const auto& beat : part.measures[m].beats) {
                std::size_t digits = 1;
                // The widest fret to be printed sets the width: frets 5 and 12 in one beat give 2
                // digits. Tied notes and notes on strings the part lacks print nothing, so they do
                // not widen the cell.
                for (const auto& n : beat.notes)
                    if (!n.tied && part.hasString(n.string))
                        digits = std::max(digits, std::to_string(n.fret).size());
                const std::int64_t ticks = beat.duration.ticks().value();
                // 480 ticks give 2 dashes and 960 give 4. Below 240 ticks the division would give
                // 0 and neighbouring frets would run together, hence the 1 for short beats.
                const std::size_t dashes = ticks >= 480 ? static_cast<std::size_t>(ticks / 240) : 1;
                for (int s = 1; s <= strings; ++s) {
                    std::string cell;
                    if (const TabNote* n = beat.note(s); n && !n->tied)
                        cell = std::to_string(n->fret);
                    // Fills up short frets, silent strings and tied notes alike: with 2 digits and
                    // 2 dashes, 5 becomes 5--- under 12--.
                    cell.resize(digits + dashes, '-');
                    lines[static_cast<std::size_t>(s - 1)] += cell;
                }
            }
            for (auto& line : lines)
                line += '|';
        }
        for (const auto& line : lines)
            out += line + "\n";
        out += "\n";
    }
    return out;
}

}  // namespace cadrillo::TabText
