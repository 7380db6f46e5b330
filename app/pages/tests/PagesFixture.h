#pragma once

// The pages over a library controller on fake time and a real library folder, with Qt's
// image readers for cover art, widgets on the offscreen platform and the bundled fonts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/base/QtArtImages.h"
#include "app/base/ThemeTone.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/testing/AppModelFixture.h"

namespace cadrillo::testsupport {

class PagesTest : public AppModelTest {
  protected:
    PagesTest() = default;
    ~PagesTest() override { ThemeTone::shared().setNeutral(false); }

    AppModel::Services pageServices() {
        AppModel::Services s = services();
        s.images = std::make_shared<QtArtImageLoader>();
        return s;
    }

    // Opens the library folder in a model that reads real images.
    AppModel& openLibrary(const fs::path& folder) {
        models.reset();
        AppModel& m = makeModel(pageServices());
        await(models->opening.open(folder, false));
        return m;
    }

    // Writes what the widget shows to the build folder, for people to look at.
    static void savePicture(QWidget& widget, const std::string& name) {
        widget.ensurePolished();
        QApplication::processEvents();
        // The pages are transparent: they are seen over the pane's ground.
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Color::ground());
        QPainter painter(&image);
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        const fs::path folder = fs::path(CADRILLO_BINARY_DIR) / "pictures";
        fs::create_directories(folder);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / (name + ".png")).string())));
    }
};

// Runs a program and gives what it wrote to its standard output, or none when it failed.
inline std::optional<std::string> runProgram(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    char buffer[4096];
    while (std::size_t read = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    if (pclose(pipe) != 0) return std::nullopt;
    return output;
}

}  // namespace cadrillo::testsupport
