// Marks on the engraved page: articulations at their notes, dynamics on the dynamics
// line below the staff, hairpins as wedges beside the dynamics, and slurs clear of the
// notes and articulations they pass.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "core/score/ScoreEngraving.h"

namespace cadrillo {

const std::map<ScoreSymbol, ScoreLayout::GlyphBox>& ScoreLayout::glyphBoxes() {
    using S = ScoreSymbol;
    // Each box is x, width, y, height. It is built on the first call and kept for the program's
    // life, so the returned reference stays valid.
    static const std::map<ScoreSymbol, GlyphBox> boxes{
        {S::dynamicP, {-0.36, 1.82, -0.57, 1.66}},   {S::dynamicF, {-0.56, 2.02, -0.61, 2.38}},
        {S::dynamicPPP, {-0.37, 4.66, -0.57, 1.66}}, {S::dynamicPP, {-0.33, 3.24, -0.57, 1.66}},
        {S::dynamicMP, {-0.08, 3.38, -0.57, 1.66}},  {S::dynamicMF, {-0.08, 3.35, -0.66, 2.38}},
        {S::dynamicFF, {-0.54, 2.98, -0.61, 2.38}},  {S::dynamicFFF, {-0.62, 3.94, -0.61, 2.38}},
        {S::dynamicFP, {-0.56, 3.04, -0.61, 2.38}},  {S::dynamicFZ, {-0.56, 2.55, -0.61, 2.38}},
        {S::dynamicSF, {0, 2.42, -0.61, 2.38}},      {S::dynamicSFZ, {0, 2.93, -0.61, 2.38}},
        {S::accentAbove, {0, 1.36, 0, 0.98}},        {S::accentBelow, {0, 1.36, -0.98, 0.98}},
        {S::staccatoAbove, {0, 0.34, 0, 0.34}},      {S::staccatoBelow, {0, 0.34, -0.34, 0.34}},
        {S::tenutoAbove, {0, 1.36, 0, 0.19}},        {S::tenutoBelow, {0, 1.36, -0.19, 0.19}},
        {S::staccatissimoAbove, {0, 0.4, 0, 1.18}},  {S::staccatissimoBelow, {0, 0.4, -1.18, 1.18}},
        {S::marcatoAbove, {0, 0.94, 0, 1.02}},       {S::marcatoBelow, {0, 0.94, -1.02, 1.02}},
        {S::fermataAbove, {0, 2.41, 0, 1.33}},
    };
    return boxes;
}

namespace {

using ScoreLayout::GlyphBox;
using ScoreLayout::MeasureLayout;
using ScoreLayout::Placed;

// None for a symbol without a box; callers then use a size of their own.
std::optional<GlyphBox> boxOf(ScoreSymbol symbol) {
    const auto& boxes = ScoreLayout::glyphBoxes();
    const auto found = boxes.find(symbol);
    if (found == boxes.end()) return std::nullopt;
    return found->second;
}

// How far the articulations of a note reach above and below it.
struct Reach {
    double top = 0;
    // Tells a reach that was never recorded from one at y 0, which is a valid place on the page.
    bool topSet = false;
    double bottom = 0;
    bool bottomSet = false;
};

// The left and right edges of a drawn dynamic, in page coordinates.
struct HorizontalBox {
    double left = 0, right = 0;
};

using StaffTick = std::pair<std::int64_t, std::int64_t>;

// Places one mark at a time and remembers what later marks must avoid: articulations record their
// reach for slurs, dynamics their edges for hairpins. Articulations must therefore come before
// slurs, and dynamics before hairpins. It holds its arguments by reference, so they must outlive
// it.
class MarkPlacer {
  public:
    MarkPlacer(const std::vector<std::vector<Placed>>& placed, ScorePage& page,
               const std::vector<MeasureLayout>& measures,
               const std::vector<std::vector<std::int64_t>>& systemMeasures, ScoreTicks barTicks,
               const std::vector<std::vector<double>>& dynamicsLines)
        : placed_(placed),
          page_(page),
          measures_(measures),
          systemMeasures_(systemMeasures),
          bar_(barTicks.value()),
          dynamicsLines_(dynamicsLines) {}

    void articulation(const ArticulationMark& mark);
    void dynamic(const DynamicMark& mark);
    void hairpin(const HairpinMark& mark);
    void slur(const SlurMark& mark);

  private:
    // Ticks from the start of the score: with 1920 to the bar, an event 480 into measure 2 is at
    // 4320. Marks use the same count.
    std::int64_t tickOf(const Placed& p) const { return p.measure * bar_ + p.event.start.value(); }
    const std::vector<Placed>* staff(std::int64_t s) const {
        if (s < 0 || s >= static_cast<std::int64_t>(placed_.size())) return nullptr;
        return &placed_[static_cast<std::size_t>(s)];
    }
    // Finds only an event with notes that starts exactly at the tick, so articulations and slurs
    // on a rest or in the middle of a note find nothing.
    const Placed* eventAt(std::int64_t s, std::int64_t tick) const {
        if (const auto* events = staff(s))
            for (const Placed& p : *events)
                if (tickOf(p) == tick && !p.notes.empty()) return &p;
        return nullptr;
    }
    // Also finds rests, and events already under way at the tick. The end is exclusive; an event
    // without length counts as one tick long so that it can still be found.
    const Placed* eventCovering(std::int64_t s, std::int64_t tick) const {
        if (const auto* events = staff(s))
            for (const Placed& p : *events) {
                const std::int64_t start = tickOf(p);
                if (start <= tick &&
                    tick < start + std::max<std::int64_t>(p.event.ticks.value(), 1))
                    return &p;
            }
        return nullptr;
    }
    const MeasureLayout* frame(std::int64_t measure) const {
        if (measure < 0 || measure >= static_cast<std::int64_t>(measures_.size())) return nullptr;
        return &measures_[static_cast<std::size_t>(measure)];
    }
    // Uses frame without a null check, so the event's measure must be laid out.
    double middle(const Placed& p) const {
        return page_.systems[static_cast<std::size_t>(frame(p.measure)->system)]
            .staffMiddles[static_cast<std::size_t>(p.staff)];
    }
    std::optional<double> dynamicsLine(std::int64_t system, std::int64_t s) const {
        if (system < 0 || system >= static_cast<std::int64_t>(dynamicsLines_.size()))
            return std::nullopt;
        const auto& lines = dynamicsLines_[static_cast<std::size_t>(system)];
        if (s < 0 || s >= static_cast<std::int64_t>(lines.size())) return std::nullopt;
        return lines[static_cast<std::size_t>(s)];
    }
    // A whole-measure rest has no column; the marks take its measure's start for its x.
    double xOf(const Placed& p) const { return p.event.measureRest ? frame(p.measure)->x0 : p.x; }
    // A whole notehead is wider than the others, so its centre lies further from the origin. A
    // measure rest has no head, and a point 1 inside the measure serves instead.
    double headCentre(const Placed& p) const {
        if (p.event.measureRest) return frame(p.measure)->x0 + 1;
        return p.x + (p.event.value == NoteValue::whole ? 0.845 : 0.59);
    }
    // This and lowestY need at least one note. Notes run lowest first, and a higher position means
    // a smaller y.
    double highestY(const Placed& p) const { return middle(p) - 0.5 * p.notes.back().p; }
    double lowestY(const Placed& p) const { return middle(p) - 0.5 * p.notes.front().p; }
    double clearance(const Placed& p, bool above) const;
    // Finds the origin that puts the middle of the glyph's box at (cx, cy). Box y points up and
    // page y down, so the vertical offset is added: a box 1.36 wide and 0.98 high, with its corner
    // at the origin, goes to cx - 0.68, cy + 0.49.
    void centred(ScoreSymbol symbol, double cx, double cy) {
        const auto box = boxOf(symbol).value_or(GlyphBox{});
        page_.glyphs.emplace_back(symbol, cx - (box.x + box.width * 0.5),
                                  cy + box.y + box.height * 0.5);
    }
    double firstX0(std::int64_t system) const {
        return measures_[static_cast<std::size_t>(
                             systemMeasures_[static_cast<std::size_t>(system)].front())]
            .x0;
    }
    double lastX1(std::int64_t system) const {
        return measures_[static_cast<std::size_t>(
                             systemMeasures_[static_cast<std::size_t>(system)].back())]
            .x1;
    }

    const std::vector<std::vector<Placed>>& placed_;
    ScorePage& page_;
    const std::vector<MeasureLayout>& measures_;
    const std::vector<std::vector<std::int64_t>>& systemMeasures_;
    std::int64_t bar_;
    const std::vector<std::vector<double>>& dynamicsLines_;
    // By staff and absolute tick; written by articulation, read by clearance.
    std::map<StaffTick, Reach> reach_;
    // By staff and absolute tick; written by dynamic, read by hairpin at both of its ends.
    std::map<StaffTick, HorizontalBox> dynamicBoxes_;
};

// Works in two passes. Marks that may go on either side are stacked outward from the head,
// opposite the stem; marcato and fermata then go above the staff, clear of the first stack when
// that is above too.
void MarkPlacer::articulation(const ArticulationMark& mark) {
    const Placed* ev = eventAt(mark.staff, mark.tick.value());
    if (!ev) return;
    const double m = middle(*ev);
    const bool whole = ev->event.value == NoteValue::whole;
    // A whole note has no stem to avoid, so its marks go above.
    const bool below = !whole && ev->stemUp;
    const double cx = headCentre(*ev);
    double edge = below ? lowestY(*ev) + 0.75 : highestY(*ev) - 0.75;

    bool near = false;
    for (Articulation a : mark.articulations) {
        if (alwaysAbove(a)) continue;
        near = true;
        const ScoreSymbol symbol = cadrillo::symbol(a, !below);
        const double h = boxOf(symbol) ? boxOf(symbol)->height : 0.5;
        double centre = below ? edge + h * 0.5 : edge - h * 0.5;
        // Within the staff, a mark whose centre falls near a line moves outward into the next
        // space. Below a head on the middle line, a mark 0.34 high would be centred at m + 0.92;
        // that is 0.08 from the line at 1, so it goes to m + 1.5.
        const double d = centre - m;
        const double line = std::round(d);
        if (std::fabs(d) < 2.25 && std::fabs(d - line) < 0.25)
            centre = m + line + (below ? 0.5 : -0.5);
        centred(symbol, cx, centre);
        // The next mark starts 0.25 beyond this one's far side.
        edge = below ? centre + h * 0.5 + 0.25 : centre - h * 0.5 - 0.25;
    }
    const StaffTick key{mark.staff, mark.tick.value()};
    if (near) {
        Reach& r = reach_[key];
        if (below) {
            r.bottom = edge;
            r.bottomSet = true;
        } else {
            r.top = edge;
            r.topSet = true;
        }
    }

    // The smallest y wins: half a space above the top line, the room over the highest head, an
    // upward stem's tip, or the stack already placed above.
    double outside = std::min(m - 2.5, highestY(*ev) - 0.75);
    if (!whole && ev->stemUp) outside = std::min(outside, ev->tip - 0.5);
    if (near && !below) outside = std::min(outside, edge);
    bool placedAbove = false;
    for (Articulation a : mark.articulations) {
        if (a != Articulation::marcato && a != Articulation::fermata) continue;
        placedAbove = true;
        const ScoreSymbol symbol =
            a == Articulation::marcato ? ScoreSymbol::marcatoAbove : ScoreSymbol::fermataAbove;
        const double h = boxOf(symbol) ? boxOf(symbol)->height : 1;
        centred(symbol, cx, outside - h * 0.5);
        // Starting from m - 2.5, a fermata 1.33 high is centred at m - 3.165 and leaves the next
        // mark to start at m - 4.13.
        outside -= h + 0.3;
    }
    if (placedAbove) {
        Reach& r = reach_[key];
        // Takes back the gap added after the last mark, so top is that mark's upper edge. This
        // replaces the value of the first pass, which lies lower.
        r.top = outside + 0.3;
        r.topSet = true;
    }
}

void MarkPlacer::dynamic(const DynamicMark& mark) {
    const std::int64_t tick = mark.tick.value();
    const Placed* ev = eventAt(mark.staff, tick);
    // Without a note starting here, the dynamic goes to whatever event is sounding or resting at
    // the tick.
    if (!ev) ev = eventCovering(mark.staff, tick);
    if (!ev || !frame(ev->measure)) return;
    const auto line = dynamicsLine(frame(ev->measure)->system, mark.staff);
    if (!line) return;
    // Inside an event there is no column for the tick, so the dynamic stands 1 right of the
    // event's start.
    const double cx = tickOf(*ev) == tick ? headCentre(*ev) : xOf(*ev) + 1;
    const ScoreSymbol symbol = cadrillo::symbol(mark.dynamic);
    const auto box = boxOf(symbol);
    const double boxX = box ? box->x : 0, width = box ? box->width : 2;
    const double x = cx - (boxX + width * 0.5);
    page_.glyphs.emplace_back(symbol, x, *line);
    // Hairpins starting or ending at this tick read these edges, which is why dynamics are placed
    // first.
    dynamicBoxes_[{mark.staff, tick}] = {boxX + x, boxX + x + width};
}

// Finds both ends, splits the wedge at system breaks, then shares its opening out over the pieces.
void MarkPlacer::hairpin(const HairpinMark& mark) {
    const std::int64_t s = mark.start.value(), e = mark.end.value();
    const std::int64_t framed =
        measures_.empty() ? 0 : static_cast<std::int64_t>(measures_.size()) - 1;
    // The end tick is exclusive, hence e - 1: with 1920 to the bar, an end at 3840 gives measure
    // 1, not 2. An end past the score is held to the last measure; with no measures the index is
    // -1 and frame returns null below.
    const std::int64_t lastMeasure = std::min(bar_ > 0 ? (e - 1) / bar_ : 0, framed);
    const Placed* ev = eventCovering(mark.staff, s);
    if (!ev || !frame(lastMeasure) || !frame(ev->measure)) return;

    // A dynamic at the start pushes the wedge to its right; otherwise the wedge begins just left
    // of the note's centre.
    double startX = 0;
    if (const auto box = dynamicBoxes_.find({mark.staff, s}); box != dynamicBoxes_.end())
        startX = box->second.right + 0.4;
    else
        startX = tickOf(*ev) == s ? headCentre(*ev) - 0.5 : xOf(*ev);
    const std::int64_t startSystem = frame(ev->measure)->system;

    // The end of the last measure is only the default. An event starting at the end tick takes its
    // place, and a dynamic at that tick decides the x over both.
    double endX = frame(lastMeasure)->x1 - 0.6;
    std::int64_t endSystem = frame(lastMeasure)->system;
    if (const Placed* at = eventCovering(mark.staff, e);
        at && tickOf(*at) == e && frame(at->measure)) {
        endX = xOf(*at) - 0.6;
        endSystem = frame(at->measure)->system;
    }
    if (const auto box = dynamicBoxes_.find({mark.staff, e}); box != dynamicBoxes_.end())
        endX = box->second.left - 0.4;
    if (endSystem < startSystem) return;

    struct Segment {
        std::int64_t system;
        double x1, x2;
    };
    std::vector<Segment> segments;
    double total = 0;
    for (std::int64_t sys = startSystem; sys <= endSystem; ++sys) {
        const double x1 = sys == startSystem ? startX : firstX0(sys) - 0.3;
        double x2 = sys == endSystem ? endX : lastX1(sys) - 0.3;
        // Each piece is at least 1 long, so the total used as a divisor below can't be zero.
        x2 = std::max(x2, x1 + 1);
        segments.push_back({sys, x1, x2});
        total += x2 - x1;
    }
    double before = 0;
    for (const Segment& seg : segments) {
        const double length = seg.x2 - seg.x1;
        // The opening grows with the length covered so far. A crescendo in pieces of 30 and 10
        // opens from 0 to 0.45, then from 0.45 to 0.6; the other kind closes from 0.6 to 0.15,
        // then to 0. A piece without a dynamics line isn't drawn, but its length still counts.
        if (const auto line = dynamicsLine(seg.system, mark.staff)) {
            const double a = before / total, b = (before + length) / total;
            const bool cresc = mark.kind == HairpinKind::cresc;
            page_.wedges.push_back({seg.x1, seg.x2, *line - 0.3, 0.6 * (cresc ? a : 1 - a),
                                    0.6 * (cresc ? b : 1 - b)});
        }
        before += length;
    }
}

// The y a slur must keep to at this event: 0.9 beyond the outer head, or beyond the stem's tip if
// the stem points that way, and 0.3 beyond recorded articulations. Above, the smaller y is further
// out; below, the larger.
double MarkPlacer::clearance(const Placed& p, bool above) const {
    const StaffTick key{p.staff, tickOf(p)};
    const auto r = reach_.find(key);
    const bool stem = ScoreLayout::hasStem(p);
    if (above) {
        double y = highestY(p);
        if (stem && p.stemUp) y = std::min(y, p.tip);
        y -= 0.9;
        if (r != reach_.end() && r->second.topSet) y = std::min(y, r->second.top - 0.3);
        return y;
    }
    double y = lowestY(p);
    if (stem && !p.stemUp) y = std::max(y, p.tip);
    y += 0.9;
    if (r != reach_.end() && r->second.bottomSet) y = std::max(y, r->second.bottom + 0.3);
    return y;
}

void MarkPlacer::slur(const SlurMark& mark) {
    const std::int64_t s = mark.start.value(), e = mark.end.value();
    const Placed* a = eventAt(mark.staff, s);
    const Placed* b = eventAt(mark.staff, e);
    if (!a || !b || s >= e) return;
    // The slur goes below only when both ends have stems pointing up; a whole note or a downward
    // stem at either end puts it above.
    const bool below =
        ScoreLayout::hasStem(*a) && ScoreLayout::hasStem(*b) && a->stemUp && b->stemUp;
    const bool above = !below;
    const double ax = headCentre(*a), ay = clearance(*a, above);
    const double bx = headCentre(*b), by = clearance(*b, above);
    const std::int64_t systemA = frame(a->measure)->system, systemB = frame(b->measure)->system;

    // Across systems each piece is level: the first at the starting note's clearance, the last at
    // the ending note's, and those on systems between at 3 from the staff's middle.
    if (systemA != systemB) {
        page_.slurs.push_back({ax, ay, lastX1(systemA), ay, above});
        for (std::int64_t sys = systemA + 1; sys < systemB; ++sys) {
            const double m = page_.systems[static_cast<std::size_t>(sys)]
                                 .staffMiddles[static_cast<std::size_t>(mark.staff)];
            const double y = below ? m + 3 : m - 3;
            page_.slurs.push_back({firstX0(sys) - 0.5, y, lastX1(sys), y, above});
        }
        page_.slurs.push_back({firstX0(systemB) - 0.5, by, bx, by, above});
        return;
    }

    // The largest amount by which a note between the ends crosses the straight line joining them.
    // With both ends at y 10 and a note needing 8.5 above, the lift is 1.5 and both ends move to
    // 8.5, keeping the slope.
    double lift = 0;
    for (const Placed& p : *staff(mark.staff)) {
        const std::int64_t t = tickOf(p);
        if (p.notes.empty() || t <= s || t >= e) continue;
        const double cx = headCentre(p);
        // Ends at the same x would make the slope divide by zero.
        const double line = ax == bx ? ay : ay + (by - ay) * (cx - ax) / (bx - ax);
        const double c = clearance(p, above);
        lift = std::max(lift, above ? line - c : c - line);
    }
    // Up is the smaller y, so a slur above moves by a negative amount.
    const double d = above ? -lift : lift;
    page_.slurs.push_back({ax, ay + d, bx, by + d, above});
}

}  // namespace

void ScoreLayout::placeMarks(const ScoreMarks& marks,
                             const std::vector<std::vector<Placed>>& placed, ScorePage& page,
                             const std::vector<MeasureLayout>& measures,
                             const std::vector<std::vector<std::int64_t>>& systemMeasures,
                             ScoreTicks barTicks,
                             const std::vector<std::vector<double>>& dynamicsLines) {
    // One placer serves all four loops because they share its records; a new one per kind would
    // leave hairpins and slurs with nothing to avoid.
    MarkPlacer placer(placed, page, measures, systemMeasures, barTicks, dynamicsLines);
    for (const ArticulationMark& m : marks.articulations)
        placer.articulation(m);
    for (const DynamicMark& m : marks.dynamics)
        placer.dynamic(m);
    for (const HairpinMark& m : marks.hairpins)
        placer.hairpin(m);
    for (const SlurMark& m : marks.slurs)
        placer.slur(m);
}

}  // namespace cadrillo
