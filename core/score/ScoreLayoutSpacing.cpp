// Horizontal spacing: multi-measure rests, the columns of each measure and its natural
// width (proportional to the logarithm of durations, with room for accidentals, lyrics
// and chord symbols), the system header, line breaking and stretching.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "core/score/ScoreEngraving.h"

namespace cadrillo {

namespace {

using ScoreLayout::Column;
using ScoreLayout::Engraving;
using ScoreLayout::Placed;

using WidthByTick = std::unordered_map<std::int64_t, double>;

// Turns the placed events into horizontal positions, going from ticks to columns, to natural
// measure widths, to systems and finally to page coordinates. spaceMeasures runs the steps in that
// order, because breakLines sums the natural widths and stretch needs the finished systems. Column
// offsets stay relative to their measure and unstretched; each measure's start and scale are
// stored beside them, so a reader computes x0 + scale * offset. The text width maps are keyed by
// score tick, while events and columns use ticks within the measure.
int digitCount(std::int64_t n) {
    return static_cast<int>(std::to_string(n < 0 ? -n : n).size());
}

// The room that the text at column tick a needs before the column at tick b.
double textNeed(const WidthByTick& lyrics, const WidthByTick& chords, std::int64_t a,
                std::int64_t b) {
    double need = 0;
    if (const auto here = lyrics.find(a); here != lyrics.end()) {
        const auto there = lyrics.find(b);
        // A lyric claims half its own width and half of the next one's, plus a gap: widths 4 and 2
        // need 2 + 1 + 0.8 = 3.8. Without a lyric at b the second half is zero.
        need = 0.5 * here->second + (there != lyrics.end() ? 0.5 * there->second : 0) + 0.8;
    }
    const auto chordHere = chords.find(a);
    // A chord symbol claims its full width, but just when the next column carries a chord too;
    // otherwise it may run on over that column.
    if (chordHere != chords.end() && chords.contains(b))
        need = std::max(need, chordHere->second + 0.8);
    return need;
}

void measureColumns(Engraving& e, const WidthByTick& lyrics, const WidthByTick& chords) {
    const auto count = static_cast<std::size_t>(e.measureCount);
    e.columns.assign(count, {});
    e.naturalWidths.assign(count, 0);

    // The events of each measure, all staves together.
    std::vector<std::vector<const Placed*>> events(count);
    for (const auto& staff : e.placed)
        for (const Placed& p : staff)
            events[static_cast<std::size_t>(p.measure)].push_back(&p);

    for (std::size_t m = 0; m < count; ++m) {
        const auto index = static_cast<std::int64_t>(m);
        // The measure that starts a run takes a fixed width for the whole rest. The folded ones
        // keep the zero width assigned above, and neither kind gets columns. Runs are tested first
        // so that a run's start cannot be skipped as folded.
        if (e.multi.runs.contains(index)) {
            e.naturalWidths[m] = 12;
            continue;
        }
        if (e.multi.folded.contains(index)) continue;

        // Whole-measure rests give no column. Staves that sound at the same tick share one, hence
        // the sort and unique.
        std::vector<std::int64_t> ticks;
        for (const Placed* p : events[m])
            if (!p->event.measureRest) ticks.push_back(p->event.start.value());
        std::sort(ticks.begin(), ticks.end());
        ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
        if (ticks.empty()) {
            e.naturalWidths[m] = 8;
            continue;
        }
        // Text is looked up by score tick, so the measure's start is added to the column ticks
        // below.
        const std::int64_t measureStart = index * e.barTicks.value();
        double x = 1;
        for (std::size_t c = 0; c < ticks.size(); ++c) {
            const bool accidental =
                std::any_of(events[m].begin(), events[m].end(), [&](const Placed* p) {
                    return !p->event.measureRest && p->event.start.value() == ticks[c] &&
                           std::any_of(
                               p->notes.begin(), p->notes.end(),
                               [](const ScoreLayout::Note& n) { return n.accidental.has_value(); });
                });
            // The room goes in before the column is stored, which leaves it to the left of the
            // heads. It is added once, however many notes of the column print an accidental.
            if (accidental) x += 1.2;
            e.columns[m].push_back({ScoreTicks(ticks[c]), x});
            const std::int64_t next = c + 1 < ticks.size() ? ticks[c + 1] : e.barTicks.value();
            const double d = static_cast<double>(next - ticks[c]);
            // The logarithm keeps long notes from growing in proportion: 12 ticks take 1.4 * 1 +
            // 2.2 = 3.6 and 36 ticks 1.4 * 2 + 2.2 = 5.0. Text wider than that pushes the next
            // column further. For the last column the distance runs to the barline.
            x += std::max(1.4 * std::log2(d / 12 + 1) + 2.2,
                          textNeed(lyrics, chords, measureStart + ticks[c], measureStart + next));
        }
        x += 0.5;
        e.naturalWidths[m] = std::max(x, 6.0);
    }
}

void breakLines(Engraving& e) {
    e.systems.clear();
    std::vector<std::int64_t> current;
    double sum = 0;
    for (std::int64_t m = 0; m < e.measureCount; ++m) {
        // While no system is closed yet the measure belongs to the first one, whose header is
        // asked for with true.
        const double available = e.input.width - 4 - e.header(e.systems.empty());
        const double w = e.naturalWidths[static_cast<std::size_t>(m)];
        // The test for an empty system lets a measure wider than the line stand on it anyway, so
        // no empty system is stored.
        if (!current.empty() && sum + w > available) {
            e.systems.push_back(std::move(current));
            current.clear();
            sum = 0;
        }
        current.push_back(m);
        sum += w;
    }
    if (!current.empty()) e.systems.push_back(std::move(current));
}

void stretch(Engraving& e) {
    e.measures.assign(static_cast<std::size_t>(e.measureCount), {});
    for (std::size_t s = 0; s < e.systems.size(); ++s) {
        const bool first = s == 0;
        double sum = 0;
        for (std::int64_t m : e.systems[s])
            sum += e.naturalWidths[static_cast<std::size_t>(m)];
        const double available = e.input.width - 4 - e.header(first);
        // A last system filled to less than 70 percent keeps its natural width. With 100
        // available, a sum of 60 stays at scale 1, while 80 is stretched by 1.25. A score with a
        // single system counts as last too.
        const bool shortLast = s + 1 == e.systems.size() && sum < 0.7 * available;
        // A header wider than the page leaves no room to fill: natural widths then, never
        // a negative stretch.
        const double scale = shortLast || sum <= 0 || available <= 0 ? 1 : available / sum;
        // The 4 taken from the page width is a margin of 2 on each side, so a filled system ends
        // at width - 2.
        double x = 2 + e.header(first);
        for (std::int64_t m : e.systems[s]) {
            const double x1 = x + scale * e.naturalWidths[static_cast<std::size_t>(m)];
            e.measures[static_cast<std::size_t>(m)] = {x, x1, scale, static_cast<std::int64_t>(s)};
            x = x1;
        }
    }
}

}  // namespace

void ScoreLayout::spaceMeasures(Engraving& e) {
    const Input& in = e.input;
    WidthByTick lyrics, chords;
    for (const LyricMark& l : in.texts.lyrics) {
        const double w = ScoreText::width(l.text, ScoreText::Kind::lyric).width +
                         (l.syllabic == LyricSyllabic::hyphen ? 1 : 0);
        // Lyrics at one tick, from different verses or staves, share one entry that keeps the
        // widest; for chords at the same tick the last one read counts.
        auto [it, added] = lyrics.try_emplace(l.tick.value(), w);
        if (!added) it->second = std::max(it->second, w);
    }
    for (const ChordSymbolMark& c : in.texts.chords)
        chords[c.tick.value()] = ScoreText::width(c.name, ScoreText::Kind::chord).width;

    if (in.multiRests)
        e.multi = multiRests(e.reading.staves, e.measureCount, e.barTicks, in.marks, in.texts);
    measureColumns(e, lyrics, chords);

    // Each digit takes 2.0, and the longer of the two numbers decides: 12 over 8 gives 2.0 * 2 +
    // 0.6 = 4.6.
    e.timeWidth = 2.0 * std::max(digitCount(in.beats), digitCount(in.unit)) + 0.6;
    int fifths = 0;
    for (const ScoreStaffSetup& setup : e.setups)
        fifths = std::max(fifths, std::abs(setup.key.fifths));
    // The staff with the most sharps or flats sets the room for all staves, which keeps their
    // first columns aligned. Three flats take 3.6; without a signature nothing is reserved.
    e.keyWidth = fifths > 0 ? fifths + 0.6 : 0;
    e.labels = labelWidths(e.setups);

    breakLines(e);
    stretch(e);
}

}  // namespace cadrillo
