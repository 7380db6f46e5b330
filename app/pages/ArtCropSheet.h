#pragma once

// The sheet that cuts a square out of a picture that is not square: the picture lies
// under a fixed square window, the user drags it and zooms it (pinch, Ctrl+wheel or the
// slider), and "Use Square" writes exactly that square to an image file of its own in the
// user's work folder.

#include <QDialog>
#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>

#include "core/model/UUID.h"
#include "core/theory/SquareCrop.h"

class QSlider;
class QPushButton;

namespace cadrillo {

// A picked picture on its way to the crop sheet: decoded upright, at most 4096 pixels on
// its longer side, and the user's work folder (WorkFolder) the square is written to.
struct ArtCropRequest {
    UUID id = UUID::random();
    QImage image;
    std::filesystem::path workFolder;
};

class ArtCropSheet : public QDialog {
    Q_OBJECT

  public:
    static constexpr int maximumSide = 2048;
    static constexpr double jpegQuality = 0.9;
    static constexpr double displaySide = 420;

    // `onDone` is called once per button: with the written square, or none for Cancel
    // and for a square that could not be written. The presenter closes the sheet.
    ArtCropSheet(ArtCropRequest request,
                 std::function<void(std::optional<std::filesystem::path>)> onDone,
                 QWidget* parent = nullptr);

    const SquareCrop& crop() const { return crop_; }
    void setZoom(double zoom);
    // Moves the picture by a drag of points in the square; the square stays put.
    void dragBy(QPointF points);
    // The side of the square on screen, in points.
    double squareSide() const;

    // Writes the square into the work folder (made and checked first) as "art-<UUID>.png" (a
    // picture with transparency) or ".jpg", at most 2048 pixels a side; none on any failure.
    std::optional<std::filesystem::path> renderedFile() const;

    QPushButton* useButton() const { return use_; }
    QPushButton* cancelButton() const { return cancel_; }
    QSlider* zoomSlider() const { return slider_; }
    QWidget* cropView() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

  private:
    class CropView;
    void cropChanged();

    ArtCropRequest request_;
    std::function<void(std::optional<std::filesystem::path>)> onDone_;
    SquareCrop crop_;
    CropView* view_;
    QSlider* slider_;
    QPushButton* cancel_;
    QPushButton* use_;
};

}  // namespace cadrillo
