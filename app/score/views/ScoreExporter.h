#pragma once

// The file exporter of an exported score: a save dialog (Qt's own, the same on every
// desktop) for one document, suggesting its name with the extension of its type, that
// writes the file where the user chose and says when that failed.

#include <QFileDialog>

#include "app/score/views/ScoreExportDocument.h"

namespace cadrillo {

class ScoreExporter : public QFileDialog {
    Q_OBJECT

  public:
    // Opens at once, window-modal over the parent, and goes when closed.
    ScoreExporter(ScoreExportDocument document, const QString& suggestedName, QWidget* parent);

    const ScoreExportDocument& document() const { return document_; }

  signals:
    // The message to show: "Couldn't export: " and what went wrong.
    void failed(const QString& message);
    // Saved or not, the exporter is done with the document.
    void closed();

  private:
    void save(const QString& path);

    ScoreExportDocument document_;
};

}  // namespace cadrillo
