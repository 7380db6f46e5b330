// The application object registers the bundle's fonts when it is made, so the views
// (chord diagrams, the fretboard, the tuning editor, lyric sheets) draw in the faces they
// name rather than a stand-in.

#include <QFontInfo>

#include <cstdlib>
#include <fstream>

#include "app/base/AppBundle.h"
#include "app/entry/CadrillworkApp.h"
#include "app/kit/BundledFonts.h"
#include "app/testing/ShellFixture.h"
#include "platform/log/SystemLog.h"

using namespace cadrillo;

namespace {

class AppFonts : public testsupport::ShellTest {};

TEST_F(AppFonts, TheApplicationRegistersTheFacesTheViewsName) {
    CadrillworkApp app(*defaults, services());
    struct Case {
        const char* postScriptName;
        const char* family;
        const char* style;
    };
    for (const Case& c : {Case{"CourierPrime-Regular", "CourierPrime-Regular", "Regular"},
                          Case{"CourierPrime-Bold", "CourierPrime-Bold", "Bold"},
                          Case{"Anton-Regular", "Anton", "Regular"}}) {
        SCOPED_TRACE(c.postScriptName);
        ASSERT_TRUE(hasBundledFont(c.postScriptName)) << "run scripts/bootstrap";
        const QFontInfo info(bundledFont(c.postScriptName, 15));
        EXPECT_EQ(info.family(), c.family);
        EXPECT_EQ(info.styleName(), c.style);
    }
}

// Run from a copy whose fetched files are missing, the application says at start which
// are missing and where it looked for them; with all of them there it says nothing.
TEST_F(AppFonts, AtStartTheApplicationNamesTheFilesItLacksAndWhereItLooked) {
    const auto folder = dir / "resources";
    std::filesystem::create_directories(folder / "fonts");
    std::ofstream(folder / "fonts" / "Anton-Regular.ttf") << "a face";
    std::vector<std::string> logged;
    SystemLog::setSink([&](SystemLog::Level, std::string_view line) { logged.emplace_back(line); });
    ::setenv(AppBundle::resourcesVariable, folder.c_str(), 1);
    testing::internal::CaptureStderr();
    std::make_unique<CadrillworkApp>(*defaults, services()).reset();
    const std::string said = testing::internal::GetCapturedStderr();
    ::unsetenv(AppBundle::resourcesVariable);
    SystemLog::setSink({});

    EXPECT_NE(said.find(folder.string()), std::string::npos) << said;
    for (const char* missing :
         {"fonts/CourierPrime-Regular.otf", "fonts/CourierPrime-Bold.otf",
          "fonts/bravura/bravura.otf", "models/basic-pitch/model.json", "sounds/grandPiano.json"})
        EXPECT_NE(said.find(missing), std::string::npos) << missing;
    EXPECT_EQ(said.find("Anton-Regular.ttf"), std::string::npos) << "that one is there";
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(said.find(logged.front() + "\n"), 0u) << "the sound system may say more after it";

    testing::internal::CaptureStderr();
    std::make_unique<CadrillworkApp>(*defaults, services()).reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Cadrillo is missing"), std::string::npos)
        << "run scripts/bootstrap";
}

}  // namespace
