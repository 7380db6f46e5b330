#pragma once

// The input level of a running recording: a capsule bar over 60 dB, red near full scale.
// It keeps nothing between frames: every frame shows the peak it is given.

#include <QColor>
#include <QWidget>

namespace cadrillo {

class LevelMeter : public QWidget {
    Q_OBJECT

  public:
    static constexpr int barHeight = 6;
    static constexpr float warningFraction = 0.9f;

    explicit LevelMeter(QWidget* parent = nullptr);

    // The share of the bar a linear peak fills: its decibels over a 60 dB range.
    static float fraction(float level);
    static bool isWarning(float fraction) { return fraction > warningFraction; }

    void setLevel(float level);
    float level() const { return level_; }
    // The bar's colour for the level now shown.
    QColor barColor() const;

    QSize sizeHint() const override { return {220, barHeight}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    float level_ = 0;
};

}  // namespace cadrillo
