/*
 * A plain text editor that either grows with its text or fills the card around it, as set by
 * setFillsCard. Changes of text, width or mode lead to fitHeight, which takes the needed height
 * from contentHeight.
 */
#include "app/song/views/GrowingTextEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

#include "app/shell/Color.h"

namespace cadrillo {

GrowingTextEditor::GrowingTextEditor(const QFont& font, double minHeight, QWidget* parent)
    : QPlainTextEdit(parent), minHeight_(minHeight) {
    setFont(font);
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Color::followTone(this, [this] { Color::setTextColor(this, Color::ink()); });
    setFillsCard(false);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // The height follows quiet changes too; only the edited signal is held back.
        fitHeight();
        if (!quiet_) emit edited(toPlainText());
    });
}

void GrowingTextEditor::setFillsCard(bool fills) {
    fillsCard_ = fills;
    setVerticalScrollBarPolicy(fills ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, fills ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    fitHeight();
}

// Equal text is left alone because setPlainText would reset the cursor and the undo history.
void GrowingTextEditor::setTextQuietly(const QString& text) {
    if (toPlainText() == text) return;
    quiet_ = true;
    setPlainText(text);
    quiet_ = false;
}

int GrowingTextEditor::contentHeight() const {
    // The plain layout counts lines; each line is as tall as the font's line spacing.
    int lines = 0;
    // Wrapped lines count singly and an empty or not yet laid out block counts as one: three
    // paragraphs, the middle one wrapped into four lines, make 6.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    const QMargins margins = contentsMargins();
    const double frame = 2 * document()->documentMargin() + margins.top() + margins.bottom();
    return static_cast<int>(std::ceil(lines * fontMetrics().lineSpacing() + frame));
}

// When filling a card, the layout picks the height, from half of minHeight_ upwards, and the
// editor scrolls. Otherwise the height is fixed at the larger of minHeight_ and the text's height.
void GrowingTextEditor::fitHeight() {
    if (fillsCard_) {
        setMinimumHeight(static_cast<int>(std::ceil(minHeight_ / 2)));
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(std::max(static_cast<int>(std::ceil(minHeight_)), contentHeight()));
    }
    updateGeometry();
}

QSize GrowingTextEditor::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(),
            std::max(static_cast<int>(std::ceil(minHeight_)), contentHeight())};
}

QSize GrowingTextEditor::minimumSizeHint() const {
    return {60, fillsCard_ ? static_cast<int>(std::ceil(minHeight_ / 2))
                           : static_cast<int>(std::ceil(minHeight_))};
}

void GrowingTextEditor::resizeEvent(QResizeEvent* event) {
    // The base class goes first so that the text is wrapped to the new width before its lines are
    // counted.
    QPlainTextEdit::resizeEvent(event);
    // Wrapping changes with the width, and so does the height the text needs.
    if (!fillsCard_) fitHeight();
}

}  // namespace cadrillo
