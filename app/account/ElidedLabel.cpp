/*
 * Shows a text in at most a set number of lines, cutting out its middle when it is too long. The
 * width drives the rest: the line count at that width decides which text is shown, and both the
 * painting and the height for a width start from that shown text.
 */
#include "app/account/ElidedLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "app/shell/Color.h"

namespace cadrillo {

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, std::function<QColor()> color,
                         int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), color_(std::move(color)), maxLines_(maxLines) {
    setFont(font);
    // The accessible name stays the full text, so eliding on screen doesn't shorten what a screen
    // reader gets.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Color::followTone(this);
}

int ElidedLabel::linesAt(const QString& text, int width) const {
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the next createLine(), because it decides where that line
        // starts.
        line.setLineWidth(std::max(1, width));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

QString ElidedLabel::shownText(int width) const {
    if (width <= 0 || linesAt(text_, width) <= maxLines_) return text_;
    // The longest middle-elided form that still fits the lines.
    const QFontMetricsF metrics(font());
    // At width 100 with two lines the first budget is 200. Wrapping leaves gaps at line ends, so
    // text cut to 200 can still need a third line; each pass then gives up one average character
    // width.
    double budget = static_cast<double>(width) * maxLines_;
    QString shown = metrics.elidedText(text_, Qt::ElideMiddle, budget);
    while (budget > 0 && linesAt(shown, width) > maxLines_) {
        budget -= metrics.averageCharWidth();
        shown = metrics.elidedText(text_, Qt::ElideMiddle, budget);
    }
    return shown;
}

int ElidedLabel::heightForWidth(int width) const {
    // std::clamp needs maxLines_ to be at least 1.
    const int lines = std::clamp(linesAt(shownText(width), width), 1, maxLines_);
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * lines));
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
            static_cast<int>(std::ceil(metrics.lineSpacing()))};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {40, static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing()))};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere,
                     shownText(width()));
}

}  // namespace cadrillo
