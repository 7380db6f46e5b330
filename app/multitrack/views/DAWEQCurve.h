#pragma once

// The response of a lane EQ drawn over 20 Hz to 20 kHz on a log axis and -18 to +18 dB,
// with grid lines at 100 Hz, 1 kHz and 10 kHz and the 0 dB line, in the page accent.

#include <QPointF>
#include <QSizeF>
#include <QVector>
#include <QWidget>

#include "core/render/ChannelEQ.h"

namespace cadrillo {

class DAWEQCurve : public QWidget {
    Q_OBJECT

  public:
    static constexpr int pointCount = 121;
    static constexpr double sampleRate = 48000;
    static constexpr double rangeDB = 18;
    // Where +18 dB and -18 dB lie from the top and bottom edges.
    static constexpr double margin = 6;

    explicit DAWEQCurve(QWidget* parent = nullptr);

    const ChannelEQ& eq() const { return eq_; }
    void setEQ(const ChannelEQ& eq);

    // 20 Hz * 1000^(i/120) for i = 0...120.
    static std::vector<double> frequencies();
    static double x(double frequency, double width);
    static double y(double gainDB, double height);
    // The curve's points in a canvas of this size.
    static QVector<QPointF> points(const ChannelEQ& eq, QSizeF size);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showLabel();

    ChannelEQ eq_;
};

}  // namespace cadrillo
