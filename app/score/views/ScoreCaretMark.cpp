/*
 * Draws the caret of one row, worked out afresh at each paint. The model's staff and tick go
 * through the page layout, which names a system and a place on it. A place on another row's system
 * draws nothing.
 */
#include "app/score/views/ScoreCaretMark.h"

#include <QPainter>
#include <QPainterPath>

#include "app/parts/PartScoreEditing.h"
#include "app/parts/PartsModel.h"
#include "app/score/views/ScoreView.h"

namespace cadrillo {

ScoreCaretMark::ScoreCaretMark(ScoreView& view, std::int64_t row, QWidget* parent)
    : QWidget(parent), view_(view), row_(row) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

std::optional<QRectF> ScoreCaretMark::caret() const {
    const PartScoreEditing& editing = view_.parts().scoreEditing();
    if (!editing.isWritingScore(view_.part().id)) return std::nullopt;
    const auto stored = editing.scoreCaret(view_.part().id);
    if (!stored) return std::nullopt;
    const ScoreRows& rows = view_.rows();
    const auto place = rows.page.caret(stored->staff, stored->tick);
    if (!place || place->system != row_ || row_ >= static_cast<std::int64_t>(rows.rows.size()))
        return std::nullopt;
    const double sp = view_.sp();
    const double top = rows.rows[static_cast<std::size_t>(row_)].top;
    // Places and row tops are both in the page's staff spaces, so taking off the row's top makes y
    // local. With sp 8, row top 20, x 10 and a caret from 22 to 26, the bar is 3 by 32 at (78.5,
    // 16).
    return QRectF(place->x * sp - 1.5, (place->top - top) * sp, 3,
                  (place->bottom - place->top) * sp);
}

void ScoreCaretMark::paintEvent(QPaintEvent*) {
    const auto shown = caret();
    if (!shown) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink(Qt::black);
    ink.setAlphaF(0.85f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(*shown, 1.5, 1.5);
}

}  // namespace cadrillo
