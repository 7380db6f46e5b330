/*
 * Paints a list of drum hits as rows of voices against time measured in quarter notes. The
 * constructor derives the rows from the hits once and fixes the height from their number; only the
 * playhead can change afterwards. paintEvent() uses one total length and one width for lines, dots
 * and playhead, which keeps them aligned. The static geometry functions depend on their arguments
 * alone and count x from the right edge of the name column.
 */
#include "app/drums/views/DrummerHitsView.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/drums/views/DrummerWidgets.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"

namespace cadrillo {

namespace {

// Top to bottom order of the grid. A voice left out of this table gets no row, and its hits are
// skipped when painting.
constexpr std::array<DrumVoice, 20> rowOrder{
    DrumVoice::kick,      DrumVoice::snare,      DrumVoice::sideStick, DrumVoice::clap,
    DrumVoice::closedHat, DrumVoice::openHat,    DrumVoice::ride,      DrumVoice::rideBell,
    DrumVoice::rideCrash, DrumVoice::highTom,    DrumVoice::midTom,    DrumVoice::lowTom,
    DrumVoice::floorTom,  DrumVoice::crash,      DrumVoice::crash2,    DrumVoice::splash,
    DrumVoice::china,     DrumVoice::tambourine, DrumVoice::shaker,    DrumVoice::cowbell};

// Gives 3 for 6/8 (6 * 4 / 8) and 3.5 for 7/8. A unit of zero or less falls back to 4, which
// avoids a division by zero.
double quartersPerBar(TimeSignature meter) {
    return meter.unit > 0 ? meter.beats * 4.0 / meter.unit : 4.0;
}

}  // namespace

// rows_ is computed from the member hits_, as the parameter has been moved from by then. This
// works because the class declares hits_ before rows_.
DrummerHitsView::DrummerHitsView(std::vector<DrummerHit> hits, std::int64_t bars,
                                 TimeSignature meter, std::optional<double> playhead,
                                 QWidget* parent)
    : QWidget(parent),
      hits_(std::move(hits)),
      bars_(bars),
      meter_(meter),
      playhead_(playhead),
      rows_(rows(hits_)) {
    // Three voices make 54 points; an empty beat still keeps the height of one row, 18.
    setFixedHeight(static_cast<int>(std::max<std::size_t>(rows_.size(), 1) * rowHeight));
    setMinimumWidth(static_cast<int>(namesWidth) + 120);
    setAccessibleName(label(hits_));
    Color::followTone(this);
}

std::vector<DrumVoice> DrummerHitsView::rows(const std::vector<DrummerHit>& hits) {
    std::vector<DrumVoice> out;
    // Walking the table instead of the hits yields each voice once and in fixed order, however
    // often or early it plays.
    for (const DrumVoice voice : rowOrder)
        if (std::any_of(hits.begin(), hits.end(),
                        [&](const DrummerHit& h) { return h.voice == voice; }))
            out.push_back(voice);
    return out;
}

double DrummerHitsView::totalQuarters(std::int64_t bars, TimeSignature meter) {
    // The floor keeps the total above zero, since callers divide by it; zero bars would otherwise
    // break the x positions. Four bars of 3/4 give 12.
    return std::max(0.001, quartersPerBar(meter) * static_cast<double>(bars));
}

std::vector<DrummerHitsView::Line> DrummerHitsView::lines(std::int64_t bars, TimeSignature meter,
                                                          double width) {
    std::vector<Line> out;
    const double total = totalQuarters(bars, meter);
    const double beat = meter.unit > 0 ? 4.0 / meter.unit : 1.0;
    const double bar = quartersPerBar(meter);
    // Steps one beat of the meter at a time. Two bars of 3/4 at width 600 give lines at 0, 100,
    // 200, 300, 400 and 500, with 0 and 300 marked as bars; the right edge gets none because q
    // stays below total.
    for (double q = 0; q < total; q += beat)
        out.push_back({width * q / total, std::fabs(std::fmod(q, bar)) < 0.0001});
    return out;
}

std::optional<QPointF> DrummerHitsView::dotCentre(const DrummerHit& hit,
                                                  const std::vector<DrumVoice>& rows, double width,
                                                  double total) {
    const auto row = std::find(rows.begin(), rows.end(), hit.voice);
    if (row == rows.end()) return std::nullopt;
    // The half row centres the dot: row index 2 gives y = 2.5 * 18 = 45. A hit at quarter 3 of 12
    // lies a quarter of the way across.
    return QPointF(width * hit.position.value() / total,
                   (static_cast<double>(row - rows.begin()) + 0.5) * rowHeight);
}

QString DrummerHitsView::label(const std::vector<DrummerHit>& hits) {
    QStringList names;
    for (const DrumVoice voice : rows(hits))
        names << DrummerWidgets::text(displayName(voice));
    return QStringLiteral("The beat the Drummer plays: %1 hits on %2")
        .arg(hits.size())
        .arg(names.join(QStringLiteral(", ")));
}

void DrummerHitsView::setPlayhead(std::optional<double> playhead) {
    if (playhead == playhead_) return;
    playhead_ = playhead;
    update();
}

void DrummerHitsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(Font::text(Font::caption));
    painter.setPen(Color::mutedInk());
    for (std::size_t i = 0; i < rows_.size(); ++i)
        painter.drawText(QRectF(0, static_cast<double>(i) * rowHeight, namesWidth, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         DrummerWidgets::text(displayName(rows_[i])));
    // Moves the origin past the names, so x = 0 from here on is the start of the beat, as lines()
    // and dotCentre() assume.
    painter.translate(namesWidth, 0);
    const double w = width() - namesWidth;
    const double h = height();
    const double total = totalQuarters(bars_, meter_);
    painter.setPen(Qt::NoPen);
    QColor muted = Color::mutedInk();
    // Lines go first, then dots, then the playhead, so each later layer covers the earlier ones.
    for (const Line& line : lines(bars_, meter_, w)) {
        muted.setAlphaF(line.bar ? 0.6f : 0.2f);
        painter.setBrush(muted);
        painter.drawRect(QRectF(line.x, 0, line.bar ? 1.5 : 0.5, h));
    }
    QColor accent = PageAccent::of(this);
    for (const DrummerHit& hit : hits_) {
        const auto centre = dotCentre(hit, rows_, w, total);
        if (!centre) continue;
        // Opacity runs from 0.25 at velocity 0 to 1 at 127, so the softest hit remains visible.
        accent.setAlphaF(static_cast<float>(dotOpacity(hit.velocity)));
        painter.setBrush(accent);
        painter.drawEllipse(*centre, dotSize / 2, dotSize / 2);
    }
    if (playhead_) {
        painter.setBrush(Color::ink());
        painter.drawRect(QRectF(w * *playhead_ / total, 0, 2, h));
    }
}

}  // namespace cadrillo
