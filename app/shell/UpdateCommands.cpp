/*
 * Adds the update item to the application menu and forwards its trigger to an updater, with the
 * window passed along.
 */
#include "app/shell/UpdateCommands.h"

#include <QAction>
#include <QMenu>

#include "app/shell/DirectUpdater.h"
#include "app/shell/MainWindow.h"

namespace cadrillo {

UpdateCommands::UpdateCommands(MainWindow& window, DirectUpdater* updater)
    : QObject(&window), window_(window), updater_(updater) {
    QMenu* application = window.menu(MainWindow::Menu::application);
    const QList<QAction*> items = application->actions();
    const qsizetype about = items.indexOf(window.item(MainWindow::Item::about));
    // When About is the last item there is nothing to insert before; insertAction() then appends.
    QAction* after = about + 1 < items.size() ? items[about + 1] : nullptr;
    check_ = new QAction(QStringLiteral("Check for Updates\u2026"), application);
    // Keeps Qt on macOS from moving the item by its text.
    check_->setMenuRole(QAction::NoRole);
    application->insertAction(after, check_);
    connect(check_, &QAction::triggered, this, &UpdateCommands::checkForUpdates);
}

void UpdateCommands::checkForUpdates() {
    // The shared updater is asked for only when the item is used, not at construction.
    DirectUpdater& updater = updater_ ? *updater_ : DirectUpdater::shared();
    updater.checkForUpdates(&window_);
}

}  // namespace cadrillo
