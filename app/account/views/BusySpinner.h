#pragma once

// The small progress spinner of buttons and waiting screens: an arc in the muted ink
// that turns while the spinner is shown.

#include <QTimer>
#include <QWidget>

namespace cadrillo {

class BusySpinner : public QWidget {
    Q_OBJECT

  public:
    static constexpr int side = 16;

    explicit BusySpinner(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {side, side}; }
    // The arc's ink; the muted ink of the tone when not set.
    void setInk(QColor ink);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QTimer turn_;
    QColor ink_;
    int angle_ = 0;
};

}  // namespace cadrillo
