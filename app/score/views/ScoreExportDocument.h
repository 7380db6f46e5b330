#pragma once

// An exported score file on its way to the file exporter: the bytes of a PDF or a
// MusicXML document and what they are, which decides the extension the saved file takes.

#include <QByteArray>
#include <QMimeType>
#include <QString>

#include <optional>

namespace cadrillo {

struct ScoreExportDocument {
    QByteArray data;
    QMimeType type;

    // The type of a ".musicxml" file, as the system knows it, when that is XML; else XML.
    // Looked up once and shared by every MusicXML exporter.
    static const QMimeType& musicXML();
    static const QMimeType& pdf();
    // The types a document can hold, in the order the exporter offers them.
    static QList<QMimeType> contentTypes();

    // The file name extension of the type, without the dot ("pdf", "musicxml").
    QString suffix() const;
    // The save dialog's file type: "MusicXML (*.musicxml)", "PDF (*.pdf)".
    QString nameFilter() const;
    // Writes the bytes as one regular file at the path, replacing it only once the whole
    // file is written; the error's description when that failed.
    std::optional<QString> write(const QString& path) const;
    // Exported documents are never read back: always the error of an unsupported read.
    static std::optional<ScoreExportDocument> read(const QString& path, QString* error);

    friend bool operator==(const ScoreExportDocument&, const ScoreExportDocument&) = default;
};

}  // namespace cadrillo
