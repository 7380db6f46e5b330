#pragma once

// Marks of things still arriving from the cloud: the swaying cymbal, a cymbal beside a
// line of text, and the centred notice of a page whose content has not arrived. The
// cymbal's motion is computed from absolute time, so all cymbals on screen move in step.

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QTimer;

namespace cadrillo {

class LoadingCymbal : public QWidget {
    Q_OBJECT

  public:
    static constexpr int framesPerSecond = 15;

    struct Motion {
        double tilt = 0;   // radians, clockwise on screen
        double phase = 0;  // of the highlight around the rim, radians
        double opacity = 1;
    };
    // The motion at `t` seconds since 2001-01-01 00:00:00 UTC.
    static Motion motion(double t, bool reduceMotion);

    // One frame into a canvas of width a and height b.
    static void drawCymbal(QPainter& painter, double a, double b, const QColor& color, double tilt,
                           double phase, bool reduceMotion);

    // The clock the cymbals read (seconds since 2001); the system clock when none.
    static void setClock(std::function<double()> clock);
    static double now();
    // The desktop's reduce-motion preference, as the application reads it.
    static void setReduceMotion(bool reduce);
    static bool reduceMotion();

    LoadingCymbal(double size, const QColor& color, QWidget* parent = nullptr);

    double size() const { return size_; }
    const QColor& color() const { return color_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    double size_;
    QColor color_;
    QTimer* timer_;
};

// The centred still-loading notice of a page: a large cymbal, "Still loading from
// Cadrillo Cloud…" and an optional detail line, at most 360 points wide.
class StillLoadingPage : public QWidget {
    Q_OBJECT

  public:
    static constexpr int maximumWidth = 360;
    static constexpr double cymbalSize = 54;

    explicit StillLoadingPage(std::optional<QString> detail, QWidget* parent = nullptr);
};

}  // namespace cadrillo
