/*
 * Supplies the one-bar patterns a drum part can choose from and joins them with the kick and snare
 * lists. Patterns are written as text grouped by beat and stripped when an option is made, so a
 * stored line holds one character per step. A request goes through options(), which picks the list
 * for the piece and style and, for kick and snare, hi-hat and cymbals, one of two sets by
 * generator. Those sets are built together on the first request and only read afterwards. An
 * option's position is its identity, so moving an entry makes a stored index play something else.
 */
#include "core/drums/DrummerBook.h"

#include <array>

namespace cadrillo {

// A given extra is stored without a length check, so it has to be written with as many steps as
// main for one step index to fit both.
DrumLine DrumLine::fromGroups(DrumVoice voice, std::string_view main, std::string_view extra) {
    DrumLine line{voice, DrummerBook::stripGroups(main), DrummerBook::stripGroups(extra)};
    // Measured after stripping: the raw "x---|----|x---|----" has 19 characters, but its line has
    // 16 steps and needs 16 dashes.
    if (line.extra.empty()) line.extra.assign(line.main.size(), '-');
    return line;
}

// Strips only the open line. The lines are taken as they are, so they must already have passed
// through fromGroups.
PieceOption PieceOption::make(std::string name, std::vector<DrumLine> lines,
                              std::string_view openLine, std::int64_t openEvery) {
    return {std::move(name), std::move(lines), DrummerBook::stripGroups(openLine), openEvery};
}

namespace DrummerBook {

namespace {

using V = DrumVoice;

PieceOption one(std::string name, V voice, std::string_view main, std::string_view extra = {},
                std::string_view openLine = {}, std::int64_t openEvery = 0) {
    return PieceOption::make(std::move(name), {DrumLine::fromGroups(voice, main, extra)}, openLine,
                             openEvery);
}

// Takes extra last, unlike one(), because more hats have an open line than optional hits. Swapping
// the two texts would still compile.
PieceOption hat(std::string name, std::string_view main, std::string_view openLine = {},
                std::int64_t openEvery = 0, std::string_view extra = {}) {
    return one(std::move(name), V::closedHat, main, extra, openLine, openEvery);
}

// The hi-hat options, each given once; the style lists pick from them.
namespace hats {
// Shares its name with the driven and triplet versions below; no style list holds two of them, so
// the name stays unique within a list.
PieceOption quarters() {
    return hat("Quarters", "X---|x---|X---|x---");
}
PieceOption quartersDriven() {
    return hat("Quarters", "X---|X---|X---|X---");
}
PieceOption quartersTriplet() {
    return hat("Quarters", "X--|x--|X--|x--");
}
// The open line marks step 14 counted from 0, the second half of beat four, in every 4th bar. Main
// has a hit there too, as it does under every open line in this namespace.
PieceOption eighths() {
    return hat("8ths", "X-x-|x-x-|X-x-|x-x-", "----|----|----|--x-", 4);
}
// Accents fall on the second half of each beat (steps 2, 6, 10, 14) instead of on the beat.
PieceOption lift() {
    return hat("Lift", "x-X-|x-X-|x-X-|x-X-", "----|----|----|--x-", 2);
}
// Same steps as lift() under another name, for other styles. A change to one does not reach the
// other.
PieceOption lazyEighths() {
    return hat("Lazy 8ths", "x-X-|x-X-|x-X-|x-X-", "----|----|----|--x-", 2);
}
PieceOption openOnTwoAnd() {
    return hat("Open on 2&", "X-x-|x-x-|X-x-|x-x-", "----|--x-|----|----", 2);
}
// Main is the plain 8ths line; the sixteenths between are only optional hits, on the odd steps
// that main leaves empty.
PieceOption sixteenths() {
    return hat("16ths", "X-x-|x-x-|X-x-|x-x-", "----|----|----|--x-", 4, "-x-x|-x-x|-x-x|-x-x");
}
PieceOption busySixteenths() {
    return hat("Busy 16ths", "Xxxx|xxxx|Xxxx|xxxx", "----|----|----|--x-", 2);
}
PieceOption funkySixteenths() {
    return hat("Funky 16ths", "X-xx|x-xX|X-xx|x-xx", "----|--x-|----|----", 4);
}
// The "o" hits are open in every bar, so no open line or bar count is needed.
PieceOption offbeats() {
    return hat("Offbeats", "--o-|--o-|--o-|--o-");
}
PieceOption offbeatsAndSixteenths() {
    return hat("Offbeats & 16ths", "Xxox|xxox|Xxox|xxox");
}
PieceOption drivingEighths() {
    return hat("Driving 8ths", "X-X-|X-X-|X-X-|X-X-", "----|----|----|--x-", 4);
}
PieceOption openEighths() {
    return hat("Open 8ths", "X-x-|x-x-|X-x-|x-x-", "----|--x-|----|--x-", 2);
}
PieceOption shuffle() {
    return hat("Shuffle", "X-x|x-x|X-x|x-x", "---|---|---|--x", 4);
}
// Adds the middle triplet of each beat as an optional hit, which shuffle() leaves out.
PieceOption shuffleLofi() {
    return hat("Shuffle", "X-x|x-x|X-x|x-x", "---|---|---|--x", 4, "-x-|-x-|-x-|-x-");
}
PieceOption skip() {
    return hat("Skip", "X--|x-x|X--|x-x", "---|---|---|--x", 2);
}
PieceOption triplets() {
    return hat("Triplets", "Xxx|xxx|Xxx|xxx", "---|---|---|--x", 4);
}
}  // namespace hats

// The 13 rows are addressed by the style's enum value, so a further style needs a larger array
// here.
struct Lists {
    // Indexed by style, first set and revised set.
    std::array<std::array<std::vector<PieceOption>, 2>, 13> kickSnare;
    // In the straight styles the revised set has one more entry than the first.
    std::array<std::array<std::vector<PieceOption>, 2>, 13> hiHat;
    std::array<std::array<std::vector<PieceOption>, 2>, 13> cymbals;
};

// The static is filled once, on the first call, and never changed, so references into it stay
// valid for the rest of the program.
const Lists& lists() {
    static const Lists built = [] {
        Lists l;
        for (auto style : DrummerStyles::all) {
            const auto i = static_cast<std::size_t>(style);
            const bool straight = !isTripletStyle(style);
            l.kickSnare[i][0] = kickSnareOptions(style);
            // Reads the first set stored just above, so the order of these two statements matters.
            // A style without a revised list gets a copy of its first one.
            l.kickSnare[i][1] = revisedKickSnareOptions(style).value_or(l.kickSnare[i][0]);
            l.hiHat[i][0] = l.hiHat[i][1] = hiHatOptions(style);
            l.cymbals[i][0] = l.cymbals[i][1] = cymbalOptions(style);
            // The syncopated line has 16 steps and would not fit a 12-step bar. It is appended so
            // that earlier indexes keep their meaning: in rock, hats 0 to 5 are unchanged and it
            // becomes 6.
            if (straight) {
                l.hiHat[i][1].push_back(syncopatedOption(V::closedHat, true));
                l.cymbals[i][1].push_back(syncopatedOption(V::ride, false));
            }
        }
        return l;
    }();
    return built;
}

}  // namespace

// The list functions must agree with this answer: a style named here needs 12-step lines, any
// other style 16-step ones.
bool isTripletStyle(DrummerStyle style) {
    return style == DrummerStyle::jazz || style == DrummerStyle::brushes ||
           style == DrummerStyle::lofi;
}

// Returns a reference into static storage, so callers need not copy. The generator has no effect
// on toms and percussion, which have one set.
const std::vector<PieceOption>& options(DrummerPiece piece, DrummerStyle style,
                                        std::int64_t generator) {
    const auto i = static_cast<std::size_t>(style);
    const std::size_t set = generator >= 3 ? 1 : 0;
    switch (piece) {
        case DrummerPiece::kickSnare:
            return lists().kickSnare[i][set];
        case DrummerPiece::hiHat:
            return lists().hiHat[i][set];
        case DrummerPiece::cymbals:
            return lists().cymbals[i][set];
        case DrummerPiece::toms:
            return tomOptions(isTripletStyle(style));
        case DrummerPiece::percussion:
            return percussionOptions(isTripletStyle(style));
    }
    // Reached only by a value outside the enumerators; the reference still has to point at a real
    // list.
    return percussionOptions(false);
}

std::vector<PieceOption> hiHatOptions(DrummerStyle style) {
    using namespace hats;
    // The three triplet styles must pick only 12-step hats. Lo-fi differs from jazz and brushes
    // just in its shuffle, which has optional hits.
    switch (style) {
        case DrummerStyle::rock:
        case DrummerStyle::indie:
        case DrummerStyle::pop:
        case DrummerStyle::mathRock:
            return {quarters(), eighths(), lift(), openOnTwoAnd(), sixteenths(), busySixteenths()};
        case DrummerStyle::dance:
            return {offbeats(), eighths(), offbeatsAndSixteenths(), sixteenths(), busySixteenths()};
        case DrummerStyle::funk:
        case DrummerStyle::rnb:
        case DrummerStyle::hipHop:
            return {quarters(),   eighths(),         lazyEighths(),
                    sixteenths(), funkySixteenths(), busySixteenths()};
        case DrummerStyle::jazz:
        case DrummerStyle::brushes:
            return {quartersTriplet(), shuffle(), skip(), triplets()};
        case DrummerStyle::lofi:
            return {quartersTriplet(), shuffleLofi(), skip(), triplets()};
        case DrummerStyle::punk:
        case DrummerStyle::heavy:
            return {quartersDriven(), drivingEighths(), eighths(), openEighths(), sixteenths()};
    }
    return {};
}

std::vector<PieceOption> cymbalOptions(DrummerStyle style) {
    // Feathered Spang has the main line of Spang-a-Lang plus optional hits on steps 2 and 8, where
    // that line is silent.
    if (isTripletStyle(style))
        return {one("Quarters", V::ride, "X--|x--|X--|x--"),
                one("Spang-a-Lang", V::ride, "X--|x-x|X--|x-x"),
                one("Feathered Spang", V::ride, "X--|x-x|X--|x-x", "--x|---|--x|---"),
                one("Triplets", V::ride, "Xxx|x-x|Xxx|x-x")};
    return {one("Quarters", V::ride, "X---|x---|X---|x---"),
            one("8ths", V::ride, "X-x-|x-x-|X-x-|x-x-"),
            one("Upbeats", V::ride, "x-X-|x-X-|x-X-|x-X-"),
            one("8ths & 16ths", V::ride, "X-x-|x-xx|X-x-|x-xx"),
            one("Driving Quarters", V::ride, "X---|X---|X---|X---")};
}

// Hits steps 0, 3, 6, 8, 11 and 14, so each half bar divides 3, 3, 2. The open line suits only the
// hat; the ride is made without it.
PieceOption syncopatedOption(DrumVoice voice, bool withOpenLine) {
    if (withOpenLine)
        return one("Syncopated", voice, "X--x|--x-|X--x|--x-", {}, "----|----|----|--x-", 2);
    return one("Syncopated", voice, "X--x|--x-|X--x|--x-");
}

// Both lists have four entries, so an index stays in range when the style changes between straight
// and triplet.
const std::vector<PieceOption>& tomOptions(bool triplet) {
    static const std::vector<PieceOption> straightList{
        one("Quarters", V::floorTom, "X---|x---|X---|x---"),
        one("8ths", V::floorTom, "X-x-|x-x-|X-x-|x-x-"),
        one("Tribal", V::floorTom, "X-xx|x-x-|X-xx|x-x-"),
        one("16ths", V::floorTom, "Xxxx|xxxx|Xxxx|xxxx")};
    static const std::vector<PieceOption> tripletList{
        one("Quarters", V::floorTom, "X--|x--|X--|x--"),
        one("Shuffle", V::floorTom, "X-x|x-x|X-x|x-x"),
        one("Rolling", V::floorTom, "Xxx|x-x|Xxx|x-x"),
        one("Triplets", V::floorTom, "Xxx|xxx|Xxx|xxx")};
    return triplet ? tripletList : straightList;
}

// Entry 0 is the silent option in both lists. Names shared with percussionOption() do not promise
// equal steps: Shaker 16ths accents every beat here, but only beats one and three there.
const std::vector<PieceOption>& percussionOptions(bool triplet) {
    static const std::vector<PieceOption> straightList{
        noneOption(),
        one("Tambourine on 2 & 4", V::tambourine, "----|x---|----|x---"),
        one("Tambourine 8ths", V::tambourine, "x-x-|x-x-|x-x-|x-x-"),
        one("Shaker 16ths", V::shaker, "Xxxx|Xxxx|Xxxx|Xxxx"),
        one("Clap with the Snare", V::clap, "----|x---|----|x---"),
        one("Cowbell Quarters", V::cowbell, "x---|x---|x---|x---")};
    static const std::vector<PieceOption> tripletList{
        noneOption(),
        one("Tambourine on 2 & 4", V::tambourine, "---|x--|---|x--"),
        one("Tambourine Shuffle", V::tambourine, "x-x|x-x|x-x|x-x"),
        one("Shaker", V::shaker, "Xxx|Xxx|Xxx|Xxx"),
        one("Clap with the Snare", V::clap, "---|x--|---|x--"),
        one("Cowbell Quarters", V::cowbell, "x--|x--|x--|x--")};
    return triplet ? tripletList : straightList;
}

std::optional<PieceOption> percussionOption(Percussion percussion, DrummerStyle style) {
    // Plain character pointers let the tables be constexpr; the strings are built only for the
    // level that is picked.
    struct Level {
        const char* name;
        const char* main;
    };
    using Levels = std::array<Level, 3>;
    static constexpr Levels tambourineStraight{{{"Tambourine on 2 & 4", "----|x---|----|x---"},
                                                {"Tambourine 8ths", "x-x-|X-x-|x-x-|X-x-"},
                                                {"Tambourine 16ths", "xxxx|Xxxx|xxxx|Xxxx"}}};
    static constexpr Levels tambourineTriplet{{{"Tambourine on 2 & 4", "---|x--|---|x--"},
                                               {"Tambourine Shuffle", "x-x|X-x|x-x|X-x"},
                                               {"Tambourine Triplets", "xxx|Xxx|xxx|Xxx"}}};
    static constexpr Levels shakerStraight{{{"Shaker 8ths", "X-x-|X-x-|X-x-|X-x-"},
                                            {"Shaker 16ths", "Xxxx|xxxx|Xxxx|xxxx"},
                                            {"Shaker Push", "x-Xx|x-Xx|x-Xx|x-Xx"}}};
    static constexpr Levels shakerTriplet{{{"Shaker Quarters", "X--|x--|X--|x--"},
                                           {"Shaker Shuffle", "X-x|X-x|X-x|X-x"},
                                           {"Shaker Triplets", "Xxx|xxx|Xxx|xxx"}}};
    static constexpr Levels clapsStraight{{{"Claps on 2 & 4", "----|x---|----|x---"},
                                           {"Claps, Pickup", "----|x---|----|x-x-"},
                                           {"Claps, Busy", "----|x--x|----|x-x-"}}};
    static constexpr Levels clapsTriplet{{{"Claps on 2 & 4", "---|x--|---|x--"},
                                          {"Claps, Pickup", "---|x--|---|x-x"},
                                          {"Claps, Busy", "---|x-x|---|x-x"}}};
    auto amount = percussion.amount();
    // Without an amount there is no level to look up, so this must come before the dereference
    // below.
    if (!amount) return std::nullopt;
    const bool triplet = isTripletStyle(style);
    const Levels* levels = nullptr;
    // The starting value already serves the tambourine, so that case sets only its table.
    V voice = V::tambourine;
    switch (percussion.kind()) {
        case Percussion::Kind::tambourine:
            levels = triplet ? &tambourineTriplet : &tambourineStraight;
            break;
        case Percussion::Kind::shaker:
            levels = triplet ? &shakerTriplet : &shakerStraight;
            voice = V::shaker;
            break;
        case Percussion::Kind::claps:
            levels = triplet ? &clapsTriplet : &clapsStraight;
            voice = V::clap;
            break;
        case Percussion::Kind::none:
            return std::nullopt;
    }
    // Levels count from 1 and the table from 0: a straight shaker at amount 2 reads entry 1,
    // "Shaker 16ths". Clamping first keeps an amount beyond the range inside the three entries.
    const auto& level =
        (*levels)[static_cast<std::size_t>(Percussion::amountRange.clamped(*amount) - 1)];
    return one(level.name, voice, level.main);
}

// Holds option names as text, so renaming a hat or cymbal option means changing it here too.
// "Lift" and "Syncopated" also name kick and snare options, which a lookup by name alone cannot
// tell apart.
const std::set<std::string>& autoSkippedNames() {
    static const std::set<std::string> names{"Lift",      "Upbeats",    "Syncopated",
                                             "Lazy 8ths", "Open on 2&", "Open 8ths"};
    return names;
}

const PieceOption& noneOption() {
    static const PieceOption none = PieceOption::make("None", {});
    return none;
}

// The result has no open line, even if the option had one.
PieceOption mergingClapIntoSnare(const PieceOption& option) {
    std::vector<DrumLine> kept;
    for (auto line : option.lines) {
        if (line.voice == V::clap) line.voice = V::snare;
        bool repeated = false;
        // Extra is not compared, so the first of two repeated lines keeps its optional hits and
        // those of the later one are lost. Lines with different mains both stay, even on the same
        // voice.
        for (const auto& k : kept)
            repeated = repeated || (k.voice == line.voice && k.main == line.main);
        if (!repeated) kept.push_back(std::move(line));
    }
    std::string name = option.name;
    constexpr std::string_view from = "Snare & Clap", to = "Snare";
    // The search resumes behind the inserted text, so each pass moves forward and the loop ends.
    for (auto at = name.find(from); at != std::string::npos; at = name.find(from, at + to.size()))
        name.replace(at, from.size(), to);
    return {std::move(name), std::move(kept), "", 0};
}

std::string stripGroups(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '|' && c != ' ') out += c;
    return out;
}

}  // namespace DrummerBook

}  // namespace cadrillo
