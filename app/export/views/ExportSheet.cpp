/*
 * Builds the export dialog and keeps it in step with a TakeExport, which holds the real state. The
 * dialog has two panels, the options and the written files, and shows one of them depending on
 * whether the export has files yet. Controls pass the user's choices to the export; its changed
 * signal leads to refresh(), which reads everything back from it. Saving asks a replaceable folder
 * chooser for a destination and closes the dialog once the files have moved.
 */
#include "app/export/views/ExportSheet.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/export/views/ShareButton.h"
#include "app/kit/Color.h"
#include "app/kit/FileDialogFolder.h"
#include "app/kit/SheetFrame.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/ToggleSwitch.h"
#include "app/library/LibraryModels.h"

namespace cadrillo {

namespace {

// Wrapping matters because the dialog's width is fixed: a long title or error grows downwards
// instead of being cut off.
QLabel* label(const QString& text, QWidget* parent, double points, bool bold = false) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The export is created as a child of the dialog, so it is deleted along with it. The widgets are
// all made before the signals are connected, and refresh() runs last because it touches nearly all
// of them.
ExportSheet::ExportSheet(const ExportRequest& request, AppModel& model, QWidget* parent)
    : QDialog(parent), export_(new TakeExport(request, model, this)) {
    setWindowTitle(QStringLiteral("Export"));
    setFixedWidth(460);
    SheetFrame::attach(*this);
    // The default chooser, which setFolderChooser() can replace so that no system dialog opens.
    // The file dialog reports a cancel as an empty path, turned into "none" here.
    chooseFolder_ = [](QWidget* parent) -> std::optional<std::filesystem::path> {
        const QString folder = QFileDialog::getExistingDirectory(
            parent, QStringLiteral("Save"), FileDialogFolder::start(QStandardPaths::MusicLocation));
        if (folder.isEmpty()) return std::nullopt;
        return std::filesystem::path(folder.toStdString());
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    column->addWidget(label(
        QStringLiteral("Export “%1”").arg(QString::fromStdString(request.title)), this, 15, true));

    options_ = new QWidget(this);
    auto* options = new QVBoxLayout(options_);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(14);
    m4a_ = new QRadioButton(QStringLiteral("M4A: with the art and names built in"), options_);
    wav_ = new QRadioButton(QStringLiteral("WAV: lossless, no art"), options_);
    // Set before the signals are connected, so this doesn't reach the export, and neither does the
    // layers switch's starting state below. Both have to agree with the values the export itself
    // starts with.
    m4a_->setChecked(true);
    auto* formats = new QButtonGroup(options_);
    formats->addButton(m4a_);
    formats->addButton(wav_);
    options->addWidget(m4a_);
    options->addWidget(wav_);
    wavNote_ = label(QStringLiteral("WAV files can't carry art that music players will show. "
                                    "Pick M4A to send it with the art."),
                     options_, 11);
    options->addWidget(wavNote_);

    layersRow_ = new QWidget(options_);
    auto* layersLine = new QHBoxLayout(layersRow_);
    layersLine->setContentsMargins(0, 0, 0, 0);
    layersLine->addWidget(
        new QLabel(QStringLiteral("Mix in the takes it was recorded over"), layersRow_));
    layersLine->addStretch();
    layers_ = new ToggleSwitch(layersRow_);
    layers_->setCheckable(true);
    layers_->setChecked(true);
    layers_->setAccessibleName(QStringLiteral("Mix in the takes it was recorded over"));
    layersLine->addWidget(layers_);
    options->addWidget(layersRow_);

    auto* actions = new QHBoxLayout;
    // Part of the options panel, so it disappears with it as soon as there are files to show.
    progressRow_ = new QWidget(options_);
    auto* progress = new QHBoxLayout(progressRow_);
    progress->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar(progressRow_);
    // An empty range makes the bar run as a busy indicator; how far the export has come is told by
    // the text beside it.
    spinner->setRange(0, 0);
    spinner->setFixedSize(40, 8);
    spinner->setTextVisible(false);
    progress->addWidget(spinner);
    progressText_ = new QLabel(progressRow_);
    progress->addWidget(progressText_);
    actions->addWidget(progressRow_);
    actions->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), options_);
    cancel_->setShortcut(Qt::Key_Escape);
    exportButton_ = new QPushButton(QStringLiteral("Export"), options_);
    exportButton_->setDefault(true);
    actions->addWidget(cancel_);
    actions->addWidget(exportButton_);
    options->addLayout(actions);
    column->addWidget(options_);

    fileList_ = new QWidget(this);
    auto* files = new QVBoxLayout(fileList_);
    files->setContentsMargins(0, 0, 0, 0);
    files->setSpacing(14);
    // Kept as a layout of its own so that refresh() can empty and refill the rows without touching
    // the buttons beneath.
    fileRows_ = new QVBoxLayout;
    fileRows_->setSpacing(4);
    files->addLayout(fileRows_);
    auto* fileActions = new QHBoxLayout;
    fileActions->addStretch();
    done_ = new QPushButton(QStringLiteral("Done"), fileList_);
    save_ = new QPushButton(QStringLiteral("Save…"), fileList_);
    share_ = new ShareButton(fileList_);
    fileActions->addWidget(done_);
    fileActions->addWidget(save_);
    fileActions->addWidget(share_);
    files->addLayout(fileActions);
    column->addWidget(fileList_);

    error_ = label(QString(), this, 12);
    column->addWidget(error_);
    column->addStretch();

    Color::followTone(this, [this] {
        Color::setTextColor(wavNote_, Color::mutedInk());
        Color::setTextColor(progressText_, Color::mutedInk());
        Color::setTextColor(error_, Color::warning());
    });

    // Listening to one of the two buttons is enough: they exclude each other, so picking M4A
    // switches this one off and sends the other format.
    connect(wav_, &QAbstractButton::toggled, this, [this](bool on) {
        export_->setFormat(on ? AudioExporter::Format::wav : AudioExporter::Format::m4a);
    });
    connect(layers_, &QAbstractButton::toggled, export_, &TakeExport::setWithLayers);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(exportButton_, &QAbstractButton::clicked, export_, &TakeExport::export_);
    connect(save_, &QAbstractButton::clicked, this, &ExportSheet::saveFiles);
    connect(export_, &TakeExport::changed, this, &ExportSheet::refresh);
    // Nothing has signalled a change yet, so the first state has to be shown by hand; without this
    // both panels would be visible at once.
    refresh();
}

QWidget* ExportSheet::make(const ExportRequest& request, LibraryModels& models, QWidget* parent) {
    return new ExportSheet(request, models.model, parent);
}

// Each call makes a fresh random id, so two requests for the same take are still distinct.
ExportRequest ExportSheet::takeRequest(const SongNode& song, const Take& take) {
    return ExportRequest{UUID::random(), take.title, {{song, take}}, false};
}

// Any format other than M4A maps to the WAV button.
QRadioButton* ExportSheet::formatChoice(AudioExporter::Format format) const {
    return format == AudioExporter::Format::m4a ? m4a_ : wav_;
}

// Sets every changing part from the export's current state instead of tracking what changed, so it
// can be called at any time and any number of times. Having files is what decides between the
// panels.
void ExportSheet::refresh() {
    const TakeExport& model = *export_;
    const bool done = !model.files().empty();
    options_->setVisible(!done);
    fileList_->setVisible(done);
    wavNote_->setVisible(model.format() == AudioExporter::Format::wav);
    layersRow_->setVisible(model.hasLayers());
    progressRow_->setVisible(model.progress().has_value());
    progressText_->setText(QString::fromStdString(model.progressText()));
    exportButton_->setEnabled(model.canExport());
    error_->setVisible(model.errorText().has_value());
    error_->setText(QString::fromStdString(model.errorText().value_or(std::string())));
    // The rows follow the list, which a save that failed part-way shortens.
    if (done && share_->files() != model.files()) {
        // takeAt() only detaches the layout item; the row widget still belongs to the panel and
        // would stay on screen unless deleted as well.
        while (QLayoutItem* item = fileRows_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto& file : model.files()) {
            auto* row =
                new SymbolLabel("music.note", QString::fromStdString(file.filename().string()),
                                font(), &Color::ink, fileList_);
            fileRows_->addWidget(row);
            // Rows made again while the sheet shows appear at once, not on a later turn.
            row->show();
        }
        share_->setFiles(model.files());
    }
    // Panels and notes come and go, so the height is fitted again; the width stays fixed.
    adjustSize();
}

// An unset chooser counts as a cancel. The dialog closes only when moveFiles() reports success;
// otherwise it stays open with the files the export still lists, so the user can try another
// folder.
void ExportSheet::saveFiles() {
    const auto folder = chooseFolder_ ? chooseFolder_(this) : std::nullopt;
    if (!folder) return;
    if (export_->moveFiles(*folder)) accept();
}

}  // namespace cadrillo
