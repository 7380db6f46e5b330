#include "app/songtools/views/ChordSheetMarkupView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"

namespace cadrillo {

namespace {

// The colour over the surface, as a colour of that opacity would look there.
QColor over(const QColor& colour, double opacity, const QColor& ground) {
    return QColor::fromRgbF(
        static_cast<float>(ground.redF() + opacity * (colour.redF() - ground.redF())),
        static_cast<float>(ground.greenF() + opacity * (colour.greenF() - ground.greenF())),
        static_cast<float>(ground.blueF() + opacity * (colour.blueF() - ground.blueF())));
}

}  // namespace

ChordSheetMarkupView::ChordSheetMarkupView(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent), markup_(ChordSheetMarkup::of(text.toStdString())) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(2);
    const QFont marginFont = Font::text(Font::caption);
    for (const ChordSheetMarkup::Line& line : markup_.lines) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* margin = new QLabel(QString::fromStdString(line.marker), this);
        margin->setFont(marginFont);
        margin->setFixedWidth(marginWidth);
        margin->setAlignment(Qt::AlignRight | Qt::AlignBaseline);
        auto* words = new QLabel(this);
        words->setFont(font);
        words->setTextFormat(Qt::RichText);
        words->setTextInteractionFlags(Qt::TextSelectableByMouse);
        words->setToolTip(QString::fromStdString(line.help));
        row->addWidget(margin, 0, Qt::AlignBaseline);
        row->addWidget(words, 1, Qt::AlignBaseline);
        column->addLayout(row);
        margins_.push_back(margin);
        lines_.push_back(words);
    }
    column->addStretch(1);
    Color::followTone(this, [this] { colour(); });
}

QString ChordSheetMarkupView::markedLine(const ChordSheetMarkup::Line& line, const QColor& tint) {
    const QString text = QString::fromStdString(line.text);
    // Where each character (as the chord sheet counts them) starts in the text.
    std::vector<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = finder.toNextBoundary())
        starts.push_back(at);
    starts.push_back(text.size());
    const auto position = [&](int character) {
        return starts[static_cast<std::size_t>(
            std::clamp<int>(character, 0, static_cast<int>(starts.size()) - 1))];
    };
    QString html = QStringLiteral("<span style=\"white-space:pre\">");
    qsizetype done = 0;
    std::vector<std::pair<int, int>> ranges = line.tinted;
    std::ranges::sort(ranges);
    for (const auto& [from, to] : ranges) {
        const qsizetype start = std::max(position(from), done);
        const qsizetype end = position(to);
        if (end <= start) continue;
        html += text.mid(done, start - done).toHtmlEscaped();
        html += QStringLiteral("<span style=\"background-color:%1\">").arg(tint.name()) +
                text.mid(start, end - start).toHtmlEscaped() + QStringLiteral("</span>");
        done = end;
    }
    html += text.mid(done).toHtmlEscaped() + QStringLiteral("</span>");
    return html;
}

void ChordSheetMarkupView::colour() {
    const QColor accent = PageAccent::of(this);
    const QColor tint = over(accent, tintOpacity, Color::surface());
    for (std::size_t i = 0; i < markup_.lines.size(); ++i) {
        Color::setTextColor(margins_[i], accent);
        Color::setTextColor(lines_[i], Color::ink());
        lines_[i]->setText(markedLine(markup_.lines[i], tint));
    }
    update();
}

void ChordSheetMarkupView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::surface());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace cadrillo
