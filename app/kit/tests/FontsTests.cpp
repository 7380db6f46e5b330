// The bundled fonts: the files the bootstrap put in the resources are the faces the
// views ask for (checked with fontconfig's own reader), and Qt draws with them rather
// than a stand-in.

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include "app/base/AppBundle.h"
#include "app/kit/BundledFonts.h"
#include "app/testing/ShellFixture.h"
#include "core/testing/ToolRun.h"

using namespace cadrillo;

namespace {

class Fonts : public testsupport::ShellTest {};

TEST_F(Fonts, BundledFilesAreTheFacesTheViewsName) {
    const auto resources = AppBundle::resourcesFolder();
    ASSERT_TRUE(resources) << "run scripts/bootstrap";
    registerBundleFonts();
    struct Case {
        const char* file;
        const char* postScriptName;
    };
    const Case cases[] = {{"Anton-Regular.ttf", "Anton-Regular"},
                          {"CourierPrime-Regular.otf", "CourierPrime-Regular"},
                          {"CourierPrime-Bold.otf", "CourierPrime-Bold"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        const fs::path file = *resources / "fonts" / test.file;
        const auto scan = testsupport::runTool(
            {"fc-scan", "--format", "%{postscriptname}|%{family[0]}\n", file.string()});
        ASSERT_EQ(scan.status, 0);
        const std::string expected = std::string(test.postScriptName) + "|";
        ASSERT_EQ(scan.out.rfind(expected, 0), 0u) << scan.out;
        const std::string family =
            scan.out.substr(expected.size(), scan.out.find('\n') - expected.size());

        EXPECT_TRUE(hasBundledFont(test.postScriptName));
        const QFont font = bundledFont(test.postScriptName, 20);
        const QFontInfo info(font);
        EXPECT_EQ(info.family().toStdString(), family);
        EXPECT_EQ(info.pixelSize(), 20);
    }

    // The merged Anton carries the Latin Extended letters as well.
    const QFontMetrics anton(bundledFont("Anton-Regular", 20));
    for (char32_t letter : {U'A', U'\u00E9', U'\u0141', U'\u0151'})
        EXPECT_TRUE(anton.inFontUcs4(letter)) << static_cast<unsigned>(letter);
}

TEST_F(Fonts, TheBoldFaceIsTheBoldFileAndAFolderWithoutFontsRegistersNothing) {
    registerBundleFonts();
    const QFontInfo bold(bundledFont("CourierPrime-Bold", 15));
    EXPECT_EQ(bold.family(), "CourierPrime-Bold");
    EXPECT_EQ(bold.styleName(), "Bold");
    const QStringList families = QFontDatabase::families();
    // A folder without font files, or none at all, registers nothing and stops nothing.
    fs::create_directories(dir / "fonts");
    writeFile(dir / "fonts" / "read me.txt", "no fonts here");
    registerBundleFonts(dir / "fonts");
    registerBundleFonts(dir / "missing");
    EXPECT_EQ(QFontDatabase::families(), families);
}

TEST_F(Fonts, AnUnknownFaceFallsBackToOneOfItsKind) {
    EXPECT_FALSE(hasBundledFont("Nonexistent-Regular"));
    const QFont fallback = bundledFont("Nonexistent-Regular", 14);
    EXPECT_EQ(fallback.pixelSize(), 14);
    EXPECT_EQ(fallback.weight(), QFont::Bold);
}

}  // namespace
