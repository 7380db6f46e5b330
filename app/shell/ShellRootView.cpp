#include "app/shell/ShellRootView.h"

#include "app/kit/DetailView.h"
#include "app/library/LibraryModels.h"
#include "app/shell/MacStartupView.h"

namespace cadrillo {

ShellRootView::ShellRootView(const ViewEnvironment& environment, QWidget* parent)
    : QStackedWidget(parent), environment_(environment) {
    // With nothing to open and no hold, no panel appears and nothing is hidden.
    if (!MacStartupView::startupCondition(environment_.models->opening)) {
        showDetail();
        return;
    }
    startup_ = new MacStartupView(environment_.models->opening, this);
    addWidget(startup_);
    connect(startup_, &MacStartupView::finished, this, [this] {
        showDetail();
        startup_->deleteLater();
    });
}

void ShellRootView::showDetail() {
    detail_ = new DetailView(environment_, this);
    addWidget(detail_);
    setCurrentWidget(detail_);
}

}  // namespace cadrillo
