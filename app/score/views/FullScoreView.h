#pragma once

// Every instrument part of a song together as a full score, in a sheet over the window:
// smaller or bigger, and exported as a PDF to print or as MusicXML. It edits nothing;
// each part shows as its own score settings say. Rows are drawn only as they come into
// view, and the whole score is laid out again when the width or the zoom changes.

#include <QDialog>

#include <optional>
#include <vector>

#include "app/kit/ViewEnvironment.h"
#include "app/score/views/ScoreExportDocument.h"
#include "core/library/SongNode.h"

class QPushButton;
class QScrollArea;
class QToolButton;

namespace cadrillo {

class ScoreExporter;
class ScoreRowCanvas;

class FullScoreView : public QDialog {
    Q_OBJECT

  public:
    static constexpr double smallest = 0.6;
    static constexpr double largest = 2.0;
    static constexpr double zoomStep = 0.2;
    // Points per staff space at zoom 1.
    static constexpr double staffSpace = 6;
    static constexpr double narrowest = 30;  // staff spaces

    // Makes this the sheet the score views open for a song's full score.
    static void install();

    FullScoreView(const ViewEnvironment& environment, SongNode song, QWidget* parent = nullptr);

    double zoom() const { return zoom_; }
    void smaller();
    void bigger();
    // The staff spaces the score is laid out in, and its rows as they stand.
    double layoutWidth() const { return layoutWidth_; }
    const std::vector<ScoreRowCanvas*>& rows() const { return rows_; }

    void exportPDF();
    void exportMusicXML();
    const std::optional<ScoreExportDocument>& exported() const { return exported_; }
    ScoreExporter* exporter() const { return exporter_; }

    QToolButton* smallerButton() const { return smaller_; }
    QToolButton* biggerButton() const { return bigger_; }
    QToolButton* exportButton() const { return export_; }
    QPushButton* doneButton() const { return done_; }
    QScrollArea* scoreArea() const { return area_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setZoom(double zoom);
    // Lays the score out for the area's width and the zoom, when either changed.
    void layOut();
    void present(ScoreExportDocument document);

    ViewEnvironment environment_;
    SongNode song_;
    double zoom_ = 1.0;
    std::optional<ScoreExportDocument> exported_;
    double layoutWidth_ = 0;
    int laidOutWidth_ = -1;
    double laidOutZoom_ = 0;
    std::vector<ScoreRowCanvas*> rows_;

    QToolButton* smaller_;
    QToolButton* bigger_;
    QToolButton* export_;
    QPushButton* done_;
    QScrollArea* area_;
    QWidget* column_;
    ScoreExporter* exporter_ = nullptr;
};

}  // namespace cadrillo
