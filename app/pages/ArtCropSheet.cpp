/*
 * Shows the picture behind a fixed square and turns the part inside it into an image file. Drag,
 * wheel, pinch and slider input goes through dragBy or setZoom, which change crop_ and then call
 * cropChanged to bring the slider and the view back in line with it. CropView and renderedFile
 * read that same crop_, so the saved square matches the one on screen. The sheet never closes
 * itself: its buttons and reject only call onDone_, and the owner must hide and delete it.
 */
#include "app/pages/ArtCropSheet.h"

#include <QBuffer>
#include <QColorSpace>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "core/library/PrivateFolder.h"
#include "core/library/WorkFolder.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

constexpr int margin = 24;
constexpr int sliderSteps = 100;   // slider positions per unit of zoom
constexpr double wheelStep = 1.1;  // zoom factor of one notch of the wheel

// Writes the bytes to a new file; never replaces one, nor writes through a link.
bool writeNewFile(const fs::path& file, const QByteArray& bytes) {
    // O_EXCL makes the call fail if the name is taken, mode 0600 keeps the file to its owner, and
    // O_CLOEXEC keeps the descriptor out of programs started by this process.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        // One write may take only part of the bytes, so the loop goes on from where the last one
        // stopped.
        const ssize_t n = ::write(fd, bytes.constData() + written,
                                  static_cast<std::size_t>(bytes.size() - written));
        // A signal that interrupts the write is not a failure; the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        // Zero ends the loop as an error does, so it cannot spin without progress; the size check
        // below then reports the failure.
        if (n <= 0) break;
        written += n;
    }
    // Some write errors only show up at close, so its result counts too. A file that is short or
    // did not close properly is removed, and the caller never sees half a picture.
    const bool closed = ::close(fd) == 0;
    if (written != bytes.size() || !closed) {
        ::unlink(file.c_str());
        return false;
    }
    return true;
}

}  // namespace

// The area with the picture and the square window. It holds only the state of a running gesture;
// position and zoom live in the sheet's crop_, which it reads afresh on each paint.
class ArtCropSheet::CropView : public QWidget {
  public:
    explicit CropView(ArtCropSheet& sheet) : QWidget(&sheet), sheet_(sheet) {
        setFixedHeight(static_cast<int>(displaySide));
        setAccessibleName(QStringLiteral("Picture to crop"));
        // Without this Qt sends no pinch gestures to event() below.
        grabGesture(Qt::PinchGesture);
        setCursor(Qt::OpenHandCursor);
    }

    // The square shrinks below displaySide only when the view is too narrow for it and both
    // margins. At the sheet's minimum width of 480 there are 480 - 48 = 432 points, so it is still
    // 420.
    double side() const { return std::min(width() - 2.0 * margin, displaySide); }
    QRectF square() const {
        const double s = side();
        return {(width() - s) / 2, (height() - s) / 2, s, s};
    }
    // Points on screen per source pixel.
    double scale() const { return side() / sheet_.crop_.side(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = square();
        const SquareCrop::Rect rect = sheet_.crop_.rect();
        const double g = scale();
        const QImage& image = sheet_.request_.image;
        // Places the whole picture so that the crop's corner falls on the frame's corner. With a
        // crop side of 840 and a frame of 420, g is 0.5; a rect.x of 200 then puts the picture's
        // left edge 100 points left of the frame.
        const QRectF placed(frame.left() - rect.x * g, frame.top() - rect.y * g, image.width() * g,
                            image.height() * g);
        // The picture is drawn twice: faint over its full area, then at full strength clipped to
        // the frame, so the user sees what will be cut away.
        painter.setOpacity(0.3);
        painter.drawImage(placed, image);
        painter.setOpacity(1);
        painter.save();
        painter.setClipRect(frame);
        painter.drawImage(placed, image);
        painter.restore();
        QPen outline(Color::inkTone(0.8), 1.5);
        outline.setJoinStyle(Qt::MiterJoin);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        // Half the pen's width of 1.5 is taken off each edge, so the outline lies wholly inside
        // the square.
        painter.drawRect(frame.adjusted(0.75, 0.75, -0.75, -0.75));
    }

    void mousePressEvent(QMouseEvent* event) override {
        // A drag has to start inside the square with the left button; once begun it goes on
        // outside it.
        if (event->button() != Qt::LeftButton || !square().contains(event->position())) return;
        dragging_ = true;
        last_ = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!dragging_) return;
        sheet_.dragBy(event->position() - last_);
        // Each move passes on only the distance since the previous one, so last_ must advance
        // every time or the picture would run ahead of the pointer.
        last_ = event->position();
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        dragging_ = false;
        setCursor(Qt::OpenHandCursor);
    }
    void wheelEvent(QWheelEvent* event) override {
        // A mouse has no pinch: Ctrl and the wheel zoom instead.
        if (!(event->modifiers() & Qt::ControlModifier)) return event->ignore();
        // Qt gives 120 units per notch of an ordinary wheel. Finer devices send less: 60 units are
        // half a notch and zoom by 1.1^0.5, about 1.05.
        const double notches = event->angleDelta().y() / 120.0;
        sheet_.setZoom(sheet_.crop_.zoom * std::pow(wheelStep, notches));
        event->accept();
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Gesture) {
            auto* gestures = static_cast<QGestureEvent*>(event);
            if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
                // The second test covers a pinch whose start was not seen here, so the dereference
                // below has a value.
                if (pinch->state() == Qt::GestureStarted || !pinchStart_)
                    pinchStart_ = sheet_.crop_.zoom;
                // totalScaleFactor counts from the start of the pinch, so it multiplies the zoom
                // held then. Starting at 2, a factor of 1.5 gives 3; applied to the current zoom,
                // it would compound with every update.
                sheet_.setZoom(*pinchStart_ * pinch->totalScaleFactor());
                if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled)
                    pinchStart_.reset();
                return true;
            }
        }
        return QWidget::event(event);
    }

  private:
    ArtCropSheet& sheet_;
    bool dragging_ = false;
    QPointF last_;
    std::optional<double> pinchStart_;
};

// The crop takes its size from request_, not from the parameter, which has been moved from by
// then. This relies on request_ being declared before crop_ in the class.
ArtCropSheet::ArtCropSheet(ArtCropRequest request,
                           std::function<void(std::optional<fs::path>)> onDone, QWidget* parent)
    : QDialog(parent),
      request_(std::move(request)),
      onDone_(std::move(onDone)),
      crop_(request_.image.width(), request_.image.height()) {
    setWindowTitle(QStringLiteral("Crop to a Square"));
    // At least 480 wide; the layout asks for the height its parts need (600 or more).
    setMinimumWidth(480);
    const QColor accent = PageAccent::of(parent);
    PageAccent::set(this, accent);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, margin, 0, margin);
    layout->setSpacing(20);
    const auto centred = [&](QWidget* widget, int maximumWidth = 0) {
        if (maximumWidth) widget->setMaximumWidth(maximumWidth);
        layout->addWidget(widget, 0, Qt::AlignHCenter);
    };

    auto* title = new QLabel(QStringLiteral("Crop to a Square"), this);
    title->setFont(Font::title(Font::panelTitle));
    centred(title);

    view_ = new CropView(*this);
    layout->addWidget(view_);

    auto* zoomRow = new QWidget(this);
    auto* zoomLayout = new QHBoxLayout(zoomRow);
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    zoomLayout->setSpacing(12);
    auto* smaller = new QLabel(QStringLiteral("\u2212"), zoomRow);
    slider_ = new QSlider(Qt::Horizontal, zoomRow);
    // QSlider holds whole numbers, so zoom is stored in hundredths: a zoom of 1.5 is position 150.
    slider_->setRange(static_cast<int>(SquareCrop::minimumZoom * sliderSteps),
                      static_cast<int>(SquareCrop::maximumZoom * sliderSteps));
    slider_->setAccessibleName(QStringLiteral("Zoom"));
    auto* larger = new QLabel(QStringLiteral("+"), zoomRow);
    for (QLabel* symbol : {smaller, larger})
        symbol->setFont(systemFont(16, QFont::DemiBold));
    zoomLayout->addWidget(smaller);
    zoomLayout->addWidget(slider_, 1);
    zoomLayout->addWidget(larger);
    zoomRow->setFixedWidth(static_cast<int>(displaySide));
    centred(zoomRow);
    connect(slider_, &QSlider::valueChanged, this,
            [this](int value) { setZoom(static_cast<double>(value) / sliderSteps); });

    auto* hint =
        new QLabel(QStringLiteral("Drag to move the picture. Pinch or slide to zoom."), this);
    hint->setFont(systemFont(12));
    centred(hint);

    auto* buttons = new QWidget(this);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), buttons);
    use_ = new QPushButton(QStringLiteral("Use Square"), buttons);
    use_->setDefault(true);
    use_->setAutoDefault(true);
    // A button with autoDefault takes over the default role when it gets the focus; with it off,
    // Return stays with "Use Square".
    cancel_->setAutoDefault(false);
    buttonLayout->addWidget(cancel_);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(use_);
    buttons->setFixedWidth(static_cast<int>(displaySide));
    centred(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] { onDone_(std::nullopt); });
    // The file is written before onDone_ runs; a failed write reaches the owner as none, just as
    // Cancel does.
    connect(use_, &QPushButton::clicked, this, [this] { onDone_(renderedFile()); });

    Color::followTone(this, [this, title, smaller, larger, hint, accent] {
        Color::setTextColor(title, Color::ink());
        for (QLabel* muted : {smaller, larger, hint})
            Color::setTextColor(muted, Color::mutedInk());
        QPalette palette = this->palette();
        palette.setColor(QPalette::Highlight, accent);
        palette.setColor(QPalette::Button, Color::cardFill());
        palette.setColor(QPalette::ButtonText, Color::ink());
        setPalette(palette);
        use_->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                           "border-radius: 6px; padding: 6px 14px; font-weight: 600; }")
                .arg(accent.name(), Color::fromRGB(RGBColor::themeBackground()).name()));
        cancel_->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                           "border-radius: 6px; padding: 6px 14px; }")
                .arg(Color::cardFill().name(QColor::HexArgb), Color::ink().name()));
        update();
    });
    // Moves the slider to the crop's starting zoom.
    cropChanged();
}

// Slider, wheel and pinch all end here. The wheel and the pinch pass on their product unchecked,
// so limits are up to crop_.
void ArtCropSheet::setZoom(double zoom) {
    crop_.setZoom(zoom);
    cropChanged();
}

// Screen points become source pixels, and the sign flips because the crop moves against the
// picture. At a scale of 0.5, dragging 10 points to the right moves the crop 20 pixels to the
// left.
void ArtCropSheet::dragBy(QPointF points) {
    const double g = view_->scale();
    crop_.pan(-points.x() / g, -points.y() / g);
    cropChanged();
}

double ArtCropSheet::squareSide() const {
    return view_->side();
}

// Defined here because CropView is only declared in the header, where its conversion to QWidget
// would not compile.
QWidget* ArtCropSheet::cropView() const {
    return view_;
}

void ArtCropSheet::cropChanged() {
    // Without the blocker setValue would signal back into setZoom with the rounded value: a zoom
    // of 1.234 shows as position 123 and would be set to 1.23.
    const QSignalBlocker blocker(slider_);
    slider_->setValue(static_cast<int>(std::lround(crop_.zoom * sliderSteps)));
    view_->update();
}

void ArtCropSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::ground());
}

// QDialog::reject is deliberately not called, so the sheet stays open until its owner hides it.
void ArtCropSheet::reject() {
    // Escape and the window's close button are Cancel; the presenter closes the sheet.
    onDone_(std::nullopt);
}

std::optional<fs::path> ArtCropSheet::renderedFile() const {
    const SquareCrop::Rect rect = crop_.rect();
    const double rounded = std::round(rect.side);
    // The output has about as many pixels as the crop covers, up to maximumSide, so a small crop
    // is not blown up. The limit is applied before the conversion to int.
    const int n = static_cast<int>(std::min(rounded, static_cast<double>(maximumSide)));
    if (n < 1 || request_.image.isNull()) return std::nullopt;
    // This asks whether the format has an alpha channel, not whether a pixel is transparent: a
    // fully opaque picture in such a format still becomes a PNG.
    const bool alpha = request_.image.hasAlphaChannel();
    QImage square(n, n, QImage::Format_RGBA8888_Premultiplied);
    if (square.isNull()) return std::nullopt;
    // A new QImage has undefined contents, so it is cleared before anything is drawn on it.
    square.fill(Qt::transparent);
    square.setColorSpace(QColorSpace(QColorSpace::SRgb));
    {
        QPainter painter(&square);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scales from source to output pixels. A crop side of 2560 gives n = 2048 and t = 0.8, so
        // a rect.x of 100 draws the picture from -80; what falls outside the square is cut off by
        // the image's edges. The block ends the painter before the image is encoded.
        const double t = n / rect.side;
        painter.drawImage(QRectF(-rect.x * t, -rect.y * t, request_.image.width() * t,
                                 request_.image.height() * t),
                          request_.image);
    }
    // Encoding goes to memory first, so a failure there leaves no file behind.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, alpha ? "png" : "jpeg");
    if (!alpha) writer.setQuality(static_cast<int>(std::lround(jpegQuality * 100)));
    if (!writer.write(alpha ? square : square.convertToFormat(QImage::Format_RGB32)))
        return std::nullopt;
    try {
        // Must come before the write; an exception from it becomes none, as other failures here
        // do.
        PrivateFolder::ensure(request_.workFolder);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const fs::path file = request_.workFolder / (std::string(WorkFolder::artCropPrefix) +
                                                 UUID::random().text() + (alpha ? ".png" : ".jpg"));
    if (!writeNewFile(file, bytes)) return std::nullopt;
    return file;
}

}  // namespace cadrillo
