/*
 * Gives a preset the pitches its instrument can reach and those it plays with ease, and grades a
 * single pitch against the two. The numbers are sounding pitches, so a transposing part must be
 * checked before its notes are moved to written pitch.
 */
#include "core/score/InstrumentRange.h"

namespace cadrillo {

std::optional<InstrumentRange> InstrumentRange::forPreset(InstrumentPreset preset) {
    using P = InstrumentPreset;
    // The first pair is the possible range, the second the comfortable one. In each row below the
    // second pair lies within the first, and warning relies on that. Where both pairs are equal,
    // as for the glockenspiel, no pitch is ever a stretch.
    auto range = [](int low, int high, int easyLow, int easyHigh) {
        return InstrumentRange{{low, high}, {easyLow, easyHigh}};
    };
    switch (preset) {
        case P::strings:
        case P::pizzicato:
            return range(28, 100, 36, 93);
        case P::trumpet:
            return range(52, 86, 54, 79);
        case P::trombone:
            return range(40, 77, 40, 70);
        case P::tuba:
            return range(26, 65, 29, 58);
        case P::frenchHorn:
            return range(35, 77, 41, 72);
        case P::brassSection:
            return range(40, 82, 43, 77);
        case P::piccolo:
            return range(74, 108, 74, 103);
        case P::flute:
            return range(60, 96, 60, 91);
        case P::oboe:
            return range(58, 93, 60, 86);
        case P::clarinet:
            return range(50, 94, 50, 86);
        case P::bassoon:
            return range(34, 76, 34, 70);
        case P::altoSax:
            return range(49, 80, 49, 77);
        case P::tenorSax:
            return range(44, 76, 44, 72);
        case P::baritoneSax:
            return range(37, 68, 37, 65);
        case P::glockenspiel:
            return range(79, 108, 79, 108);
        case P::xylophone:
            return range(65, 108, 65, 108);
        case P::marimba:
            return range(36, 96, 45, 96);
        case P::vibraphone:
            return range(53, 89, 53, 89);
        case P::tubularBells:
            return range(60, 77, 60, 77);
        case P::timpani:
            return range(38, 60, 40, 57);
        case P::celesta:
            return range(60, 108, 60, 108);
        case P::violin:
            return range(55, 100, 55, 93);
        case P::viola:
            return range(48, 88, 48, 81);
        case P::cello:
            return range(36, 81, 36, 72);
        case P::harp:
            return range(23, 104, 24, 100);
        case P::choir:
            return range(40, 84, 43, 79);
        // A preset without a row has no range, which callers must tell apart from a range that
        // gives no warning.
        default:
            return std::nullopt;
    }
}

// The possible range is tested first, because a pitch outside it is outside the comfortable one
// too and would otherwise be reported as a mere stretch. For the violin (55 to 100, at ease 55 to
// 93), 93 gives no warning, 94 a stretch and 101 beyond.
std::optional<RangeWarning> InstrumentRange::warning(int pitch) const {
    if (!possible.contains(pitch)) return RangeWarning::beyond;
    if (!comfortable.contains(pitch)) return RangeWarning::stretch;
    return std::nullopt;
}

}  // namespace cadrillo
