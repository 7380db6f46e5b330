#pragma once

// A symbol before a line of text that wraps onto as many lines as it needs, in a font
// and a colour of the caller's choosing.

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;

namespace cadrillo {

class SymbolLabel : public QWidget {
    Q_OBJECT

  public:
    // `color` is asked again whenever the page tone changes.
    SymbolLabel(std::string symbol, const QString& text, const QFont& font,
                std::function<QColor()> color, QWidget* parent = nullptr);

    QString text() const;
    QLabel* textLabel() const { return text_; }

  private:
    void applyColor();

    std::string symbol_;
    std::function<QColor()> color_;
    QLabel* icon_;
    QLabel* text_;
};

}  // namespace cadrillo
