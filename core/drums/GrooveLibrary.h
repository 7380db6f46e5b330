#pragma once

// The recorded grooves the Drummer plays from: four-bar phrases and one-bar fills per
// style, kept as compact texts in the program and parsed on first use.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/drums/DrumVoice.h"
#include "core/drums/DrummerOptions.h"
#include "core/drums/DrummerStyle.h"
#include "core/model/Tempo.h"

namespace cadrillo {

// One hit of a recorded groove.
struct GrooveHit {
    DrumVoice voice = DrumVoice::kick;
    // The sixteenth of the bar, 0...15 (on a triplet grid the steps 0...11 are read as
    // four beats of three).
    std::int64_t step = 0;
    std::int64_t velocity = 0;
    // The timing shift against the step, as a fraction of a step (-0.5...0.5 when stored).
    double offset = 0;

    friend bool operator==(const GrooveHit&, const GrooveHit&) = default;
};

// A recorded four-bar phrase with its scores, the hand that leads it and its tempo.
struct GroovePhrase {
    std::int64_t complexity = 0;
    std::int64_t intensity = 0;
    HandLead lead = HandLead::hiHat;
    // Counted in the groove's own beats, which the Drummer matches against the song's
    // meter beats; 0 when the record gives none.
    MeterBPM bpm{0};
    // The hits of each bar in text order.
    std::vector<std::vector<GrooveHit>> bars;

    // One record "CCIIL[BBB]:bar|bar|...": none when the header or body is missing, the
    // header is not 5 or 8 characters or its scores are not numbers.
    static std::optional<GroovePhrase> parse(std::string_view record);

    friend bool operator==(const GroovePhrase&, const GroovePhrase&) = default;
};

// The recorded phrases and one-bar fills of every style, parsed once from the texts
// stored in the program and only read afterwards.
namespace GrooveLibrary {

using FillBar = std::vector<GrooveHit>;
using PhraseMap = std::map<DrummerStyle, std::vector<GroovePhrase>>;
using FillMap = std::map<DrummerStyle, std::vector<FillBar>>;

// Every style has an entry (math rock an empty one).
const PhraseMap& phrases();
const FillMap& fills();
// The style's list; empty when the style has none.
const std::vector<GroovePhrase>& phrases(DrummerStyle style);
const std::vector<FillBar>& fills(DrummerStyle style);

// The stored phrase text and fill text of a style; both empty for math rock.
std::pair<std::string_view, std::string_view> texts(DrummerStyle style);
// The notation letter of each voice that grooves use.
const std::map<char, DrumVoice>& voiceLetters();
// The hits of one bar, five characters each; a group that does not read is skipped.
std::vector<GrooveHit> parseBar(std::string_view bar);
// The records of a phrase text ("#" between them) that parse, in order.
std::vector<GroovePhrase> parsePhrases(std::string_view text);
// The bars of a fill text ("|" between them, empty pieces dropped).
std::vector<FillBar> parseFills(std::string_view text);
// The whole parse of the stored texts.
std::pair<PhraseMap, FillMap> build();

}  // namespace GrooveLibrary

}  // namespace cadrillo
