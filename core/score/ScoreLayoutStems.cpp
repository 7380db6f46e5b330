// Stems and beams of one staff: events put at their columns, stem directions alone or
// per beam group, beam groups by beat, heads of seconds moved across the stem, stem
// ends, beams and secondary beams; and the stems, flags and triplet numbers drawn.

#include <algorithm>
#include <limits>

#include "core/score/ScoreEngraving.h"

namespace cadrillo {

namespace {

using ScoreLayout::Engraving;
using ScoreLayout::Placed;

// Gives each event of a staff its x, stem direction and stem tip, and draws the beams.
// setStemsAndBeams works in passes over one staff: positions, single directions, group directions,
// then head shifts and tips, and beams last, each pass reading what the one before stored in the
// Placed events. Those events are the shared state: drawStemAndFlag and drawTripletNumbers read
// the tips and directions later, so they must run after it. Beam groups hold pointers into the
// staff's vector, which must not grow or move while they are in use. Smaller y is higher on the
// page.
bool beamable(const Placed& p) {
    return !p.notes.empty() &&
           (p.event.value == NoteValue::eighth || p.event.value == NoteValue::sixteenth);
}

// The event's x is the left edge of the head, so an up stem stands at the right edge and a down
// stem at the left, each 0.06 inside. The result changes with stemUp, so the direction must be
// settled first.
double stemX(const Placed& p) {
    return p.stemUp ? p.x + ScoreLayout::blackHeadWidth - 0.06 : p.x + 0.06;
}

void placeAtColumns(const Engraving& e, std::vector<Placed>& staff) {
    for (Placed& p : staff) {
        const auto& columns = e.columns[static_cast<std::size_t>(p.measure)];
        const auto column =
            std::find_if(columns.begin(), columns.end(),
                         [&](const ScoreLayout::Column& c) { return c.tick == p.event.start; });
        // Whole-measure rests and events in folded measures have no column and keep the x they
        // had.
        if (column == columns.end()) continue;
        const ScoreLayout::MeasureLayout& at = e.measures[static_cast<std::size_t>(p.measure)];
        p.x = at.x0 + at.scale * column->offset;
    }
}

std::vector<std::vector<Placed*>> beamGroups(const Engraving& e, std::vector<Placed>& staff) {
    std::vector<std::vector<Placed*>> groups;
    std::vector<Placed*> current;
    const std::int64_t beat = e.beatTicks.value();
    auto close = [&] {
        // A lone note is dropped from the groups, stays unbeamed and gets a flag later.
        if (current.size() >= 2) groups.push_back(current);
        current.clear();
    };
    for (Placed& p : staff) {
        const bool b = beamable(p);
        // Integer division gives the beat number. With a beat of 48 ticks, starts 24 and 36 both
        // give 0 and join, while 48 gives 1 and opens a new group. A rest or a longer note between
        // two eighths also ends the group, since it is not beamable.
        if (!current.empty() && b && p.measure == current.back()->measure &&
            p.event.start.value() / beat == current.back()->event.start.value() / beat) {
            current.push_back(&p);
            continue;
        }
        close();
        if (b) current.push_back(&p);
    }
    close();
    return groups;
}

// Starts at the end of the chord away from the stem tip and moves a head across the stem if it is
// one step from an unmoved neighbour. In a cluster the heads therefore alternate: positions 0, 1,
// 2 with the stem up move just 1, since 2 sits beside a moved head. It relies on the notes being
// sorted from low to high.
void shiftSeconds(Placed& p) {
    auto& notes = p.notes;
    if (notes.size() < 2) return;
    if (p.stemUp) {
        for (std::size_t i = 1; i < notes.size(); ++i)
            if (notes[i].p == notes[i - 1].p + 1 && !notes[i - 1].shifted) notes[i].shifted = true;
    } else {
        for (std::size_t i = notes.size() - 1; i-- > 0;)
            if (notes[i].p == notes[i + 1].p - 1 && !notes[i + 1].shifted) notes[i].shifted = true;
    }
}

void drawBeams(ScorePage& page, const std::vector<Placed*>& group, double m) {
    const bool up = group.front()->stemUp;
    const double xa = stemX(*group.front()), xb = stemX(*group.back());
    double ya = group.front()->tip;
    // The slope comes from the outer two tips and is held to a rise or fall of 1 over the whole
    // beam, however far apart the notes are.
    double yb = ya + std::clamp(group.back()->tip - ya, -1.0, 1.0);
    // The line captures ya and yb by reference, so after the shift below the same call gives the
    // moved beam. Equal ends would divide by zero and return ya instead.
    auto line = [&](double x) { return xa == xb ? ya : ya + (yb - ya) * (x - xa) / (xb - xa); };

    double shift = 0;
    for (const Placed* p : group) {
        const double y = line(stemX(*p));
        // Keeps at least 2.75 between the beam and the outermost head of each chord. With stems
        // up, m = 10 and a top note at position 0, the beam may lie no lower than 7.25; at 8.5 the
        // shift becomes 1.25 and lifts the whole beam. For down stems the shift is negative and
        // lowers it.
        shift = up ? std::max(shift, y - (m - 0.5 * p->notes.back().p - 2.75))
                   : std::min(shift, y - (m - 0.5 * p->notes.front().p + 2.75));
    }
    ya -= shift;
    yb -= shift;

    // The stored beam lies 0.25 from the stem tips toward the heads, and a secondary beam a
    // further 0.75 the same way.
    const double o = up ? 0.25 : -0.25;
    page.beams.push_back({xa, ya + o, xb, yb + o});
    // The tips now end on the beam, replacing the lengths computed for single stems.
    for (Placed* p : group)
        p->tip = line(stemX(*p));

    const double s = up ? 0.75 : -0.75;
    auto sixteenth = [&](std::size_t i) { return group[i]->event.value == NoteValue::sixteenth; };
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (!sixteenth(i)) continue;
        const double xi = stemX(*group[i]);
        if (i + 1 < group.size() && sixteenth(i + 1)) {
            const double xn = stemX(*group[i + 1]);
            page.beams.push_back({xi, line(xi) + o + s, xn, line(xn) + o + s});
        } else if (i > 0 && sixteenth(i - 1)) {
            // The last sixteenth of a run is already covered by the segment drawn from the one
            // before it.
            continue;
        } else {
            // A sixteenth without a sixteenth neighbour gets a stub of 1.1, pointing to the next
            // note or, at the end of the group, back to the previous one. Groups hold at least two
            // events, so one of them exists.
            const double toward =
                i + 1 < group.size() ? stemX(*group[i + 1]) : stemX(*group[i - 1]);
            const double other = toward >= xi ? xi + 1.1 : xi - 1.1;
            const double left = std::min(xi, other), right = std::max(xi, other);
            page.beams.push_back({left, line(left) + o + s, right, line(right) + o + s});
        }
    }
}

}  // namespace

void ScoreLayout::setStemsAndBeams(Engraving& e, std::vector<Placed>& staff) {
    if (staff.empty()) return;
    placeAtColumns(e, staff);
    const bool percussion =
        e.setups[static_cast<std::size_t>(staff.front().staff)].clef == StaffClef::percussion;

    // The outermost notes decide: positions -4 and 2 sum to -2, so the stem goes up. A sum of zero
    // turns it down, and percussion stems go up regardless.
    for (Placed& p : staff)
        p.stemUp = percussion || (!p.notes.empty() && p.notes.front().p + p.notes.back().p < 0);

    const auto groups = beamGroups(e, staff);
    for (const auto& group : groups) {
        int highest = std::numeric_limits<int>::min(), lowest = std::numeric_limits<int>::max();
        for (const Placed* p : group) {
            highest = std::max(highest, p->notes.back().p);
            lowest = std::min(lowest, p->notes.front().p);
        }
        // One direction for the whole group, from its overall highest and lowest notes, replaces
        // the directions chosen singly.
        const bool up = percussion || highest + lowest < 0;
        for (Placed* p : group) {
            p->stemUp = up;
            p->beamed = true;
        }
    }

    // Head shifts and tips wait until here because both depend on the final direction.
    for (Placed& p : staff) {
        if (p.notes.empty()) continue;
        shiftSeconds(p);
        const double m = e.middle(p.staff, p.measure);
        // A stem is 3.5 long from the outer note but reaches at least the middle line. With m = 10
        // and a top note at position -10, 10 + 5 - 3.5 gives 11.5, and the minimum lifts the tip
        // to 10.
        p.tip = p.stemUp ? std::min(m - 0.5 * p.notes.back().p - 3.5, m)
                         : std::max(m - 0.5 * p.notes.front().p + 3.5, m);
    }

    for (const auto& group : groups)
        drawBeams(e.page, group, e.middle(group.front()->staff, group.front()->measure));
}

void ScoreLayout::drawStemAndFlag(Engraving& e, const Placed& p) {
    if (!hasStem(p)) return;
    const double m = e.middle(p.staff, p.measure);
    // The stem starts at the head farthest from its tip, so it passes through the whole chord.
    const int far = p.stemUp ? p.notes.front().p : p.notes.back().p;
    const double x = stemX(p);
    e.page.lines.push_back({ScoreLine::Kind::stem, x, m - 0.5 * far, x, p.tip});
    if (p.beamed) return;
    if (p.event.value == NoteValue::eighth) {
        e.page.glyphs.emplace_back(p.stemUp ? ScoreSymbol::flag8thUp : ScoreSymbol::flag8thDown,
                                   p.stemUp ? p.x + 1.06 : p.x, p.tip);
    } else if (p.event.value == NoteValue::sixteenth) {
        e.page.glyphs.emplace_back(p.stemUp ? ScoreSymbol::flag16thUp : ScoreSymbol::flag16thDown,
                                   p.stemUp ? p.x + 1.06 : p.x, p.tip);
    }
}

void ScoreLayout::drawTripletNumbers(Engraving& e, const std::vector<Placed>& staff) {
    const std::int64_t beat = e.beatTicks.value();
    for (std::size_t i = 0; i < staff.size();) {
        if (!staff[i].event.triplet) {
            ++i;
            continue;
        }
        const Placed& first = staff[i];
        std::size_t j = i + 1;
        // Neighbouring triplet events in one measure and beat share a single number, rests
        // included.
        while (j < staff.size() && staff[j].event.triplet && staff[j].measure == first.measure &&
               staff[j].event.start.value() / beat == first.event.start.value() / beat)
            ++j;
        const Placed& last = staff[j - 1];
        const double m = e.middle(first.staff, first.measure);
        const auto pitched = std::find_if(staff.begin() + static_cast<std::ptrdiff_t>(i),
                                          staff.begin() + static_cast<std::ptrdiff_t>(j),
                                          [](const Placed& p) { return !p.notes.empty(); });
        // The number goes on the stem side of the first event with notes. A group of rests has
        // none and puts it above; that test comes first so that the end iterator is not
        // dereferenced.
        const bool above =
            pitched == staff.begin() + static_cast<std::ptrdiff_t>(j) || pitched->stemUp;
        std::optional<double> smallest, largest;
        for (std::size_t k = i; k < j; ++k) {
            if (!hasStem(staff[k])) continue;
            smallest = smallest ? std::min(*smallest, staff[k].tip) : staff[k].tip;
            largest = largest ? std::max(*largest, staff[k].tip) : staff[k].tip;
        }
        const double x = (first.x + last.x + blackHeadWidth) / 2 - 0.5;
        // The number clears both the staff and the stems. Above with m = 10, a highest tip at 5
        // gives min(6.5, 4) = 4; with no stems it stays at 6.5.
        const double y = above ? std::min(m - 3.5, smallest.value_or(m) - 1)
                               : std::max(m + 4.5, largest.value_or(m) + 1.8);
        e.page.glyphs.emplace_back(ScoreSymbol::tuplet3, x, y);
        i = j;
    }
}

}  // namespace cadrillo
