/*
 * Draws a test's widget into an in-memory image or a picture on disk, and clears the shared tone
 * and pending deletions after each test.
 */
#include "app/songtools/views/tests/ToolsFixture.h"

#include <QPainter>

#include "app/base/ThemeTone.h"
#include "app/kit/Color.h"

namespace cadrillo::testsupport {

void ToolsTest::TearDown() {
    ThemeTone::shared().setNeutral(false);
    // deleteLater merely posts an event; delivering it here destroys those widgets before the next
    // test starts.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QImage ToolsTest::render(QWidget* widget) {
    widget->ensurePolished();
    // A size set by the test stands; adjustSize would keep a top-level widget within the
    // small offscreen screen.
    if (!widget->testAttribute(Qt::WA_Resized)) widget->resize(widget->sizeHint());
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Color::ground());
    QPainter painter(&image);
    // With DrawChildren alone Qt draws no window background, so the ground filled above shows
    // wherever the widget paints nothing.
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void ToolsTest::savePicture(QWidget* widget, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    render(widget).save(QString::fromStdString((folder / name).string()));
}

}  // namespace cadrillo::testsupport
