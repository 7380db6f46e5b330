#include <gtest/gtest.h>

#include <QApplication>

#include "app/shell/BundledFonts.h"
#include "app/shell/DarkScheme.h"

namespace {

// The widgets need a QApplication before any test makes them.
class WidgetsEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (QApplication::instance()) return;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "cadrillo_app_export_views_tests";
        static char* argv[] = {name, nullptr};
        cadrillo::applyDarkScheme(*new QApplication(argc, argv));
        cadrillo::registerBundleFonts();
    }
};

[[maybe_unused]] ::testing::Environment* const widgets =
    ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

}  // namespace

// Fontconfig keeps a parse buffer of its configuration for the life of the process;
// libpulse some bytes of its own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpulse.so\n";
}
