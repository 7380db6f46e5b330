#pragma once

// The one updater of the process, made when the application starts. It only checks when
// asked (the menu command), shows what it found and offers the new version's page.

#include <QMessageBox>
#include <QPointer>

#include <memory>

#include "app/shell/UpdateChecker.h"

class QWidget;

namespace cadrillo {

class DirectUpdater {
  public:
    // Made on first use with the application's settings and version.
    static DirectUpdater& shared();
    // For tests and for a second store of settings.
    DirectUpdater(UserDefaults& defaults, QString version);

    UpdateChecker& checker() { return checker_; }

    // Checks and then shows the result over the parent window; "Open Release Page"
    // opens a newer version's page in the browser.
    void checkForUpdates(QWidget* parent);
    // The dialog of the last check, while it is shown.
    QMessageBox* dialog() const { return dialog_; }

  private:
    UpdateChecker checker_;
    QPointer<QMessageBox> dialog_;
};

}  // namespace cadrillo
