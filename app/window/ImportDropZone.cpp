/*
 * Shows a dashed, clickable area and passes what it receives on to the import model. A drag is
 * tested by localFiles on entry and again in take on the drop, and targeted_ tints the area in
 * between. A click opens nothing itself: it sets a flag on the model, and the model's change
 * signal leads to presentPicker, so setting that flag elsewhere opens the same dialog.
 */
#include "app/window/ImportDropZone.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/FileDialogOpenPanel.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/LibraryImports.h"
#include "app/window/WindowColors.h"

namespace cadrillo {

ImportDropZone::ImportDropZone(LibraryImports& imports, QWidget* parent)
    : QAbstractButton(parent),
      imports_(imports),
      symbol_(new QLabel(this)),
      title_(new QLabel(QStringLiteral("Drag Cadrillo files here (.cwpr, .cwal, .cwso)"), this)),
      subtitle_(new QLabel(QStringLiteral("or click to choose, or a Cadrillo backup .zip"), this)) {
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Import Cadrillo files"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 22, 16, 22);
    column->setSpacing(6);
    for (QLabel* label : {symbol_, title_, subtitle_}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // Mouse events over the labels go to the button beneath, so the whole area is one click
        // target.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
    }
    title_->setFont(Font::text(Font::callout));
    subtitle_->setFont(Font::text(Font::label));
    // The symbol's colour is part of its pixmap, so the picture is rendered again here, while the
    // two texts only need a new colour.
    Color::followTone(this, [this] {
        symbol_->setPixmap(
            SymbolIcons::symbol("square.and.arrow.down", 20, Color::defaultAccent(), 2));
        Color::setTextColor(title_, Color::ink());
        Color::setTextColor(subtitle_, Color::mutedInk());
    });
    connect(this, &QAbstractButton::clicked, this,
            [this] { imports_.setShowingImportPicker(true); });
    connect(&imports_, &LibraryImports::showingImportPickerChanged, this,
            &ImportDropZone::presentPicker);
}

QSize ImportDropZone::sizeHint() const {
    return {420, layout()->sizeHint().height()};
}

QSize ImportDropZone::minimumSizeHint() const {
    return {200, layout()->minimumSize().height()};
}

// Callers read an empty result as a refusal: two local files and one web link give nothing, not
// two files.
std::vector<std::filesystem::path> ImportDropZone::localFiles(const QList<QUrl>& urls) {
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) return {};
        files.emplace_back(url.toLocalFile().toStdString());
    }
    return files;
}

bool ImportDropZone::take(const QMimeData& data) {
    auto files = localFiles(data.urls());
    if (files.empty()) return false;
    imports_.importFiles(std::move(files));
    return true;
}

void ImportDropZone::setTargeted(bool targeted) {
    if (targeted_ == targeted) return;
    targeted_ = targeted;
    update();
}

void ImportDropZone::dragEnterEvent(QDragEnterEvent* event) {
    // This is the same test that take applies, so the highlight appears only for a drag whose
    // files the drop would hand on. Without the acceptance Qt delivers no drop here.
    if (!localFiles(event->mimeData()->urls()).empty()) {
        event->acceptProposedAction();
        setTargeted(true);
    }
}

void ImportDropZone::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(false);
}

void ImportDropZone::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight has to be cleared here too.
    setTargeted(false);
    if (take(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ImportDropZone::presentPicker() {
    // The signal also comes when the flag goes back to false, and a second request must not open a
    // second dialog.
    if (!imports_.showingImportPicker() || picker_) return;
    OpenPanel::Request request;
    request.canChooseFolders = true;
    request.allowsMultipleSelection = true;
    auto* picker = new ItemFileDialog(request, window());
    // Closing deletes the dialog, which empties the QPointer picker_ and lets the next request
    // through the check above.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker_ = picker;
    connect(picker, &QFileDialog::filesSelected, this, [this](const QStringList& chosen) {
        std::vector<std::filesystem::path> files;
        for (const QString& item : chosen)
            files.emplace_back(item.toStdString());
        if (!files.empty()) imports_.importFiles(std::move(files));
    });
    // This comes after a choice and after a cancel alike, so the flag is false again before the
    // next click sets it.
    connect(picker, &QDialog::finished, this, [this] { imports_.setShowingImportPicker(false); });
    picker->open();
}

void ImportDropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Color::defaultAccent();
    // A pen is centred on its path, so a 1.5 wide line reaches 0.75 to each side. Moving the shape
    // in by 0.75 keeps the line inside the widget, and the radius of 14 - 0.75 = 13.25 below makes
    // its outer edge follow the corners of the fill.
    const QRectF shape = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2,
                                                 -borderWidth / 2);
    if (targeted_) {
        QColor fill = accent;
        fill.setAlphaF(0.12);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(path, fill);
    }
    // Dashes come out 6 long with gaps of 5, as 4 and about 3.33 line widths. Flat caps keep them
    // so; square caps would add 0.75 to each end of a dash.
    QPen dashes(targeted_ ? accent : WindowColors::line(), borderWidth, Qt::CustomDashLine,
                Qt::FlatCap, Qt::MiterJoin);
    dashes.setMiterLimit(10);
    // Qt counts dashes in line widths.
    dashes.setDashPattern({6 / borderWidth, 5 / borderWidth});
    painter.setPen(dashes);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape, cornerRadius - borderWidth / 2, cornerRadius - borderWidth / 2);
}

}  // namespace cadrillo
