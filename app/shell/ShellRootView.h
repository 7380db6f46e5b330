#pragma once

// The main window's content until the library window registers its own: the start-up
// view while the library opens at launch, then the detail pane.

#include <QPointer>
#include <QStackedWidget>

#include "app/kit/ViewEnvironment.h"
#include "app/shell/MacStartupView.h"

namespace cadrillo {

class DetailView;

class ShellRootView : public QStackedWidget {
    Q_OBJECT

  public:
    explicit ShellRootView(const ViewEnvironment& environment, QWidget* parent = nullptr);

    MacStartupView* startupView() const { return startup_; }
    DetailView* detailView() const { return detail_; }

  private:
    void showDetail();

    ViewEnvironment environment_;
    QPointer<MacStartupView> startup_;
    DetailView* detail_ = nullptr;
};

}  // namespace cadrillo
