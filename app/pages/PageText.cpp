#include "app/pages/PageText.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo::PageText {

QString qText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    Color::setTextColor(label, color);
    return label;
}

QPushButton* textButton(const QString& title, const QColor& color, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(systemFont(13));
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 2px 6px; color: %1; }"
                       "QPushButton:pressed { color: %2; }")
            .arg(color.name(QColor::HexArgb),
                 QColor(color.red(), color.green(), color.blue(), 190).name(QColor::HexArgb)));
    return button;
}

QScrollArea* transparentScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame draws no ground of its own; the viewport's is all there is to clear. A
    // style sheet would put every widget of the page under the style sheet style, whose
    // polish at each build and painting cost a page's opening several milliseconds.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

void setScrollContent(QScrollArea* scroll, QWidget* content) {
    scroll->setWidget(content);
    // The area fills its content with the window colour unless told otherwise.
    content->setAutoFillBackground(false);
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once; deleted when control returns to the event loop,
            // since the row being removed may be the one whose button was pressed.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        if (QLayout* nested = item->layout()) clearLayout(nested);
        delete item;
    }
}

}  // namespace cadrillo::PageText
