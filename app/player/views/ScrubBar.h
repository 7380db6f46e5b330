#pragma once

// The playback-position bar: a filled capsule over a track. It turns pointer drags and
// accessibility steps into fractions of the whole and reports them; it never seeks by
// itself.

#include <QColor>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace cadrillo {

class ScrubBar : public QWidget {
    Q_OBJECT

  public:
    static constexpr double height = 30;
    static constexpr double thinThickness = 5;
    static constexpr double activeThickness = 10;
    static constexpr double accessibilityStep = 0.05;

    explicit ScrubBar(QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    // Drawn clamped to 0...1; must be finite.
    void setFraction(double fraction);
    bool isActive() const { return active_; }
    // Being dragged: drawn taller and fully opaque, eased in 0.15 s.
    void setActive(bool active);
    QColor tint() const { return tint_; }
    void setTint(const QColor& tint);

    // Every change of a drag, with the pointer's fraction.
    std::function<void(double)> onChange;
    // The end of a drag with its last fraction, and each accessibility step.
    std::function<void(double)> onEnd;

    // The accessibility value: the fraction in whole percent, truncated, as "N percent".
    QString accessibleValue() const;
    // The adjustable actions: a step of 0.05 up or down, reported through onEnd alone.
    void increment();
    void decrement();

    // The thickness drawn now (it eases between thin and active).
    double thickness() const { return thickness_; }
    // The width of the fill at the bar's width: never narrower than its thickness.
    static double fillWidth(double fraction, double barWidth, double thickness);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    double pointerFraction(double x) const;
    double barWidth() const;

    double fraction_ = 0;
    bool active_ = false;
    bool dragging_ = false;
    QColor tint_ = Qt::white;
    double thickness_ = thinThickness;
    QVariantAnimation* ease_;
};

}  // namespace cadrillo
