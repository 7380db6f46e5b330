/*
 * Turns a take's peaks and beats into a painted strip and a click into a seek fraction. Static
 * functions work out the geometry from plain numbers, and paintEvent draws their results. New
 * waveforms and queue changes both go through followQueue, which runs the repaint timer only while
 * the playhead shows. Everything shares one time scale: x is the strip's width times a time over
 * the waveform's duration.
 */
#include "app/takes/views/WaveformView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/player/NowPlayingModel.h"

namespace cadrillo {

WaveformView::WaveformView(NowPlayingModel& player, UUID takeID, QWidget* parent)
    : QWidget(parent), player_(player), takeID_(takeID) {
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip("Click to play from here");
    setAccessibleDescription("Tap to play from here");
    playhead_.setInterval(playheadInterval);
    connect(&playhead_, &QTimer::timeout, this, [this] { update(); });
    connect(&player_, &NowPlayingModel::queueChanged, this, &WaveformView::followQueue);
    followQueue();
}

// Spreads the peaks over n columns by whole-number division, so that each peak falls in exactly
// one column. With 10 peaks and 4 device pixels the columns take peaks 0-1, 2-4, 5-6 and 7-9. With
// fewer peaks than pixels each peak gets a column of its own, wider than a pixel.
std::vector<QRectF> WaveformView::columns(const std::vector<float>& peaks, double width,
                                          double height, double scale) {
    const auto count = static_cast<std::int64_t>(peaks.size());
    if (count == 0) return {};
    const auto pixels = static_cast<std::int64_t>(width * scale);
    // At least 1, since a strip of no width would otherwise divide by zero below.
    const std::int64_t n = std::max<std::int64_t>(1, std::min(count, pixels));
    std::vector<QRectF> out;
    out.reserve(static_cast<std::size_t>(n));
    const double columnWidth = width / static_cast<double>(n);
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t start = i * count / n;
        const std::int64_t end = std::min(count, std::max(start + 1, (i + 1) * count / n));
        // The loudest peak stands for the column, so a short hit still shows on a narrow strip.
        // The range is never empty, as n is at most count; max_element's result could not be read
        // otherwise.
        const float level = *std::max_element(peaks.begin() + start, peaks.begin() + end);
        // Silence keeps a hairline: at scale 2 a level of 0 gives 0.5 points, which starts at
        // 14.75 in a strip of 30.
        const double h = std::max(height * level, 1 / scale);
        out.emplace_back(static_cast<double>(i) * columnWidth, (height - h) / 2, columnWidth, h);
    }
    return out;
}

std::vector<WaveformView::BarMark> WaveformView::barMarks(const BeatMap& beats,
                                                          std::int64_t beatsPerBar, double duration,
                                                          double width) {
    std::vector<BarMark> out;
    // Written as a negation so that a NaN duration is turned away along with zero and negative
    // ones.
    if (!(duration > 0)) return out;
    // Minus infinity lets the first bar through whatever its x, even when the map starts after bar
    // 1.
    double last = -std::numeric_limits<double>::infinity();
    for (const auto& [bar, time] : beats.bars(beatsPerBar)) {
        if (bar <= 0) continue;
        const double x = width * time.value() / duration;
        // Bar 1 is kept without the spacing check. Later bars are measured from the last one kept,
        // not the last one seen: bars 2.5 points apart leave marks at 0, 5 and 10.
        if (bar == 1) {
            out.push_back({x, true});
            last = x;
        } else if (x - last >= barSpacing) {
            out.push_back({x, false});
            last = x;
        }
    }
    return out;
}

double WaveformView::seekFraction(double x, double width) {
    return std::clamp(x / std::max(width, 1.0), 0.0, 1.0);
}

void WaveformView::setWaveform(std::optional<Waveform> waveform) {
    if (waveform == waveform_) return;
    waveform_ = std::move(waveform);
    // The playhead needs a duration, so a waveform arriving or going can start or stop the timer.
    followQueue();
    update();
}

void WaveformView::setBeats(std::optional<BeatMap> beats, std::int64_t beatsPerBar) {
    beats_ = std::move(beats);
    beatsPerBar_ = beatsPerBar;
    update();
}

// playheadX relies on this: true means there is a waveform and its duration is safe to divide by.
bool WaveformView::showsPlayhead() const {
    const auto& queue = player_.queue();
    if (!queue || !queue->current() || queue->current()->takeID != takeID_) return false;
    return waveform_ && waveform_->duration.value() > 0;
}

void WaveformView::followQueue() {
    // Only the playhead moves on the timer; the strip keeps still otherwise.
    if (showsPlayhead()) {
        if (!playhead_.isActive()) playhead_.start();
    } else {
        playhead_.stop();
    }
    update();
}

std::optional<double> WaveformView::playheadX() const {
    if (!showsPlayhead()) return std::nullopt;
    const double t = player_.details().currentTime(takeID_).value_or(Seconds{0}).value();
    // A position past the analysed duration stays at the right edge.
    const double fraction = std::min(t / waveform_->duration.value(), 1.0);
    return width() * fraction;
}

void WaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double w = width();
    const double h = height();
    const QColor muted = Color::mutedInk();
    if (!waveform_ || waveform_->peaks.empty()) {
        QColor line = muted;
        line.setAlphaF(0.4f);
        painter.fillRect(QRectF(0, h / 2 - 0.5, w, 1), line);
    } else {
        // The columns form one path, filled in a single pass with the translucent accent.
        QPainterPath path;
        for (const QRectF& column : columns(waveform_->peaks, w, h, devicePixelRatioF()))
            path.addRect(column);
        QColor fill = PageAccent::of(this);
        fill.setAlphaF(0.75f);
        painter.fillPath(path, fill);
        if (beats_) {
            const QColor ink = Color::ink();
            for (const BarMark& mark :
                 barMarks(*beats_, beatsPerBar_, waveform_->duration.value(), w)) {
                if (mark.barOne) {
                    QColor line = ink;
                    line.setAlphaF(0.9f);
                    painter.fillRect(QRectF(mark.x - 0.75, 0, 1.5, h), line);
                    painter.setPen(ink);
                    painter.setFont(Font::text(8, Font::bold));
                    painter.drawText(QRectF(mark.x + 2, 1, 20, h), Qt::AlignLeft | Qt::AlignTop,
                                     "1");
                } else {
                    QColor line = muted;
                    line.setAlphaF(0.35f);
                    painter.fillRect(QRectF(mark.x - 0.5, 0, 1, h), line);
                }
            }
        }
    }
    if (const auto x = playheadX()) painter.fillRect(QRectF(*x, 0, 2, h), Color::ink());
}

void WaveformView::mousePressEvent(QMouseEvent* event) {
    // QWidget ignores a press by default, which would hand it to the parent; accepting it brings
    // the release here.
    event->accept();
}

void WaveformView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The release can land outside the strip while the button is held, so seekFraction clamps it
    // to 0 to 1.
    if (onSeek) onSeek(seekFraction(event->position().x(), width()));
}

}  // namespace cadrillo
