#pragma once

// Pictures of the views, saved into the build folder for people to look at.

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <string>

namespace cadrillo::testsupport {

inline void savePicture(QWidget* widget, const std::string& name) {
    const auto folder = std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    widget->grab().toImage().save(QString::fromStdString((folder / name).string()));
}

}  // namespace cadrillo::testsupport
