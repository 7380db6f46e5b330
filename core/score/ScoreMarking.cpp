/*
 * Turns a note selection into edited copies of the score's marks; the marks passed in are never
 * changed. The selection commands first reduce the notes to distinct staff and tick positions,
 * then add, replace or erase marks there, and an unusable selection gives the marks back as they
 * were. Hairpins and slurs share one toggle that keeps new spans from overlapping others on their
 * staff. When notes or their reading change, articulations and slurs are carried over by looking
 * up the old notes at each position among the new ones. Commands that add or move marks sort the
 * result before returning it.
 */
#include "core/score/ScoreMarking.h"

#include <algorithm>
#include <unordered_map>

#include "core/score/PlacementIndex.h"

namespace cadrillo {

namespace {

bool same(const ScoreCaret& position, ScoreTicks tick, std::int64_t staff) {
    return position.tick == tick && position.staff == staff;
}

// A hairpin or slur put in place of those it overlaps on its staff (those that only
// touch it stay), unless it was there already: then toggling took it away.
template <class Span>
void toggleSpan(std::vector<Span>& spans, const Span& made) {
    const bool wasThere = std::find(spans.begin(), spans.end(), made) != spans.end();
    // An equal span overlaps itself, so it is erased here too and merely not added again. That
    // needs start < end, which both callers check first. The strict comparisons let spans 0 to 480
    // and 480 to 960 stand side by side.
    std::erase_if(spans, [&](const Span& s) {
        return s.staff == made.staff && s.start < made.end && made.start < s.end;
    });
    if (!wasThere) spans.push_back(made);
}

}  // namespace

std::vector<ScoreCaret> ScoreMarking::selectedPositions(const NoteSelection& selection,
                                                        const ScoreEditContext& context) {
    const PlacementIndex placements(context.reading);
    std::vector<ScoreCaret> positions;
    for (std::int64_t index : selection) {
        // Notes that have no placement or are not shown give no position.
        const ScorePlacement* p = placements.find(index);
        if (p && p->shown) positions.push_back({p->staff, p->tick});
    }
    std::sort(positions.begin(), positions.end());
    // The notes of a chord share one position and would otherwise be marked several times. unique
    // only drops neighbours, so the sort has to come first.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

ScoreMarks ScoreMarking::toggleArticulation(Articulation articulation,
                                            const NoteSelection& selection, const ScoreMarks& marks,
                                            const ScoreEditContext& context) {
    const auto positions = selectedPositions(selection, context);
    if (positions.empty()) return marks;
    auto markAt = [](const ScoreMarks& m, const ScoreCaret& at) -> const ArticulationMark* {
        for (const ArticulationMark& mark : m.articulations)
            if (same(at, mark.tick, mark.staff)) return &mark;
        return nullptr;
    };
    // One position without the articulation is enough to make this an addition. If two of three
    // positions have it, the third gains it and the others keep theirs; only a second call removes
    // it from all three.
    const bool adding = marks.articulations.empty() ||
                        std::any_of(positions.begin(), positions.end(), [&](const ScoreCaret& at) {
                            const ArticulationMark* mark = markAt(marks, at);
                            return !mark || !mark->contains(articulation);
                        });

    ScoreMarks out = marks;
    for (const ScoreCaret& at : positions) {
        const ArticulationMark* mark = markAt(out, at);
        // The list must be a copy, because mark points into out.articulations and the erase below
        // invalidates it.
        std::vector<Articulation> list = mark ? mark->articulations : std::vector<Articulation>{};
        if (adding && std::find(list.begin(), list.end(), articulation) == list.end())
            list.push_back(articulation);
        if (!adding) std::erase(list, articulation);
        std::erase_if(out.articulations,
                      [&](const ArticulationMark& m) { return same(at, m.tick, m.staff); });
        // A mark whose last articulation was removed is not put back, so no empty marks remain.
        if (!list.empty()) out.articulations.emplace_back(at.tick, at.staff, list);
    }
    out.sort();
    return out;
}

ScoreMarks ScoreMarking::setDynamic(Dynamic dynamic, std::int64_t staff, ScoreTicks tick,
                                    const ScoreMarks& marks) {
    ScoreMarks out = marks;
    const bool wasThere =
        std::any_of(marks.dynamics.begin(), marks.dynamics.end(), [&](const DynamicMark& m) {
            return m.tick == tick && m.staff == staff && m.dynamic == dynamic;
        });
    // Clears whatever dynamic stands at the position, so there is at most one afterwards: a
    // different one is replaced, the same one is just taken away.
    std::erase_if(out.dynamics,
                  [&](const DynamicMark& m) { return m.tick == tick && m.staff == staff; });
    if (!wasThere) out.dynamics.push_back({tick, staff, dynamic});
    out.sort();
    return out;
}

ScoreMarks ScoreMarking::toggleHairpin(HairpinKind kind, const NoteSelection& selection,
                                       const ScoreMarks& marks, const ScoreEditContext& context) {
    const auto positions = selectedPositions(selection, context);
    if (positions.empty()) return marks;
    // Positions are sorted by tick first, so the front one is the earliest, and its staff decides
    // for the whole hairpin. Selected notes on other staves are ignored.
    const std::int64_t staff = positions.front().staff;
    const ScoreTicks start = positions.front().tick;
    ScoreTicks end = start;
    bool anyEnd = false;
    const PlacementIndex placements(context.reading);
    for (std::int64_t index : selection) {
        const ScorePlacement* p = placements.find(index);
        if (!p || !p->shown || p->staff != staff) continue;
        // The longest note decides, not the last to start: with notes 0 to 960 and 480 to 720, the
        // hairpin ends at 960.
        end = anyEnd ? std::max(end, p->endTick) : p->endTick;
        anyEnd = true;
    }
    if (end <= start) return marks;

    ScoreMarks out = marks;
    toggleSpan(out.hairpins, HairpinMark{start, end, staff, kind});
    out.sort();
    return out;
}

ScoreMarks ScoreMarking::toggleSlur(const NoteSelection& selection, const ScoreMarks& marks,
                                    const ScoreEditContext& context) {
    const auto positions = selectedPositions(selection, context);
    if (positions.empty()) return marks;
    const std::int64_t staff = positions.front().staff;
    const ScoreTicks start = positions.front().tick;
    ScoreTicks end = start;
    for (const ScoreCaret& at : positions)
        if (at.staff == staff) end = at.tick;
    // A single note or chord leaves end at start, and there is nothing to slur.
    if (end <= start) return marks;

    ScoreMarks out = marks;
    toggleSpan(out.slurs, SlurMark{start, end, staff});
    out.sort();
    return out;
}

ScoreMarks ScoreMarking::clearMarkings(const NoteSelection& selection, const ScoreMarks& marks,
                                       const ScoreEditContext& context) {
    const auto positions = selectedPositions(selection, context);
    auto at = [&](ScoreTicks tick, std::int64_t staff) {
        return std::any_of(positions.begin(), positions.end(),
                           [&](const ScoreCaret& p) { return same(p, tick, staff); });
    };
    auto within = [&](ScoreTicks start, ScoreTicks end, std::int64_t staff) {
        return std::any_of(positions.begin(), positions.end(), [&](const ScoreCaret& p) {
            // Both ends count, so selecting only the note at 960 removes a slur from 0 to 960.
            return p.staff == staff && start <= p.tick && p.tick <= end;
        });
    };
    ScoreMarks out = marks;
    std::erase_if(out.dynamics, [&](const DynamicMark& m) { return at(m.tick, m.staff); });
    std::erase_if(out.articulations,
                  [&](const ArticulationMark& m) { return at(m.tick, m.staff); });
    std::erase_if(out.hairpins,
                  [&](const HairpinMark& h) { return within(h.start, h.end, h.staff); });
    std::erase_if(out.slurs, [&](const SlurMark& s) { return within(s.start, s.end, s.staff); });
    return out;
}

ScoreMarks ScoreMarking::reattach(const ScoreMarks& marks, const ScoreReading& oldReading,
                                  const std::vector<PartNote>& oldNotes,
                                  const ScoreReading& newReading,
                                  const std::vector<PartNote>& newNotes) {
    if (marks.articulations.empty() && marks.slurs.empty()) return marks;

    std::unordered_map<PartNote, std::int64_t> newIndexOf;
    // Of several equal notes the first one is kept, so they all lead to the same index.
    for (std::size_t i = 0; i < newNotes.size(); ++i)
        newIndexOf.try_emplace(newNotes[i], static_cast<std::int64_t>(i));
    // Holds pointers into newReading.placements, and keeps the first shown placement where a note
    // has several.
    std::unordered_map<std::int64_t, const ScorePlacement*> newShown;
    for (const ScorePlacement& p : newReading.placements)
        if (p.shown) newShown.try_emplace(p.index, &p);
    std::unordered_map<ScoreCaret, std::vector<std::int64_t>> oldAt;
    for (const ScorePlacement& p : oldReading.placements)
        if (p.shown) oldAt[{p.staff, p.tick}].push_back(p.index);

    // Follows the first note of the old position that still exists and is shown in the new
    // reading. If a chord has been split, its mark therefore goes with that one note; if no note
    // is left, the result is empty.
    auto resolve = [&](const ScoreCaret& position) -> std::optional<ScoreCaret> {
        const auto group = oldAt.find(position);
        if (group == oldAt.end()) return std::nullopt;
        for (std::int64_t index : group->second) {
            if (index < 0 || index >= static_cast<std::int64_t>(oldNotes.size())) continue;
            const auto matched = newIndexOf.find(oldNotes[static_cast<std::size_t>(index)]);
            if (matched == newIndexOf.end()) continue;
            const auto placed = newShown.find(matched->second);
            if (placed == newShown.end()) continue;
            return ScoreCaret{placed->second->staff, placed->second->tick};
        }
        return std::nullopt;
    };

    ScoreMarks out = marks;
    out.articulations.clear();
    for (const ArticulationMark& mark : marks.articulations) {
        const auto to = resolve({mark.staff, mark.tick});
        if (!to) continue;
        const auto there =
            std::find_if(out.articulations.begin(), out.articulations.end(),
                         [&](const ArticulationMark& m) { return same(*to, m.tick, m.staff); });
        // Two marks can land on one position, for instance when their notes now start together;
        // their articulations are merged so that the position keeps a single mark.
        if (there != out.articulations.end()) {
            std::vector<Articulation> both = there->articulations;
            both.insert(both.end(), mark.articulations.begin(), mark.articulations.end());
            there->articulations = ArticulationMark::normalized(both);
        } else {
            out.articulations.emplace_back(to->tick, to->staff, mark.articulations);
        }
    }
    out.slurs.clear();
    for (const SlurMark& slur : marks.slurs) {
        const auto from = resolve({slur.staff, slur.start});
        const auto to = resolve({slur.staff, slur.end});
        // Both ends are resolved separately and may have drifted apart, so a slur survives only if
        // they are still on one staff and in order.
        if (from && to && from->staff == to->staff && from->tick < to->tick)
            out.slurs.push_back({from->tick, to->tick, from->staff});
    }
    out.sort();
    return out;
}

}  // namespace cadrillo
