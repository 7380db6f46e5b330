/*
 * Works out the starting folder, a suggested save path inside that folder and a name filter for
 * file dialogs.
 */
#include "app/kit/FileDialogFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace cadrillo::FileDialogFolder {

QString start(QStandardPaths::StandardLocation kind) {
    const QString preferred = QStandardPaths::writableLocation(kind);
    // Qt can name a standard folder that was never created, so the path is checked on disk too.
    if (!preferred.isEmpty() && QFileInfo(preferred).isDir()) return preferred;
    return QDir::homePath();
}

QString suggested(const QString& fileName, QStandardPaths::StandardLocation kind) {
    return QDir(start(kind)).filePath(fileName);
}

QString filter(const QString& label, const std::vector<std::string>& extensions) {
    QStringList patterns;
    for (const std::string& extension : extensions) {
        const QString lower = QString::fromStdString(extension).toLower();
        patterns << QStringLiteral("*.") + lower;
        // An extension without letters, such as "001", is the same in both cases and is listed
        // once.
        if (lower.toUpper() != lower) patterns << QStringLiteral("*.") + lower.toUpper();
    }
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace cadrillo::FileDialogFolder
