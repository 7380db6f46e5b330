/*
 * Draws a text that loses its middle when it needs more lines than allowed. Measuring and painting
 * both go through shownText and layOut, so the height given to the layout matches the lines drawn.
 * Nothing is cached: the shown text is worked out again for each width asked.
 */
#include "app/account/views/ElidedLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <vector>

#include "app/kit/Color.h"

namespace cadrillo {

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, std::function<QColor()> color,
                         int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), color_(std::move(color)), maxLines_(maxLines) {
    setFont(font);
    // Screen readers get the whole text, even while the drawn one is elided.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Color::followTone(this);
}

namespace {

// The text laid out at the width, breaking between words where it can.
std::vector<QTextLine> layOut(QTextLayout& layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // The lines are handles into the layout's own data, so the caller's QTextLayout must outlive
    // them.
    std::vector<QTextLine> lines;
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines.push_back(line);
    }
    layout.endLayout();
    return lines;
}

}  // namespace

int ElidedLabel::linesAt(const QString& text, int width) const {
    QTextLayout layout(text, font());
    return static_cast<int>(layOut(layout, width).size());
}

QString ElidedLabel::shownText(int width) const {
    // Without a usable width there is nothing to measure against, so the full text comes back.
    if (width <= 0 || linesAt(text_, width) <= maxLines_) return text_;
    // The longest middle-elided form that still fits the lines.
    const QFontMetricsF metrics(font());
    // The first budget treats the lines as one long line: width 100 with 2 lines gives 200.
    // Wrapping between words leaves gaps at line ends, so that form may still need a third line;
    // each pass then takes off one average character until it fits or the budget is used up.
    double budget = static_cast<double>(width) * maxLines_;
    QString shown = metrics.elidedText(text_, Qt::ElideMiddle, budget);
    while (budget > 0 && linesAt(shown, width) > maxLines_) {
        budget -= metrics.averageCharWidth();
        shown = metrics.elidedText(text_, Qt::ElideMiddle, budget);
    }
    return shown;
}

int ElidedLabel::heightForWidth(int width) const {
    // At least one line of height is kept. The clamp needs maxLines_ to be 1 or more.
    const int lines = std::clamp(linesAt(shownText(width), width), 1, maxLines_);
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * lines));
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
            static_cast<int>(std::ceil(metrics.lineSpacing()))};
}

QSize ElidedLabel::minimumSizeHint() const {
    // The small minimum lets a layout squeeze the label far below its full text width; eliding
    // takes care of the rest.
    return {40, static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing()))};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_());
    QTextLayout layout(shownText(width()), font());
    const auto lines = layOut(layout, width());
    // The block is centred vertically: 40 points of text in a height of 60 start at 10.
    const double height = lines.empty() ? 0 : lines.back().y() + lines.back().height();
    layout.draw(&painter, QPointF(0, (this->height() - height) / 2));
}

}  // namespace cadrillo
