#pragma once

// Widgets on the offscreen platform over a library controller on fake time with real
// library folders, and the helpers the view tests share: grabbing pixels, waiting for
// posted events, and the folder the PNG pictures go to.

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <array>

#include "app/base/ThemeTone.h"
#include "app/testing/AppModelFixture.h"

namespace cadrillo::testsupport {

// The test process's widget application (app/testing/TestApplication.cpp makes it).
class WidgetApplication {
  public:
    QApplication& app() const { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }
};

// Tests that change the page tone leave it tinted.
class ShellTest : protected WidgetApplication, public AppModelTest {
  protected:
    ~ShellTest() override {
        // Rows a view let go of with deleteLater go now, while the models they watched still
        // live: no event loop runs after a test to delete them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ThemeTone::shared().setNeutral(false);
    }
};

// The widget drawn into an image at one pixel per point.
inline QImage grabbed(QWidget& widget) {
    widget.ensurePolished();
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The colour of an image's pixel without its alpha, as (r, g, b).
inline std::array<int, 3> rgbAt(const QImage& image, int x, int y) {
    const QColor color = image.pixelColor(x, y);
    return {color.red(), color.green(), color.blue()};
}

}  // namespace cadrillo::testsupport
