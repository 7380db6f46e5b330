#pragma once

// Small pieces the library pages build their rows from.

#include <QColor>
#include <QFont>
#include <QString>

#include <string>

class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QWidget;

namespace cadrillo::PageText {

QString qText(const std::string& text);
// A label in the font and colour.
QLabel* label(const QString& text, const QFont& font, const QColor& color,
              QWidget* parent = nullptr);
// A borderless button of coloured text.
QPushButton* textButton(const QString& title, const QColor& color, QWidget* parent = nullptr);
// A vertical scroll area over the page ground, its content as wide as it is.
QScrollArea* transparentScrollArea(QWidget* parent);
// Makes the widget the area's content, letting the page ground show through it.
void setScrollContent(QScrollArea* scroll, QWidget* content);
// Removes and deletes every item of the layout, nested layouts and widgets included.
void clearLayout(QLayout* layout);

}  // namespace cadrillo::PageText
