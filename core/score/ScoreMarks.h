#pragma once

// The marks of a part's score: dynamics and hairpins, which belong to positions, and
// articulations and slurs, which belong to notes.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/EnumCoding.h"
#include "core/model/TimeUnits.h"
#include "core/score/ScoreSymbol.h"

namespace cadrillo {

enum class Dynamic { ppp, pp, p, mp, mf, f, ff, fff, sfz, sf, fz, fp };

template <>
struct EnumNames<Dynamic> {
    static constexpr std::array<std::pair<Dynamic, std::string_view>, 12> cases{{
        {Dynamic::ppp, "ppp"},
        {Dynamic::pp, "pp"},
        {Dynamic::p, "p"},
        {Dynamic::mp, "mp"},
        {Dynamic::mf, "mf"},
        {Dynamic::f, "f"},
        {Dynamic::ff, "ff"},
        {Dynamic::fff, "fff"},
        {Dynamic::sfz, "sfz"},
        {Dynamic::sf, "sf"},
        {Dynamic::fz, "fz"},
        {Dynamic::fp, "fp"},
    }};
};

ScoreSymbol symbol(Dynamic dynamic);
// The MIDI velocity of a level (ppp 20 ... fff 127); none for sfz, sf, fz and fp.
std::optional<int> velocity(Dynamic dynamic);

enum class Articulation { staccato, staccatissimo, tenuto, accent, marcato, fermata };

template <>
struct EnumNames<Articulation> {
    static constexpr std::array<std::pair<Articulation, std::string_view>, 6> cases{{
        {Articulation::staccato, "staccato"},
        {Articulation::staccatissimo, "staccatissimo"},
        {Articulation::tenuto, "tenuto"},
        {Articulation::accent, "accent"},
        {Articulation::marcato, "marcato"},
        {Articulation::fermata, "fermata"},
    }};
};

// "Staccato", "Staccatissimo", ...
std::string_view title(Articulation articulation);
// The glyph above or below the note; a fermata has only its above form.
ScoreSymbol symbol(Articulation articulation, bool above);
// Marcato and fermata are always written above the staff.
bool alwaysAbove(Articulation articulation);

enum class HairpinKind { cresc, dim };

template <>
struct EnumNames<HairpinKind> {
    static constexpr std::array<std::pair<HairpinKind, std::string_view>, 2> cases{{
        {HairpinKind::cresc, "cresc"},
        {HairpinKind::dim, "dim"},
    }};
};

struct DynamicMark {
    ScoreTicks tick{0};
    std::int64_t staff = 0;
    Dynamic dynamic = Dynamic::mf;

    friend bool operator==(const DynamicMark&, const DynamicMark&) = default;
};

struct HairpinMark {
    ScoreTicks start{0};  // the first tick
    ScoreTicks end{0};    // where it stops
    std::int64_t staff = 0;
    HairpinKind kind = HairpinKind::cresc;

    friend bool operator==(const HairpinMark&, const HairpinMark&) = default;
};

struct ArticulationMark {
    ScoreTicks tick{0};
    std::int64_t staff = 0;
    // In declaration order, each once.
    std::vector<Articulation> articulations;

    ArticulationMark() = default;
    // Keeps each articulation of the list once, in declaration order.
    ArticulationMark(ScoreTicks tick, std::int64_t staff, const std::vector<Articulation>& list)
        : tick(tick), staff(staff), articulations(normalized(list)) {}

    bool contains(Articulation a) const;
    static std::vector<Articulation> normalized(const std::vector<Articulation>& list);

    friend bool operator==(const ArticulationMark&, const ArticulationMark&) = default;
};

struct SlurMark {
    ScoreTicks start{0};  // the first slurred note
    ScoreTicks end{0};    // the last slurred note
    std::int64_t staff = 0;

    friend bool operator==(const SlurMark&, const SlurMark&) = default;
};

struct ScoreMarks {
    std::vector<DynamicMark> dynamics;
    std::vector<HairpinMark> hairpins;
    std::vector<ArticulationMark> articulations;
    std::vector<SlurMark> slurs;

    bool isEmpty() const {
        return dynamics.empty() && hairpins.empty() && articulations.empty() && slurs.empty();
    }
    // Stable: dynamics and articulations by tick then staff, hairpins and slurs by
    // start, staff, end.
    void sort();

    friend bool operator==(const ScoreMarks&, const ScoreMarks&) = default;
};

}  // namespace cadrillo
