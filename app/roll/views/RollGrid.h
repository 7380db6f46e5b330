#pragma once

// The roll's scrolling note grid. The scroll content is a transparent filler of the
// metrics' content size that takes the pointer (its coordinates are the content's); the
// canvas and the play line are only as large as the visible rectangle and follow it. Over
// them: the help tag, the empty-roll hint and the floating tool menu. The visible
// rectangle goes to the controller's viewport; its scroll requests come back here, each
// consumed once it is carried out.

#include <QAbstractScrollArea>
#include <QMenu>
#include <QPointer>
#include <QRect>

#include <functional>

namespace cadrillo {

class RollCanvas;
class RollController;
class RollMouseInput;
class RollPlayhead;
class RollToolMenu;

class RollGrid : public QAbstractScrollArea {
    Q_OBJECT

  public:
    RollGrid(RollController& roll, std::function<void()> onFocus, QWidget* parent = nullptr);
    ~RollGrid() override;

    // The filler that takes the pointer; its coordinates are the content's.
    QWidget* content() const { return content_; }
    RollCanvas* canvas() const { return canvas_; }
    RollPlayhead* playhead() const { return playhead_; }
    RollMouseInput* mouseInput() const { return input_; }
    QWidget* helpTag() const { return helpTag_; }
    QWidget* emptyHint() const { return hint_; }
    // None while the tool menu is closed.
    RollToolMenu* toolMenu() const { return toolMenu_; }
    bool scrolledToStart() const { return scrolledToStart_; }
    // The context menu while it is open.
    QMenu* shortcutMenu() const { return shortcutMenu_; }

  signals:
    // The viewport moved in its window (for the mouse monitor's frames).
    void frameChanged();

  protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutContent();
    // The visible rectangle to the controller.
    void reportVisible();
    void scrollRequested();
    void updateHelpTag();
    void updateHint();
    void updateToolMenu();
    void openShortcutMenu(QPoint globalPosition, bool onNote);

    RollController& roll_;
    QWidget* content_;
    RollCanvas* canvas_;
    RollPlayhead* playhead_;
    RollMouseInput* input_;
    QWidget* helpTag_;
    QWidget* hint_;
    RollToolMenu* toolMenu_ = nullptr;
    bool scrolledToStart_ = false;
    QPointer<QMenu> shortcutMenu_;
    bool laying_ = false;
};

}  // namespace cadrillo
