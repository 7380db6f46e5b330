/*
 * Runs an update check and shows its outcome in a message box that does not block the application.
 * The result arrives through a callback, so the parent window may be gone by then, and the updater
 * itself must outlive the check.
 */
#include "app/shell/DirectUpdater.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

#include "app/base/AppBundle.h"
#include "app/base/SettingsDefaults.h"

namespace cadrillo {

DirectUpdater& DirectUpdater::shared() {
    // The updater's checker is built on these defaults, so they are made first and, as statics,
    // destroyed last.
    static SettingsDefaults defaults;
    static DirectUpdater updater(defaults, AppBundle::versionString());
    return updater;
}

DirectUpdater::DirectUpdater(UserDefaults& defaults, QString version)
    : checker_(defaults, std::move(version)) {}

void DirectUpdater::checkForUpdates(QWidget* parent) {
    QPointer<QWidget> owner(parent);
    checker_.check([this, owner](UpdateChecker::Result result) {
        // Only one result is shown at a time: a box left from an earlier check is closed first.
        if (dialog_) dialog_->close();
        auto* box = new QMessageBox(owner);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowTitle(QStringLiteral("Check for Updates"));
        box->setText(result.heading());
        box->setInformativeText(result.detail());
        box->setIcon(result.kind == UpdateChecker::Result::Kind::failed ? QMessageBox::Warning
                                                                        : QMessageBox::Information);
        if (result.kind == UpdateChecker::Result::Kind::newer) {
            QPushButton* open =
                box->addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
            box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
            box->setDefaultButton(open);
            // The address is copied for the click, which comes after the result has gone.
            const QUrl page = result.releasePage;
            QObject::connect(open, &QPushButton::clicked, box,
                             [page] { QDesktopServices::openUrl(page); });
        } else {
            box->addButton(QMessageBox::Ok);
        }
        dialog_ = box;
        box->open();
    });
}

}  // namespace cadrillo
