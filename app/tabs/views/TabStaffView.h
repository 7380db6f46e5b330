#pragma once

// The interactive staff of one tab part: its rows drawn in one pass, the cursor put where
// a click lands, keys turned into tab commands, the Edit menu served while it has the
// focus, and the playing beat shown and followed while the tab plays.

#include <QWidget>

#include <memory>
#include <optional>

#include "app/base/AppClock.h"
#include "app/tabs/views/TabEditorFocus.h"
#include "app/tabs/views/TabStaffRenderer.h"
#include "core/library/SongNode.h"
#include "core/model/TabPartRef.h"

namespace cadrillo {

class TabsModel;

class TabStaffView : public QWidget, public TabEditorFocus {
    Q_OBJECT

  public:
    // The focus ring's room around the staff.
    static constexpr int ring = 6;
    static constexpr std::chrono::milliseconds frameInterval{16};
    static constexpr std::chrono::milliseconds followInterval{100};

    TabStaffView(TabsModel& tabs, SongNode song, TabPartRef ref, QWidget* parent = nullptr);
    ~TabStaffView() override;

    void setTab(SongNode song, TabPartRef ref);
    const TabPartRef& ref() const { return ref_; }

    // The renderer for the staff's current width and state; none while unreadable.
    std::optional<TabStaffRenderer> renderer() const;
    // The layout width: the staff's width less the left margin, at least 120.
    double layoutWidth() const;
    // What the last paint drew.
    const TabDrawing& lastDrawing() const { return drawing_; }
    // The row the follow loop last scrolled to.
    std::optional<std::size_t> followedRow() const { return followedRow_; }

    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    void run(const TabCommand& command) override;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void modelChanged();
    void frame();
    void follow();
    int staffHeight(int width) const;

    TabsModel& tabs_;
    SongNode song_;
    TabPartRef ref_;
    TabDrawing drawing_;
    bool playing_ = false;
    std::optional<std::size_t> followedRow_;
    std::shared_ptr<AppClock::Timer> frameTimer_;
    std::shared_ptr<AppClock::Timer> followTimer_;
};

}  // namespace cadrillo
