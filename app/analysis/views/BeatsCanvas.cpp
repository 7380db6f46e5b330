/*
 * Paints a take's waveform, beat ticks, bar lines and bar numbers from values handed over together
 * in set, and turns a left release into a time in the take. perSecond_ is the one scale between
 * seconds and points: x = perSecond_ * time. Bars are counted in beats from barOneShown, so a drag
 * renumbers them without changing the map.
 */
#include "app/analysis/views/BeatsCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

BeatsCanvas::BeatsCanvas(QWidget* parent) : QWidget(parent) {
    Color::followTone(this);
}

void BeatsCanvas::set(BeatMap map, std::int64_t beatsPerBar, std::optional<Waveform> waveform,
                      double perSecond, QColor accent, std::optional<std::int64_t> dragBeat) {
    map_ = std::move(map);
    beatsPerBar_ = beatsPerBar;
    waveform_ = std::move(waveform);
    perSecond_ = perSecond;
    accent_ = accent;
    dragBeat_ = dragBeat;
    update();
}

std::int64_t BeatsCanvas::barOneShown() const {
    if (!map_) return 0;
    const auto count = static_cast<std::int64_t>(map_->times.size());
    // A dragged beat wins over the map's own bar 1; the cap keeps it from pointing past the last
    // beat.
    return std::min(count - 1, dragBeat_.value_or(map_->barOne));
}

double BeatsCanvas::barWidth() const {
    if (!map_) return 0;
    const std::int64_t b = beatsPerBar_ < 2 ? 1 : beatsPerBar_;
    // At 20 points a second, 120 BPM and 4 beats a bar this gives 20 * 60 / 120 * 4 = 40 points,
    // just enough for beat ticks.
    return perSecond_ * 60 / map_->averageBPM() * static_cast<double>(b);
}

// The mask tests the low bits of n, a bar's distance from bar 1: mask 3 keeps n = -4, 4 and 8,
// numbered -3, 5 and 9. Negative n works because its two's complement low bits follow the same
// cycle.
std::int64_t BeatsCanvas::numberMask(double barWidth) {
    if (barWidth >= 34) return 0;
    if (barWidth >= 17) return 1;
    if (barWidth >= 8) return 3;
    return 7;
}

std::vector<std::pair<double, QString>> BeatsCanvas::numbers() const {
    std::vector<std::pair<double, QString>> out;
    if (!map_) return out;
    // Kept at 1 or more, as b divides below.
    const std::int64_t b = beatsPerBar_ < 2 ? 1 : beatsPerBar_;
    const std::int64_t one = barOneShown();
    const std::int64_t mask = numberMask(barWidth());
    for (std::size_t i = 0; i < map_->times.size(); ++i) {
        const std::int64_t d = static_cast<std::int64_t>(i) - one;
        // Bar 1 gets no number here or in paintEvent, since BarOneMarker carries its "1".
        if (d % b != 0 || d == 0) continue;
        // Floor division: bars before bar 1 are 0, -1, …
        const std::int64_t n = d / b;
        if ((n & mask) != 0) continue;
        out.emplace_back(perSecond_ * map_->times[i].value(), QString::number(n + 1));
    }
    return out;
}

void BeatsCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double w = width(), h = height();
    const double waveHeight = h - numbersHeight;

    if (waveform_ && !waveform_->peaks.empty() && waveform_->duration.value() > 0) {
        const auto& peaks = waveform_->peaks;
        const auto count = static_cast<std::int64_t>(peaks.size());
        const double perPeak = waveform_->duration.value() / static_cast<double>(count);
        QPainterPath columns;
        for (double x = 0; x < w; x += 2) {
            // The peaks under a column 2 points wide, at least one of them. With 100 peaks and 20
            // points a second, the column at x = 40 takes peaks 200 to 209.
            auto first = static_cast<std::int64_t>(x / perSecond_ / perPeak);
            auto end =
                std::max(static_cast<std::int64_t>((x + 2) / perSecond_ / perPeak), first + 1);
            // Keeps both ends inside the peaks where the canvas runs past the waveform; columns
            // there fall back on the last peak.
            end = std::min(end, count);
            first = std::min(first, count - 1);
            float value = 0;
            for (std::int64_t k = first; k < end; ++k)
                value = std::max(value, peaks[static_cast<std::size_t>(k)]);
            // The square root lifts quiet passages: a peak of 0.25 is drawn at half the height,
            // and silence still leaves a 1-point line.
            const double height = std::max(1.0, waveHeight * std::sqrt(value));
            columns.addRect(QRectF(x, numbersHeight + (waveHeight - height) / 2, 1.4, height));
        }
        QColor fill = accent_;
        fill.setAlphaF(0.55f);
        p.fillPath(columns, fill);
    }

    if (!map_) return;
    const std::int64_t b = beatsPerBar_ < 2 ? 1 : beatsPerBar_;
    const std::int64_t one = barOneShown();
    const double bar = barWidth();
    const std::int64_t mask = numberMask(bar);
    QColor tick = Color::mutedInk();
    tick.setAlphaF(0.6f);
    p.setFont(Font::text(Font::footnote));
    const QFontMetricsF metrics(p.font());
    for (std::size_t i = 0; i < map_->times.size(); ++i) {
        const double x = perSecond_ * map_->times[i].value();
        const std::int64_t d = static_cast<std::int64_t>(i) - one;
        if (d % b != 0) {
            if (showsBeatTicks(bar)) p.fillRect(QRectF(x - 0.5, h - 8, 1, 8), tick);
            continue;
        }
        const std::int64_t n = d / b;
        const bool strong = (n & mask) == 0;
        const QColor line = d == 0 ? accent_ : Color::inkTone(strong ? 0.55 : 0.25);
        p.fillRect(QRectF(x - 0.5, numbersHeight, 1, h - numbersHeight), line);
        if (strong && d != 0) {
            p.setPen(Color::mutedInk());
            const QString text = QString::number(n + 1);
            p.drawText(QPointF(x + 3, 10 + (metrics.ascent() - metrics.descent()) / 2), text);
        }
    }
}

void BeatsCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onClick)
        onClick(Seconds(event->position().x() / perSecond_));
}

}  // namespace cadrillo
