/*
 * Maps dynamics and articulations to glyphs, loudness and titles, and keeps lists of marks in a
 * fixed order. The mappings are plain switches over the enums, so a new enumerator needs a case
 * here as well as an entry in its EnumNames table. The ArticulationMark constructor passes its
 * list through normalized(), while ScoreMarks::sort() has to be called by whoever fills the
 * vectors. velocity() supplies the levels from which ScorePerformance computes loudness.
 */
#include "core/score/ScoreMarks.h"

#include <algorithm>
#include <tuple>

namespace cadrillo {

ScoreSymbol symbol(Dynamic dynamic) {
    using S = ScoreSymbol;
    switch (dynamic) {
        case Dynamic::ppp:
            return S::dynamicPPP;
        case Dynamic::pp:
            return S::dynamicPP;
        case Dynamic::p:
            return S::dynamicP;
        case Dynamic::mp:
            return S::dynamicMP;
        case Dynamic::mf:
            return S::dynamicMF;
        case Dynamic::f:
            return S::dynamicF;
        case Dynamic::ff:
            return S::dynamicFF;
        case Dynamic::fff:
            return S::dynamicFFF;
        case Dynamic::sfz:
            return S::dynamicSFZ;
        case Dynamic::sf:
            return S::dynamicSF;
        case Dynamic::fz:
            return S::dynamicFZ;
        case Dynamic::fp:
            return S::dynamicFP;
    }
    // Reached only by a value outside the enumerators, since each of them returns above. Leaving
    // out a default case lets the compiler warn when a new one is not handled.
    return S::dynamicMF;
}

std::optional<int> velocity(Dynamic dynamic) {
    switch (dynamic) {
        case Dynamic::ppp:
            return 20;
        case Dynamic::pp:
            return 35;
        case Dynamic::p:
            return 50;
        case Dynamic::mp:
            return 65;
        case Dynamic::mf:
            return 80;
        case Dynamic::f:
            return 96;
        case Dynamic::ff:
            return 112;
        case Dynamic::fff:
            return 127;
        // The accents and fp have no lasting level. ScorePerformance::level() tells them apart
        // after an empty result and treats whatever is not sfz, sf or fz as fp, so a new dynamic
        // without a case would play as fp.
        default:
            return std::nullopt;
    }
}

std::string_view title(Articulation articulation) {
    switch (articulation) {
        case Articulation::staccato:
            return "Staccato";
        case Articulation::staccatissimo:
            return "Staccatissimo";
        case Articulation::tenuto:
            return "Tenuto";
        case Articulation::accent:
            return "Accent";
        case Articulation::marcato:
            return "Marcato";
        case Articulation::fermata:
            return "Fermata";
    }
    return {};
}

ScoreSymbol symbol(Articulation articulation, bool above) {
    using S = ScoreSymbol;
    switch (articulation) {
        case Articulation::staccato:
            return above ? S::staccatoAbove : S::staccatoBelow;
        case Articulation::staccatissimo:
            return above ? S::staccatissimoAbove : S::staccatissimoBelow;
        case Articulation::tenuto:
            return above ? S::tenutoAbove : S::tenutoBelow;
        case Articulation::accent:
            return above ? S::accentAbove : S::accentBelow;
        case Articulation::marcato:
            return above ? S::marcatoAbove : S::marcatoBelow;
        case Articulation::fermata:
            return S::fermataAbove;
    }
    return S::staccatoAbove;
}

bool alwaysAbove(Articulation articulation) {
    return articulation == Articulation::marcato || articulation == Articulation::fermata;
}

bool ArticulationMark::contains(Articulation a) const {
    return std::find(articulations.begin(), articulations.end(), a) != articulations.end();
}

// Walks the enum instead of the list, which gives both the order and the uniqueness: {accent,
// staccato, accent} becomes {staccato, accent}. Marks built from differently ordered lists
// therefore compare equal.
std::vector<Articulation> ArticulationMark::normalized(const std::vector<Articulation>& list) {
    std::vector<Articulation> out;
    for (Articulation a : allCases<Articulation>())
        if (std::find(list.begin(), list.end(), a) != list.end()) out.push_back(a);
    return out;
}

// Stability matters where keys are equal: of two dynamics on one tick and staff the later in the
// list sets the level, and of two articulation marks there ScorePerformance uses the first.
void ScoreMarks::sort() {
    auto byTick = [](const auto& x, const auto& y) {
        return std::tie(x.tick, x.staff) < std::tie(y.tick, y.staff);
    };
    auto bySpan = [](const auto& x, const auto& y) {
        return std::tie(x.start, x.staff, x.end) < std::tie(y.start, y.staff, y.end);
    };
    std::stable_sort(dynamics.begin(), dynamics.end(), byTick);
    std::stable_sort(articulations.begin(), articulations.end(), byTick);
    std::stable_sort(hairpins.begin(), hairpins.end(), bySpan);
    std::stable_sort(slurs.begin(), slurs.end(), bySpan);
}

}  // namespace cadrillo
