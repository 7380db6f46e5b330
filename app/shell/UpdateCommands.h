#pragma once

// "Check for Updates…" after the application menu's "About Cadrillo": asks the one
// updater of the process to check, over the window.

#include <QObject>

class QAction;

namespace cadrillo {

class DirectUpdater;
class MainWindow;

class UpdateCommands : public QObject {
    Q_OBJECT

  public:
    // With the process's shared updater when none is given.
    explicit UpdateCommands(MainWindow& window, DirectUpdater* updater = nullptr);

    QAction* checkForUpdatesItem() const { return check_; }
    void checkForUpdates();

  private:
    MainWindow& window_;
    DirectUpdater* updater_;
    QAction* check_ = nullptr;
};

}  // namespace cadrillo
