/*
 * Maps a part's clef choice to its staves, middle lines, octave shift, grand staff split and menu
 * text. A ScoreClef belongs to a whole part; staffClefs breaks it into one StaffClef per staff,
 * the type middleLineStep takes. When no clef was chosen, suggested picks one from preset, source
 * and pitches. Nothing here keeps changing state, and the returned spans view static arrays, so
 * they stay valid.
 */
#include "core/score/ScoreClef.h"

#include <algorithm>

namespace cadrillo {

// The octave-down treble clef shares the treble value because steps count written pitch; its
// octave comes from octaveShift instead.
int middleLineStep(StaffClef clef) {
    switch (clef) {
        case StaffClef::f:
            return 22;
        case StaffClef::c:
            return 28;
        case StaffClef::g:
        case StaffClef::g8vb:
        case StaffClef::percussion:
            return 34;
    }
    return 34;
}

std::string_view label(ScoreClef clef) {
    switch (clef) {
        case ScoreClef::treble:
            return "Treble";
        case ScoreClef::guitar:
            return "Guitar (treble 8vb)";
        case ScoreClef::bass:
            return "Bass";
        case ScoreClef::bassGuitar:
            return "Bass Guitar";
        case ScoreClef::grand:
            return "Piano (grand staff)";
        case ScoreClef::alto:
            return "Alto (viola)";
        case ScoreClef::percussion:
            return "Percussion";
    }
    return {};
}

std::span<const StaffClef> staffClefs(ScoreClef clef) {
    static constexpr StaffClef g[] = {StaffClef::g};
    static constexpr StaffClef g8vb[] = {StaffClef::g8vb};
    static constexpr StaffClef f[] = {StaffClef::f};
    static constexpr StaffClef grand[] = {StaffClef::g, StaffClef::f};
    static constexpr StaffClef c[] = {StaffClef::c};
    static constexpr StaffClef percussion[] = {StaffClef::percussion};
    switch (clef) {
        case ScoreClef::treble:
            return g;
        case ScoreClef::guitar:
            return g8vb;
        case ScoreClef::bass:
        case ScoreClef::bassGuitar:
            return f;
        case ScoreClef::grand:
            return grand;
        case ScoreClef::alto:
            return c;
        case ScoreClef::percussion:
            return percussion;
    }
    return g;
}

int octaveShift(ScoreClef clef) {
    return clef == ScoreClef::guitar || clef == ScoreClef::bassGuitar ? 12 : 0;
}

std::optional<int> splitPitch(ScoreClef clef, int transposition) {
    if (clef != ScoreClef::grand) return std::nullopt;
    // A transposition of -12 gives 60 + 12 = 72: the note sounding at 72 is written as middle C.
    return ScoreClefs::grandStaffSplit - transposition;
}

std::span<const ScoreClef> ScoreClefs::pitchedCases() {
    static constexpr ScoreClef cases[] = {ScoreClef::treble, ScoreClef::guitar,
                                          ScoreClef::bass,   ScoreClef::bassGuitar,
                                          ScoreClef::grand,  ScoreClef::alto};
    return cases;
}

ScoreClef ScoreClefs::suggested(InstrumentPreset preset, const std::optional<std::string>& source,
                                const std::vector<int>& pitches) {
    // The tests run in order of weight: drum kit, source, preset, pitches. An absent source equals
    // none of the texts, so these comparisons need no check first.
    if (isDrumKit(preset)) return ScoreClef::percussion;
    if (source == "bass") return ScoreClef::bassGuitar;
    if (source == "guitar") return ScoreClef::guitar;
    if (source == "piano") return ScoreClef::grand;
    if (preset == InstrumentPreset::bass || preset == InstrumentPreset::cleanBass)
        return ScoreClef::bassGuitar;
    if (preset == InstrumentPreset::cleanGuitar) return ScoreClef::guitar;
    const bool keyboard = preset == InstrumentPreset::grandPiano ||
                          preset == InstrumentPreset::electricPiano ||
                          preset == InstrumentPreset::organ;
    // A keyboard preset with some other source gets no grand staff here; its pitches decide below.
    if (keyboard && (!source || *source == "whole")) return ScoreClef::grand;
    // Has to come before the median, which needs at least one element.
    if (pitches.empty()) return ScoreClef::treble;
    std::vector<int> sorted = pitches;
    // Half the size picks the upper median of an even count: 50 and 70 give 70, so treble.
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return *middle < 60 ? ScoreClef::bass : ScoreClef::treble;
}

}  // namespace cadrillo
