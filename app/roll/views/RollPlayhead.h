#pragma once

// The moving play line over the grid, a layer of its own so the notes are not redrawn for
// every frame: repainted at most 60 times a second, and only while the material plays.
// Four times a quarter note it lets the controller keep the play position in view.

#include <QTimer>
#include <QWidget>

#include <optional>

namespace cadrillo {

class RollController;

class RollPlayhead : public QWidget {
    Q_OBJECT

  public:
    RollPlayhead(RollController& roll, QWidget* parent = nullptr);

    bool running() const { return frames_.isActive(); }
    // One frame: the follow check, then a repaint.
    void frame();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void playingChanged();

    RollController& roll_;
    QTimer frames_;
    std::optional<long long> sixteenth_;
};

}  // namespace cadrillo
