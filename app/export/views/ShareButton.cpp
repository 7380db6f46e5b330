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
#include <QUrl>

#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

namespace {

// Each folder the files lie in, opened by the desktop's handler of folders; where that
// fails, the user is told where they are.
void openFolders(const std::vector<std::filesystem::path>& files, QWidget* from) {
    QStringList folders;
    for (const auto& file : files) {
        const QString folder = QString::fromStdString(file.parent_path().string());
        if (!folders.contains(folder)) folders.push_back(folder);
    }
    bool opened = !folders.isEmpty();
    for (const QString& folder : folders)
        opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder)) && opened;
    if (opened) return;
    const QString where =
        files.size() == 1 ? QStringLiteral("The file is in ") : QStringLiteral("The files are in ");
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

}  // namespace

ShareButton::ShareButton(QWidget* parent) : QToolButton(parent) {
    setText(QStringLiteral("Share…"));
    setIcon(SymbolIcons::icon("square.and.arrow.up", 14, Color::ink()));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Show in File Manager"), this, [this] { showInFileManager(); });
    menu->addAction(QStringLiteral("Copy"), this, [this] { copy(); });
    setMenu(menu);
}

void ShareButton::copy() const {
    QList<QUrl> urls;
    QStringList paths;
    for (const auto& file : files_) {
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
        paths.push_back(QString::fromStdString(file.string()));
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setText(paths.join('\n'));
    QGuiApplication::clipboard()->setMimeData(data);
}

void ShareButton::showInFileManager(const std::vector<std::filesystem::path>& files,
                                    QWidget* from) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return openFolders(files, from);
    QStringList uris;
    for (const auto& file : files)
        uris.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Sent blind, a call to a desktop without the service would do nothing at all.
    auto* reply = new QDBusPendingCallWatcher(bus.asyncCall(call), from);
    QObject::connect(reply, &QDBusPendingCallWatcher::finished, from,
                     [files, from](QDBusPendingCallWatcher* answer) {
                         answer->deleteLater();
                         if (answer->isError()) openFolders(files, from);
                     });
}

}  // namespace cadrillo
