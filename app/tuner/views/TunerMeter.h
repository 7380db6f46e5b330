#pragma once

// The tuner's cents meter: an in-tune band, a tick every 10 cents from -50 to +50 and a
// needle at the reading, which glides to a new reading in 0.12 s.

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace cadrillo {

class TunerMeter : public QWidget {
    Q_OBJECT

  public:
    static constexpr double meterHeight = 36;
    static constexpr double inTuneCents = 3;  // the band; TunerReading::inTune says the same
    static constexpr int glideMilliseconds = 120;

    struct Colors {
        QColor accent;
        QColor muted;
        QColor ink;
    };

    explicit TunerMeter(QWidget* parent = nullptr);

    // The reading's cents (none without a reading), and whether it is in tune.
    void setCents(std::optional<double> cents);
    std::optional<double> cents() const { return cents_; }
    // Where the needle is drawn now (mid-glide too); none without a reading.
    std::optional<double> shownCents() const;
    // Finishes a glide at once.
    void finishGlide();

    // Points per cent and the centre of a meter of that width.
    static double pointsPerCent(double width) { return (width - 16) / 100; }
    // The needle's rectangle at those cents (limited to ±50) on a meter of that size.
    static QRectF needleRect(double cents, double width, double height);
    static void draw(QPainter& painter, double width, double height, std::optional<double> cents,
                     bool inTune, const Colors& colors);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<double> cents_;
    double shown_ = 0;
    QVariantAnimation* glide_;
};

}  // namespace cadrillo
