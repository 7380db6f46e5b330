/*
 * Answers the roll's layout questions from the metrics passed in: where lines, bars, labels and
 * boxes go. Nothing is kept between calls, so they can come in any order. Times are quarters from
 * the part's start, and the metrics' quarter width turns them into points.
 */
#include "app/roll/views/RollDrawing.h"

#include <algorithm>
#include <cmath>

#include "core/editing/NoteSummary.h"

namespace cadrillo::RollDrawing {

namespace {

constexpr double closestLines = 7;

bool onMultiple(double n, double of) {
    return std::abs(of * std::round(n / of) - n) < 0.000001;
}

}  // namespace

std::vector<GridLine> gridLines(const RollMetrics& m, double minX, double maxX, double step) {
    double k = step > 0 ? step : 0.25;
    if (k * m.quarterWidth < closestLines) k = m.quartersPerBeat;
    if (k * m.quarterWidth < closestLines) k = m.quartersPerBar;
    // Zoomed out past the bars, every second, fourth, ... bar.
    while (k > 0 && k * m.quarterWidth < closestLines && k < m.lengthQuarters)
        k *= 2;
    std::vector<GridLine> lines;
    if (k <= 0) return lines;
    const double first =
        k * std::floor(std::min(m.lengthQuarters, std::max(0.0, minX / m.quarterWidth)) / k);
    // The small addition keeps a line that falls on the part's end when rounding puts it a hair
    // past.
    const double last = std::min(m.lengthQuarters, std::max(0.0, maxX / m.quarterWidth)) + 1e-9;
    for (long long i = 0;; ++i) {
        const double n = first + static_cast<double>(i) * k;
        if (n > last) break;
        const GridLine::Kind kind = onMultiple(n, m.quartersPerBar)    ? GridLine::Kind::bar
                                    : onMultiple(n, m.quartersPerBeat) ? GridLine::Kind::beat
                                                                       : GridLine::Kind::division;
        lines.push_back({n, kind});
    }
    return lines;
}

std::vector<int> visiblePitches(const RollMetrics& metrics, double minY, double maxY) {
    return metrics.pitches(metrics.pitch(minY), metrics.pitch(maxY));
}

QString noteLabel(const PartNote& note, const RollRect& rect, bool labelsOn) {
    if (rect.height < 11) return {};
    const QString name = QString::fromStdString(noteName(note.pitch));
    // With labels on, a note 40 points wide stays blank, although the bare name would fit.
    if (labelsOn) return rect.width >= 52 ? name + ' ' + QString::number(note.velocity) : QString();
    return rect.width >= 30 ? name : QString();
}

std::vector<RulerBar> rulerBars(const RollMetrics& m, double viewportX, double width) {
    std::vector<RulerBar> out;
    const double bar = m.quartersPerBar;
    const double qw = m.quarterWidth;
    if (bar <= 0 || qw <= 0) return out;
    const auto first = static_cast<long long>(
        std::floor(std::min(m.lengthQuarters, std::max(0.0, viewportX / qw)) / bar));
    // A part of 10 quarters in bars of 4 has 3 bars. Index 3 is then just the closing line,
    // without number or ticks.
    const auto bars = static_cast<long long>(std::ceil(m.lengthQuarters / bar));
    const long long last = std::max(first, bars);
    // Every bar numbered, every second, every fourth, ... as the bars narrow.
    long long mask = 0;
    // Bars 10 points wide are under 34 and under 16 but not under 8, so the mask ends at 3 and
    // indexes 0, 4, 8 get numbers.
    if (bar * qw < 34) {
        mask = 1;
        for (double room = 16; bar * qw < room && mask < (1LL << 40); room /= 2)
            mask = mask * 2 + 1;
    }
    for (long long i = first; i <= last; ++i) {
        const double x = static_cast<double>(i) * bar * qw;
        if (x > viewportX + width + 1) break;
        out.push_back({i, x, i < bars && (i & mask) == 0, i < bars && m.quartersPerBeat * qw >= 8});
    }
    return out;
}

std::optional<Cycle> cycleOfDrag(double a, double b, const TimeSignature& meter,
                                 double partLength) {
    const double beat = meter.unit > 0 ? 4.0 / static_cast<double>(meter.unit) : 1.0;
    // A drag between 1.3 and 2.6 in 4/4 gives 1 to 3, in either direction. The tiny addition keeps
    // a start that rounding left just under a beat from dropping a whole beat back.
    const double lower = beat * std::floor(std::min(a, b) / beat + 0.000000001);
    const double upper = std::min(partLength, beat * std::ceil(std::max(a, b) / beat));
    if (!(lower < upper)) return std::nullopt;
    return Cycle{lower, upper};
}

QRectF overviewBox(const RollMetrics& metrics, const RollRect& viewport, double width) {
    const double scale = width / std::max(metrics.contentSize().width, 1.0);
    return {viewport.x * scale, 1, std::min(width, viewport.width * scale), 16};
}

QPointF helpTagOrigin(RollPoint at) {
    return {at.x + 14, at.y - 30};
}

QPointF toolMenuOrigin(RollPoint at, const RollRect& viewport) {
    return {std::min(viewport.right() - 200, at.x), std::min(viewport.bottom() - 290, at.y)};
}

}  // namespace cadrillo::RollDrawing
