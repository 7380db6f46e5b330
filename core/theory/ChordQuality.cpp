/*
 * Supplies the chord types and reads written suffixes into them. The parser first normalises the
 * text, then replaces an alias by its canonical suffix, and last looks that suffix up in the
 * table. Both tables are built once on first use and handed out by reference, so those references
 * stay valid while the program runs.
 */
#include "core/theory/ChordQuality.h"

namespace cadrillo {

// Each row holds suffix, intervals and required tones. Both number lists must stay ascending,
// since hasInterval and the chord namer search them as sorted ranges. Required tones leave out
// what a player may drop: "7" needs 0, 4 and 10, so C E Bb is still C7 without its G. Moving a row
// changes the namer's scores, which subtract a little per row.
const std::vector<ChordQuality>& ChordQuality::all() {
    static const std::vector<ChordQuality> table{
        {"", {0, 4, 7}, {0, 4}},
        {"m", {0, 3, 7}, {0, 3}},
        {"5", {0, 7}, {0, 7}},
        {"sus2", {0, 2, 7}, {0, 2, 7}},
        {"sus4", {0, 5, 7}, {0, 5, 7}},
        {"dim", {0, 3, 6}, {0, 3, 6}},
        {"aug", {0, 4, 8}, {0, 4, 8}},
        {"6", {0, 4, 7, 9}, {0, 4, 9}},
        {"m6", {0, 3, 7, 9}, {0, 3, 9}},
        {"7", {0, 4, 7, 10}, {0, 4, 10}},
        {"maj7", {0, 4, 7, 11}, {0, 4, 11}},
        {"m7", {0, 3, 7, 10}, {0, 3, 10}},
        {"mMaj7", {0, 3, 7, 11}, {0, 3, 11}},
        {"m7b5", {0, 3, 6, 10}, {0, 3, 6, 10}},
        {"dim7", {0, 3, 6, 9}, {0, 3, 6, 9}},
        {"7sus4", {0, 5, 7, 10}, {0, 5, 10}},
        {"add9", {0, 2, 4, 7}, {0, 2, 4}},
        {"madd9", {0, 2, 3, 7}, {0, 2, 3}},
        {"add11", {0, 4, 5, 7}, {0, 4, 5}},
        {"9", {0, 2, 4, 7, 10}, {0, 2, 4, 10}},
        {"maj9", {0, 2, 4, 7, 11}, {0, 2, 4, 11}},
        {"m9", {0, 2, 3, 7, 10}, {0, 2, 3, 10}},
        {"7b9", {0, 1, 4, 7, 10}, {0, 1, 4, 10}},
        {"7#9", {0, 3, 4, 7, 10}, {0, 3, 4, 10}},
        {"maj7#11", {0, 4, 6, 7, 11}, {0, 4, 6, 11}},
        {"11", {0, 2, 4, 5, 7, 10}, {0, 2, 5, 10}},
        {"13", {0, 2, 4, 7, 9, 10}, {0, 4, 9, 10}},
    };
    return table;
}

// The second string of each pair must be a suffix from the quality table, because it is looked up
// there without a further alias step. Case matters: "M7" is maj7, while "m7" is a quality of its
// own.
const std::vector<std::pair<std::string, std::string>>& ChordQuality::aliases() {
    static const std::vector<std::pair<std::string, std::string>> table{
        {"maj", ""},          {"M", ""},          {"major", ""},        {"min", "m"},
        {"-", "m"},           {"minor", "m"},     {"2", "sus2"},        {"sus", "sus4"},
        {"\u00B0", "dim"},    {"+", "aug"},       {"+5", "aug"},        {"#5", "aug"},
        {"min6", "m6"},       {"-6", "m6"},       {"dom7", "7"},        {"M7", "maj7"},
        {"Maj7", "maj7"},     {"ma7", "maj7"},    {"\u0394", "maj7"},   {"\u03947", "maj7"},
        {"min7", "m7"},       {"-7", "m7"},       {"mmaj7", "mMaj7"},   {"mM7", "mMaj7"},
        {"minmaj7", "mMaj7"}, {"-maj7", "mMaj7"}, {"\u00F8", "m7b5"},   {"\u00F87", "m7b5"},
        {"min7b5", "m7b5"},   {"-7b5", "m7b5"},   {"m7-5", "m7b5"},     {"\u00B07", "dim7"},
        {"7sus", "7sus4"},    {"add2", "add9"},   {"madd2", "madd9"},   {"minadd9", "madd9"},
        {"add4", "add11"},    {"M9", "maj9"},     {"Maj9", "maj9"},     {"\u03949", "maj9"},
        {"min9", "m9"},       {"-9", "m9"},       {"M7#11", "maj7#11"}, {"Maj7#11", "maj7#11"},
    };
    return table;
}

std::optional<ChordQuality> ChordQuality::parse(std::string_view suffix) {
    // The music signs stand for the plain letters wherever those are read, as in note names.
    static constexpr std::string_view flatSign = "\u266D", sharpSign = "\u266F";
    // Equal lengths let one skip distance serve both signs in the loop below.
    static_assert(flatSign.size() == sharpSign.size());
    std::string text;
    text.reserve(suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const auto rest = suffix.substr(i);
        if (rest.starts_with(flatSign) || rest.starts_with(sharpSign)) {
            text += rest.starts_with(flatSign) ? 'b' : '#';
            // The loop's own increment steps over the sign's last byte.
            i += flatSign.size() - 1;
            continue;
        }
        const char c = suffix[i];
        // Dropping these makes "7(b9)" match "7b9".
        if (c != '(' && c != ')' && c != ' ') text += c;
    }
    for (const auto& [alias, canonical] : aliases())
        if (alias == text) {
            // One replacement only, as the text has now changed and must not be compared with
            // later aliases. "M7" with a sharp sign and 11 has by now become "M7#11", and turns
            // into "maj7#11" here.
            text = canonical;
            break;
        }
    // An empty text matches the first row, the major triad.
    for (const auto& quality : all())
        if (quality.suffix == text) return quality;
    return std::nullopt;
}

}  // namespace cadrillo
