#pragma once

// The song player's views on the offscreen platform: the widget application with the
// dark scheme and the bundled fonts the application runs with, and the folder the
// pictures go to.

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <string>

#include "app/shell/BundledFonts.h"
#include "app/shell/DarkScheme.h"
#include "app/shell/tests/ShellFixture.h"

namespace cadrillo::testsupport {

inline void preparePlayerPictures() {
    static const bool prepared = [] {
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            applyDarkScheme(*app);
            registerBundledFonts();
        }
        return true;
    }();
    (void)prepared;
}

// Writes the picture into the build folder, where CI keeps it.
inline void savePicture(const QImage& image, const std::string& name) {
    const auto folder = std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
}

}  // namespace cadrillo::testsupport
