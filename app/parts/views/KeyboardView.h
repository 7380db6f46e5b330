#pragma once

// A piano keyboard played with the mouse: a press or a drag onto a key plays it at
// velocity 100, leaving it or letting go releases it, and at most one key is held at a
// time. The caller names the lowest key, the octaves and the lit keys. While it has the
// focus it hands every key press and release, Tab included, to `onTypingKey`; repeats of
// a held key never reach it.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include "core/editing/KeyboardLayout.h"

namespace cadrillo {

class KeyboardView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int velocity = 100;

    explicit KeyboardView(QWidget* parent = nullptr);

    std::function<void(std::uint8_t pitch, std::uint8_t velocity)> onDown;
    std::function<void(std::uint8_t pitch)> onUp;
    // Answers whether the key was taken; one not taken goes on to the menus.
    std::function<bool(QKeyEvent* event, bool down)> onTypingKey;

    int lowest() const { return lowest_; }
    // A new lowest key first lets go of the key the mouse holds.
    void setLowest(int lowest);
    int octaves() const { return octaves_; }
    void setOctaves(int octaves);
    void setHighlighted(std::set<std::uint8_t> pitches);
    const std::optional<std::uint8_t>& held() const { return held_; }
    KeyboardLayout layout() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void pointerAt(const QPointF& point);
    void letGo();

    int lowest_ = 48;
    int octaves_ = 2;
    std::set<std::uint8_t> highlighted_;
    std::optional<std::uint8_t> held_;
};

}  // namespace cadrillo
