#include "app/export/views/ShareButton.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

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

bool ShareButton::showInFileManager() const {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QStringList uris;
    for (const auto& file : files_)
        uris.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    return bus.send(call);
}

}  // namespace cadrillo
