/*
 * Keeps a table of named starting points and turns one of them into Drummer settings. A caller
 * asks for a style's presets, gets a view into the table, then applies one to its current settings
 * and receives a new, clamped copy. The table is built once, on the first request, and lives until
 * the program ends, so the views stay valid. Lookup relies on the rows of one style standing next
 * to each other. Applying writes the preset's choices over the copy, except where a lock on the
 * incoming settings holds a fill or swing value.
 */
#include "core/drums/DrummerPreset.h"

#include <algorithm>
#include <vector>

namespace cadrillo {

namespace {

using S = DrummerStyle;
using L = HandLead;
using H = HiHatPosition;
using C = CymbalSound;
using N = SnareSound;
using P = Percussion;

// Marks a table cell that picks no pattern. apply() turns it into a missing map entry rather than
// a stored auto choice.
constexpr PieceChoice autoChoice = PieceChoice::auto_();
constexpr PieceChoice pattern(std::int64_t n) {
    return PieceChoice::pattern(n);
}

// The presets of every style, style by style in menu order; dynamics are 100 throughout.
const std::vector<DrummerPreset>& table() {
    // clang-format off
    static const std::vector<DrummerPreset> presets{
        {"Back Porch", S::rock, 20, 40, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {10, 30}, 0, false, 10, P::none(), N::auto_},
        {"Pocket", S::rock, 45, 60, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {30, 45}, 0, false, 30, P::none(), N::auto_},
        {"Big Room", S::rock, 50, 85, autoChoice, L::cymbals, autoChoice, H::auto_, C::auto_, {35, 70}, 0, false, 30, P::none(), N::auto_},
        {"Stomp", S::rock, 30, 90, autoChoice, L::hiHat, autoChoice, H::halfOpen, C::auto_, {30, 80}, 0, false, 0, P::none(), N::auto_},
        {"Four Floors", S::rock, 70, 75, autoChoice, L::hiHat, pattern(4), H::auto_, C::auto_, {55, 60}, 0, false, 45, P::none(), N::auto_},
        {"Bedroom", S::indie, 20, 35, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {10, 25}, 0, false, 20, P::none(), N::auto_},
        {"Motorway", S::indie, 40, 60, pattern(1), L::hiHat, autoChoice, H::auto_, C::auto_, {15, 40}, 0, false, 30, P::none(), N::auto_},
        {"Basement Show", S::indie, 60, 85, autoChoice, L::hiHat, autoChoice, H::open, C::auto_, {40, 70}, 0, false, 30, P::none(), N::auto_},
        {"Jangle", S::indie, 45, 55, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {30, 40}, 0, false, 30, P::tambourine(2), N::auto_},
        {"Restless", S::indie, 80, 70, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {60, 60}, 0, false, 50, P::none(), N::auto_},
        {"Radio Edit", S::pop, 35, 60, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {25, 40}, 0, false, 30, P::claps(1), N::auto_},
        {"Arena Chorus", S::pop, 50, 90, autoChoice, L::cymbals, autoChoice, H::auto_, C::rideCrashed, {35, 70}, 0, false, 30, P::none(), N::auto_},
        {"Bubblegum", S::pop, 45, 65, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {30, 45}, 0, false, 30, P::tambourine(1), N::auto_},
        {"Night Drive", S::pop, 30, 45, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {10, 30}, 0, false, 30, P::shaker(1), N::auto_},
        {"Bridge Build", S::pop, 65, 75, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {55, 60}, 0, false, 40, P::none(), N::auto_},
        {"Warehouse", S::dance, 30, 75, autoChoice, L::hiHat, pattern(0), H::auto_, C::auto_, {10, 30}, 0, false, 0, P::none(), N::auto_},
        {"Disco Ball", S::dance, 50, 70, pattern(3), L::hiHat, pattern(2), H::auto_, C::auto_, {25, 40}, 0, false, 30, P::none(), N::auto_},
        {"Sunrise Set", S::dance, 40, 55, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {15, 30}, 0, false, 10, P::shaker(2), N::auto_},
        {"Breakbeat Alley", S::dance, 70, 80, pattern(4), L::hiHat, autoChoice, H::auto_, C::auto_, {40, 60}, 0, false, 40, P::none(), N::auto_},
        {"Greasy Pocket", S::funk, 45, 60, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {20, 40}, 12, true, 60, P::none(), N::auto_},
        {"Strut", S::funk, 60, 70, pattern(2), L::hiHat, autoChoice, H::auto_, C::auto_, {30, 50}, 8, true, 55, P::none(), N::auto_},
        {"Tight Ship", S::funk, 35, 65, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {15, 35}, 0, false, 40, P::none(), N::rimshot},
        {"Wah Pedal", S::funk, 75, 75, autoChoice, L::hiHat, pattern(4), H::auto_, C::auto_, {35, 60}, 16, true, 70, P::none(), N::auto_},
        {"Velvet", S::rnb, 30, 40, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {10, 30}, 15, true, 35, P::none(), N::sideStick},
        {"Slow Burn", S::rnb, 45, 55, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {20, 40}, 20, true, 50, P::none(), N::auto_},
        {"Neon Soul", S::rnb, 65, 60, pattern(3), L::hiHat, autoChoice, H::auto_, C::auto_, {30, 50}, 25, true, 60, P::none(), N::auto_},
        {"Late Checkout", S::rnb, 50, 70, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {25, 50}, 0, false, 40, P::claps(1), N::auto_},
        {"Dusty Crate", S::hipHop, 30, 60, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {5, 20}, 20, true, 20, P::none(), N::auto_},
        {"Head Nod", S::hipHop, 45, 65, pattern(1), L::hiHat, autoChoice, H::auto_, C::auto_, {10, 30}, 15, true, 30, P::none(), N::auto_},
        {"Bounce House", S::hipHop, 60, 75, pattern(2), L::hiHat, autoChoice, H::auto_, C::auto_, {20, 40}, 0, false, 30, P::claps(2), N::auto_},
        {"Half-Speed", S::hipHop, 40, 70, pattern(4), L::hiHat, autoChoice, H::auto_, C::auto_, {10, 30}, 0, false, 15, P::none(), N::auto_},
        {"Smoky Room", S::jazz, 30, 35, autoChoice, L::cymbals, autoChoice, H::auto_, C::auto_, {15, 30}, 0, false, 30, P::none(), N::auto_},
        {"Uptown Ride", S::jazz, 50, 55, autoChoice, L::cymbals, pattern(1), H::auto_, C::auto_, {30, 45}, 0, false, 40, P::none(), N::auto_},
        {"Bebop Rush", S::jazz, 75, 70, autoChoice, L::cymbals, pattern(2), H::auto_, C::auto_, {50, 60}, 0, false, 55, P::none(), N::auto_},
        {"Last Set", S::jazz, 40, 45, autoChoice, L::cymbals, autoChoice, H::auto_, C::rideBell, {20, 35}, 0, false, 30, P::none(), N::auto_},
        {"Candlelight", S::brushes, 20, 30, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {10, 20}, 0, false, 20, P::none(), N::auto_},
        {"Sunday Stir", S::brushes, 40, 40, pattern(1), L::hiHat, autoChoice, H::auto_, C::auto_, {15, 30}, 0, false, 35, P::none(), N::auto_},
        {"Porch Swing", S::brushes, 55, 50, pattern(2), L::hiHat, autoChoice, H::auto_, C::auto_, {25, 40}, 0, false, 40, P::none(), N::auto_},
        {"Walk Home", S::brushes, 45, 45, pattern(4), L::cymbals, autoChoice, H::auto_, C::auto_, {20, 35}, 0, false, 30, P::none(), N::auto_},
        {"Tape Hiss", S::lofi, 25, 40, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {5, 20}, 0, false, 25, P::none(), N::auto_},
        {"Rainy Window", S::lofi, 40, 45, autoChoice, L::hiHat, pattern(1), H::auto_, C::auto_, {10, 25}, 0, false, 35, P::none(), N::sideStick},
        {"Study Break", S::lofi, 55, 50, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {15, 30}, 0, false, 40, P::shaker(1), N::auto_},
        {"Lazy Sunday", S::lofi, 35, 35, autoChoice, L::hiHat, autoChoice, H::halfClosed, C::auto_, {10, 20}, 0, false, 20, P::none(), N::auto_},
        {"Garage Door", S::punk, 25, 85, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {20, 50}, 0, false, 0, P::none(), N::auto_},
        {"Three Chords", S::punk, 40, 90, autoChoice, L::hiHat, pattern(1), H::auto_, C::auto_, {30, 60}, 0, false, 0, P::none(), N::auto_},
        {"Skate Park", S::punk, 55, 95, pattern(2), L::hiHat, autoChoice, H::auto_, C::auto_, {40, 70}, 0, false, 0, P::none(), N::auto_},
        {"Basement Blast", S::punk, 80, 100, pattern(4), L::cymbals, autoChoice, H::auto_, C::crash1, {50, 80}, 0, false, 0, P::none(), N::auto_},
        {"Riff Lord", S::heavy, 30, 85, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {25, 60}, 0, false, 0, P::none(), N::auto_},
        {"Gallop", S::heavy, 50, 90, pattern(3), L::cymbals, autoChoice, H::auto_, C::auto_, {30, 70}, 0, false, 0, P::none(), N::auto_},
        {"Thunder Feet", S::heavy, 70, 95, pattern(4), L::cymbals, autoChoice, H::auto_, C::rideCrashed, {40, 80}, 0, false, 0, P::none(), N::auto_},
        {"Pit Opener", S::heavy, 40, 100, pattern(5), L::cymbals, autoChoice, H::auto_, C::crash2, {20, 70}, 0, false, 0, P::none(), N::auto_},
        {"Odd Socks", S::mathRock, 40, 60, pattern(0), L::hiHat, autoChoice, H::auto_, C::auto_, {25, 50}, 0, false, 20, P::none(), N::auto_},
        {"Tapping Lines", S::mathRock, 60, 55, autoChoice, L::hiHat, autoChoice, H::auto_, C::auto_, {30, 60}, 0, false, 30, P::none(), N::auto_},
        {"Fractions", S::mathRock, 75, 70, pattern(3), L::cymbals, autoChoice, H::auto_, C::auto_, {45, 70}, 0, false, 25, P::none(), N::auto_},
        {"Mile Marker", S::mathRock, 55, 80, autoChoice, L::toms, autoChoice, H::auto_, C::auto_, {35, 80}, 0, false, 10, P::none(), N::auto_},
    };
    // clang-format on
    return presets;
}

}  // namespace

// Works on a copy and overwrites it field by field, so whatever is not assigned here, such as the
// generator, feel, humanize and time, carries over from the caller. A field added to the preset
// has no effect until it is copied here too.
DrummerSettings DrummerPreset::apply(const DrummerSettings& settings) const {
    DrummerSettings s = settings;
    // Set directly rather than through setStyle(), because the lead comes from the preset.
    // "Candlelight" is a brushes preset led by the hi-hat, where setStyle() would choose the
    // cymbals.
    s.style = style;
    // A leftover unknown style name would otherwise be written to a drum file in place of the new
    // style's display name.
    s.styleName.reset();
    s.complexity = complexity;
    s.loudness = intensity;
    s.lead = lead;
    // Old choices go first, including those for pieces the preset says nothing about. What remains
    // is at most two entries: one for kick and snare, one for the lead hand. An auto choice is
    // left out, since a missing entry already means auto and the settings' equality compares the
    // maps entry by entry.
    s.pieces.clear();
    if (!kickSnare.isAuto()) s.pieces[DrummerPiece::kickSnare] = kickSnare;
    // The key depends on the preset's own lead, not the caller's. "Four Floors" leads with the
    // hi-hat, so its pattern(4) is stored under the hi-hat's piece; "Uptown Ride" leads with the
    // cymbals, so its pattern(1) goes under theirs.
    if (!hand.isAuto()) s.pieces[piece(lead)] = hand;
    s.hiHat = hiHat;
    s.cymbalSound = cymbal;
    s.ghostNotes = ghosts;
    s.percussion = percussion;
    s.snare = snare;
    // The table rows stop before this member, so it holds its default of 100, which replaces
    // whatever dynamics the caller had.
    s.dynamics = dynamics;
    // The two fill locks work separately. With the amount locked at 70, applying "Greasy Pocket"
    // (fills 20 and 40) keeps 70 but still sets the fill complexity to 40.
    if (!settings.locks.contains(DrummerLock::fillAmount)) s.fillAmount = fills.amount;
    if (!settings.locks.contains(DrummerLock::fillComplexity)) s.fillComplexity = fills.complexity;
    // One lock covers both values because the amount only has a meaning together with its grid: a
    // swing of 12 delays a hit by 0.02 quarter notes on sixteenths but by 0.04 on eighths. Without
    // the lock, a preset with swing 0 turns the caller's swing off.
    if (!settings.locks.contains(DrummerLock::swing)) {
        s.swing = swing;
        s.swingSixteenths = sixteenths;
    }
    // The table's percentages and swing amounts are already in range, so this matters for what
    // came from the caller: a humanize of 150 comes back as 100, and a locked swing of 80 as 60.
    return s.clamped();
}

namespace DrummerPresets {

// The span points into the table and owns nothing. A style without rows would give an empty span,
// since both searches would then stop at the table's end.
std::span<const DrummerPreset> presets(DrummerStyle style) {
    // Must stay a reference: a local copy would be destroyed on return and leave the span
    // dangling.
    const auto& all = table();
    // For funk this stops at index 19, after five rows each of rock, indie and pop and four of
    // dance.
    auto first = std::find_if(all.begin(), all.end(),
                              [&](const DrummerPreset& p) { return p.style == style; });
    // Starts from the first match and stops at the next style's row, index 23 for funk, giving
    // four presets. A row placed apart from the rest of its style would never be found. For the
    // last style in the table the search runs to the end.
    auto last =
        std::find_if(first, all.end(), [&](const DrummerPreset& p) { return p.style != style; });
    return {first, last};
}

}  // namespace DrummerPresets

}  // namespace cadrillo
