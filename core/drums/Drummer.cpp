/*
 * Supplies building blocks for a Drummer pattern: sorting voices into groups, laying a bar out in
 * steps, choosing a line from the book, fitting a line to a number of steps and drawing repeatable
 * random numbers. followSlots takes the same two counts, perBeat and perBar, that grid works out.
 * Nothing here keeps state between calls; followSlots adds to the slot list it is given, and the
 * other functions just return a value.
 */
#include "core/drums/Drummer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "core/drums/DrummerBook.h"

namespace cadrillo::Drummer {

namespace {

template <std::size_t N, class T>
bool contains(const std::array<T, N>& list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Rounds half away from zero to a whole number.
std::int64_t rounded(double x) {
    return static_cast<std::int64_t>(std::round(x));
}

// 0 at and below 0, 15 above 15.
double limitedShift(double x) {
    return x <= 0 ? 0 : (x > 15 ? 15 : x);
}

}  // namespace

bool isTimeVoice(DrumVoice voice) {
    return contains(timeVoices, voice);
}
bool isCrashVoice(DrumVoice voice) {
    return contains(crashVoices, voice);
}
bool isKickSnareVoice(DrumVoice voice) {
    return voice == DrumVoice::kick || voice == DrumVoice::snare || voice == DrumVoice::sideStick;
}
bool isBookStyle(DrummerStyle style) {
    return contains(bookStyles, style);
}

std::optional<DrumVoice> cymbalVoice(CymbalSound sound) {
    switch (sound) {
        case CymbalSound::ride:
            return DrumVoice::ride;
        case CymbalSound::rideBell:
            return DrumVoice::rideBell;
        case CymbalSound::rideCrashed:
            return DrumVoice::rideCrash;
        case CymbalSound::crash1:
            return DrumVoice::crash;
        case CymbalSound::crash2:
            return DrumVoice::crash2;
        case CymbalSound::auto_:
            break;
    }
    return std::nullopt;
}

// perBeat counts steps per quarter note, 3 for a swinging style and 4 otherwise; a compound meter
// stays at 4 even when the style swings. 4/4 gives 16 steps straight and 12 swinging, while 6/8
// spans 3 quarters and gives 12.
Grid grid(DrummerStyle style, std::int64_t beats, std::int64_t unit) {
    if (!TimeSignature{beats, unit}.isValid()) beats = unit = 4;
    Grid g;
    // 3/8 is left out by beats > 5, so it can still swing in threes.
    g.compound = unit == 8 && beats % 3 == 0 && beats > 5;
    g.perBeat = swings(style) && !g.compound ? 3 : 4;
    g.quartersPerBar = static_cast<double>(beats) * 4.0 / static_cast<double>(unit);
    g.perBar = rounded(g.quartersPerBar * static_cast<double>(g.perBeat));
    if (g.perBar < 2) g.perBar = 1;
    return g;
}

// Picks the index of a book line. An explicit choice wins, held to the list, and off gives none;
// otherwise a level from 0 to 1 is spread over the candidates. Five candidates at level 0.5 give
// 0.5 * 4 = 2.
std::optional<std::int64_t> patternIndex(DrummerPiece piece, const DrummerSettings& settings) {
    const auto& list = DrummerBook::options(piece, settings.style, settings.generator);
    if (list.empty()) return std::nullopt;
    const auto count = static_cast<std::int64_t>(list.size());
    const bool revised = settings.generator >= 3;

    const auto busy = settings.clamped().busyness(piece);
    double shift = 0;
    if (revised) {
        const double bpm = unrounded(settings.tempo.value_or(MeterBPM(120))).value();
        // Slow tempos raise the level and fast ones lower it: 70 bpm adds 15, 160 takes 10 away,
        // and 90 to 140 changes nothing. A busyness set for the piece replaces complexity and
        // shift together.
        shift = limitedShift((90 - bpm) * 0.75) - limitedShift((bpm - 140) * 0.5);
    }
    const double x =
        busy ? static_cast<double>(*busy) : shift + static_cast<double>(settings.complexity);
    const double level = x <= 0 ? 0 : std::min(x, 100.0) / 100.0;

    const PieceChoice choice = settings.choice(piece);
    if (auto i = choice.patternIndex()) return std::clamp<std::int64_t>(*i, 0, count - 1);
    if (choice.isOff()) return std::nullopt;
    if (!busy && piece == DrummerPiece::percussion) return 0;

    std::vector<std::int64_t> candidates;
    const bool hands = piece == DrummerPiece::hiHat || piece == DrummerPiece::cymbals ||
                       piece == DrummerPiece::toms;
    // Only the automatic choice skips these names; an explicit index has already returned above.
    for (std::int64_t i = 0; i < count; ++i)
        if (!(revised && hands &&
              DrummerBook::autoSkippedNames().contains(list[static_cast<std::size_t>(i)].name)))
            candidates.push_back(i);
    // Without this, a list with all its names skipped would make size() - 1 wrap around.
    if (candidates.empty())
        for (std::int64_t i = 0; i < count; ++i)
            candidates.push_back(i);
    const auto last = static_cast<double>(candidates.size() - 1);
    return candidates[static_cast<std::size_t>(rounded(level * last))];
}

void followSlots(std::span<const std::int64_t> steps, DrumVoice voice, std::int64_t perBeat,
                 std::int64_t perBar, const DrummerFollow& follow, std::int64_t bars,
                 std::vector<Slot>& slots) {
    if (perBar < 1 || bars < 1) return;
    // Positions are tested in floating point first: a stored step may be any number, and
    // only those inside the region become whole steps.
    const double end = static_cast<double>(bars) * static_cast<double>(perBar);
    std::set<std::int64_t> positions;
    for (auto x : steps) {
        const double y = std::round(static_cast<double>(perBeat) * static_cast<double>(x) /
                                    static_cast<double>(follow.stepsPerBeat));
        // A stepsPerBeat of 0 makes y infinite or NaN, and both fail this test. The set also
        // merges steps that round to one position.
        if (y >= 0 && y < end) positions.insert(static_cast<std::int64_t>(y));
    }
    if (positions.empty()) return;
    std::unordered_set<std::int64_t> taken;
    // Slots of this voice already in the list stay; a followed step at the same position adds
    // nothing.
    for (const auto& s : slots)
        if (s.voice == voice) taken.insert(s.positionKey());
    for (auto y : positions) {
        Slot slot =
            Slot::make(voice, y / perBar, y % perBar, Slot::Role::main(), DrummerPiece::kickSnare);
        if (taken.insert(slot.positionKey()).second) slots.push_back(slot);
    }
}

std::string lineTokens(std::string_view line, std::int64_t perBeat, std::int64_t steps) {
    std::string tokens(line);
    if (tokens.size() == 12 && perBeat == 4) {
        std::string spread(16, '-');
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (tokens[i] != '-') {
                // Tokens 0, 1 and 2 of a triplet beat land on 0, 1 and 3 of its four steps, so
                // token 5 goes to 4 + 3 = 7.
                const auto at = (i / 3) * 4 + static_cast<std::size_t>(
                                                  rounded(static_cast<double>(i % 3) * 4.0 / 3.0));
                spread[at] = tokens[i];
            }
        tokens = std::move(spread);
    }
    const auto want = static_cast<std::size_t>(std::max<std::int64_t>(steps, 0));
    if (tokens.empty()) return std::string(want, '-');
    if (want == tokens.size()) return tokens;
    const auto beat = static_cast<std::size_t>(std::max<std::int64_t>(perBeat, 0));
    // The last beat of the line is kept as the ending: 16 tokens cut to 12 with 4 per beat are
    // tokens 0 to 7, then 12 to 15. Stretched to 20, all 16 are followed by 12 to 15 again.
    const std::string tail = tokens.size() > beat ? tokens.substr(tokens.size() - beat) : tokens;
    if (want < tokens.size()) {
        if (want < 2 * beat) return tokens.substr(0, want);
        return tokens.substr(0, want - beat) + tail;
    }
    std::string out;
    const std::size_t head = want > beat ? want - beat : 0;
    for (std::size_t i = 0; i < head; ++i)
        out += tokens[i % tokens.size()];
    return out + tail;
}

// The result depends on nothing but the seed and the keys, whose order matters as they are folded
// in one by one. Changing a constant here would change what stored seeds play.
double unitRandom(std::uint32_t seed, std::span<const std::int64_t> keys) {
    std::uint64_t h = 0x14650fb0739d0383ULL;
    for (auto k : keys)
        h = (h ^ static_cast<std::uint64_t>(k)) * 0x100000001b3ULL;
    std::uint64_t z = (h * 0xbf58476d1ce4e5b9ULL) ^ (std::uint64_t{seed} * 0x9e3779b97f4a7c15ULL);
    z += 0x3c6ef372fe94f82aULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly, so the result is at least 0 and below 1.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

}  // namespace cadrillo::Drummer
