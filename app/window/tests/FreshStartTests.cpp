// The application binary started as a user starts it: with an empty home folder it
// shows onboarding; once a library folder is remembered it opens the library at once.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/base/SettingsDefaults.h"
#include "core/testing/TestNames.h"
#include "core/testing/ToolRun.h"
#include "platform/location/LibraryLocation.h"

namespace cadrillo {
namespace {

// Started without a runtime folder, the application keeps its instance in the temporary
// folder, here the test's own, so that no other Cadrillo on the machine takes the start.
std::string startOnce(const fs::path& home) {
    const fs::path temporary = home.parent_path() / "tmp";
    fs::create_directories(temporary);
    const auto output = testsupport::runTool(
        {"env", "-i", "HOME=" + home.string(), "TMPDIR=" + temporary.string(),
         "QT_QPA_PLATFORM=offscreen", "ASAN_OPTIONS=detect_leaks=0", "PATH=/usr/bin:/bin",
         CADRILLO_EXECUTABLE, "--quit-after-first-paint"});
    EXPECT_EQ(output.status, 0) << output.out;
    return output.out;
}

TEST(FreshStart, AnEmptyHomeShowsOnboardingAndARememberedFolderOpensDirectly) {
    testsupport::TempDir dir;
    const fs::path home = dir / "home";
    fs::create_directories(home);
    EXPECT_EQ(startOnce(home), "onboarding\n");

    // What the default-folder button stores, in the application's own settings file.
    const fs::path library = home / "Music" / "Cadrillwork";
    fs::create_directories(library);
    {
        const QString file =
            QString::fromStdString((home / ".config" / "cadrillo.app" / "Cadrillo.conf").string());
        SettingsDefaults settings(file);
        LibraryLocation::saveBookmark(library, settings);
    }
    EXPECT_EQ(startOnce(home), "library\n");
    EXPECT_TRUE(fs::is_directory(library / "Inbox"));
    EXPECT_TRUE(fs::is_directory(library / "Recently Deleted"));
}

}  // namespace
}  // namespace cadrillo
