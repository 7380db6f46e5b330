#pragma once

// The tuning-fork button of the library window's toolbar: opens the tuner (closing the
// metronome panel first) or closes it. Its fork takes the page accent while the tuner is
// open.

#include <QAbstractButton>

#include <functional>

namespace cadrillo {

class TunerModel;

class TunerButton : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int side = 30;
    static constexpr double symbolSize = 15;

    explicit TunerButton(TunerModel& tuner, QWidget* parent = nullptr);

    // Closes the metronome panel; the window sets it where both exist.
    std::function<void()> closeMetronomePanel;

    void toggle();
    QSize sizeHint() const override { return {side, side}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow();

    TunerModel& tuner_;
};

}  // namespace cadrillo
