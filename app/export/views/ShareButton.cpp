/*
 * Offers files to the desktop through the file manager or the clipboard. Showing them goes down a
 * chain: a D-Bus call to the file manager, then xdg-open for each folder, or Qt's URL opener where
 * xdg-open isn't installed, and last a message naming the folders. The D-Bus and xdg-open steps
 * answer later, so their callers return before the outcome is known, and each answer must cope
 * with a window that has closed meanwhile. Files that have a hint on how to keep them get the hint
 * instead of the chain.
 */
#include "app/export/views/ShareButton.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

namespace {

// Says where the files are, over `from`'s window.
void tellWhere(const std::vector<std::filesystem::path>& files, const QStringList& folders,
               QWidget* from) {
    const QString where =
        files.size() == 1 ? QStringLiteral("The file is in ") : QStringLiteral("The files are in ");
    // The separator closes one quotation mark and opens the next: the folders /a and /b read “/a”,
    // “/b”.
    auto* box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("No File Manager"),
        QStringLiteral("No file manager could be opened. ") + where + QStringLiteral("\u201C") +
            folders.join(QStringLiteral("\u201D, \u201C")) + QStringLiteral("\u201D."),
        QMessageBox::Ok, from ? from->window() : nullptr);
    box->setObjectName(QStringLiteral("noFileManager"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// Hands each folder to xdg-open and tells where the files are when one doesn't open: it
// exits with 3 where nothing on the desktop opens a folder. The processes have no parent:
// xdg-open may wait for the file manager it starts, which must outlive the window. The
// opening (a child of `from` named "openingFolders") goes once they have all ended.
void openWithXdgOpen(const QString& opener, const std::vector<std::filesystem::path>& files,
                     const QStringList& folders, QWidget* from) {
    auto* opening = new QObject(from);
    opening->setObjectName(QStringLiteral("openingFolders"));
    // Turns null when `from` is destroyed and takes the opening with it; the processes still run
    // on, but no message is shown.
    const QPointer<QObject> alive = opening;
    // Shared by the handlers of all the processes, which run after this function has returned. It
    // starts at the full number before any process does, so an early failure can't bring it to
    // zero too soon.
    auto left = std::make_shared<qsizetype>(folders.size());
    auto failed = std::make_shared<bool>(false);
    // Must be called exactly once per process. With two folders the first call takes the count
    // from 2 to 1 and returns; the second reaches 0 and shows the message if either failed.
    const auto ended = [alive, left, failed, files, folders](bool opened) {
        *failed = *failed || !opened;
        if (--*left > 0 || !alive) return;
        if (*failed) tellWhere(files, folders, qobject_cast<QWidget*>(alive->parent()));
        alive->deleteLater();
    };
    for (const QString& folder : folders) {
        // Without a parent to delete it, each process deletes itself in whichever handler below
        // ends it.
        auto* process = new QProcess;
        process->setProgram(opener);
        process->setArguments({folder});
        // Null devices in place of QProcess's default pipes, which nothing here reads.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // A crash counts as not opened, as does any exit code but 0.
        QObject::connect(process, &QProcess::finished, process,
                         [process, ended](int code, QProcess::ExitStatus status) {
                             process->deleteLater();
                             ended(status == QProcess::NormalExit && code == 0);
                         });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, ended](QProcess::ProcessError error) {
                             // Only a process that failed to start gets no finished signal. The
                             // other errors, such as a crash, are left to the handler above;
                             // counting them here too would end the opening early.
                             if (error != QProcess::FailedToStart) return;
                             process->deleteLater();
                             ended(false);
                         });
        // Started after both connections, since a start can fail at once.
        process->start();
    }
}

// Each folder the files lie in, opened by xdg-open, or without it by the desktop's handler
// of folders; where that fails, the user is told where they are.
void openFolders(const std::vector<std::filesystem::path>& files, QWidget* from) {
    QStringList folders;
    for (const auto& file : files) {
        const QString folder = QString::fromStdString(file.parent_path().string());
        // Files that share a folder open it once: /a/x and /a/y give just /a.
        if (!folders.contains(folder)) folders.push_back(folder);
    }
    if (folders.isEmpty()) return tellWhere(files, folders, from);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) return openWithXdgOpen(opener, files, folders, from);
    bool opened = true;
    // openUrl stands before the && so that it is called for every folder, even after one has
    // failed.
    for (const QString& folder : folders)
        opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder)) && opened;
    if (!opened) tellWhere(files, folders, from);
}

}  // namespace

ShareButton::ShareButton(QWidget* parent) : QToolButton(parent) {
    setText(QStringLiteral("Share…"));
    setIcon(SymbolIcons::icon("square.and.arrow.up", 14, Color::ink()));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A press opens the menu straight away; the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Show in File Manager"), this,
                    &ShareButton::showOrTellHowToKeep);
    menu->addAction(QStringLiteral("Copy"), this, [this] { copy(); });
    setMenu(menu);
}

// The hint decides: without one the files are shown, with one the user reads how to keep them and
// no folder is opened.
void ShareButton::showOrTellHowToKeep() {
    if (howToKeep_.isEmpty()) return showInFileManager();
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Not Saved Yet"),
                                howToKeep_, QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("keptOnlyForNow"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void ShareButton::copy() const {
    QList<QUrl> urls;
    QStringList paths;
    for (const auto& file : files_) {
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        paths.push_back(QString::fromStdString(file.string()));
    }
    // Carries both forms, so a file manager can paste the files themselves and a text field gets
    // the paths, one per line.
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setText(paths.join('\n'));
    // The clipboard takes ownership of the data, so it isn't deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void ShareButton::showInFileManager(const std::vector<std::filesystem::path>& files,
                                    QWidget* from) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is nobody to ask, so the fallback starts at once instead of
    // waiting for an error.
    if (!bus.isConnected()) return openFolders(files, from);
    QStringList uris;
    for (const auto& file : files)
        uris.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems expects the list of URIs first and a startup ID second, and this order gives the
    // call its signature.
    call << uris << QString();
    // Sent blind, a call to a desktop without the service would do nothing at all.
    auto* reply = new QDBusPendingCallWatcher(bus.asyncCall(call), from);
    // `from` is both the watcher's parent and the handler's context, so it must not be null, and
    // once it is destroyed the handler can't run with a dangling pointer.
    QObject::connect(reply, &QDBusPendingCallWatcher::finished, from,
                     [files, from](QDBusPendingCallWatcher* answer) {
                         answer->deleteLater();
                         // Any error leads to the fallback, whether the service is missing or
                         // refused the call.
                         if (answer->isError()) openFolders(files, from);
                     });
}

}  // namespace cadrillo
