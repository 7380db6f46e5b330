/*
 * Shows the cover art and gathers a new image for it from the picker or a drop. Both ways meet in
 * take, which passes a square or unreadable file straight to onSet and opens an ArtCropSheet for
 * anything else. The sheet answers through cropDone, which closes it, hands the cut file to onSet
 * and then deletes that file.
 */
#include "app/pages/ArtWell.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <system_error>

#include "app/base/QtArtImages.h"
#include "app/kit/ArtThumb.h"
#include "app/kit/FileDialogFolder.h"
#include "app/kit/PageAccent.h"
#include "core/theory/SquareCrop.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

const QString chooseTitle = QStringLiteral("Choose Image\u2026");
const QString removeTitle = QStringLiteral("Remove Art");

// The first dropped item, when it is a file on this computer: remote URLs are never
// fetched.
std::optional<fs::path> firstLocalFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().isEmpty()) return std::nullopt;
    const QUrl& url = data->urls().front();
    if (!url.isLocalFile()) return std::nullopt;
    return fs::path(url.toLocalFile().toStdString());
}

}  // namespace

ArtWell::ArtWell(CoverArt& art, fs::path workFolder, std::optional<fs::path> artURL,
                 const QString& placeholder, double size, QWidget* parent)
    : QWidget(parent), workFolder_(std::move(workFolder)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    thumb_ = new ArtThumb(art, std::move(artURL), placeholder, size, this);
    // Mouse events pass through the picture to the well, whose handlers open the picker and the
    // menu.
    thumb_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(thumb_);
    // Taken once, so the thumb must have its final size when its constructor returns.
    setFixedSize(thumb_->size());
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click or drop an image to set the art"));
    // The default picker; an owner can assign another function after construction.
    chooseImage = [this]() -> std::optional<fs::path> {
        const QString file = QFileDialog::getOpenFileName(
            this, chooseTitle, FileDialogFolder::start(QStandardPaths::PicturesLocation),
            QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp *.heic)"));
        // The dialog returns an empty string when the user cancels.
        if (file.isEmpty()) return std::nullopt;
        return fs::path(file.toStdString());
    };
}

void ArtWell::setArtURL(std::optional<fs::path> url) {
    thumb_->setURL(std::move(url));
}

void ArtWell::choose() {
    if (!chooseImage) return;
    if (const auto file = chooseImage()) take(*file);
}

void ArtWell::take(const fs::path& url) {
    // Decoded within decodeSide, so a huge photo is not held at full size while it is cropped.
    const QImage image = QtArtImageLoader::readScaled(url, decodeSide);
    if (image.isNull() || SquareCrop::isSquare(image.width(), image.height())) {
        // Not a picture (the owner's art operation says why) or already square: the
        // user's own file, as it is.
        if (onSet) onSet(url);
        return;
    }
    cropping_ = ArtCropRequest{UUID::random(), image, workFolder_};
    // A second picture taken while a sheet is still there replaces that sheet, which goes without
    // reporting a result.
    if (sheet_) sheet_->deleteLater();
    sheet_ = new ArtCropSheet(
        *cropping_, [this](const std::optional<fs::path>& file) { cropDone(file); }, this);
    sheet_->setWindowModality(Qt::WindowModal);
    sheet_->resize(560, 720);
    // Returns at once; the result arrives later in cropDone.
    sheet_->open();
}

// Runs inside the sheet's own button or reject handler, so the sheet is hidden and deleted later;
// deleting it here would destroy the object, and the callback, still in use.
void ArtWell::cropDone(const std::optional<fs::path>& file) {
    cropping_.reset();
    if (sheet_) {
        sheet_->hide();
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
    // Cancel and a failed write both end here and leave the art alone.
    if (!file) return;
    if (onSet) onSet(*file);
    std::error_code ignored;
    // With an error code the call does not throw, so a file that is already gone or cannot be
    // removed does no harm here.
    fs::remove(*file, ignored);
}

// Built apart from contextMenuEvent, so a change to one menu must be made in the other too.
QStringList ArtWell::menuItems() const {
    QStringList items{chooseTitle};
    if (onRemove) items << removeTitle;
    return items;
}

void ArtWell::paintEvent(QPaintEvent*) {
    if (!dropTargeted_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(PageAccent::of(this), 2));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width of 2, so the ring is not cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

void ArtWell::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release inside the well, so the user can back out of a click by moving off it first.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) choose();
}

void ArtWell::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(chooseTitle, this, &ArtWell::choose);
    if (onRemove) menu.addAction(removeTitle, this, [this] { onRemove(); });
    menu.exec(event->globalPos());
}

void ArtWell::setDropTargeted(bool targeted) {
    if (dropTargeted_ == targeted) return;
    dropTargeted_ = targeted;
    update();
}

void ArtWell::dragEnterEvent(QDragEnterEvent* event) {
    // Refusing here keeps Qt from offering the drop; dropEvent makes the same check again.
    if (!firstLocalFile(event->mimeData())) return event->ignore();
    event->acceptProposedAction();
    setDropTargeted(true);
}

void ArtWell::dragLeaveEvent(QDragLeaveEvent*) {
    setDropTargeted(false);
}

void ArtWell::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the ring is cleared here, before take may open the
    // sheet.
    setDropTargeted(false);
    const auto file = firstLocalFile(event->mimeData());
    if (!file) return event->ignore();
    event->acceptProposedAction();
    take(*file);
}

}  // namespace cadrillo
