#pragma once

// The rotary control of a whole-number Drummer setting: dragged up or down on its dial
// (160 points cover the range), shown as a draft while the drag lasts and committed once
// when it ends on another number. An optional lock button beside the caption tells
// whether presets leave the setting alone; the owner decides what it protects.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace cadrillo {

class DrummerKnob : public QWidget {
    Q_OBJECT

  public:
    using Format = std::function<QString(std::int64_t)>;

    static constexpr double dialSize = 54;
    // The points of vertical travel that cover the whole range.
    static constexpr double travel = 160;

    DrummerKnob(const QString& title, std::int64_t value, std::int64_t lower, std::int64_t upper,
                Format format, std::optional<bool> locked, QWidget* parent = nullptr);

    std::function<void()> toggleLock;
    std::function<void(std::int64_t)> commit;

    // The draft of a drag that began at `dragStart` and has moved `up` points upwards.
    static double draftFor(double dragStart, double up, std::int64_t lower, std::int64_t upper);
    // Halves away from zero.
    static std::int64_t rounded(double value);
    static double fraction(std::int64_t shown, std::int64_t lower, std::int64_t upper);
    // The accessibility step: 1 below a range of 40, else a twentieth of it.
    static std::int64_t adjustStep(std::int64_t lower, std::int64_t upper);

    std::int64_t value() const { return value_; }
    const std::optional<double>& draft() const { return draft_; }
    std::int64_t shownValue() const;
    QString shownText() const;
    QString title() const { return title_; }
    // The committed value's text, as accessibility reads it.
    QString valueText() const { return format_(value_); }
    QToolButton* lockButton() const { return lock_; }
    // The dial's rectangle in the knob's coordinates.
    QRectF dialRect() const;
    // Accessibility's increase (+1) and decrease (-1).
    void adjust(int direction);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void showValue();

    QString title_;
    std::int64_t value_;
    std::int64_t lower_;
    std::int64_t upper_;
    Format format_;
    std::optional<bool> locked_;
    std::optional<double> draft_;
    std::optional<double> dragStart_;
    std::optional<double> pressY_;
    QLabel* number_ = nullptr;
    QToolButton* lock_ = nullptr;
};

}  // namespace cadrillo
