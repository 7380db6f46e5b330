#include "app/songtools/views/GrowingTextEditor.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/Color.h"
#include "app/songtools/GrowingTextLayout.h"

namespace cadrillo {

namespace Layout = GrowingTextLayout;

GrowingTextEditor::GrowingTextEditor(const QFont& font, double minHeight, QWidget* parent)
    : QPlainTextEdit(parent), minHeight_(minHeight) {
    setFont(font);
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    Color::clearGround(this);
    document()->setDocumentMargin(0);
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Color::followTone(this, [this] {
        Color::setTextColor(this, Color::ink());
        update();
    });
    setFillsCard(false);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        // The empty growing form shows where to type; the first key takes that away.
        if (const bool empty = document()->isEmpty(); empty != wasEmpty_) {
            wasEmpty_ = empty;
            update();
        }
        if (!quiet_) emit edited(toPlainText());
    });
}

void GrowingTextEditor::setFillsCard(bool fills) {
    fillsCard_ = fills;
    setVerticalScrollBarPolicy(fills ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, fills ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    // The growing form reaches past its frame by the outset as far as its text is inset,
    // so the text stands at the frame's edges; the filling form is inset on every side.
    const int side =
        static_cast<int>(fills ? Layout::fillingInset : Layout::horizontalInset - Layout::outset);
    const int topBottom = static_cast<int>(fills ? Layout::fillingInset : Layout::verticalInset);
    setViewportMargins(side, topBottom, side, topBottom);
    fitHeight();
}

void GrowingTextEditor::setTextQuietly(const QString& text) {
    if (toPlainText() == text) return;
    quiet_ = true;
    setPlainText(text);
    quiet_ = false;
}

int GrowingTextEditor::mirrorLines() const {
    // The hidden copy: the text and one more line, wrapped as the editor wraps.
    const QString mirror = Layout::mirrorText(toPlainText());
    const double width = std::max(1, viewport()->width());
    QTextOption option;
    option.setWrapMode(wordWrapMode());
    int lines = 0;
    for (const QString& paragraph : mirror.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++count;
        }
        layout.endLayout();
        lines += std::max(1, count);
    }
    return lines;
}

int GrowingTextEditor::growingHeight() const {
    return static_cast<int>(std::ceil(
        Layout::growingHeight(mirrorLines(), QFontMetricsF(font()).lineSpacing(), minHeight_)));
}

void GrowingTextEditor::fitHeight() {
    if (fillsCard_) {
        setMinimumHeight(static_cast<int>(Layout::fillingMinHeight));
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(growingHeight());
        // The growing form never scrolls: its whole text is in view.
        verticalScrollBar()->setValue(0);
    }
    updateGeometry();
}

QSize GrowingTextEditor::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(),
            fillsCard_ ? std::max(static_cast<int>(Layout::fillingMinHeight), growingHeight())
                       : growingHeight()};
}

QSize GrowingTextEditor::minimumSizeHint() const {
    return {60, fillsCard_ ? static_cast<int>(Layout::fillingMinHeight)
                           : static_cast<int>(std::ceil(minHeight_))};
}

bool GrowingTextEditor::event(QEvent* event) {
    if (event->type() == QEvent::Paint && (fillsCard_ || document()->isEmpty())) {
        // The filling form's own ground, behind the transparent text area; a faint one
        // where an empty growing form would otherwise show nothing to type in.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()), Layout::fillingRadius, Layout::fillingRadius);
        painter.fillPath(ground, fillsCard_ ? Color::surface() : Color::faintFill());
    }
    return QPlainTextEdit::event(event);
}

void GrowingTextEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // Wrapping changes with the width, and so does the height the text needs.
    if (!fillsCard_) fitHeight();
}

}  // namespace cadrillo
