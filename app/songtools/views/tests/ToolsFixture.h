#pragma once

// The song tools' widgets on the offscreen platform, with the bundle's fonts and the dark
// scheme the application uses, and their pictures in the build folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <string>

namespace cadrillo::testsupport {

class ToolsTest : public ::testing::Test {
  protected:
    void TearDown() override;

    // Saves a picture of the widget into the build folder, for people to look at.
    static void savePicture(QWidget* widget, const std::string& name);
    // The widget as it draws, on the application's ground.
    static QImage render(QWidget* widget);
};

}  // namespace cadrillo::testsupport
