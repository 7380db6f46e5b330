#pragma once

// A multitrack drum lane's per-piece mix: level, dampening and pan of each kit piece, and
// what that makes of each note. Stored with the lane, so the JSON form must stay readable.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

#include "core/drums/ClosedRange.h"
#include "core/model/EnumCoding.h"
#include "core/model/JSONValue.h"

namespace cadrillo {

// The seven pieces of a multitrack drum lane's mix.
enum class KitPiece { kick, snare, toms, hiHat, crash, ride, percussion };

template <>
struct EnumNames<KitPiece> {
    static constexpr std::array<std::pair<KitPiece, std::string_view>, 7> cases{{
        {KitPiece::kick, "kick"},
        {KitPiece::snare, "snare"},
        {KitPiece::toms, "toms"},
        {KitPiece::hiHat, "hiHat"},
        {KitPiece::crash, "crash"},
        {KitPiece::ride, "ride"},
        {KitPiece::percussion, "percussion"},
    }};
};

// "Kick", "Snare", "Toms", "Hi-Hat", "Crash", "Ride", "Percussion".
std::string_view displayName(KitPiece piece);
// The pan a piece takes when its mix has none, -100 (left) to 100 (right).
std::int64_t defaultPan(KitPiece piece);
// The piece a General MIDI percussion note belongs to; notes outside 35...59 are percussion.
KitPiece kitPieceForNote(int note);

// One piece's mix.
struct KitPieceMix {
    static constexpr ClosedRange<double> gainRange{-24, 12};
    static constexpr ClosedRange<std::int64_t> dampenRange{0, 100};
    static constexpr ClosedRange<std::int64_t> panRange{-100, 100};

    // Level change in decibels.
    double gainDB = 0;
    // How strongly the ring is shortened, in percent.
    std::int64_t dampen = 0;
    // None: the piece's default pan.
    std::optional<std::int64_t> pan;

    bool isNeutral() const { return gainDB == 0 && dampen == 0 && !pan; }
    // Every field in range; a gain that is not finite becomes 0.
    KitPieceMix clamped() const;

    friend bool operator==(const KitPieceMix&, const KitPieceMix&) = default;
};

// The per-piece mix of a drum lane. A piece without an entry plays neutral.
struct KitMix {
    // What the mix makes of one note.
    struct NoteMix {
        double level = 1;   // linear gain factor
        double dampen = 0;  // 0...1
        double pan = 0;     // -1...1
        friend bool operator==(const NoteMix&, const NoteMix&) = default;
    };

    std::map<KitPiece, KitPieceMix> pieces;

    // The note's pan offset within its piece (the toms and cymbals spread out).
    static std::int64_t notePan(int note);
    // The entry's gain, 0 without an entry.
    double gainDB(KitPiece piece) const;
    NoteMix noteMix(int note) const;
    // Every entry clamped, the neutral ones removed.
    KitMix normalised() const;

    // The map itself, keyed by the pieces' raw values; "pan" only when present. Written
    // as it is, without normalising.
    JSONValue toJSON() const;
    // Keys that name no piece are skipped, missing fields read as 0 or no pan, and the
    // result is normalised; a field of the wrong type fails the whole kit (DecodingError).
    static KitMix fromJSON(const JSONValue& value);

    friend bool operator==(const KitMix&, const KitMix&) = default;
};

}  // namespace cadrillo
