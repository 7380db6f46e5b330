#pragma once

// A panel that pops up under a button and closes when the user clicks elsewhere or
// presses Escape; closing it reports back so the flag that opened it turns off.

#include <QFrame>

#include <functional>

namespace cadrillo {

class RollPopover : public QFrame {
    Q_OBJECT

  public:
    RollPopover(QWidget* content, int padding, std::function<void()> closed,
                QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Below the anchor, centred on it, kept on its screen.
    void popUp(QWidget* anchor);

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* content_;
    std::function<void()> closed_;
};

}  // namespace cadrillo
