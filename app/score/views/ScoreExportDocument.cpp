/*
 * Names and writes an exported score by its MIME type. The two types are looked up in Qt's MIME
 * database on first use and kept from then on. The suffix follows from the type, and the dialog's
 * filter from both, while write() puts the bytes out unchanged.
 */
#include "app/score/views/ScoreExportDocument.h"

#include <QMimeDatabase>
#include <QSaveFile>

namespace cadrillo {

const QMimeType& ScoreExportDocument::musicXML() {
    static const QMimeType type = [] {
        const QMimeDatabase database;
        const QMimeType xml = database.mimeTypeForName(QStringLiteral("application/xml"));
        // Matching by extension needs no such file on disk.
        const QMimeType found = database.mimeTypeForFile(QStringLiteral("score.musicxml"),
                                                         QMimeDatabase::MatchExtension);
        // An unknown extension yields the default type, which is valid too, so validity alone
        // would not reveal it.
        return found.isValid() && !found.isDefault() && found.inherits(xml.name()) ? found : xml;
    }();
    return type;
}

const QMimeType& ScoreExportDocument::pdf() {
    static const QMimeType type =
        QMimeDatabase().mimeTypeForName(QStringLiteral("application/pdf"));
    return type;
}

QList<QMimeType> ScoreExportDocument::contentTypes() {
    return {pdf(), musicXML()};
}

QString ScoreExportDocument::suffix() const {
    // The system's MusicXML type also claims ".xml", and may list it first.
    const QString musicXMLSuffix = QStringLiteral("musicxml");
    if (type.suffixes().contains(musicXMLSuffix)) return musicXMLSuffix;
    return type.preferredSuffix();
}

QString ScoreExportDocument::nameFilter() const {
    // The system's descriptions are missing for some types, and then the dialog shows the
    // raw type name.
    const QString name = type == musicXML() ? QStringLiteral("MusicXML")
                         : type == pdf()    ? QStringLiteral("PDF")
                                            : suffix().toUpper();
    return name + QStringLiteral(" (*.") + suffix() + QLatin1Char(')');
}

std::optional<QString> ScoreExportDocument::write(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // A short write counts as failure too. Nothing has replaced the target yet, since QSaveFile
    // works on a temporary file until commit().
    if (file.write(data) != data.size()) {
        // Taken first, because cancelWriting() sets an error text of its own.
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

std::optional<ScoreExportDocument> ScoreExportDocument::read(const QString&, QString* error) {
    if (error) *error = QStringLiteral("The file couldn't be opened because it isn't supported.");
    return std::nullopt;
}

}  // namespace cadrillo
