#pragma once

// Everything the Drummer needs to play one Drummer pattern. Generation is a pure function
// of these plus the bar count and meter; a new variation is the same settings with a new
// seed. Values out of range are allowed until clamped().

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/drums/ClosedRange.h"
#include "core/drums/DrummerFollow.h"
#include "core/drums/DrummerKitGroup.h"
#include "core/drums/DrummerOptions.h"
#include "core/drums/DrummerStyle.h"
#include "core/drums/FillSpan.h"
#include "core/drums/ManualPattern.h"
#include "core/drums/Percussion.h"
#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"

namespace cadrillo {

struct DrummerSettings {
    static constexpr std::int64_t currentGenerator = 3;
    static constexpr ClosedRange<std::int64_t> swingRange{0, 60};
    static constexpr ClosedRange<std::int64_t> feelRange{-50, 50};
    static constexpr ClosedRange<std::int64_t> dynamicsRange{0, 200};
    static constexpr std::size_t maxPlacedFills = 128;

    DrummerStyle style;
    // A style name from a drum file that names no known style; written back instead of
    // the display name.
    std::optional<std::string> styleName;
    std::uint32_t seed;
    // The version of the generation rules the settings were made for.
    std::int64_t generator = currentGenerator;
    std::int64_t complexity = 40;
    std::int64_t loudness = 80;
    // A piece without an entry is auto.
    std::map<DrummerPiece, PieceChoice> pieces;
    std::int64_t fillAmount = 30;
    std::int64_t fillComplexity = 40;
    std::int64_t swing = 0;
    bool swingSixteenths = false;
    std::int64_t feel = 0;
    std::int64_t ghostNotes = 30;
    std::int64_t humanize = 0;
    DrummerTime time = DrummerTime::normal;
    SnareSound snare = SnareSound::center;
    std::optional<DrummerFollow> follow;
    HandLead lead = HandLead::hiHat;
    HiHatPosition hiHat = HiHatPosition::auto_;
    CymbalSound cymbalSound = CymbalSound::auto_;
    Percussion percussion;
    std::int64_t dynamics = 100;
    std::set<DrummerLock> locks;
    std::optional<ManualPattern> manual;
    // The song's tempo in beats of the meter's unit, stamped before a save.
    std::optional<MeterBPM> tempo;
    // Per-piece busyness 0...100; a piece without an entry follows complexity.
    std::map<DrummerPiece, std::int64_t> busy;
    // Fills placed by hand; sorted and without overlaps once clamped.
    std::vector<FillSpan> placedFills;

    // The defaults; the lead stays on the hi-hat for every style (see setStyle).
    DrummerSettings(DrummerStyle style, std::uint32_t seed) : style(style), seed(seed) {}

    // The new style, no style name, and the style's hand lead (cymbals for jazz and
    // brushes, the hi-hat otherwise). Nothing else changes.
    void setStyle(DrummerStyle newStyle);
    // The stored choice, auto when the piece has no entry.
    PieceChoice choice(DrummerPiece piece) const;
    // The piece's busy value; none without an entry or below generator 3.
    std::optional<std::int64_t> busyness(DrummerPiece piece) const;
    // Loud rock-family settings on automatic cymbals play the crash where a ride would be.
    bool crashAsRide() const;
    // The lead hand's piece has a book option chosen: the book plays the hand, not grooves.
    bool handPatternChosen() const;
    // A copy with every field in its range and the placed fills normalised.
    DrummerSettings clamped() const;
    // Whether a region of `bars` bars in this meter ends with a fill.
    bool endsWithFill(std::int64_t bars, TimeSignature meter) const;

    // The valid spans (finite, starting at 0 or later, ending at 100000 or earlier, at
    // least 0.25 quarter notes long), sorted, those that overlap or touch merged, at most
    // the first 128.
    static std::vector<FillSpan> normalisedFills(std::vector<FillSpan> spans);

    // The Drummer block of a drum file, "Drummer:" line first.
    std::vector<std::string> textLines() const;
    // Reads one line of a Drummer block (not the "Drummer:" line) into the settings and
    // clamps them; false, with the settings untouched, when the line is not understood.
    bool applyLine(std::string_view line);

    friend bool operator==(const DrummerSettings&, const DrummerSettings&) = default;
};

}  // namespace cadrillo
