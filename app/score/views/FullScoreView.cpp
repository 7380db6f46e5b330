/*
 * Shows a song's full score in a window-modal sheet, as rows of music on white paper, with zoom
 * buttons and export to PDF or MusicXML. install() hands the export menu a factory that opens the
 * sheet. The rows are built by layOut(), which runs when the scroll area's viewport is resized or
 * the zoom changes and does nothing if both are as before. Exports are made afresh from the song
 * and the parts model, so the zoom on screen has no effect on them.
 */
#include "app/score/views/FullScoreView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/SheetFrame.h"
#include "app/kit/SymbolIcons.h"
#include "app/parts/PartFullScore.h"
#include "app/parts/PartsModel.h"
#include "app/score/views/ScoreExportMenu.h"
#include "app/score/views/ScoreExporter.h"
#include "app/score/views/ScoreRowCanvas.h"
#include "app/score/views/ScoreRows.h"
#include "core/model/FileNaming.h"

namespace cadrillo {

namespace {

// The white sheet the rows lie on.
class Paper : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(shape, Qt::white);
    }
};

}  // namespace

void FullScoreView::install() {
    ScoreExportMenu::setFullScoreFactory(
        [](const ViewEnvironment& environment, const SongNode& song, QWidget* parent) {
            auto* sheet = new FullScoreView(environment, song, parent);
            // The sheet deletes itself when closed, so the pointer returned below is good only
            // until then.
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
            return sheet;
        });
}

FullScoreView::FullScoreView(const ViewEnvironment& environment, SongNode song, QWidget* parent)
    : QDialog(parent),
      environment_(environment),
      song_(std::move(song)),
      smaller_(new QToolButton),
      bigger_(new QToolButton),
      export_(new QToolButton),
      done_(new QPushButton(QStringLiteral("Done"))),
      area_(new QScrollArea),
      column_(new Paper) {
    setWindowModality(Qt::WindowModal);
    SheetFrame::attach(*this);
    setWindowTitle(QStringLiteral("Full Score"));
    setMinimumSize(720, 520);
    resize(960, 760);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Full Score"));
    title->setFont(Font::title(Font::panelTitle));
    header->addWidget(title);
    header->addStretch(1);
    // The buttons show just an icon, so the help text also serves as the name a screen reader
    // speaks.
    for (auto [button, symbol, help] : {std::tuple{smaller_, "minus.magnifyingglass", "Smaller"},
                                        std::tuple{bigger_, "plus.magnifyingglass", "Bigger"}}) {
        button->setIcon(SymbolIcons::icon(symbol, 15, Color::ink()));
        button->setToolTip(QString::fromUtf8(help));
        button->setAccessibleName(QString::fromUtf8(help));
        header->addWidget(button);
    }
    connect(smaller_, &QToolButton::clicked, this, &FullScoreView::smaller);
    connect(bigger_, &QToolButton::clicked, this, &FullScoreView::bigger);
    export_->setText(QStringLiteral("Export"));
    export_->setIcon(SymbolIcons::icon("square.and.arrow.up", 15, Color::ink()));
    export_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    export_->setPopupMode(QToolButton::InstantPopup);
    export_->setToolTip(QStringLiteral(
        "The full score as a PDF to print, or MusicXML for MuseScore, Finale, Sibelius or Dorico"));
    auto* menu = new QMenu(export_);
    connect(menu->addAction(QStringLiteral("PDF…")), &QAction::triggered, this,
            &FullScoreView::exportPDF);
    connect(menu->addAction(QStringLiteral("MusicXML…")), &QAction::triggered, this,
            &FullScoreView::exportMusicXML);
    export_->setMenu(menu);
    header->addWidget(export_);
    // Escape, like Done, closes the sheet.
    done_->setAutoDefault(false);
    connect(done_, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(done_);
    stack->addLayout(header);

    // The bar is always there so that the viewport keeps its width when the rows grow taller than
    // it; a bar that came and went would change the width and set off another layout.
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidget(column_);
    area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* rows = new QVBoxLayout(column_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The viewport's own resize is watched because its width is what the rows are laid out for.
    // The constructor builds no rows; the first resize does.
    area_->viewport()->installEventFilter(this);
    stack->addWidget(area_, 1);
}

void FullScoreView::smaller() {
    // At the limit the zoom comes out unchanged, and layOut() returns without rebuilding the rows.
    setZoom(std::max(zoom_ - zoomStep, smallest));
}

void FullScoreView::bigger() {
    setZoom(std::min(zoom_ + zoomStep, largest));
}

void FullScoreView::setZoom(double zoom) {
    zoom_ = zoom;
    layOut();
}

bool FullScoreView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_->viewport() && event->type() == QEvent::Resize) layOut();
    return QDialog::eventFilter(watched, event);
}

void FullScoreView::layOut() {
    const int width = area_->viewport()->width();
    if (width == laidOutWidth_ && zoom_ == laidOutZoom_) return;
    // Noted before the rows are rebuilt, so a resize event that arrives meanwhile with the same
    // width finds nothing to do.
    laidOutWidth_ = width;
    laidOutZoom_ = zoom_;
    const double sp = staffSpace * zoom_;
    // The layout is measured in staff spaces, not pixels. With 900 pixels and a space of 9 it gets
    // 100 spaces; at twice the zoom it gets 50, so less music fits in a row. The floor stops a
    // narrow window or a high zoom from squeezing it further.
    layoutWidth_ = std::max(width / sp, narrowest);
    const ScoreRows laidOut(
        PartFullScore(*environment_.parts).fullScore(song_, false, layoutWidth_));
    // Deleting a canvas also takes it out of the column's layout, so the new rows start in an
    // empty column.
    for (ScoreRowCanvas* row : rows_)
        delete row;
    rows_.clear();
    for (const ScoreRows::Row& row : laidOut.rows) {
        auto* canvas = new ScoreRowCanvas({.row = row,
                                           .title = laidOut.page.title,
                                           .titleY = laidOut.page.titleY,
                                           .sp = sp,
                                           .marksRange = true},
                                          column_);
        column_->layout()->addWidget(canvas);
        rows_.push_back(canvas);
    }
    // The scroll area does not resize the column itself, so it is given the viewport's width and
    // then the height its rows need, which sets how far the view scrolls.
    column_->setFixedWidth(width);
    column_->adjustSize();
}

void FullScoreView::exportPDF() {
    const auto data =
        ScoreExportMenu::fullScorePDF(song_, *environment_.parts, ScoreExportMenu::region());
    // When no PDF could be made, nothing opens.
    if (data) present({*data, ScoreExportDocument::pdf()});
}

void FullScoreView::exportMusicXML() {
    const std::string xml = PartFullScore(*environment_.parts).fullScoreMusicXML(song_);
    present({QByteArray::fromStdString(xml), ScoreExportDocument::musicXML()});
}

void FullScoreView::present(ScoreExportDocument document) {
    // The copy must come first, since the next statement moves the document into the exporter.
    // Both members are cleared once the exporter reports that it has closed.
    exported_ = document;
    exporter_ = new ScoreExporter(std::move(document),
                                  QString::fromStdString(FileNaming::safeName(song_.title())) +
                                      QStringLiteral(" - Full Score"),
                                  this);
    connect(exporter_, &ScoreExporter::closed, this, [this] {
        exported_.reset();
        exporter_ = nullptr;
    });
}

}  // namespace cadrillo
