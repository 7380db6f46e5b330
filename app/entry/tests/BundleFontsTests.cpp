// The application object registers the bundle's fonts when it is made, so the views
// (chord diagrams, the fretboard, the tuning editor, lyric sheets) draw in the faces they
// name rather than a stand-in.

#include <QFontInfo>

#include "app/entry/CadrillworkApp.h"
#include "app/shell/BundledFonts.h"
#include "app/shell/tests/ShellFixture.h"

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

}  // namespace
