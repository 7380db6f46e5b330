#pragma once

// The three edges of the note grid. RollKeyboard, the piano keys at its left, marks the
// selected pitches and selects notes by pitch when a key is clicked or dragged over.
// RollRuler, the bars along its top, sets the cycle, the cursor and the zoom. RollOverview,
// the strip of the whole part, scrolls and zooms with its box. Each reads the controller
// and its host and acts only through them; a press counts as a drag that has not moved.

#include <QWidget>

#include <optional>

#include "app/roll/RollController.h"

namespace cadrillo {

class RollKeyboard : public QWidget {
    Q_OBJECT

  public:
    static constexpr int keyboardWidth = 46;
    RollKeyboard(RollController& roll, QWidget* parent = nullptr);
    const std::optional<int>& heldPitch() const { return heldPitch_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void dragTo(QPointF location, Qt::KeyboardModifiers modifiers);

    RollController& roll_;
    QPointF start_;
    bool down_ = false;
    std::optional<int> dragStart_;
    std::optional<int> heldPitch_;
};

class RollRuler : public QWidget {
    Q_OBJECT

  public:
    static constexpr int rulerHeight = 24;
    RollRuler(RollController& roll, QWidget* parent = nullptr);

    // How much of a cycle bar just cleared still shows, 1 down to 0.
    double clearing() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    // The quarter under x, within the part.
    double quarterAt(double x) const;

    RollController& roll_;
    QPointF start_;
    bool down_ = false;
    bool doubleClick_ = false;
    std::optional<RollSnap::CycleRange> cleared_;
};

class RollOverview : public QWidget {
    Q_OBJECT

  public:
    static constexpr int stripHeight = 18;
    RollOverview(RollController& roll, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    enum class Grab { move, left, right };
    void dragTo(double x);

    RollController& roll_;
    std::optional<Grab> grab_;
    double offset_ = 0;
};

}  // namespace cadrillo
