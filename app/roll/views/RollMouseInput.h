#pragma once

// The primary button over the roll's note grid, turned into the controller's pointer
// gestures: a press, drags from 2 points away, a release, or one cancel when the release
// never comes (a popup takes the mouse, the grid hides, its window deactivates). Hovering
// goes to the controller; the pointer's shape follows the tool and the note under it.
// The grid spans the roll's whole content, so its coordinates are the content's.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace cadrillo {

class RollController;

class RollMouseInput : public QObject {
    Q_OBJECT

  public:
    // onFocus runs at the start of every press.
    RollMouseInput(RollController& roll, QWidget& grid, std::function<void()> onFocus = {});
    ~RollMouseInput() override;

    bool down() const { return down_; }
    // Whether the shortcut menu opens on a note: something is selected (in the preview
    // while one shows) and the pointer is over a note.
    bool onNote() const;
    void updateCursor();

  signals:
    // The grid asked for its shortcut menu at the global position.
    void shortcutMenuRequested(QPoint globalPosition, bool onNote);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void cancel();

    RollController& roll_;
    QPointer<QWidget> grid_;
    QPointer<QWidget> window_;
    std::function<void()> onFocus_;
    bool down_ = false;
    QPointF start_;
};

}  // namespace cadrillo
