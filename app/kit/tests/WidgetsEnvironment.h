#pragma once

// The QApplication that widget tests need before any fixture makes its models: on the
// offscreen platform, in the application's dark scheme, with the bundle's fonts.

#include <gtest/gtest.h>

#include <QApplication>

#include "app/kit/BundledFonts.h"
#include "app/kit/DarkScheme.h"

namespace cadrillo::testsupport {

class WidgetsEnvironment : public ::testing::Environment {
  public:
    // `program` names the test binary, as its first argument.
    explicit WidgetsEnvironment(const char* program) : program_(program) {}

    void SetUp() override {
        if (QApplication::instance()) return;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(program_), nullptr};
        applyDarkScheme(*new QApplication(argc, argv));
        registerBundleFonts();
    }

  private:
    const char* program_;
};

}  // namespace cadrillo::testsupport
