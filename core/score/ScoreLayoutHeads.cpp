// Each event of a staff drawn: noteheads with selection and range warnings, accidentals
// in columns, dots, ledger lines, stem and flag, or its rest; multi-measure rests; then
// the staff's triplet numbers and its ties.

#include <algorithm>

#include "core/score/PercussionNotation.h"
#include "core/score/ScoreEngraving.h"

namespace cadrillo {

namespace {

using ScoreLayout::Engraving;
using ScoreLayout::Placed;

// The default takes the quarter and shorter values, which share the filled head and differ only by
// flag or beam.
ScoreSymbol headSymbol(NoteValue value, bool cross) {
    switch (value) {
        case NoteValue::whole:
            return cross ? ScoreSymbol::noteheadXWhole : ScoreSymbol::noteheadWhole;
        case NoteValue::half:
            return cross ? ScoreSymbol::noteheadXHalf : ScoreSymbol::noteheadHalf;
        default:
            return cross ? ScoreSymbol::noteheadXBlack : ScoreSymbol::noteheadBlack;
    }
}

ScoreSymbol restSymbol(NoteValue value) {
    switch (value) {
        case NoteValue::whole:
            return ScoreSymbol::restWhole;
        case NoteValue::half:
            return ScoreSymbol::restHalf;
        case NoteValue::quarter:
            return ScoreSymbol::restQuarter;
        case NoteValue::eighth:
            return ScoreSymbol::rest8th;
        case NoteValue::sixteenth:
            return ScoreSymbol::rest16th;
    }
    return ScoreSymbol::restQuarter;
}

// Needs at least one note, because the ledger lines read the first and last of them. Stem
// directions must already be set, since they decide on which side shifted heads and the extra room
// for them go.
void drawNotes(Engraving& e, const Placed& p, double m) {
    ScorePage& page = e.page;
    const ScoreStaffSetup& setup = e.setups[static_cast<std::size_t>(p.staff)];
    const bool percussion = setup.clef == StaffClef::percussion;
    const double x = p.x;
    const double w = ScoreLayout::headWidth(p.event);
    const bool anyShifted = std::any_of(p.notes.begin(), p.notes.end(),
                                        [](const ScoreLayout::Note& n) { return n.shifted; });
    // A shifted head widens the chord by one head, to the right with the stem up and to the left
    // with it down. Dots and ledger lines make room by this amount.
    const double rightShift = anyShifted && p.stemUp ? w : 0;
    const double leftShift = anyShifted && !p.stemUp ? w : 0;
    const std::int64_t system = e.systemOf(p.measure);
    const ScoreTicks tick = e.tickOf(p);

    // The column edge and staff position of the last accidental drawn, both unset until the chord
    // has one.
    std::optional<double> limit;
    std::optional<int> limitNoteP;
    // Notes are stored lowest first, so this goes from the top down, the order the accidental
    // columns rely on.
    for (auto n = p.notes.rbegin(); n != p.notes.rend(); ++n) {
        const bool cross =
            percussion && PercussionNotation::crossHeads().contains(static_cast<int>(n->pitch));
        const double xh = n->shifted ? (p.stemUp ? x + w : x - w) : x;
        // One staff position is half a space and y grows downward, so position 4, the top line,
        // lies 2 above the middle.
        const double yh = m - 0.5 * n->p;
        const bool selected =
            std::any_of(n->sources.begin(), n->sources.end(),
                        [&](std::int64_t s) { return e.input.selection.contains(s); });
        std::optional<RangeWarning> warning;
        if (setup.range) {
            warning = setup.range->warning(static_cast<int>(n->pitch));
            // Counted per notehead: a chord with two notes out of range adds two.
            if (warning == RangeWarning::beyond) ++page.rangeWarnings.beyond;
            if (warning == RangeWarning::stretch) ++page.rangeWarnings.stretch;
        }
        page.glyphs.emplace_back(headSymbol(p.event.value, cross), xh, yh, selected, warning);
        page.heads.push_back({xh, yh, system, p.staff, tick, n->sources, n->pitch});

        if (n->accidental) {
            // An accidental fewer than 6 positions below the previous one moves 1.1 further left;
            // otherwise it returns to the first column. With no shifted heads, accidentals at
            // positions 7, 3 and -4 are drawn at x - 1.3, x - 2.4 and x - 1.3 again.
            limit = limit && limitNoteP && *limitNoteP - n->p < 6 ? *limit - 1.1 : x - 0.3;
            limitNoteP = n->p;
            const double left = x - leftShift;
            page.glyphs.emplace_back(ScoreSymbols::accidental(*n->accidental),
                                     std::min(left - 0.3, *limit) - 1, yh);
        }
        // Even positions lie on a line, so the dot is raised half a space to stay readable.
        if (p.event.dots >= 1)
            page.glyphs.emplace_back(ScoreSymbol::dot, x + w + 0.4 + rightShift,
                                     yh - (n->p % 2 == 0 ? 0.5 : 0));
    }

    const double r = x + w + 0.4 + rightShift;
    const double l = x - 0.4 - leftShift;
    // Staff lines end at positions 4 and -4, so ledger lines begin at 6 and -6 and take even
    // positions only. A top note at 8 gets two, one at 7 just the line at 6.
    for (int q = 6; q <= p.notes.back().p; q += 2)
        page.lines.push_back({ScoreLine::Kind::ledger, l, m - 0.5 * q, r, m - 0.5 * q});
    for (int q = -6; q >= p.notes.front().p; q -= 2)
        page.lines.push_back({ScoreLine::Kind::ledger, l, m - 0.5 * q, r, m - 0.5 * q});
    ScoreLayout::drawStemAndFlag(e, p);
}

void drawRest(Engraving& e, const Placed& p, double m) {
    ScorePage& page = e.page;
    const std::int64_t system = e.systemOf(p.measure);
    const ScoreTicks tick = e.tickOf(p);
    // A measure rest is centred between its barlines instead of standing at the event's x, but its
    // entry in the page's rests is anchored near the measure's start.
    if (p.event.measureRest) {
        const ScoreLayout::MeasureLayout& at = e.measures[static_cast<std::size_t>(p.measure)];
        page.glyphs.emplace_back(ScoreSymbol::restWhole, (at.x0 + at.x1) / 2 - 0.75, m - 1);
        page.rests.push_back({at.x0 + 0.5, m - 1, system, p.staff, tick});
        return;
    }
    // A whole rest hangs from the line above the middle one, hence one space higher than the
    // others.
    const bool whole = p.event.value == NoteValue::whole;
    page.glyphs.emplace_back(restSymbol(p.event.value), p.x, whole ? m - 1 : m);
    page.rests.push_back({p.x, m, system, p.staff, tick});
    if (p.event.dots >= 1) page.glyphs.emplace_back(ScoreSymbol::dot, p.x + 1.6, m - 0.5);
}

// Call only for a measure that starts a run; at() throws for others.
void drawMultiRestOf(Engraving& e, const Placed& p, double m) {
    const std::int64_t count = e.multi.runs.at(p.measure);
    const ScoreLayout::MeasureLayout& first = e.measures[static_cast<std::size_t>(p.measure)];
    const std::int64_t last = p.measure + count - 1;
    // A run reaching past the laid-out measures is drawn over its first measure alone.
    const double x1 = last < static_cast<std::int64_t>(e.measures.size())
                          ? e.measures[static_cast<std::size_t>(last)].x1
                          : first.x1;
    ScoreLayout::drawMultiRest(count, e.page, first.x0, x1, m);
}

// The x1 of the last measure on a system.
double systemEnd(const Engraving& e, std::int64_t system) {
    return e.measures[static_cast<std::size_t>(e.systems[static_cast<std::size_t>(system)].back())]
        .x1;
}

// A tie joins an event to the next entry of the same staff, so the list must be in playing order.
// The last entry has no successor and gets none.
void drawTies(Engraving& e, const std::vector<Placed>& staff) {
    for (std::size_t i = 0; i + 1 < staff.size(); ++i) {
        const Placed& a = staff[i];
        const Placed& b = staff[i + 1];
        if (!a.event.tiedToNext) continue;
        const double ma = e.middle(a.staff, a.measure);
        const double bend = a.stemUp ? 0.7 : -0.7;
        const std::int64_t systemA = e.systemOf(a.measure), systemB = e.systemOf(b.measure);
        const double start = a.x + ScoreLayout::headWidth(a.event) + 0.15;
        for (const ScoreLayout::Note& n : a.notes) {
            // Partners are matched by sounding pitch, so a note respelled in the next event is
            // still tied, while a chord note that isn't repeated gets no tie.
            const bool partnered =
                std::any_of(b.notes.begin(), b.notes.end(),
                            [&](const ScoreLayout::Note& o) { return o.pitch == n.pitch; });
            if (!partnered) continue;
            const double y = ma - 0.5 * n.p + bend;
            if (systemA == systemB) {
                e.page.ties.push_back({start, b.x - 0.15, y, !a.stemUp});
                continue;
            }
            // Across a system break the tie becomes two pieces: one to the end of the first
            // system, one from just before the next measure, each at the height of its own
            // system's staff.
            e.page.ties.push_back({start, systemEnd(e, systemA), y, !a.stemUp});
            const double mb = e.middle(b.staff, b.measure);
            e.page.ties.push_back({e.measures[static_cast<std::size_t>(b.measure)].x0 - 0.5,
                                   b.x - 0.15, mb - 0.5 * n.p + bend, !a.stemUp});
        }
    }
}

}  // namespace

// Folded measures are skipped, and the measure that starts a run gets one wide rest from its first
// event. Triplet numbers and ties wait until the loop is done, as a tie needs an event and its
// successor, which may lie in another measure.
void ScoreLayout::drawStaff(Engraving& e, const std::vector<Placed>& staff) {
    std::optional<std::int64_t> measureSeen;
    for (const Placed& p : staff) {
        // An empty optional differs from any number, so the staff's first event counts as first in
        // its measure.
        const bool firstInMeasure = measureSeen != p.measure;
        measureSeen = p.measure;
        if (e.multi.folded.contains(p.measure)) continue;
        const double m = e.middle(p.staff, p.measure);
        if (e.multi.runs.contains(p.measure)) {
            if ((p.notes.empty() || p.event.measureRest) && firstInMeasure)
                drawMultiRestOf(e, p, m);
            continue;
        }
        if (!p.event.measureRest && !p.notes.empty()) {
            drawNotes(e, p, m);
        } else {
            drawRest(e, p, m);
        }
    }
    drawTripletNumbers(e, staff);
    drawTies(e, staff);
}

}  // namespace cadrillo
