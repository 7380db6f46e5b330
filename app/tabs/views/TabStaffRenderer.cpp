/*
 * Turns rows of tab measures into a list of drawn paths and texts, which play then paints in list
 * order. Layout comes in from outside as rows of measure widths; measureLefts, rowEnd and beats
 * turn these into x positions, and rowHeight and above() give the vertical ones. drawRow gathers
 * that geometry in a RowFrame and hands it to one pass after another, where later passes cover
 * earlier ones. cursor() goes the opposite way, from a point back to measure, beat and string, so
 * it must share the same geometry. All rows have one height, which is what lets a row be found by
 * division.
 */
#include "app/tabs/views/TabStaffRenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/base/ThemeTone.h"
#include "app/kit/BundledFonts.h"
#include "core/theory/PitchClass.h"
#include "core/theory/RGBColor.h"

namespace cadrillo {

namespace {

const QString bold = QString::fromUtf8(Font::boldFace);
const QString regular = QString::fromUtf8(Font::textFace);

QColor colour(const RGBColor& c, double opacity = 1) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue), static_cast<float>(opacity));
}

// Scales the alpha the colour already has instead of replacing it: 0.5 faded by 0.4 gives 0.2.
QColor faded(QColor c, double opacity) {
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

// The point's y is the vertical middle of the text, not its baseline; the anchor says which part
// of the text sits at x. Both are resolved in play, where font metrics are at hand.
void text(TabDrawing& d, const QString& s, QPointF at, TabDrawnText::Anchor anchor,
          const QString& font, double size, const QColor& c) {
    d.emplace_back(TabDrawnText{s, at, anchor, font, size, c});
}

void stroke(TabDrawing& d, const QPainterPath& path, const QColor& c, double width,
            bool round = false) {
    // Passes that gather marks into one path can call this without checking whether they found
    // anything to draw.
    if (path.isEmpty()) return;
    d.emplace_back(TabDrawnPath{path, c, false, width, false, round});
}

void fill(TabDrawing& d, const QPainterPath& path, const QColor& c) {
    d.emplace_back(TabDrawnPath{path, c, true, 0, false, false});
}

QPainterPath rect(double x, double y, double w, double h, double radius = 0) {
    QPainterPath p;
    if (radius > 0)
        p.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    else
        p.addRect(QRectF(x, y, w, h));
    return p;
}

QPainterPath circle(double x, double y, double w, double h) {
    QPainterPath p;
    p.addEllipse(QRectF(x, y, w, h));
    return p;
}

// The first match wins, so a dead note hides its fret even if it is also a harmonic or tied. For
// fret 7 the results are "x", "<7>", "(7)" and "7", in that order of precedence.
QString label(const TabNote& note) {
    if (note.has(TabTechnique::dead)) return QStringLiteral("x");
    if (note.has(TabTechnique::harmonic)) return QStringLiteral("<%1>").arg(note.fret);
    if (note.tied || note.has(TabTechnique::ghost)) return QStringLiteral("(%1)").arg(note.fret);
    return QString::number(note.fret);
}

bool hasBend(const TabNote& note) {
    return std::any_of(note.techniques.begin(), note.techniques.end(), TabTechniques::isBend);
}

}  // namespace

// The geometry and colours of one row, worked out once by drawRow and read by its passes so that
// they line up. The x positions are absolute and already include the left margin.
struct TabStaffRenderer::RowFrame {
    std::size_t index = 0;
    double top = 0;
    double bottom = 0;
    double end = left;
    std::vector<double> lefts;
    std::vector<PlacedBeat> beats;
    Palette colours;

    // Strings count from 1 at the top line, so string 3 lies two spacings below top.
    double stringY(int string) const { return top + (string - 1) * stringSpacing; }
};

// Reads the theme at the time of drawing. The neutral theme replaces ink, muted ink and ground
// with fixed greys, while warning and accent stay the same in both cases.
TabStaffRenderer::Palette TabStaffRenderer::Palette::current(const QColor& accent) {
    const bool neutral = ThemeTone::shared().neutral();
    Palette p;
    p.ink = neutral
                ? QColor::fromRgbF(0.9254901960784314f, 0.9254901960784314f, 0.9254901960784314f)
                : colour(RGBColor::themeInk());
    p.mutedInk = neutral ? QColor(142, 142, 147) : colour(RGBColor::themeMutedInk());
    p.ground =
        neutral ? QColor::fromRgbF(0.047f, 0.047f, 0.047f) : colour(RGBColor::themeBackground());
    p.warning = colour(RGBColor::themeWarning());
    p.accent = accent;
    return p;
}

// hasMarksAbove_ is worked out from part_, because the parameter has been moved from by then.
// Members are initialised in the order the class declares them, so part_ must be declared before
// hasMarksAbove_.
TabStaffRenderer::TabStaffRenderer(TabPart part, TimeSignature meter,
                                   std::vector<TabLayout::Row> rows, QColor accent)
    : part_(std::move(part)),
      meter_(meter),
      rows_(std::move(rows)),
      accent_(accent),
      hasMarksAbove_(marksAbove(part_)) {}

// One mark anywhere in the part makes room above all its rows, which keeps their heights equal. A
// new kind of mark drawn high over the staff needs a test here too. Legato and slides are left out
// because they stay close to their string.
bool TabStaffRenderer::marksAbove(const TabPart& part) {
    for (const TabMeasure& measure : part.measures) {
        // A repeat count shows above the staff from 3 up, the same limit drawSectionsAndRepeats
        // uses.
        if (measure.section || measure.repeatEnd.value_or(0) > 2) return true;
        for (const TabBeat& beat : measure.beats) {
            if (beat.chord || !beat.effects.empty()) return true;
            for (const TabNote& note : beat.notes)
                if (hasBend(note) || note.has(TabTechnique::vibrato) || note.has(TabTechnique::tap))
                    return true;
        }
    }
    return false;
}

double TabStaffRenderer::rowHeight(bool marksAbove, int strings) {
    // The taller top part holds the section box, which starts 64 above the first string. The 46
    // below the last string reaches the end of the triplet number's patch, and 14 more separates
    // the rows. Six strings with marks take 66 + 5 spacings + 60. A single string still gets one
    // spacing.
    return (marksAbove ? 66 : 18) + std::max(strings - 1, 1) * stringSpacing + 46 + 14;
}

// A running sum from the left margin: widths 100 and 150 start at left and left + 100, and rowEnd
// gives left + 250. A row index out of range throws through at().
std::vector<double> TabStaffRenderer::measureLefts(std::size_t row) const {
    std::vector<double> lefts;
    double x = left;
    for (const double width : rows_.at(row).widths) {
        lefts.push_back(x);
        x += width;
    }
    return lefts;
}

double TabStaffRenderer::rowEnd(std::size_t row) const {
    double x = left;
    for (const double width : rows_.at(row).widths)
        x += width;
    return x;
}

// Places the row's beats in playing order, measure by measure, which the passes that look at
// neighbouring beats depend on. The x of a placed beat is its centre.
std::vector<TabStaffRenderer::PlacedBeat> TabStaffRenderer::beats(std::size_t row) const {
    const TabLayout::Row& r = rows_.at(row);
    const auto lefts = measureLefts(row);
    std::vector<PlacedBeat> placed;
    for (std::size_t i = 0; i < r.measureCount(); ++i) {
        const std::size_t m = r.first + i;
        // A layout that reaches past the part's last measure yields no beats for the excess.
        if (m >= part_.measures.size()) break;
        const TabMeasure& measure = part_.measures[m];
        const auto centres = TabLayout::beatCentres(measure, r.widths[i]);
        // Measures may be stretched or squeezed from their natural width, and the beats take their
        // share: a measure of natural width 120 set to 180 has scale 1.5, so a beat 40 wide
        // becomes 60.
        const double scale = r.widths[i] / TabLayout::naturalWidth(measure);
        for (std::size_t b = 0; b < measure.beats.size() && b < centres.size(); ++b)
            placed.push_back({m, b, lefts[i] + centres[b],
                              TabLayout::beatWidth(measure.beats[b].duration) * scale});
    }
    return placed;
}

std::optional<std::size_t> TabStaffRenderer::rowOf(std::int64_t measure) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (measure >= 0 && static_cast<std::size_t>(measure) >= rows_[i].first &&
            static_cast<std::size_t>(measure) < rows_[i].end)
            return i;
    return std::nullopt;
}

// Finds the nearest place to write, so points above, below or beside the staff still give a
// result. There is none when the part has no rows or the chosen row has no beats.
std::optional<TabCursor> TabStaffRenderer::cursor(QPointF point) const {
    if (rows_.empty()) return std::nullopt;
    const double height = rowHeight();
    const auto last = static_cast<std::int64_t>(rows_.size()) - 1;
    const std::int64_t row = std::clamp(static_cast<std::int64_t>(std::floor(point.y() / height)),
                                        std::int64_t{0}, last);
    // Distance from the top string in units of string spacing. An offset of 1.4 rounds to 1 and
    // gives string 2; results beyond the outer strings are clamped to them.
    const double offset = (point.y() - height * static_cast<double>(row) - above()) / stringSpacing;
    const int string =
        std::clamp(static_cast<int>(std::round(offset)) + 1, 1, std::max(strings(), 1));
    const auto placed = beats(static_cast<std::size_t>(row));
    const PlacedBeat* nearest = nullptr;
    // The strict comparison lets the earlier beat win when the point lies midway between two.
    for (const PlacedBeat& beat : placed)
        if (!nearest || std::abs(beat.x - point.x()) < std::abs(nearest->x - point.x()))
            nearest = &beat;
    if (!nearest) return std::nullopt;
    return TabCursor{static_cast<int>(nearest->measure), static_cast<int>(nearest->beat), string};
}

// The order of the passes is the painting order. Editor tints go first to lie under everything,
// and the notes follow the string lines because their background patches must cover those lines.
void TabStaffRenderer::drawRow(std::size_t index, TabDrawing& d, const TabStaffMarks& marks,
                               double y0) const {
    RowFrame f;
    f.index = index;
    f.top = y0 + above();
    // Top and bottom are the y of the first and last string, not the edges of the row.
    f.bottom = f.top + (strings() - 1) * stringSpacing;
    // rowEnd throws for an index without a row, before the passes below index rows_ unchecked.
    f.end = rowEnd(index);
    f.lefts = measureLefts(index);
    f.beats = beats(index);
    f.colours = Palette::current(accent_);
    if (!f.lefts.empty()) drawMarksOfEditor(f, d, marks);
    drawStringsAndBars(f, d);
    drawNotes(f, d, marks);
    drawRhythm(f, d);
    drawTies(f, d);
    drawAbove(f, d);
    drawSectionsAndRepeats(f, d);
}

void TabStaffRenderer::drawMarksOfEditor(const RowFrame& f, TabDrawing& d,
                                         const TabStaffMarks& marks) const {
    const TabLayout::Row& row = rows_[f.index];
    for (std::size_t i = 0; i < f.lefts.size(); ++i) {
        const TabMeasure& measure = part_.measures[row.first + i];
        // The tint marks a measure whose beats do not add up exactly to the meter, whether it
        // holds too little or too much.
        if (TabLayout::fill(measure, meter_) != TabFill::exact)
            fill(d, rect(f.lefts[i], f.top - 6, row.widths[i], f.bottom - f.top + 12),
                 faded(f.colours.warning, 0.13));
    }
    // The selection numbers beats through the whole part, so the beats in front of this row are
    // counted first. After three measures of four beats, the first beat here is number 12. The
    // counter starts one lower because the loop raises it before use.
    std::int64_t flatStart = 0;
    for (std::size_t m = 0; m < row.first && m < part_.measures.size(); ++m)
        flatStart += static_cast<std::int64_t>(part_.measures[m].beats.size());
    std::int64_t flat = flatStart - 1;
    for (const PlacedBeat& beat : f.beats) {
        ++flat;
        // Beats are placed by their centre, so the tint starts half a width to the left.
        const double x = beat.x - beat.width / 2;
        const double h = f.bottom - f.top + 16;
        // Both ends of the selection are included.
        if (marks.selection && flat >= marks.selection->first && flat <= marks.selection->second)
            fill(d, rect(x, f.top - 8, beat.width, h), faded(f.colours.accent, 0.14));
        // The playing beat is named by measure and beat within it, unlike the running number of
        // the selection.
        if (marks.playing && marks.playing->first == static_cast<std::int64_t>(beat.measure) &&
            marks.playing->second == static_cast<std::int64_t>(beat.beat))
            fill(d, rect(x, f.top - 8, beat.width, h, 3), faded(f.colours.accent, 0.28));
    }
}

void TabStaffRenderer::drawStringsAndBars(const RowFrame& f, TabDrawing& d) const {
    const int n = strings();
    QPainterPath lines;
    for (int k = 1; k <= n; ++k) {
        const double y = f.stringY(k);
        lines.moveTo(left, y);
        lines.lineTo(f.end, y);
        // The tuning is stored in the reverse order of the drawn lines: with six strings, the top
        // line takes notes[5] and the bottom one notes[0].
        const auto open = part_.tuning().notes[static_cast<std::size_t>(n - k)];
        QString name = QString::fromUtf8(PitchClass(open).name());
        // A lower-case name on the top line tells it apart from a bottom line with the same note,
        // such as e and E.
        if (k == 1) name = name.toLower();
        text(d, name, {11, y}, TabDrawnText::Anchor::centre, bold, 10, f.colours.mutedInk);
    }
    stroke(d, lines, faded(f.colours.mutedInk, 0.45), 1);
    if (f.lefts.empty()) return;
    QPainterPath bars;
    const std::size_t first = rows_[f.index].first;
    for (std::size_t i = 0; i < f.lefts.size(); ++i) {
        bars.moveTo(f.lefts[i], f.top);
        bars.lineTo(f.lefts[i], f.bottom);
        // Measure numbers run through the whole part and start at 1, so a row whose first measure
        // has index 4 begins with 5.
        text(d, QString::number(first + i + 1), {f.lefts[i] + 3, f.top - 9},
             TabDrawnText::Anchor::leading, regular, 9, f.colours.mutedInk);
    }
    // The loop draws the left edge of each measure, which leaves the row's closing bar to draw
    // here.
    bars.moveTo(f.end, f.top);
    bars.lineTo(f.end, f.bottom);
    stroke(d, bars, faded(f.colours.ink, 0.7), 1.2);
}

void TabStaffRenderer::drawNotes(const RowFrame& f, TabDrawing& d,
                                 const TabStaffMarks& marks) const {
    for (const PlacedBeat& placed : f.beats) {
        const TabBeat& beat = part_.measures[placed.measure].beats[placed.beat];
        for (const TabNote& note : beat.notes) {
            // A note may name a string that the part's tuning does not have; stringY would place
            // it off the staff.
            if (!part_.hasString(note.string)) continue;
            const QString shown = label(note);
            const double y = f.stringY(note.string);
            // The width is an estimate by character count, not a measurement: "7" gets 10.4 and
            // "(12)" gets 32.6.
            const double w = static_cast<double>(shown.size()) * 7.4 + 3;
            // The patch in the ground colour breaks the string line behind the number, and must
            // come before the text.
            fill(d, rect(placed.x - w / 2, y - 6.5, w, 13), f.colours.ground);
            text(d, shown, {placed.x, y}, TabDrawnText::Anchor::centre, bold, 12,
                 note.tied ? f.colours.mutedInk : f.colours.ink);
        }
        // The cursor box is drawn even if the beat has no note on that string, since that is where
        // the next one can be written.
        if (marks.cursor && marks.cursor->measure == static_cast<int>(placed.measure) &&
            marks.cursor->beat == static_cast<int>(placed.beat)) {
            const double y = f.top + (marks.cursor->string - 1) * stringSpacing;
            stroke(d, rect(placed.x - 11, y - 8, 22, 16, 4), f.colours.accent, 1.6);
        }
    }
}

// Draws note values under the staff, one measure at a time: first rests, stems, dots and flags,
// then beams, then triplet marks. Heights are offsets from the bottom string.
void TabStaffRenderer::drawRhythm(const RowFrame& f, TabDrawing& d) const {
    const QColor ink = faded(f.colours.ink, 0.85);
    const double b = f.bottom;
    std::size_t at = 0;
    while (at < f.beats.size()) {
        const std::size_t m = f.beats[at].measure;
        std::vector<const PlacedBeat*> inMeasure;
        // Beats of one measure lie next to each other in the row, so each round of the outer loop
        // takes one measure's run and leaves at on the next.
        for (; at < f.beats.size() && f.beats[at].measure == m; ++at)
            inMeasure.push_back(&f.beats[at]);
        const TabMeasure& measure = part_.measures[m];
        const auto groups = TabLayout::beamGroups(measure, meter_);
        std::vector<bool> beamed(measure.beats.size(), false);
        // A group of one has no neighbour to join, so its beat keeps its flags and the beam loop
        // below skips it too.
        for (const auto& group : groups)
            if (group.size() >= 2)
                for (const std::size_t i : group)
                    beamed[i] = true;
        for (const PlacedBeat* placed : inMeasure) {
            const TabBeat& beat = measure.beats[placed->beat];
            const double x = placed->x;
            const int value = beat.duration.value;
            if (beat.isRest()) {
                const double y = b + 20;
                QPainterPath rest;
                if (value == 1) {
                    fill(d, rect(x - 5, y - 4, 10, 4), ink);
                } else if (value == 2) {
                    fill(d, rect(x - 5, y, 10, 4), ink);
                } else if (value == 4) {
                    rest.moveTo(x - 2, y - 9);
                    rest.lineTo(x + 3, y - 3);
                    rest.lineTo(x - 3, y + 2);
                    rest.lineTo(x + 3, y + 7);
                    rest.quadTo(x - 5, y + 6, x - 1, y + 11);
                    stroke(d, rest, ink, 2, true);
                } else {
                    // Shorter rests are a slanted stroke with one dot and hook per beam of the
                    // value.
                    rest.moveTo(x + 3, y - 8);
                    rest.lineTo(x - 2, y + 8);
                    stroke(d, rest, ink, 1.4);
                    for (int j = 0; j < TabLayout::beams(value); ++j) {
                        // Each further hook sits 5 lower and 1.6 further left, which follows the
                        // slant of the stroke (5 across in 16 down).
                        const double hx = x + 3 - 1.6 * j;
                        const double hy = y - 8 + 5 * j;
                        fill(d, circle(hx - 6, hy - 1, 3.6, 3.6), ink);
                        QPainterPath hook;
                        hook.moveTo(hx - 4, hy + 1);
                        hook.quadTo(hx - 2, hy + 3, hx, hy);
                        stroke(d, hook, ink, 1.2);
                    }
                }
                if (beat.duration.dotted) fill(d, circle(x + 7, b + 18, 3.2, 3.2), ink);
                // Stems and flags belong to notes, so a rest ends here.
                continue;
            }
            if (value >= 2) {
                QPainterPath stem;
                stem.moveTo(x, b + 8);
                // Value 1 has no stem, value 2 gets one 13 long, and shorter values get 24.
                stem.lineTo(x, value == 2 ? b + 21 : b + 32);
                stroke(d, stem, ink, 1.2);
            }
            if (beat.duration.dotted) fill(d, circle(x + 4, b + 26, 3.2, 3.2), ink);
            // Beats in a beam group skip the flags because their beams are drawn as joined bars
            // further down.
            if (!beamed[placed->beat])
                for (int r = 0; r < TabLayout::beams(value); ++r) {
                    QPainterPath flag;
                    // Flags stack upwards from the foot of the stem, 5 apart, the same step the
                    // beams use.
                    flag.moveTo(x, b + 32 - 5 * r);
                    flag.quadTo(x + 7, b + 30 - 5 * r, x + 7, b + 23 - 5 * r);
                    stroke(d, flag, ink, 1.6);
                }
        }
        const auto xOf = [&](std::size_t beatIndex) {
            for (const PlacedBeat* placed : inMeasure)
                if (placed->beat == beatIndex) return placed->x;
            return 0.0;
        };
        for (const auto& group : groups) {
            if (group.size() < 2) continue;
            int most = 0;
            for (const std::size_t i : group)
                most = std::max(most, TabLayout::beams(measure.beats[i].duration.value));
            // Works level by level, with level 0 at the foot of the stems. For beam counts 1, 2,
            // 2, level 0 joins all three beats and level 1 just the last two.
            for (int level = 0; level < most; ++level) {
                const double y = b + 29 - 5 * level;
                for (std::size_t k = 0; k < group.size(); ++k) {
                    const int here = TabLayout::beams(measure.beats[group[k]].duration.value);
                    if (here <= level) continue;
                    const bool nextToo =
                        k + 1 < group.size() &&
                        TabLayout::beams(measure.beats[group[k + 1]].duration.value) > level;
                    const bool previousToo =
                        k > 0 &&
                        TabLayout::beams(measure.beats[group[k - 1]].duration.value) > level;
                    const double x = xOf(group[k]);
                    // A beat draws the bar to its right neighbour when both reach this level. If
                    // its left neighbour alone reaches it, that one has already drawn the bar. If
                    // neither does, the beat gets a stub 7 wide.
                    if (nextToo) {
                        fill(d, rect(x, y, xOf(group[k + 1]) - x, 3), ink);
                    } else if (!previousToo) {
                        // The stub points into the group: to the left from the last beat,
                        // otherwise to the right. With beam counts 1 and 2, the second beat's
                        // extra beam therefore points back to the first.
                        const bool lastOfGroup = k + 1 == group.size();
                        fill(d, rect(lastOfGroup ? x - 7 : x, y, 7, 3), ink);
                    }
                }
            }
        }
        for (const auto& group : TabLayout::tripletGroups(measure)) {
            if (group.empty()) continue;
            const double x1 = xOf(group.front());
            const double x2 = xOf(group.back());
            // A bracket needs two ends; a lone triplet beat gets the number alone.
            if (group.size() >= 2) {
                QPainterPath bracket;
                bracket.moveTo(x1, b + 38);
                bracket.lineTo(x1, b + 41);
                bracket.lineTo(x2, b + 41);
                bracket.lineTo(x2, b + 38);
                stroke(d, bracket, f.colours.mutedInk, 1);
            }
            const double mid = (x1 + x2) / 2;
            // The patch opens a gap in the bracket for the number, so it has to come after the
            // bracket and before the text.
            fill(d, rect(mid - 5, b + 36, 10, 10), f.colours.ground);
            text(d, QStringLiteral("3"), {mid, b + 41}, TabDrawnText::Anchor::centre, bold, 10,
                 f.colours.mutedInk);
        }
    }
}

// Draws an arc to each tied note from the nearest earlier note on the same string in this row,
// which need not be in the beat just before.
void TabStaffRenderer::drawTies(const RowFrame& f, TabDrawing& d) const {
    QPainterPath ties;
    for (std::size_t i = 0; i < f.beats.size(); ++i) {
        const TabBeat& beat = part_.measures[f.beats[i].measure].beats[f.beats[i].beat];
        for (const TabNote& note : beat.notes) {
            if (!note.tied || !part_.hasString(note.string)) continue;
            // Used when the row holds no earlier note on the string, as when the tie comes over
            // from the row above: the arc then starts near the left edge.
            double start = 24;
            // Tests and then lowers j, so the search runs from i - 1 down to 0 and does nothing
            // for the first beat, without the unsigned index wrapping into use.
            for (std::size_t j = i; j-- > 0;) {
                const TabBeat& earlier = part_.measures[f.beats[j].measure].beats[f.beats[j].beat];
                if (earlier.note(note.string)) {
                    start = f.beats[j].x + 7;
                    break;
                }
            }
            const double end = f.beats[i].x - 12;
            // Beats too close together leave no room for an arc: with centres at 100 and 115, it
            // would run from 107 back to 103.
            if (!(start < end)) continue;
            const double y = f.stringY(note.string) - 7;
            ties.moveTo(start, y);
            ties.quadTo((start + end) / 2, y - 8, end, y);
        }
    }
    stroke(d, ties, f.colours.mutedInk, 1.2);
}

// Makes three rounds over the row: legato arcs and slides between neighbouring beats, marks that
// belong to one beat, and effects that span runs of beats.
void TabStaffRenderer::drawAbove(const RowFrame& f, TabDrawing& d) const {
    const auto beatAt = [&](std::size_t i) -> const TabBeat& {
        return part_.measures[f.beats[i].measure].beats[f.beats[i].beat];
    };
    QPainterPath legato;
    QPainterPath slides;
    for (std::size_t i = 0; i < f.beats.size(); ++i) {
        const double x = f.beats[i].x;
        for (const TabNote& note : beatAt(i).notes) {
            if (!part_.hasString(note.string)) continue;
            if (!note.has(TabTechnique::legato) && !note.has(TabTechnique::slide)) continue;
            const double yS = f.stringY(note.string);
            const TabNote* target = nullptr;
            // Without a note to lead to, the arc or slide ends a fixed 22 past the beat centre.
            double end = x + 22;
            // The target is the note on the same string in the very next beat of this row. A tied
            // note does not count, because it continues a sound instead of starting one.
            if (i + 1 < f.beats.size())
                if (const TabNote* next = beatAt(i + 1).note(note.string); next && !next->tied) {
                    target = next;
                    end = f.beats[i + 1].x - 8;
                }
            if (note.has(TabTechnique::legato)) {
                legato.moveTo(x + 8, yS - 7);
                legato.quadTo((x + 8 + end) / 2, yS - 16, end, yS - 7);
                // A lower target makes it a pull-off: fret 7 to 5 shows P, 5 to 7 shows H. With no
                // target the mark is H.
                const bool pull = target && target->fret < note.fret;
                text(d, pull ? QStringLiteral("P") : QStringLiteral("H"),
                     {(x + 8 + end) / 2, yS - 17}, TabDrawnText::Anchor::centre, bold, 8,
                     f.colours.mutedInk);
            }
            if (note.has(TabTechnique::slide)) {
                const bool rising = target && target->fret > note.fret;
                // Screen y grows downwards, so a slide to a higher fret starts 4 below the string
                // line and ends 4 above it. With no target, the slide is drawn falling.
                slides.moveTo(x + 8, rising ? yS + 4 : yS - 4);
                slides.lineTo(end, rising ? yS - 4 : yS + 4);
            }
        }
    }
    stroke(d, legato, f.colours.mutedInk, 1.1);
    stroke(d, slides, faded(f.colours.ink, 0.8), 1.3);

    const double top = f.top;
    for (std::size_t i = 0; i < f.beats.size(); ++i) {
        const TabBeat& beat = beatAt(i);
        const double x = f.beats[i].x;
        const TabNote* bent = nullptr;
        // One bend is drawn per beat; if several notes bend, the last in the list is taken.
        for (const TabNote& note : beat.notes)
            if (hasBend(note) && part_.hasString(note.string)) bent = &note;
        if (bent) {
            const double yS = f.stringY(bent->string);
            QPainterPath bend;
            bend.moveTo(x + 7, yS - 2);
            bend.quadTo(x + 15, yS - 2, x + 15, top - 4);
            bend.moveTo(x + 12, top);
            bend.lineTo(x + 15, top - 5);
            bend.lineTo(x + 18, top);
            stroke(d, bend, faded(f.colours.ink, 0.85), 1.1);
            // The search cannot come up empty, since bent is set just for notes that hasBend
            // accepts.
            const auto kind = *std::find_if(bent->techniques.begin(), bent->techniques.end(),
                                            TabTechniques::isBend);
            const QString shown = kind == TabTechnique::bendHalf   ? QStringLiteral("½")
                                  : kind == TabTechnique::bendFull ? QStringLiteral("full")
                                                                   : QStringLiteral("full ↘");
            text(d, shown, {x + 15, top - 18}, TabDrawnText::Anchor::leading, bold, 8,
                 f.colours.ink);
        }
        const auto any = [&](TabTechnique t) {
            return std::any_of(beat.notes.begin(), beat.notes.end(),
                               [&](const TabNote& n) { return n.has(t); });
        };
        if (any(TabTechnique::vibrato)) {
            QPainterPath zigzag;
            // Nine points 2.5 apart make a zigzag 20 wide, from 8 left of the beat to 12 right of
            // it.
            for (int k = 0; k <= 8; ++k) {
                const QPointF p(x - 8 + 2.5 * k, k % 2 == 0 ? top - 18 : top - 21);
                if (k == 0)
                    zigzag.moveTo(p);
                else
                    zigzag.lineTo(p);
            }
            stroke(d, zigzag, f.colours.ink, 1.1);
        }
        if (any(TabTechnique::tap))
            text(d, QStringLiteral("T"), {x, top - 18}, TabDrawnText::Anchor::centre, bold, 9,
                 f.colours.ink);
        if (beat.chord)
            text(d, QString::fromStdString(*beat.chord), {x, top - 44},
                 TabDrawnText::Anchor::centre, bold, 11, f.colours.accent);
    }

    // Each effect is drawn once per unbroken run of beats that carry it, with a label at the start
    // and a dashed line to the run's last beat. The search stays within the row, so a run that
    // goes on in the next row gets a new label there.
    for (const TabBeatEffect effect : {TabBeatEffect::palmMute, TabBeatEffect::letRing}) {
        const QString name =
            effect == TabBeatEffect::palmMute ? QStringLiteral("P.M.") : QStringLiteral("let ring");
        std::size_t i = 0;
        while (i < f.beats.size()) {
            if (!beatAt(i).has(effect)) {
                ++i;
                continue;
            }
            std::size_t last = i;
            while (last + 1 < f.beats.size() && beatAt(last + 1).has(effect))
                ++last;
            const double first = f.beats[i].x;
            text(d, name, {first - 6, top - 31}, TabDrawnText::Anchor::leading, bold, 9,
                 f.colours.mutedInk);
            // The label's width is taken as 6 per character. "P.M." puts the line's start 22 past
            // the first beat, while a run of one beat ends at 8, so such a run shows the label
            // without a line.
            const double lineStart = first - 6 + static_cast<double>(name.size()) * 6 + 4;
            const double lineEnd = f.beats[last].x + 8;
            if (lineStart < lineEnd) {
                QPainterPath line;
                line.moveTo(lineStart, top - 31);
                line.lineTo(lineEnd, top - 31);
                // The short drop at the end marks where the effect stops.
                line.lineTo(lineEnd, top - 27);
                d.emplace_back(TabDrawnPath{line, f.colours.mutedInk, false, 1, true, false});
            }
            i = last + 1;
        }
    }
}

void TabStaffRenderer::drawSectionsAndRepeats(const RowFrame& f, TabDrawing& d) const {
    const TabLayout::Row& row = rows_[f.index];
    const double mid = (f.top + f.bottom) / 2;
    // An odd number of strings puts the middle of the staff on a string line, an even number puts
    // it between two, so the dots need a different distance to stay between lines. The 2 taken off
    // below centres a dot 4 high.
    const double gap = strings() % 2 == 1 ? 7 : 14;
    for (std::size_t i = 0; i < f.lefts.size(); ++i) {
        const TabMeasure& measure = part_.measures[row.first + i];
        const double x = f.lefts[i];
        const double w = row.widths[i];
        if (measure.section) {
            const QString name = QString::fromStdString(*measure.section);
            stroke(d, rect(x + 2, f.top - 64, static_cast<double>(name.size()) * 6.6 + 10, 14, 3),
                   faded(f.colours.ink, 0.8), 1);
            text(d, name, {x + 7, f.top - 57}, TabDrawnText::Anchor::leading, bold, 10,
                 f.colours.ink);
        }
        if (measure.repeatStart) {
            fill(d, rect(x + 1, f.top, 3, f.bottom - f.top), f.colours.ink);
            fill(d, circle(x + 7, mid - gap - 2, 4, 4), f.colours.ink);
            fill(d, circle(x + 7, mid + gap - 2, 4, 4), f.colours.ink);
        }
        if (measure.repeatEnd) {
            fill(d, rect(x + w - 3, f.top, 3, f.bottom - f.top), f.colours.ink);
            fill(d, circle(x + w - 11, mid - gap - 2, 4, 4), f.colours.ink);
            fill(d, circle(x + w - 11, mid + gap - 2, 4, 4), f.colours.ink);
            // A repeat sign by itself means twice through, so a count is written from 3 up.
            if (*measure.repeatEnd > 2)
                text(d, QStringLiteral("×%1").arg(*measure.repeatEnd), {x + w - 4, f.top - 9},
                     TabDrawnText::Anchor::trailing, bold, 10, f.colours.ink);
        }
    }
}

// Paints the list in order, so later items cover earlier ones, and restores the painter's state at
// the end.
void TabStaffRenderer::play(const TabDrawing& drawing, QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& item : drawing) {
        if (const auto* path = std::get_if<TabDrawnPath>(&item)) {
            if (path->filled) {
                painter.fillPath(path->path, path->colour);
                continue;
            }
            QPen pen(path->colour, path->width);
            // Qt measures dash patterns in pen widths; dividing by the width gives dashes and gaps
            // 3 units long for pens of different thickness.
            if (path->dashed) pen.setDashPattern({3 / path->width, 3 / path->width});
            pen.setCapStyle(path->round ? Qt::RoundCap : Qt::FlatCap);
            pen.setJoinStyle(path->round ? Qt::RoundJoin : Qt::MiterJoin);
            painter.strokePath(path->path, pen);
            continue;
        }
        const auto& shown = std::get<TabDrawnText>(item);
        painter.setFont(bundledFont(shown.font.toStdString(), shown.size));
        painter.setPen(shown.colour);
        const QRectF bounds = painter.fontMetrics().boundingRect(shown.text);
        QPointF origin = shown.at;
        const double width = painter.fontMetrics().horizontalAdvance(shown.text);
        if (shown.anchor == TabDrawnText::Anchor::centre) origin.rx() -= width / 2;
        if (shown.anchor == TabDrawnText::Anchor::trailing) origin.rx() -= width;
        // drawText wants a baseline, so the text is shifted until its box is centred on the point.
        // With a box top of -9 and a height of 12, the baseline goes 3 below the point and the box
        // spans 6 to either side.
        origin.ry() += -bounds.top() - bounds.height() / 2;
        painter.drawText(origin, shown.text);
    }
    painter.restore();
}

}  // namespace cadrillo
