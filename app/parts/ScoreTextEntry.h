#pragma once

// The one score text open for typing: its kind, its spot on a part's score and the text
// as typed, and how it reads from and goes into the part's stored texts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/EnumCoding.h"
#include "core/model/UUID.h"
#include "core/score/ScoreTexts.h"

namespace cadrillo {

enum class ScoreTextKind { chord, lyric, rehearsal, tempo, staffText };

template <>
struct EnumNames<ScoreTextKind> {
    static constexpr std::array<std::pair<ScoreTextKind, std::string_view>, 5> cases{{
        {ScoreTextKind::chord, "chord"},
        {ScoreTextKind::lyric, "lyric"},
        {ScoreTextKind::rehearsal, "rehearsal"},
        {ScoreTextKind::tempo, "tempo"},
        {ScoreTextKind::staffText, "staffText"},
    }};
};

// The name of a change of the kind, as Undo shows it.
std::string_view undoName(ScoreTextKind kind);
// Whether Previous and Next move the entry (by beat or by note) rather than close it.
constexpr bool canStep(ScoreTextKind kind) {
    return kind == ScoreTextKind::chord || kind == ScoreTextKind::lyric;
}

struct ScoreTextEntry {
    UUID partID;
    ScoreTextKind kind = ScoreTextKind::chord;
    std::int64_t staff = 0;
    std::int64_t verse = 1;  // 1 to 5
    ScoreTicks tick{0};
    std::string text;  // as typed, a lyric's "-" or "_" kept
    // An entry the user has not changed since it was opened or moved commits nothing.
    bool edited = false;

    // The texts with this text stored at the entry's spot.
    ScoreTexts applied(const ScoreTexts& texts) const;
    // What is stored at the entry's spot, as it would be typed.
    std::string storedText(const ScoreTexts& texts) const;

    friend bool operator==(const ScoreTextEntry&, const ScoreTextEntry&) = default;
};

}  // namespace cadrillo
