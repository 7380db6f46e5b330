/*
 * Builds the account model first, then the library widget, and either lays the library out
 * directly or passes it to the gate along with a reference to the model. That reference dictates
 * the order of destruction.
 */
#include "app/account/views/RootView.h"

#include <QBoxLayout>

#include "app/account/views/CloudPhaseView.h"
#include "app/kit/ViewEnvironment.h"
#include "app/sync/CloudModel.h"

namespace cadrillo {

RootView::RootView(LibraryModels& models, UserDefaults& defaults, LibraryFactory makeLibrary,
                   CloudFactory makeCloud, QWidget* parent)
    : QWidget(parent) {
    cloud_ = makeCloud ? makeCloud(defaults) : CloudModel::make(defaults);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    library_ = makeLibrary(nullptr);
    if (!cloud_) {
        layout->addWidget(library_);
        return;
    }
    // The gate starts without a parent; adding it to the layout makes it a child of this view.
    gate_ = new CloudPhaseView(*cloud_, models, defaults, library_);
    layout->addWidget(gate_);
}

void RootView::install(UserDefaults& defaults, MainWindow::RootContentFactory library) {
    MainWindow::setRootContentFactory(
        [&defaults, library = std::move(library)](const ViewEnvironment& environment,
                                                  QWidget* parent) -> QWidget* {
            // The empty cloud factory selects CloudModel::make. `defaults` is captured by
            // reference, so it must outlive the installed factory.
            return new RootView(
                *environment.models, defaults,
                [library, environment](QWidget* holder) { return library(environment, holder); },
                {}, parent);
        });
}

RootView::~RootView() {
    // The gate and its drivers go before the account models they use.
    delete gate_;
    // Members are destroyed before QWidget deletes its children, so a gate left to QWidget would
    // outlive cloud_.
    gate_ = nullptr;
}

}  // namespace cadrillo
