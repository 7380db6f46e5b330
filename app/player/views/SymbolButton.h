#pragma once

// A button without chrome that shows a symbol in a frame, on an optional backing shape:
// the player's transport, panel, shuffle and repeat, chip and mute buttons.

#include <QAbstractButton>
#include <QColor>

#include <string>

namespace cadrillo {

class SymbolButton : public QAbstractButton {
    Q_OBJECT

  public:
    enum class Backing { none, roundedRect, capsule, circle };

    SymbolButton(std::string symbol, double symbolSize, QSize frame, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    void setSymbol(std::string symbol);
    void setSymbolColor(const QColor& color);
    QColor symbolColor() const { return color_; }
    // The backing drawn behind the symbol (a clear colour draws none).
    void setBacking(Backing backing, const QColor& color, double cornerRadius = 0);
    QColor backingColor() const { return backingColor_; }
    // The tooltip, also its accessible name.
    void setHelp(const QString& help);

    QSize sizeHint() const override { return frame_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string symbol_;
    double symbolSize_;
    QSize frame_;
    QColor color_ = Qt::white;
    Backing backing_ = Backing::none;
    QColor backingColor_ = Qt::transparent;
    double cornerRadius_ = 0;
};

}  // namespace cadrillo
