/*
 * Parses compact groove texts into phrases and fills and keeps the result for the life of the
 * program. The first lookup goes through library(), which runs build() once over every style;
 * later lookups return references into that stored result. Damaged input costs as little as
 * possible: an unreadable hit is skipped within its bar, and a phrase record is dropped only when
 * its header or body fails.
 */
#include "core/drums/GrooveLibrary.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "core/text/Split.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

// Integer parsing in a base: an optional sign, then at least one digit, nothing else.
std::optional<std::int64_t> parseInteger(std::string_view text, int base) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // from_chars accepts a minus itself, so without this test "--5" would read as 5.
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Overflow and trailing characters both fail the whole number.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

// The user-perceived characters (grapheme clusters) of a text; a plain ASCII text
// without carriage returns (every stored text) is taken byte by byte.
std::vector<std::string_view> characters(std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\r';
    });
    if (!plain) return text::graphemes(text);
    std::vector<std::string_view> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out.push_back(text.substr(i, 1));
    return out;
}

// The ASCII byte of a one-byte character, or none.
std::optional<char> ascii(std::string_view character) {
    if (character.size() != 1 || static_cast<unsigned char>(character[0]) >= 0x80)
        return std::nullopt;
    return character[0];
}

// Characters read as one integer field; a character that is not ASCII fails it.
std::optional<std::int64_t> integerField(std::span<const std::string_view> chars, int base) {
    std::string field;
    for (auto c : chars) {
        auto a = ascii(c);
        if (!a) return std::nullopt;
        field += *a;
    }
    return parseInteger(field, base);
}

struct Library {
    GrooveLibrary::PhraseMap phrases;
    GrooveLibrary::FillMap fills;
};

// A function-local static is initialised once even when several threads arrive together, and the
// references handed out stay valid until the program ends.
const Library& library() {
    static const Library built = [] {
        auto [phrases, fills] = GrooveLibrary::build();
        return Library{std::move(phrases), std::move(fills)};
    }();
    return built;
}

template <class Map>
const typename Map::mapped_type& entry(const Map& map, DrummerStyle style) {
    // Gives the lookup something lasting to refer to when the style has no entry.
    static const typename Map::mapped_type empty;
    auto it = map.find(style);
    return it == map.end() ? empty : it->second;
}

}  // namespace

// A header "4060c120" reads as complexity 40, intensity 60, cymbals leading and 120 beats per
// minute; "4060c" leaves the tempo at 0. Extra colons in front are dropped.
std::optional<GroovePhrase> GroovePhrase::parse(std::string_view record) {
    while (!record.empty() && record.front() == ':')
        record.remove_prefix(1);
    const auto colon = record.find(':');
    if (colon == std::string_view::npos || colon + 1 == record.size()) return std::nullopt;
    const auto header = characters(record.substr(0, colon));
    const std::string_view body = record.substr(colon + 1);
    if (header.size() != 5 && header.size() != 8) return std::nullopt;

    GroovePhrase phrase;
    const std::span<const std::string_view> h(header);
    auto complexity = integerField(h.subspan(0, 2), 10);
    auto intensity = integerField(h.subspan(2, 2), 10);
    if (!complexity || !intensity) return std::nullopt;
    phrase.complexity = *complexity;
    phrase.intensity = *intensity;
    // Any letter other than c or t counts as the hi-hat.
    phrase.lead = header[4] == "c"   ? HandLead::cymbals
                  : header[4] == "t" ? HandLead::toms
                                     : HandLead::hiHat;
    // A tempo that doesn't read becomes 0 and doesn't cost the record.
    if (header.size() == 8) phrase.bpm = MeterBPM(integerField(h.subspan(5, 3), 10).value_or(0));

    std::string_view rest = body;
    // Empty pieces are kept as empty bars, so the bars after them hold their place in the phrase.
    while (true) {
        const auto bar = rest.find('|');
        phrase.bars.push_back(GrooveLibrary::parseBar(rest.substr(0, bar)));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return phrase;
}

namespace GrooveLibrary {

const std::map<char, DrumVoice>& voiceLetters() {
    using V = DrumVoice;
    // Case matters: s is the snare, S the side stick.
    static const std::map<char, DrumVoice> letters{
        {'k', V::kick},      {'s', V::snare},   {'S', V::sideStick}, {'P', V::pedalHat},
        {'h', V::closedHat}, {'o', V::openHat}, {'f', V::floorTom},  {'l', V::lowTom},
        {'m', V::midTom},    {'t', V::highTom}, {'c', V::crash},     {'C', V::crash2},
        {'p', V::splash},    {'n', V::china},   {'r', V::ride},      {'b', V::rideBell}};
    return letters;
}

// A group holds the voice letter, one hex digit for the step, two for the velocity and a character
// for the timing. "s464m" is a snare on step 4 at velocity 100, and m (109) gives (109 - 105) / 16
// = 0.25 of a step late; i means no shift. Fewer than five characters left at the end are ignored.
std::vector<GrooveHit> parseBar(std::string_view bar) {
    constexpr std::size_t width = 5;
    const auto chars = characters(bar);
    std::vector<GrooveHit> hits;
    hits.reserve(chars.size() / width);
    for (std::size_t at = 0; at + width <= chars.size(); at += width) {
        const std::span<const std::string_view> group(chars.data() + at, width);
        auto letter = ascii(group[0]);
        auto voice = letter ? voiceLetters().find(*letter) : voiceLetters().end();
        auto step = integerField(group.subspan(1, 1), 16);
        auto velocity = integerField(group.subspan(2, 2), 16);
        auto offset = ascii(group[4]);
        // The loop still moves on by five, so one bad group doesn't shift the reading of the next.
        if (voice == voiceLetters().end() || !step || !velocity || !offset) continue;
        hits.push_back(
            {voice->second, *step, *velocity, (static_cast<double>(*offset) - 105) / 16});
    }
    return hits;
}

std::vector<GroovePhrase> parsePhrases(std::string_view text) {
    std::vector<GroovePhrase> phrases;
    for (auto record : text::splitDroppingEmpty(text, '#'))
        if (auto phrase = GroovePhrase::parse(record)) phrases.push_back(std::move(*phrase));
    return phrases;
}

// A piece without a readable hit still adds an empty bar; grooveFillWrite drops such bars for lack
// of strong hits.
std::vector<FillBar> parseFills(std::string_view text) {
    std::vector<FillBar> fills;
    for (auto bar : text::splitDroppingEmpty(text, '|'))
        fills.push_back(parseBar(bar));
    return fills;
}

// Parses everything anew on each call; library() is what keeps a result. Each style gets an entry,
// even when its texts are empty.
std::pair<PhraseMap, FillMap> build() {
    PhraseMap phraseMap;
    FillMap fillMap;
    for (auto style : DrummerStyles::all) {
        auto [phraseText, fillText] = texts(style);
        phraseMap[style] = parsePhrases(phraseText);
        fillMap[style] = parseFills(fillText);
    }
    return {std::move(phraseMap), std::move(fillMap)};
}

const PhraseMap& phrases() {
    return library().phrases;
}
const FillMap& fills() {
    return library().fills;
}

const std::vector<GroovePhrase>& phrases(DrummerStyle style) {
    return entry(library().phrases, style);
}

const std::vector<FillBar>& fills(DrummerStyle style) {
    return entry(library().fills, style);
}

}  // namespace GrooveLibrary

}  // namespace cadrillo
