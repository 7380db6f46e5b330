/*
 * Builds the Drummer's part as a list of slots and turns it into hits. plan lays down the book or
 * groove bars, writes the fills over them, adds crashes, ghosts and accents, and settles the final
 * voices; hits then renders that list. Each stage takes the slots the one before it left, so the
 * order of the stages shapes the result. The generator number decides between branches at several
 * points, with 3 as the dividing line.
 */
#include "core/drums/DrummerPlan.h"

#include <algorithm>
#include <unordered_set>

#include "core/drums/BarPlace.h"
#include "core/drums/DrummerBook.h"
#include "core/drums/DrummerFeel.h"
#include "core/drums/DrummerFills.h"
#include "core/drums/DrummerRender.h"
#include "core/drums/FillsAndCrashes.h"
#include "core/drums/GrooveLibrary.h"
#include "core/drums/GroovePath.h"
#include "core/drums/LeadHand.h"
#include "core/drums/ManualPattern.h"
#include "core/drums/MathRock.h"
#include "core/model/TimeSignature.h"

namespace cadrillo::Drummer {

namespace {

using V = DrumVoice;
using Kind = Slot::Role::Kind;

void append(std::vector<Slot>& to, const std::vector<Slot>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

std::vector<DrummerHit> hits(const DrummerSettings& settings, std::int64_t bars, std::int64_t beats,
                             std::int64_t unit, const DrummerContext& context) {
    const auto [grid, slots] = plan(settings, bars, beats, unit, context.previousEndedWithFill);
    // plan clamps its own copy of the settings, so render is given a clamped one too and both work
    // from the same values.
    return render(slots, settings.clamped(), grid.perBeat, grid.quartersPerBar);
}

// Groove phrases are used only if all four conditions hold, the last being that the library has
// phrases for the style. plan and bookSlots both ask here, so they agree on whether the bars came
// from phrases.
bool grooveMode(const DrummerSettings& s, const Grid& grid) {
    return s.generator >= 3 && !isBookStyle(s.style) && !grid.compound &&
           !GrooveLibrary::phrases(s.style).empty();
}

std::pair<Grid, std::vector<Slot>> plan(const DrummerSettings& settings, std::int64_t bars,
                                        std::int64_t beats, std::int64_t unit,
                                        bool previousEndedWithFill) {
    const DrummerSettings s = settings.clamped();
    // Everything below divides by the meter; one out of range plays as 4/4.
    if (!TimeSignature{beats, unit}.isValid()) beats = unit = 4;
    const Grid g = grid(s.style, beats, unit);
    // Zero or negative bar counts are planned as one bar.
    const std::int64_t n = bars < 2 ? 1 : bars;
    auto slots = bookSlots(s, g.perBeat, g.perBar, g.compound, n, beats, unit, g.quartersPerBar);
    const bool grooves = grooveMode(s, g);

    // The fills are gathered first and written in one pass, which keeps the work linear.
    std::map<std::int64_t, std::int64_t> starts;
    std::vector<FillWrite> fills;
    // Placed fills replace the automatic ones entirely, but only from generator 3 on; below that
    // they are ignored.
    if (s.generator >= 3 && !s.placedFills.empty()) {
        std::set<std::int64_t> crashBars;
        for (const auto& piece : placedFillPieces(s, g.perBeat, g.perBar, n)) {
            fills.push_back(shapedFill(s, g.perBeat, g.perBar, g.compound, piece.bar, piece.from,
                                       piece.to, false));
            // A bar can hold several pieces, and the earliest start is kept: pieces from steps 12
            // and 8 in one bar leave 8. ghostSlots receives these starts further down.
            auto [it, made] = starts.try_emplace(piece.bar, piece.from);
            if (!made) it->second = std::min(it->second, piece.from);
            // Only a last piece that runs to the end of its bar calls for a crash; one that stops
            // short of the bar line does not.
            if (piece.to == g.perBar && piece.last) crashBars.insert(piece.bar);
        }
        slots = applyFills(std::move(slots), fills);
        append(slots, crashes(crashBars, s, g.perBar, n, previousEndedWithFill, slots, false));
    } else {
        starts = fillStarts(s, g.perBeat, g.perBar, g.compound, n);
        std::set<std::int64_t> fillBars;
        for (const auto& [bar, start] : starts) {
            // Three ways to write a fill: from grooves when the bars came from phrases, on the
            // toms for generators below 3 and compound meters, and shaped otherwise. The last call
            // can pass false for compound because the branch above has taken those meters.
            if (grooves)
                fills.push_back(grooveFillWrite(s, g.perBeat, g.perBar, g.compound, bar, start));
            else if (s.generator < 3 || g.compound)
                fills.push_back(tomFillWrite(s, g.perBeat, g.perBar, g.compound, bar, start));
            else
                fills.push_back(shapedFill(s, g.perBeat, g.perBar, false, bar, start, 0, true));
            fillBars.insert(bar);
        }
        slots = applyFills(std::move(slots), fills);
        // The fills go in first, so crashes is handed the slots as the fills have left them.
        append(slots, crashes(fillBars, s, g.perBar, n, previousEndedWithFill, slots, true));
    }

    // Phrase bars get no generated ghost notes; their slots only pass through uniqueSlots.
    if (grooves)
        slots = uniqueSlots(std::move(slots));
    else
        slots = ghostSlots(std::move(slots), s, g.perBeat, g.perBar, n, starts);

    if (s.style == DrummerStyle::mathRock && s.generator < 3)
        slots = mathRockMerge(slots);
    else if (s.generator >= 3 && s.manual)
        slots = leadAccents(std::move(slots), s);

    // Comes after the accents are settled, so leadAccents does not touch what this step brings in,
    // while finishSlots still does.
    slots = ManualPattern::otherSlots(std::move(slots), s, g.perBeat, g.perBar, n, beats, unit);
    return {g, finishSlots(std::move(slots), s)};
}

std::vector<Slot> bookSlots(const DrummerSettings& s, std::int64_t perBeat, std::int64_t perBar,
                            bool compound, std::int64_t n, std::int64_t beats, std::int64_t unit,
                            double quartersPerBar) {
    // A filled-in grid lets grooveMode repeat the test plan makes. Groove mode excludes compound
    // meters, hence the plain false in the next call.
    if (grooveMode(s, Grid{perBeat, perBar, quartersPerBar, compound}))
        return grooveHits(s, perBeat, perBar, false, n, beats, unit, quartersPerBar);

    const auto places = BarPlace::places(n);
    std::vector<Slot> out;
    const auto kickSnare = patternIndex(DrummerPiece::kickSnare, s);
    // The grouped hands need a kick and snare pattern and give way to a manual pattern.
    const bool groups =
        s.style == DrummerStyle::mathRock && mathRockUsesGroups(s) && kickSnare && !s.manual;
    auto handLinesHere = [&] {
        return handLines(s, perBeat, perBar, compound, places, quartersPerBar);
    };

    std::vector<Slot> hand;
    // A manual pattern overrides the book's kick and snare. A muted row adds no slots, but the
    // hands play on either way.
    if (s.manual) {
        if (!s.manual->kickMuted)
            append(out, ManualPattern::rowSlots(s.manual->kick, V::kick, DrummerPiece::kickSnare,
                                                *s.manual, s, perBeat, perBar, n, beats, unit));
        if (!s.manual->snareMuted)
            append(out, ManualPattern::rowSlots(s.manual->snare, V::snare, DrummerPiece::kickSnare,
                                                *s.manual, s, perBeat, perBar, n, beats, unit));
        hand = handLinesHere();
    } else if (groups) {
        hand = mathRockGroups(s, perBar, n);
    } else if (!kickSnare) {
        hand = handLinesHere();
    } else {
        // Takes 6/8, 9/8 and 12/8; 3/8 fails the lower bound and 7/8 the division by three, so
        // both use the book's option.
        if (unit == 8 && beats >= 6 && beats % 3 == 0) {
            append(out, compoundKickSnare(s, perBar, n));
        } else {
            const auto& option =
                DrummerBook::options(DrummerPiece::kickSnare, s.style,
                                     s.generator)[static_cast<std::size_t>(*kickSnare)];
            append(out, BarPlace::lineSlots(option.lines, DrummerPiece::kickSnare, s, perBeat,
                                            perBar, compound, places, quartersPerBar));
        }
        // Worked out before the hands are appended, so pickups sees only the kick and snare slots.
        append(out, BarPlace::pickups(out, s, perBeat, perBar, places));
        hand = handLinesHere();
    }
    append(out, hand);
    append(out, percussionSlots(s, perBeat, perBar, compound, places, quartersPerBar));

    // The followed kick replaces the pattern's kick, while the followed snare is added to the
    // snare already there. Nothing is followed without a kick and snare pattern or when a manual
    // one is set.
    if (s.follow && kickSnare && !s.manual) {
        std::erase_if(out, [](const Slot& slot) {
            return slot.voice == V::kick && slot.piece == DrummerPiece::kickSnare;
        });
        followSlots(s.follow->kick, V::kick, perBeat, perBar, *s.follow, n, out);
        followSlots(s.follow->snare, V::snare, perBeat, perBar, *s.follow, n, out);
    }
    if (s.generator >= 3)
        out = grooveFeel(std::move(out), s, perBeat, perBar, compound, quartersPerBar);
    return out;
}

// Makes the lead hand accent where it falls together with the kick or snare and play plainly
// elsewhere. It takes two passes because a kick or snare may stand later in the list than the lead
// slot it affects.
std::vector<Slot> leadAccents(std::vector<Slot> slots, const DrummerSettings& s) {
    std::unordered_set<std::int64_t> backbeat;
    for (const auto& slot : slots)
        if (slot.piece == DrummerPiece::kickSnare && isKickSnareVoice(slot.voice))
            backbeat.insert(slot.positionKey());
    const auto lead = piece(s.lead);
    for (auto& slot : slots) {
        const auto kind = slot.role.kind();
        // Slots with a role other than main or accent keep it, so the special strokes of the lead
        // hand survive.
        if (slot.piece != lead || !isTimeVoice(slot.voice) ||
            (kind != Kind::main && kind != Kind::accent))
            continue;
        slot.role =
            backbeat.contains(slot.positionKey()) ? Slot::Role::accent() : Slot::Role::main();
    }
    return slots;
}

// Settles what depends on the whole list: a crash silences the timekeeping voices at its position,
// and the snare setting then picks the voice or accent of the backbeat.
std::vector<Slot> finishSlots(std::vector<Slot> slots, const DrummerSettings& s) {
    std::unordered_set<std::int64_t> crashed;
    for (const auto& slot : slots)
        if (isCrashVoice(slot.voice)) crashed.insert(slot.positionKey());
    if (!crashed.empty())
        std::erase_if(slots, [&](const Slot& slot) {
            return isTimeVoice(slot.voice) && crashed.contains(slot.positionKey());
        });

    using S = DrummerStyle;
    const bool loudStyle = s.style == S::rock || s.style == S::punk || s.style == S::heavy;
    // Chosen outright, or by auto for rock, punk and heavy from a loudness of 75: rock at 75 gets
    // it, rock at 74 does not.
    const bool rimshot = s.snare == SnareSound::rimshot ||
                         (s.snare == SnareSound::auto_ && s.loudness >= 75 && loudStyle);
    for (auto& slot : slots) {
        // Snares that belong to another piece keep their voice and role whatever the snare setting
        // says.
        if (slot.piece != DrummerPiece::kickSnare || slot.voice != V::snare) continue;
        if (s.snare == SnareSound::sideStick)
            slot.voice = V::sideStick;
        else if (s.snare == SnareSound::tom)
            slot.voice = V::floorTom;
        else if (rimshot && slot.role.kind() == Kind::main)
            slot.role = Slot::Role::accent();
    }
    return slots;
}

}  // namespace cadrillo::Drummer
