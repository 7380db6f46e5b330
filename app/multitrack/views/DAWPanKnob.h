#pragma once

// The small round pan control of a lane header: it shows the value it is given and reports
// new ones, `preview` for each step of a drag and `commit` once a change is final. A drag
// sweeps the value (right or up raises it, 100 points a unit), a double click centres it,
// and the arrow keys nudge it by 0.05. Only its circle takes the pointer.

#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace cadrillo {

class DAWPanKnob : public QWidget {
    Q_OBJECT

  public:
    static constexpr int side = 22;
    // Points of combined movement for one unit of pan.
    static constexpr double pointsPerUnit = 100;
    static constexpr double nudge = 0.05;

    explicit DAWPanKnob(QWidget* parent = nullptr);

    std::function<void(double)> preview;
    std::function<void(double)> commit;

    double value() const { return value_; }
    void setValue(double value);
    // The value at the start of the drag in progress.
    const std::optional<double>& dragStart() const { return from_; }

    // "C", "L 25", "R 100": the pan in hundredths, rounded half away from zero.
    static QString panLabel(double value);
    // Clamped to -1...1 and rounded to hundredths, halves away from zero.
    static double reported(double raw);
    // What a drag moved by (dx right, dy down) from `start` reports.
    static double dragged(double start, QPointF translation);
    // The value an adjust action commits from `value`.
    static double adjusted(double value, bool increment);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool onCircle(QPointF point) const;
    void showValue();

    double value_ = 0;
    std::optional<QPointF> press_;
    bool dragging_ = false;
    std::optional<double> from_;
};

}  // namespace cadrillo
