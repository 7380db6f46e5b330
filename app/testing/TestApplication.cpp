// The one application of an app test process, made before the first test and kept to
// the end: every fixture finds it, and none makes its own. Tests of a model that needs
// only a QCoreApplication run on it too, on the offscreen platform.
//
// Widget areas (CADRILLO_TEST_WIDGETS) also get the application's dark scheme and the
// bundle's fonts, so pictures show what a user sees. Registering the fonts loads
// fontconfig's database (some 15 ms a process), which most model tests never touch; the
// few that lay out text register the fonts themselves.

#include <gtest/gtest.h>

#include <QApplication>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/base/BundleFonts.h"
#include "app/kit/DarkScheme.h"

namespace {

class TestApplication : public ::testing::Environment {
  public:
    void SetUp() override {
        if (QCoreApplication::instance()) return;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = CADRILLO_TEST_PROGRAM;
        static char* argv[] = {name, nullptr};
        // Kept, not deleted: statics of Qt and of the models outlive the tests.
        auto* application = new QApplication(argc, argv);
        if (CADRILLO_TEST_WIDGETS) {
            cadrillo::applyDarkScheme(*application);
#if defined(__SANITIZE_ADDRESS__)
            // Qt's fontconfig database never frees the patterns of a font added from
            // memory. Found at the end of every case, they were matched against the leak
            // suppressions there, which reads the symbols of every module the binary loads:
            // longer than most widget cases take.
            const __lsan::ScopedDisabler fontsKeptForGood;
#endif
            cadrillo::registerBundleFonts();
        }
    }
};

[[maybe_unused]] ::testing::Environment* const application =
    ::testing::AddGlobalTestEnvironment(new TestApplication);

}  // namespace
