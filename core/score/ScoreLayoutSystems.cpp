// Systems stacked down the page: the room every staff needs above and below its middle
// line on each system, hidden staves, staff middles and text rows; then each system's
// frame: staff lines, clefs, key and time signatures, labels, barlines, measure frames
// and anchors.

#include <algorithm>
#include <optional>
#include <string>

#include "core/score/ScoreEngraving.h"

namespace cadrillo {

namespace {

using ScoreLayout::Engraving;
using ScoreLayout::Placed;

// How far one staff reaches on one system.
struct Extent {
    bool hasNotes = false;
    bool marked = false;  // articulations, slurs, dynamics or hairpins
    bool texted = false;  // lyrics or staff texts
    bool staffText = false;
    std::int64_t verses = 0;
    // Both are distances from the middle line and grow away from it; stack turns them into page
    // positions.
    double above = 0, below = 0;
    // Distance up to the staff text row, with room for stems.
    double stemAbove = 0;
    // Distance down to the first row of lyrics; further verses follow 2.4 apart.
    double dynRow = 0;
    // Distance down to the dynamics line, below any lyrics.
    double below2 = 0;
};

// The measures of one system and the questions asked of its ticks.
struct SystemSpan {
    // Both ends are included, and the measures between them belong to the system.
    std::int64_t first = 0, last = 0;
    std::int64_t bar = 192;

    bool slurOverlaps(const SlurMark& s) const {
        // A slur ending exactly on a measure's first tick still reaches into it, unlike a hairpin.
        // With 192 ticks to the bar, a slur from 96 to 192 touches measure 1, while a hairpin over
        // the same ticks stays in measure 0.
        for (std::int64_t m = first; m <= last; ++m)
            if (s.start.value() < (m + 1) * bar && s.end.value() >= m * bar) return true;
        return false;
    }
    bool hairpinOverlaps(const HairpinMark& h) const {
        for (std::int64_t m = first; m <= last; ++m)
            if (h.start.value() < (m + 1) * bar && h.end.value() > m * bar) return true;
        return false;
    }
};

// What one staff holds in one measure.
struct MeasureFacts {
    bool hasNotes = false;
    // Meaningful only when hasNotes is set; otherwise the zeros are placeholders.
    int lo = 0, hi = 0;  // staff positions of its notes
    bool articulation = false;
    bool dynamic = false;
    std::int64_t verses = 0;
    bool staffText = false;
};

// What every measure holds, gathered once for all systems. A mark or text belongs to
// the measure of its tick / bar ticks.
struct ScoreFacts {
    std::vector<std::vector<MeasureFacts>> staves;  // per staff, per measure
    std::vector<bool> chords;                       // per measure
    std::vector<bool> head;                         // rehearsal or tempo mark

    explicit ScoreFacts(const Engraving& e) {
        const auto count = static_cast<std::size_t>(e.measureCount);
        staves.assign(e.staffCount, std::vector<MeasureFacts>(count));
        chords.assign(count, false);
        head.assign(count, false);
        // At least 1, since ticks are divided by it.
        const std::int64_t bar = std::max<std::int64_t>(e.barTicks.value(), 1);
        auto measureOf = [&](ScoreTicks tick) -> std::optional<std::size_t> {
            const std::int64_t m = tick.value() / bar;
            if (m < 0 || m >= e.measureCount) return std::nullopt;
            return static_cast<std::size_t>(m);
        };
        // Returns null for a staff or measure outside the layout, and the callers below then pass
        // over the mark.
        auto facts = [&](std::int64_t staff, ScoreTicks tick) -> MeasureFacts* {
            const auto m = measureOf(tick);
            if (!m || staff < 0 || staff >= static_cast<std::int64_t>(e.staffCount)) return nullptr;
            return &staves[static_cast<std::size_t>(staff)][*m];
        };
        for (std::size_t s = 0; s < e.staffCount; ++s) {
            for (const Placed& p : e.placed[s]) {
                MeasureFacts& f = staves[s][static_cast<std::size_t>(p.measure)];
                for (const ScoreLayout::Note& n : p.notes) {
                    // The first note sets both bounds. Comparing it with the initial zeros would
                    // turn notes at 4 and 6 into a range from 0 to 6.
                    f.lo = f.hasNotes ? std::min(f.lo, n.p) : n.p;
                    f.hi = f.hasNotes ? std::max(f.hi, n.p) : n.p;
                    f.hasNotes = true;
                }
            }
        }
        const ScoreMarks& marks = e.input.marks;
        const ScoreTexts& texts = e.input.texts;
        for (const ArticulationMark& a : marks.articulations)
            if (auto* f = facts(a.staff, a.tick)) f->articulation = true;
        for (const DynamicMark& d : marks.dynamics)
            if (auto* f = facts(d.staff, d.tick)) f->dynamic = true;
        // Keeps the highest verse number, not a count, so a measure with just verse 3 still
        // reserves three rows.
        for (const LyricMark& l : texts.lyrics)
            if (auto* f = facts(l.staff, l.tick)) f->verses = std::max(f->verses, l.verse);
        for (const StaffTextMark& t : texts.staffTexts)
            if (auto* f = facts(t.staff, t.tick)) f->staffText = true;
        for (const ChordSymbolMark& c : texts.chords)
            if (const auto m = measureOf(c.tick)) chords[*m] = true;
        for (const RehearsalMark& r : texts.rehearsals)
            if (const auto m = measureOf(r.tick)) head[*m] = true;
        // Reads the completed tempo list of prepareNotes, so a tempo added there at tick 0 also
        // claims the row above measure 0.
        for (const TempoMark& t : e.tempos)
            if (const auto m = measureOf(t.tick)) head[*m] = true;
    }
};

// Merges the facts of the system's measures for one staff, then turns note positions into
// distances. The chords and head flags describe the whole system and matter just for the top
// staff.
Extent extentOf(const Engraving& e, const ScoreFacts& facts, std::size_t s, const SystemSpan& span,
                bool chords, bool head) {
    const auto staff = static_cast<std::int64_t>(s);
    const ScoreMarks& marks = e.input.marks;
    Extent x;
    int lo = 0, hi = 0;
    bool art = false, dyn = false;
    for (std::int64_t m = span.first; m <= span.last; ++m) {
        const MeasureFacts& f = facts.staves[s][static_cast<std::size_t>(m)];
        if (f.hasNotes) {
            lo = x.hasNotes ? std::min(lo, f.lo) : f.lo;
            hi = x.hasNotes ? std::max(hi, f.hi) : f.hi;
            x.hasNotes = true;
        }
        art = art || f.articulation;
        dyn = dyn || f.dynamic;
        x.verses = std::max(x.verses, f.verses);
        x.staffText = x.staffText || f.staffText;
    }
    // A slur needs the same clearance as articulations, and a hairpin below the same as a dynamic.
    // Both are tested against the span, since they can cross measures that hold neither of their
    // ends.
    art = art || std::any_of(marks.slurs.begin(), marks.slurs.end(), [&](const SlurMark& sl) {
              return sl.staff == staff && span.slurOverlaps(sl);
          });
    dyn =
        dyn || std::any_of(marks.hairpins.begin(), marks.hairpins.end(), [&](const HairpinMark& h) {
            return h.staff == staff && span.hairpinOverlaps(h);
        });
    x.marked = art || dyn;
    x.texted = x.verses > 0 || x.staffText;

    // Half a space per position, with the sign turned because low notes are negative. A lowest
    // position of -6 gives 3 + 2.5 = 5.5, or 7 with articulations; high notes leave the minimum of
    // 4.
    const double belowNotes = std::max(-0.5 * lo + 2.5, 4.0) + (art ? 1.5 : 0);
    const double aboveNotes = 0.5 * hi + (art ? 2 : 0);
    const double belowRaw = -0.5 * lo + (art ? 2 : 0);
    // With a lowest position of -6 and no articulations, max(3 + 1.2, 4.5) + 1.6 gives 6.1. Two
    // verses then end at 2.4 + 6.1 + 0.8 = 9.3, and the dynamics line moves down to 11.3, clear of
    // the words.
    x.dynRow = std::max(belowRaw + 1.2, 4.5) + 1.6;
    const double lyricsEnd =
        x.verses > 0 ? static_cast<double>(x.verses - 1) * 2.4 + x.dynRow + 0.8 : 0;
    x.below2 = x.verses > 0 ? std::max(belowNotes, lyricsEnd + 2) : belowNotes;
    // Rehearsal or tempo marks and chord symbols are stacked over the top staff alone, while staff
    // text takes its 2.5 on the staff that has it.
    const double extras =
        (s == 0 ? (head ? 3.2 : 0) + (chords ? 3 : 0) : 0) + (x.staffText ? 2.5 : 0);
    x.stemAbove = std::max(aboveNotes + (x.hasNotes ? 4.3 : 0), 4.2);
    // Stem room counts only when a row of text sits above. With a highest note at 2, stemAbove is
    // 1 + 4.3 = 5.3; a tempo row makes above 3.2 + 5.3 - 1.5 = 7, and without one it is just 1.
    x.above = extras != 0 ? extras + x.stemAbove - 1.5 : aboveNotes;
    // The dynamics line adds depth just when the system has something to put on it.
    x.below = std::max({belowRaw, dyn ? x.below2 - 1.5 : 0, lyricsEnd});
    return x;
}

// Stacks one system from its top; returns its frame and fills its text rows and
// dynamics lines.
ScoreSystemFrame stack(Engraving& e, const ScoreFacts& facts, std::size_t index, double top) {
    // The span takes the first and last measure, which works because breakLines stores non-empty
    // systems of consecutive measures.
    const auto& measures = e.systems[index];
    const SystemSpan span{measures.front(), measures.back(),
                          std::max<std::int64_t>(e.barTicks.value(), 1)};
    bool chords = false, head = false;
    for (std::int64_t m : measures) {
        chords = chords || facts.chords[static_cast<std::size_t>(m)];
        head = head || facts.head[static_cast<std::size_t>(m)];
    }

    std::vector<Extent> extents;
    for (std::size_t s = 0; s < e.staffCount; ++s)
        extents.push_back(extentOf(e, facts, s, span, chords, head));

    ScoreSystemFrame frame;
    frame.top = top;
    // The first system shows each staff, so that all the instruments are seen once.
    if (e.input.hideEmptyStaves && index > 0) {
        std::vector<bool> notes, marked, texted;
        for (const Extent& x : extents) {
            notes.push_back(x.hasNotes);
            marked.push_back(x.marked);
            texted.push_back(x.texted);
        }
        frame.hiddenStaves = ScoreLayout::hiddenStaves(e.setups, notes, marked, texted);
    }

    std::optional<std::size_t> lastVisible;
    for (std::size_t s = 0; s < e.staffCount; ++s) {
        if (frame.hiddenStaves.contains(static_cast<std::int64_t>(s))) {
            // A hidden staff still gets an entry, so middles can be indexed by staff. It repeats
            // the last visible middle, or lies at top + 5 when none came before.
            frame.staffMiddles.push_back(lastVisible ? frame.staffMiddles[*lastVisible] : top + 5);
            continue;
        }
        // Staves stand at least 10 apart and further when their content needs it: 3 below and 4
        // above give 3 + 4 + 5 = 12, while 1 and 1 would give 7 and are held at 10.
        const double middle =
            lastVisible ? frame.staffMiddles[*lastVisible] +
                              std::max(extents[*lastVisible].below + extents[s].above + 5, 10.0)
                        : top + std::max(extents[s].above + 3.5, 5.0);
        frame.staffMiddles.push_back(middle);
        lastVisible = s;
    }
    frame.bottom = lastVisible ? frame.staffMiddles[*lastVisible] +
                                     std::max(extents[*lastVisible].below + 3.5, 5.0)
                               : top + 10;

    ScoreLayout::TextRows rows;
    std::vector<double> dynamics;
    for (std::size_t s = 0; s < e.staffCount; ++s) {
        const double m = frame.staffMiddles[s];
        rows.staffText.push_back(m - extents[s].stemAbove);
        std::vector<double> verses;
        for (std::int64_t j = 0; j < extents[s].verses; ++j)
            verses.push_back(m + extents[s].dynRow + 2.4 * static_cast<double>(j));
        rows.lyrics.push_back(std::move(verses));
        dynamics.push_back(m + extents[s].below2);
    }
    // The rows over the top staff pile up from the staff text row: chords go 2.5 above it if there
    // is staff text, and rehearsal and tempo marks 3 above the chords. A row that is absent takes
    // no height.
    rows.chord = e.staffCount > 0 ? rows.staffText[0] - (extents[0].staffText ? 2.5 : 0) : top;
    rows.head = rows.chord - (chords ? 3 : 0);
    // One entry per system is appended here and on the next line, so both lists share the index of
    // e.systems as long as systems are stacked in order.
    e.textRows.push_back(std::move(rows));
    e.dynamicsLines.push_back(std::move(dynamics));
    return frame;
}

// Steps by which a key signature moves from its treble clef place: the first sharp, at 4 in
// treble, lands at 2 in the bass clef and 3 in the C clef.
int clefOffset(StaffClef clef) {
    return clef == StaffClef::f ? -2 : clef == StaffClef::c ? -1 : 0;
}

ScoreSymbol clefSymbol(StaffClef clef) {
    switch (clef) {
        case StaffClef::g:
            return ScoreSymbol::gClef;
        case StaffClef::g8vb:
            return ScoreSymbol::gClef8vb;
        case StaffClef::f:
            return ScoreSymbol::fClef;
        case StaffClef::c:
            return ScoreSymbol::cClef;
        case StaffClef::percussion:
            return ScoreSymbol::percussionClef;
    }
    return ScoreSymbol::gClef;
}

// Puts the glyph on the line that the clef names: G on the second line from the bottom, one space
// below the middle, and F one space above it. The other clefs centre on the middle line.
double clefY(StaffClef clef, double m) {
    switch (clef) {
        case StaffClef::g:
        case StaffClef::g8vb:
            return m + 1;
        case StaffClef::f:
            return m - 1;
        case StaffClef::c:
        case StaffClef::percussion:
            return m;
    }
    return m;
}

std::string digitsOf(std::int64_t n) {
    return std::to_string(n < 0 ? -n : n);
}

// Whether the measure is folded together with the next one.
bool foldsIntoNext(const ScoreLayout::MultiRests& multi, std::int64_t m) {
    // Steps back from the first run that starts after m to the last one starting at or before it.
    // A run from 4 of length 3 covers 4 to 6, so 4 and 5 fold into the next measure and 6 does
    // not, leaving a barline after the rest.
    auto run = multi.runs.upper_bound(m);
    if (run == multi.runs.begin()) return false;
    --run;
    return m + 1 < run->first + run->second;
}

void drawFrame(Engraving& e, std::size_t index) {
    ScorePage& page = e.page;
    const ScoreSystemFrame& frame = page.systems[index];
    const auto& measures = e.systems[index];
    const bool first = index == 0;
    const double xs = e.nameWidth(first) + 2;
    const double end = e.measures[static_cast<std::size_t>(measures.back())].x1;
    const auto system = static_cast<std::int64_t>(index);

    // Both stay empty when no staff is visible, and then no barlines are drawn.
    std::optional<double> topLine, bottomLine;
    std::size_t visible = 0;
    for (std::size_t s = 0; s < e.staffCount; ++s) {
        if (frame.hiddenStaves.contains(static_cast<std::int64_t>(s))) continue;
        ++visible;
        const double m = frame.staffMiddles[s];
        if (!topLine) topLine = m - 2;
        bottomLine = m + 2;
        for (int line = -2; line <= 2; ++line)
            page.lines.push_back({ScoreLine::Kind::staff, xs, m + line, end, m + line});
        const ScoreStaffSetup& setup = e.setups[s];
        page.glyphs.emplace_back(clefSymbol(setup.clef), xs + 0.6, clefY(setup.clef, m));

        // Staff positions in treble clef, in the fixed order in which sharps and flats are added.
        // The count is capped at 7, the length of each table.
        static constexpr int sharpPositions[] = {4, 1, 5, 2, -1, 3, 0};
        static constexpr int flatPositions[] = {0, 3, -1, 2, -2, 1, -3};
        const int fifths = setup.key.fifths;
        const int count = std::min(std::abs(fifths), 7);
        for (int k = 0; k < count; ++k) {
            // Two flats in the bass clef come out at 0 - 2 = -2 and 3 - 2 = 1.
            const int position =
                (fifths > 0 ? sharpPositions[k] : flatPositions[k]) + clefOffset(setup.clef);
            page.glyphs.emplace_back(fifths > 0 ? ScoreSymbol::sharp : ScoreSymbol::flat,
                                     xs + 3.6 + k, m - 0.5 * position);
        }
        // The time signature is printed at the start of the first system alone.
        if (first) {
            const std::string beats = digitsOf(e.input.beats), unit = digitsOf(e.input.unit);
            const auto widest = static_cast<double>(std::max(beats.size(), unit.size()));
            const double xt = xs + 3.6 + e.keyWidth + 0.4;
            for (const auto& [digits, y] : {std::pair{beats, m - 1}, std::pair{unit, m + 1}}) {
                // Digits are 2.0 wide, so half the difference in width equals the difference in
                // digit count. For 12 over 8 the 8 starts 1 further right and stands centred under
                // the 12.
                const double start = xt + widest - static_cast<double>(digits.size());
                for (std::size_t i = 0; i < digits.size(); ++i)
                    page.glyphs.emplace_back(ScoreSymbols::timeDigit(digits[i] - '0'),
                                             start + 2.0 * static_cast<double>(i), y);
            }
        }
    }
    // The line at the left edge joins staves, so a single visible staff goes without it.
    if (visible > 1)
        page.lines.push_back({ScoreLine::Kind::barline, xs, *topLine, xs, *bottomLine});
    ScoreLayout::drawLabels(e.setups, first, frame.staffMiddles, frame.hiddenStaves, page, xs);

    const double bar = static_cast<double>(e.barTicks.value());
    for (std::int64_t m : measures) {
        const ScoreLayout::MeasureLayout& at = e.measures[static_cast<std::size_t>(m)];
        // Barlines inside a multi-measure rest are left out, though frames and anchors are still
        // added for each measure.
        if (topLine && !foldsIntoNext(e.multi, m)) {
            // The score's last measure ends with two lines, both drawn inside its right edge.
            if (m + 1 == e.measureCount) {
                page.lines.push_back(
                    {ScoreLine::Kind::barline, at.x1 - 0.75, *topLine, at.x1 - 0.75, *bottomLine});
                page.lines.push_back({ScoreLine::Kind::finalBarline, at.x1 - 0.25, *topLine,
                                      at.x1 - 0.25, *bottomLine});
            } else {
                page.lines.push_back(
                    {ScoreLine::Kind::barline, at.x1, *topLine, at.x1, *bottomLine});
            }
        }
        const double startQuarter = static_cast<double>(m) * bar / scoreTicksPerQuarter;
        page.measures.push_back(
            {m, system, at.x0, at.x1, frame.top, frame.bottom, QuarterNotes(startQuarter)});
        const auto& columns = e.columns[static_cast<std::size_t>(m)];
        // Without columns the measure still needs an anchor for its start, placed 1 in from the
        // left edge.
        if (columns.empty())
            page.anchors.push_back({QuarterNotes(startQuarter), system, at.x0 + 1});
        for (const ScoreLayout::Column& c : columns) {
            // Uses the same x0 + scale * offset as the heads, moved 0.59 right from their left
            // edge, so anchors follow the stretched notes.
            page.anchors.push_back(
                {QuarterNotes(startQuarter +
                              static_cast<double>(c.tick.value()) / scoreTicksPerQuarter),
                 system, at.x0 + at.scale * c.offset + 0.59});
        }
        // Closes the measure at its right edge. The next measure starts at this same time, so
        // across a line break one time can have an anchor on both systems.
        page.anchors.push_back(
            {QuarterNotes(startQuarter + bar / scoreTicksPerQuarter), system, at.x1});
    }
}

}  // namespace

void ScoreLayout::stackSystems(Engraving& e) {
    const ScoreFacts facts(e);
    // A title moves the first system down from 2 to 7.
    double top = e.input.title ? 7 : 2;
    for (std::size_t i = 0; i < e.systems.size(); ++i) {
        // Each system hangs from the bottom of the one before, so they must be stacked in order
        // and stored at once.
        if (i > 0) top = e.page.systems.back().bottom + 1.5;
        e.page.systems.push_back(stack(e, facts, i, top));
    }
    e.page.height = e.page.systems.empty() ? top + 0.5 : e.page.systems.back().bottom + 2;
    // Frames are drawn in a second pass, from the system frames and staff middles that the first
    // loop stored in the page.
    for (std::size_t i = 0; i < e.systems.size(); ++i)
        drawFrame(e, i);
}

}  // namespace cadrillo
