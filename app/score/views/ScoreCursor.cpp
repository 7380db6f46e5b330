/*
 * Draws a thin bar on one row at a musical position counted in quarter notes. The position comes
 * from the player while the part plays and from the part's settings otherwise, and the page layout
 * turns it into a system and a place. A system other than this row's gives no bar, and nothing is
 * painted.
 */
#include "app/score/views/ScoreCursor.h"

#include <QPainter>

#include "app/parts/PartScores.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/score/views/ScoreView.h"

namespace cadrillo {

namespace {

// The products come to 0.495 and 0.2475, so the resting bar is half as strong.
constexpr double playingOpacity = 0.55 * 0.9;
constexpr double restingOpacity = 0.55 * 0.45;

}  // namespace

ScoreCursor::ScoreCursor(ScoreView& view, std::int64_t row, QWidget* parent)
    : QWidget(parent), view_(view), row_(row) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

std::optional<ScoreCursor::Bar> ScoreCursor::bar() const {
    PartsModel& parts = view_.parts();
    const bool playing = parts.scores().isScorePlaying(view_.part(), view_.song());
    std::optional<double> quarter;
    if (playing) {
        // While playing, a player without a position means no bar; the resting cursor is not used
        // in its place.
        if (const auto at = parts.player().playPosition(view_.part(), view_.song()))
            quarter = at->value();
    } else {
        quarter = parts.settings().cursor(view_.part());
    }
    if (!quarter) return std::nullopt;
    const ScoreRows& rows = view_.rows();
    const auto place = rows.page.position(QuarterNotes{*quarter});
    if (!place || place->system != row_ || row_ >= static_cast<std::int64_t>(rows.rows.size()))
        return std::nullopt;
    const double sp = view_.sp();
    const double top = rows.rows[static_cast<std::size_t>(row_)].top;
    return Bar{
        QRectF(place->x * sp - 1, (place->top - top) * sp, 2, (place->bottom - place->top) * sp),
        playing ? playingOpacity : restingOpacity};
}

void ScoreCursor::paintEvent(QPaintEvent*) {
    const auto shown = bar();
    if (!shown) return;
    QPainter painter(this);
    QColor ink(Qt::black);
    ink.setAlphaF(static_cast<float>(shown->opacity));
    painter.fillRect(shown->rect, ink);
}

}  // namespace cadrillo
