#pragma once

// Notes the first paint of the sidebar's viewport with rows in it, whichever sidebar is
// shown by then: what a start shows first, for tests of what waits until it has painted.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTreeView>

#include <atomic>
#include <functional>
#include <utility>

#include "app/window/SidebarModel.h"
#include "app/window/SidebarView.h"

namespace cadrillo::testsupport {

class SidebarPaints : public QObject {
  public:
    // `shown` answers the sidebar shown at each paint; none while there is none.
    explicit SidebarPaints(std::function<const SidebarView*()> shown) : shown_(std::move(shown)) {
        qApp->installEventFilter(this);
    }
    ~SidebarPaints() override { qApp->removeEventFilter(this); }

    // Read on the loading thread too.
    std::atomic<bool> painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        const SidebarView* sidebar = shown_();
        if (sidebar && watched == sidebar->tree()->viewport() && sidebar->rows()->rowCount() > 0)
            painted = true;
        return false;
    }

  private:
    std::function<const SidebarView*()> shown_;
};

}  // namespace cadrillo::testsupport
