/*
 * Shows a summary and, when its leading number changes, counts from the old number to the new one.
 * The QLabel holds the final text from the start, so text() and the layout never see the steps
 * between. counted_ and rest_ only replace what is painted while the count runs.
 */
#include "app/roll/views/RollSummaryLabel.h"

#include <QPainter>
#include <QRegularExpression>

#include <cmath>

#include "app/roll/views/RollMotion.h"

namespace cadrillo {

namespace {

struct Counted {
    int count;
    QString rest;
};

// "12 notes selected" → 12 and " notes selected"; "No notes" counts as 0.
std::optional<Counted> counted(const QString& text) {
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(.*)$"));
    const QRegularExpressionMatch match = leading.match(text);
    if (match.hasMatch()) return Counted{match.captured(1).toInt(), match.captured(2)};
    // Cutting two characters keeps the space, so "No notes" leaves " notes" and joins to a number
    // like the other form.
    if (text.startsWith(QStringLiteral("No "))) return Counted{0, text.mid(2)};
    return std::nullopt;
}

}  // namespace

RollSummaryLabel::RollSummaryLabel(QWidget* parent) : QLabel(parent) {}

void RollSummaryLabel::setSummary(const QString& summary) {
    const QString old = text();
    if (summary == old) return;
    setText(summary);
    const auto from = counted(old);
    const auto to = counted(summary);
    // Without a number on both sides, or with equal numbers, there is nothing to count through and
    // the new text appears at once.
    if (!from || !to || from->count == to->count || old.isEmpty()) {
        counted_.reset();
        return;
    }
    // The new wording serves the whole count: from "No notes selected" to "12 notes selected" it
    // passes through "5 notes selected".
    rest_ = to->rest;
    RollMotion::run(
        *this, "count", from->count, to->count, RollMotion::quick, RollMotion::easeOut(),
        [this](double value) {
            // Rounded to the nearest whole number: 4.6 shows as 5.
            counted_ = static_cast<int>(std::lround(value));
            update();
        },
        [this] {
            // Hands painting back to QLabel, which already holds the final text.
            counted_.reset();
            update();
        });
}

QString RollSummaryLabel::shownText() const {
    return counted_ ? QString::number(*counted_) + rest_ : text();
}

void RollSummaryLabel::paintEvent(QPaintEvent* event) {
    if (!counted_) {
        QLabel::paintEvent(event);
        return;
    }
    // Uses the label's own font, colour and alignment so the counting text looks like the resting
    // one.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()), shownText());
}

}  // namespace cadrillo
