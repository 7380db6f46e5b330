#pragma once

// Cover art that can be changed: a click or "Choose Image…" picks an image file, an
// image file dropped on it is taken too, and "Remove Art" removes it. A picture that is
// not square goes through the crop sheet first. The well keeps nothing: the picked or
// cropped file goes to `onSet`, the removal to `onRemove`.

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

#include "app/pages/ArtCropSheet.h"

namespace cadrillo {

class ArtThumb;
class CoverArt;

class ArtWell : public QWidget {
    Q_OBJECT

  public:
    static constexpr int decodeSide = 4096;

    // A square cut from a picture is written to `workFolder` (the user's work folder) on its
    // way to `onSet`.
    ArtWell(CoverArt& art, std::filesystem::path workFolder,
            std::optional<std::filesystem::path> artURL, const QString& placeholder, double size,
            QWidget* parent = nullptr);

    // Given the image that is to become the art. A temporary crop file is deleted right
    // after it returns, so it copies the file before returning.
    std::function<void(const std::filesystem::path&)> onSet;
    // Without it the well offers no removal.
    std::function<void()> onRemove;
    // Asks the user for an image file; a file dialog unless replaced.
    std::function<std::optional<std::filesystem::path>()> chooseImage;

    void setArtURL(std::optional<std::filesystem::path> url);
    ArtThumb* thumb() const { return thumb_; }

    // The well's step for a chosen or dropped file.
    void take(const std::filesystem::path& url);
    // Opens the picker, as a click does.
    void choose();
    // The crop sheet while one is shown.
    ArtCropSheet* cropSheet() const { return sheet_; }
    bool isDropTargeted() const { return dropTargeted_; }
    // The context menu's items, as the menu would show them.
    QStringList menuItems() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void cropDone(const std::optional<std::filesystem::path>& file);
    void setDropTargeted(bool targeted);

    ArtThumb* thumb_;
    std::filesystem::path workFolder_;
    bool dropTargeted_ = false;
    std::optional<ArtCropRequest> cropping_;
    QPointer<ArtCropSheet> sheet_;
};

}  // namespace cadrillo
