// The texts of a score set on the finished page: chord symbols, boxed rehearsal marks,
// tempo marks with their metronome marks, staff texts, and lyrics with hyphens and
// extender lines. Each is found from its tick through the page's anchors.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "core/score/ScoreLayout.h"
#include "core/score/ScoreText.h"

namespace cadrillo {

// Looks first for an anchor at the tick itself and works out a place between two neighbours only
// when there is none. Ticks before the first anchor or after the last give nullopt, so marks
// outside this page drop out in the callers.
std::optional<ScoreLayout::TickPosition> ScoreLayout::tickPosition(
    ScoreTicks tick, const std::vector<ScoreAnchor>& anchors) {
    // Anchors come in quarter order (equal quarters where a system breaks), so both
    // searches are binary.
    const double q = static_cast<double>(tick.value()) / scoreTicksPerQuarter;
    auto quarterBelow = [](const ScoreAnchor& a, double v) { return a.quarter.value() < v; };
    // Searching from just past q and stepping back one finds the last of several anchors with
    // equal quarters, so a tick on a system break takes the later entry. The 1e-9 also absorbs
    // rounding from the division above.
    const auto beyond = std::lower_bound(anchors.begin(), anchors.end(), q + 1e-9, quarterBelow);
    if (beyond != anchors.begin() && std::fabs((beyond - 1)->quarter.value() - q) < 1e-9)
        return TickPosition{(beyond - 1)->x, (beyond - 1)->system};
    const auto after =
        std::upper_bound(anchors.begin(), anchors.end(), q,
                         [](double v, const ScoreAnchor& a) { return v < a.quarter.value(); });
    if (after == anchors.end() || after == anchors.begin()) return std::nullopt;
    const ScoreAnchor& prev = *(after - 1);
    // Interpolating between x values of two systems would mean nothing, so the tick is set 1 to
    // the right of the last anchor before it.
    if (prev.system != after->system) return TickPosition{prev.x + 1, prev.system};
    // The divisor is above zero, since after lies past q and prev does not. With prev at quarter
    // 1, x 10 and after at quarter 2, x 14, a tick at quarter 1.5 lands on x 12.
    const double along =
        (q - prev.quarter.value()) / (after->quarter.value() - prev.quarter.value());
    return TickPosition{prev.x + (after->x - prev.x) * along, prev.system};
}

namespace {

using ScoreLayout::TextRows;
using Kind = ScoreText::Kind;

double widthOf(const std::string& text, Kind kind) {
    return ScoreText::width(text, kind).width;
}

class TextPlacer {
  public:
    TextPlacer(ScorePage& page, const std::vector<TextRows>& rows) : page_(page), rows_(rows) {
        // The x1 of the last measure frame of each system.
        for (const ScoreMeasureFrame& m : page.measures)
            systemEnds_[m.system] = m.x1;
    }

    // The position of a tick on a system that has text rows.
    std::optional<ScoreLayout::TickPosition> at(ScoreTicks tick) const {
        auto p = ScoreLayout::tickPosition(tick, page_.anchors);
        // rows() indexes without a check, so a system must have passed this test before it is used
        // there.
        if (p && (p->system < 0 || p->system >= static_cast<std::int64_t>(rows_.size())))
            return std::nullopt;
        return p;
    }
    const TextRows& rows(std::int64_t system) const {
        return rows_[static_cast<std::size_t>(system)];
    }

    void chords(const std::vector<ChordSymbolMark>& marks);
    void rehearsals(const std::vector<RehearsalMark>& marks);
    void tempos(const std::vector<TempoMark>& marks);
    void staffTexts(const std::vector<StaffTextMark>& marks);
    void lyrics(const std::vector<LyricMark>& marks);

  private:
    ScorePage& page_;
    const std::vector<TextRows>& rows_;
    // Right edge of what already stands in the head row, written by rehearsals and then read and
    // moved on by tempos.
    std::map<std::int64_t, double> headRight_;  // per system
    std::map<std::int64_t, double> systemEnds_;
};

void TextPlacer::chords(const std::vector<ChordSymbolMark>& marks) {
    std::map<std::int64_t, double> right;
    for (const ChordSymbolMark& c : marks) {
        const auto p = at(c.tick);
        if (!p) continue;
        double x = p->x - 0.59;
        // Only the previous chord on the system is remembered, so marks are expected from left to
        // right. If it ended at 20, a symbol wanting 19.41 moves to 20.8.
        if (const auto r = right.find(p->system); r != right.end())
            x = std::max(x, r->second + 0.8);
        page_.texts.push_back({Kind::chord, c.name, x, rows(p->system).chord, false});
        right[p->system] = x + widthOf(c.name, Kind::chord);
    }
}

void TextPlacer::rehearsals(const std::vector<RehearsalMark>& marks) {
    for (const RehearsalMark& r : marks) {
        const auto p = at(r.tick);
        if (!p) continue;
        double c = p->x;
        // Going backwards, the first measure that starts at or before the tick is the one holding
        // it, and the mark is set at its left edge instead of at the note. The 0.01 keeps a tick
        // on the barline in the measure it opens.
        for (auto m = page_.measures.rbegin(); m != page_.measures.rend(); ++m) {
            if (m->system == p->system && m->x0 <= p->x + 0.01) {
                c = m->x0;
                break;
            }
        }
        const double t = rows(p->system).head;
        page_.texts.push_back({Kind::rehearsal, r.text, c + 0.2, t, false});
        // Leaves 0.6 on both sides of the text: with c at 10 and a width of 3, the text runs from
        // 10.2 to 13.2 and the box from 9.6 to 13.8.
        const double left = c - 0.4, right = c - 0.4 + widthOf(r.text, Kind::rehearsal) + 1.2;
        const double top = t - 2, bottom = t + 0.6;
        page_.lines.push_back({ScoreLine::Kind::box, left, top, right, top});
        page_.lines.push_back({ScoreLine::Kind::box, left, bottom, right, bottom});
        page_.lines.push_back({ScoreLine::Kind::box, left, top, left, bottom});
        page_.lines.push_back({ScoreLine::Kind::box, right, top, right, bottom});
        auto [it, added] = headRight_.try_emplace(p->system, right);
        if (!added) it->second = std::max(it->second, right);
    }
}

void TextPlacer::tempos(const std::vector<TempoMark>& marks) {
    for (const TempoMark& t : marks) {
        const auto p = at(t.tick);
        if (!p) continue;
        double u = p->x - 0.59;
        // Keeps clear of a rehearsal box or earlier tempo on the same system: after a box ending
        // at 13.8, the text starts no further left than 14.8.
        if (const auto r = headRight_.find(p->system); r != headRight_.end())
            u = std::max(u, r->second + 1);
        const double y = rows(p->system).head;
        if (!t.text.empty()) {
            page_.texts.push_back({Kind::tempo, t.text, u, y, false});
            // The gap of 0.8 is added only if a metronome mark follows; a bpm of 0 means there is
            // none.
            u += (t.bpm > QuarterBPM(0) ? 0.8 : 0) + widthOf(t.text, Kind::tempo);
        }
        if (t.bpm > QuarterBPM(0)) {
            const std::string metronome = "\u2669 = " + std::to_string(t.bpm.value());
            page_.texts.push_back({Kind::tempo, metronome, u, y, false});
            u += widthOf(metronome, Kind::tempo);
        }
        headRight_[p->system] = u;
    }
}

void TextPlacer::staffTexts(const std::vector<StaffTextMark>& marks) {
    for (const StaffTextMark& s : marks) {
        const auto p = at(s.tick);
        if (!p) continue;
        const auto& row = rows(p->system).staffText;
        if (s.staff < 0 || s.staff >= static_cast<std::int64_t>(row.size())) continue;
        page_.texts.push_back(
            {Kind::staffText, s.text, p->x - 0.59, row[static_cast<std::size_t>(s.staff)], false});
    }
}

void TextPlacer::lyrics(const std::vector<LyricMark>& marks) {
    for (auto& [key, line] : ScoreText::lyricLines(marks)) {
        // The code below takes line[i + 1] as the following syllable, which holds only in tick
        // order.
        std::stable_sort(line.begin(), line.end(),
                         [](const LyricMark& a, const LyricMark& b) { return a.tick < b.tick; });
        for (std::size_t i = 0; i < line.size(); ++i) {
            const LyricMark& l = line[i];
            const auto p = at(l.tick);
            if (!p) continue;
            const auto& staves = rows(p->system).lyrics;
            if (l.staff < 0 || l.staff >= static_cast<std::int64_t>(staves.size())) continue;
            const auto& verses = staves[static_cast<std::size_t>(l.staff)];
            // Verses count from 1, so verse 1 uses the first row; a verse without a row is left
            // out.
            if (l.verse < 1 || l.verse > static_cast<std::int64_t>(verses.size())) continue;
            const double y = verses[static_cast<std::size_t>(l.verse - 1)];
            const double width = widthOf(l.text, Kind::lyric);
            page_.texts.push_back({Kind::lyric, l.text, p->x, y, true});
            // Right edge of the syllable, which is centred on its tick.
            const double f = p->x + width / 2;

            // Empty for the last syllable and when the next one is not on this page; a next
            // syllable on another system is also not used as a limit.
            const auto next = i + 1 < line.size() ? at(line[i + 1].tick) : std::nullopt;
            const bool nextHere = next && next->system == p->system;
            const auto end = systemEnds_.find(p->system);
            double d = end != systemEnds_.end() ? end->second : f;
            if (l.syllabic == LyricSyllabic::hyphen) {
                // The hyphen goes midway between the facing edges: with f at 12 and the next
                // syllable centred on 20 with width 4, its left edge is 18 and the hyphen sits at
                // 15. With no next syllable here, the system's end takes that place.
                if (nextHere) d = next->x - widthOf(line[i + 1].text, Kind::lyric) / 2;
                page_.texts.push_back({Kind::lyric, "-", (f + d) / 2, y, true});
            } else if (l.syllabic == LyricSyllabic::extend) {
                // Stops 2 before the centre of the next syllable or 0.5 before the system's end.
                // Where that leaves 0.5 or less after the syllable, no line is drawn.
                const double e = nextHere ? next->x - 2 : d - 0.5;
                if (f + 0.5 < e)
                    page_.lines.push_back({ScoreLine::Kind::extender, f + 0.3, y, e, y});
            }
        }
    }
}

}  // namespace

void ScoreLayout::placeTexts(const std::vector<ChordSymbolMark>& chords,
                             const std::vector<LyricMark>& lyrics,
                             const std::vector<RehearsalMark>& rehearsals,
                             const std::vector<StaffTextMark>& staffTexts,
                             const std::vector<TempoMark>& tempos, ScorePage& page,
                             const std::vector<TextRows>& rows) {
    // Rehearsals must come before tempos, which start to the right of the boxes through
    // headRight_. The other calls do not depend on each other.
    TextPlacer placer(page, rows);
    placer.chords(chords);
    placer.rehearsals(rehearsals);
    placer.tempos(tempos);
    placer.staffTexts(staffTexts);
    placer.lyrics(lyrics);
}

}  // namespace cadrillo
