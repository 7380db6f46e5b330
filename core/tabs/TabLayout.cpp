/*
 * Works out measure widths, row breaks and the grouping of beats for drawing a tab. Everything
 * horizontal rests on beatWidth: naturalWidth adds it up, rows breaks lines by those sums, and
 * beatCentres scales the same widths to the width a measure was finally given. Bar filling, beams
 * and triplets are instead reckoned in ticks, and groups are returned as beat indices within the
 * measure. Nothing is stored between calls.
 */
#include "core/tabs/TabLayout.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace cadrillo::TabLayout {

double beatWidth(const TabDuration& duration) {
    double w = 22;
    switch (duration.value) {
        case 1:
            w = 62;
            break;
        case 2:
            w = 50;
            break;
        case 4:
            w = 40;
            break;
        case 8:
            w = 32;
            break;
        case 16:
            w = 26;
            break;
        case 32:
            w = 23;
            break;
        default:
            break;
    }
    // A dotted quarter gets 40 * 1.25 = 50. Being a triplet does not change the width.
    return duration.dotted ? w * 1.25 : w;
}

double naturalWidth(const TabMeasure& measure) {
    double w = 2 * measureMargin;
    for (const auto& b : measure.beats)
        w += beatWidth(b.duration);
    return w;
}

std::vector<Row> rows(const TabPart& part, double width) {
    std::vector<Row> out;
    Row row;
    double sum = 0;
    for (std::size_t i = 0; i < part.measures.size(); ++i) {
        const double w = naturalWidth(part.measures[i]);
        // A row takes its first measure whatever its width, so no empty row arises; a measure that
        // fits exactly still joins the row.
        if (!row.widths.empty() && width < w + sum) {
            row.end = i;
            // A sum of 200 in a width of 250 multiplies each measure by 1.25. A sum above the
            // width is left alone.
            if (sum > 0 && sum < width)
                for (double& x : row.widths)
                    x *= width / sum;
            out.push_back(std::move(row));
            row = Row{i, i, {}};
            sum = 0;
        }
        row.widths.push_back(w);
        sum += w;
    }
    // The last row is closed without stretching, and a part without measures gives no rows.
    if (!row.widths.empty()) {
        row.end = part.measures.size();
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<double> beatCentres(const TabMeasure& measure, double width) {
    const double inner = naturalWidth(measure) - 2 * measureMargin;
    // The margins keep their size and just the space between them scales. Two quarters have 80
    // inside; at width 184 there are 160, so the scale is 2 and the centres lie at 52 and 132. A
    // measure without beats would divide by zero, hence the 1.
    const double scale = inner > 0 ? (width - 2 * measureMargin) / inner : 1;
    std::vector<double> out;
    out.reserve(measure.beats.size());
    double x = measureMargin;
    for (const auto& b : measure.beats) {
        const double w = beatWidth(b.duration) * scale;
        out.push_back(x + w / 2);
        x += w;
    }
    return out;
}

TabFill fill(const TabMeasure& measure, const TimeSignature& meter) {
    const auto full = TabMeasure::fullTicks(tabMeter(meter));
    const auto ticks = measure.ticks();
    if (ticks == full) return TabFill::exact;
    return ticks < full ? TabFill::under : TabFill::over;
}

std::vector<std::vector<std::size_t>> beamGroups(const TabMeasure& measure,
                                                 const TimeSignature& given) {
    const TimeSignature meter = tabMeter(given);
    const std::int64_t span = meter.unit == 8 && meter.beats % 3 == 0
                                  ? 1440
                                  : TabDuration::wholeTicks / std::max<std::int64_t>(meter.unit, 1);
    std::vector<std::vector<std::size_t>> out;
    std::vector<std::size_t> run;
    std::optional<std::int64_t> lastSpan;
    std::int64_t start = 0;
    for (std::size_t i = 0; i < measure.beats.size(); ++i) {
        const TabBeat& b = measure.beats[i];
        if (beams(b.duration.value) > 0 && !b.isRest()) {
            // The start of a beat decides its span: with 1440, starts at 0, 480 and 960 share span
            // 0, and 1440 opens span 1.
            const std::int64_t index = start / span;
            if (index != lastSpan && !run.empty()) out.push_back(std::exchange(run, {}));
            run.push_back(i);
            lastSpan = index;
        } else if (!run.empty()) {
            // A rest or a beat too long for a beam ends the run, even inside one span.
            out.push_back(std::exchange(run, {}));
        }
        start += b.duration.ticks().value();
    }
    if (!run.empty()) out.push_back(std::move(run));
    return out;
}

std::vector<std::vector<std::size_t>> tripletGroups(const TabMeasure& measure) {
    std::vector<std::vector<std::size_t>> out;
    std::vector<std::size_t> group;
    std::int64_t sum = 0, target = 0;
    for (std::size_t i = 0; i < measure.beats.size(); ++i) {
        const TabDuration& d = measure.beats[i].duration;
        if (!d.triplet) {
            if (!group.empty()) out.push_back(std::exchange(group, {}));
            continue;
        }
        const std::int64_t plain = d.plainTicks().value();
        if (group.empty()) {
            sum = 0;
            // The first beat sets the target. With 480 plain ticks it is 960 and each triplet adds
            // 320, so three of them close the group.
            target = 2 * plain;
        }
        group.push_back(i);
        sum += plain * 2 / 3;
        if (sum >= target) out.push_back(std::exchange(group, {}));
    }
    // A group that never reached its target is still returned.
    if (!group.empty()) out.push_back(std::move(group));
    return out;
}

int beams(int value) {
    switch (value) {
        case 8:
            return 1;
        case 16:
            return 2;
        case 32:
            return 3;
        case 64:
            return 4;
        default:
            return 0;
    }
}

}  // namespace cadrillo::TabLayout
