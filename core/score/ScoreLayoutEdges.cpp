// The edges and empty stretches of systems: multi-measure rests, staff labels with the
// group bracket, and the staves a full score hides on a system where they are empty.

#include <algorithm>
#include <string>

#include "core/score/ScoreLayout.h"
#include "core/score/ScoreText.h"

namespace cadrillo {

namespace {

// The range takes in b but not c, so a mark exactly on a barline belongs to the measure that
// starts there.
template <class Mark>
bool anyTickIn(const std::vector<Mark>& marks, std::int64_t b, std::int64_t c) {
    return std::any_of(marks.begin(), marks.end(),
                       [&](const Mark& m) { return m.tick.value() >= b && m.tick.value() < c; });
}

}  // namespace

// A measure is empty when no staff has a note in it and no mark or text touches its ticks. A staff
// that doesn't reach this measure counts as silent rather than stopping the test.
bool ScoreLayout::isEmptyMeasure(std::int64_t measure, ScoreTicks barTicks,
                                 const std::vector<std::vector<ScoreMeasure>>& staves,
                                 const ScoreMarks& marks, const ScoreTexts& texts) {
    for (const auto& staff : staves) {
        if (measure < 0 || measure >= static_cast<std::int64_t>(staff.size())) continue;
        const auto& events = staff[static_cast<std::size_t>(measure)].events;
        if (std::any_of(events.begin(), events.end(),
                        [](const ScoreEvent& e) { return !e.isRest(); }))
            return false;
    }
    // With 1920 ticks to the bar, measure 2 runs from 3840 up to, but not including, 5760.
    const std::int64_t b = measure * barTicks.value(), c = (measure + 1) * barTicks.value();
    if (anyTickIn(marks.dynamics, b, c) || anyTickIn(marks.articulations, b, c)) return false;
    // A slur ending exactly at b still counts, since its last note stands in this measure. A
    // hairpin ending at b only reaches the barline, so the test below uses > where this one uses
    // >=.
    if (std::any_of(marks.slurs.begin(), marks.slurs.end(),
                    [&](const SlurMark& s) { return s.start.value() < c && s.end.value() >= b; }))
        return false;
    if (std::any_of(marks.hairpins.begin(), marks.hairpins.end(),
                    [&](const HairpinMark& h) { return h.start.value() < c && h.end.value() > b; }))
        return false;
    return !(anyTickIn(texts.chords, b, c) || anyTickIn(texts.lyrics, b, c) ||
             anyTickIn(texts.rehearsals, b, c) || anyTickIn(texts.tempos, b, c) ||
             anyTickIn(texts.staffTexts, b, c));
}

// Walks the measures once, growing each run until a measure with content stops it. If measures 3,
// 4 and 5 are empty, runs[3] becomes 3 and folded holds 4 and 5, so a run's first measure is never
// in folded.
ScoreLayout::MultiRests ScoreLayout::multiRests(
    const std::vector<std::vector<ScoreMeasure>>& staves, std::int64_t measureCount,
    ScoreTicks barTicks, const ScoreMarks& marks, const ScoreTexts& texts) {
    MultiRests out;
    std::int64_t m = 0;
    while (m < measureCount) {
        std::int64_t end = m;
        while (end < measureCount && isEmptyMeasure(end, barTicks, staves, marks, texts))
            ++end;
        // A single empty measure stays out of both containers and keeps its ordinary rest.
        if (end - m >= 2) {
            out.runs[m] = end - m;
            for (std::int64_t f = m + 1; f < end; ++f)
                out.folded.insert(f);
        }
        // When measure m has content, end is still m; stepping by at least one keeps the loop from
        // standing still.
        m = std::max(end, m + 1);
    }
    return out;
}

void ScoreLayout::drawMultiRest(std::int64_t count, ScorePage& page, double x0, double x1,
                                double y) {
    const double a = x0 + 1.5, z = x1 - 1.5;
    page.lines.push_back({ScoreLine::Kind::multiRest, a, y, z, y});
    page.lines.push_back({ScoreLine::Kind::barline, a, y - 1, a, y + 1});
    page.lines.push_back({ScoreLine::Kind::barline, z, y - 1, z, y + 1});
    const std::string digits = std::to_string(count < 0 ? -count : count);
    const auto n = static_cast<double>(digits.size());
    // Digits stand 2 apart and the row is centred: the "12" of a twelve-measure rest starts 2 left
    // of the middle, with its second digit at the middle.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        page.glyphs.emplace_back(ScoreSymbols::timeDigit(digits[i] - '0'),
                                 (a + z) * 0.5 - n + 2.0 * static_cast<double>(i), y - 4);
    }
}

// The 1.5 gap is added only when some name has a width, so a score without names gives up no room.
double ScoreLayout::labelWidth(const std::vector<std::string>& names) {
    double widest = 0;
    for (const std::string& name : names)
        widest = std::max(widest, ScoreText::width(name, ScoreText::Kind::instrument).width);
    return widest > 0 ? widest + 1.5 : 0;
}

namespace {

// Counts distinct group numbers wherever they occur, so staves of one group need not be neighbours
// to count once.
std::size_t groupCount(const std::vector<ScoreStaffSetup>& setups) {
    std::vector<std::int64_t> groups;
    for (const ScoreStaffSetup& s : setups)
        if (std::find(groups.begin(), groups.end(), s.group) == groups.end())
            groups.push_back(s.group);
    return groups.size();
}

}  // namespace

ScoreLayout::LabelWidths ScoreLayout::labelWidths(const std::vector<ScoreStaffSetup>& setups) {
    std::vector<std::string> names, shortNames;
    for (const ScoreStaffSetup& s : setups) {
        if (s.name) names.push_back(*s.name);
        if (s.shortName) shortNames.push_back(*s.shortName);
    }
    LabelWidths out{labelWidth(names), labelWidth(shortNames)};
    // The extra space is for the bracket, which drawLabels draws under the same condition of two
    // or more groups. Change both together.
    if (groupCount(setups) >= 2) {
        out.first += 1;
        out.later += 1;
    }
    return out;
}

void ScoreLayout::drawLabels(const std::vector<ScoreStaffSetup>& setups, bool firstSystem,
                             const std::vector<double>& staffMiddles,
                             const std::set<std::int64_t>& hidden, ScorePage& page, double x) {
    const std::size_t count = std::min(setups.size(), staffMiddles.size());
    // Indexes of the staves shown, top to bottom. The loops below work on these, so a hidden staff
    // neither gets a label nor stretches a span.
    std::vector<std::size_t> visible;
    for (std::size_t s = 0; s < count; ++s)
        if (!hidden.contains(static_cast<std::int64_t>(s))) visible.push_back(s);

    for (std::size_t v = 0; v < visible.size(); ++v) {
        const ScoreStaffSetup& setup = setups[visible[v]];
        const auto& label = firstSystem ? setup.name : setup.shortName;
        if (!label) continue;
        // The label is centred between its own staff and the last visible staff of the same group.
        // Middles at 10 and 20 give 15, and 0.63 more lowers the text to 15.63.
        std::size_t last = v;
        for (std::size_t w = v + 1; w < visible.size(); ++w)
            if (setups[visible[w]].group == setup.group) last = w;
        const double y = (staffMiddles[visible[v]] + staffMiddles[visible[last]]) * 0.5 + 0.63;
        page.texts.push_back({ScoreText::Kind::instrument, *label, 2, y, false});
    }
    // The groups are counted over hidden staves too, so the bracket stays on a system where only
    // one group is left.
    if (groupCount(setups) >= 2 && !visible.empty()) {
        page.lines.push_back({ScoreLine::Kind::bracket, x - 0.8,
                              staffMiddles[visible.front()] - 2.5, x - 0.8,
                              staffMiddles[visible.back()] + 2.5});
    }
}

// Staves are hidden by whole groups: one staff with a note, mark or text keeps its partners on the
// page, so a two-staff part never loses just one staff.
std::set<std::int64_t> ScoreLayout::hiddenStaves(const std::vector<ScoreStaffSetup>& setups,
                                                 const std::vector<bool>& hasNotes,
                                                 const std::vector<bool>& hasMarks,
                                                 const std::vector<bool>& hasTexts) {
    // A flag list shorter than the setups reads as false for the missing staves.
    auto flag = [](const std::vector<bool>& flags, std::size_t s) {
        return s < flags.size() && flags[s];
    };
    std::set<std::int64_t> shownGroups;
    for (std::size_t s = 0; s < setups.size(); ++s)
        if (flag(hasNotes, s) || flag(hasMarks, s) || flag(hasTexts, s))
            shownGroups.insert(setups[s].group);
    std::set<std::int64_t> hidden;
    for (std::size_t s = 0; s < setups.size(); ++s)
        if (!shownGroups.contains(setups[s].group)) hidden.insert(static_cast<std::int64_t>(s));
    // A system with nothing on it would lose all its staves; it shows them all instead.
    if (hidden.size() == setups.size()) hidden.clear();
    return hidden;
}

}  // namespace cadrillo
