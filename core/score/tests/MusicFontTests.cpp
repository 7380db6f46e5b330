// The glyph tables checked against the music font the application draws with: Bravura's
// outlines (read by fontTools) and its SMuFL metadata, fetched by the bootstrap.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "core/model/JSONValue.h"
#include "core/score/ScoreLayout.h"
#include "core/score/ScoreSymbol.h"
#include "core/testing/Command.h"

namespace cadrillo {
namespace {

// Asks a Python script for the outline box and the metadata box of a list of glyphs, and holds the
// application's symbol and layout tables against the answer. A test gathers pairs of code point
// and SMuFL name, readFont puts them on one command line and parses the printed JSON into
// FontGlyph entries, and the checks look each glyph up by its name. The first test ties outlines
// to metadata and the second ties ScoreLayout's boxes to the same metadata, so the two together
// link layout to the drawn shapes.
const std::filesystem::path sourceDir = CADRILLO_SOURCE_DIR;
const std::filesystem::path fontDir = sourceDir / "resources/fonts/bravura";

// The SMuFL name of each glyph, which the font's metadata is keyed by.
const std::map<ScoreSymbol, std::string>& smuflNames() {
    using S = ScoreSymbol;
    // Both tests read this table with at(), so a symbol without an entry here throws and fails the
    // test that needed it. Of the time signature digits it holds just zero; the first test adds 1
    // to 9 itself.
    static const std::map<ScoreSymbol, std::string> names{
        {S::gClef, "gClef"},
        {S::gClef8vb, "gClef8vb"},
        {S::fClef, "fClef"},
        {S::cClef, "cClef"},
        {S::percussionClef, "unpitchedPercussionClef1"},
        {S::noteheadXWhole, "noteheadXWhole"},
        {S::noteheadXHalf, "noteheadXHalf"},
        {S::noteheadXBlack, "noteheadXBlack"},
        {S::noteheadWhole, "noteheadWhole"},
        {S::noteheadHalf, "noteheadHalf"},
        {S::noteheadBlack, "noteheadBlack"},
        {S::flat, "accidentalFlat"},
        {S::natural, "accidentalNatural"},
        {S::sharp, "accidentalSharp"},
        {S::doubleSharp, "accidentalDoubleSharp"},
        {S::doubleFlat, "accidentalDoubleFlat"},
        {S::restWhole, "restWhole"},
        {S::restHalf, "restHalf"},
        {S::restQuarter, "restQuarter"},
        {S::rest8th, "rest8th"},
        {S::rest16th, "rest16th"},
        {S::flag8thUp, "flag8thUp"},
        {S::flag8thDown, "flag8thDown"},
        {S::flag16thUp, "flag16thUp"},
        {S::flag16thDown, "flag16thDown"},
        {S::dot, "augmentationDot"},
        {S::tuplet3, "tuplet3"},
        {S::dynamicP, "dynamicPiano"},
        {S::dynamicF, "dynamicForte"},
        {S::dynamicPPP, "dynamicPPP"},
        {S::dynamicPP, "dynamicPP"},
        {S::dynamicMP, "dynamicMP"},
        {S::dynamicMF, "dynamicMF"},
        {S::dynamicFF, "dynamicFF"},
        {S::dynamicFFF, "dynamicFFF"},
        {S::dynamicFP, "dynamicFortePiano"},
        {S::dynamicFZ, "dynamicForzando"},
        {S::dynamicSF, "dynamicSforzando1"},
        {S::dynamicSFZ, "dynamicSforzato"},
        {S::accentAbove, "articAccentAbove"},
        {S::accentBelow, "articAccentBelow"},
        {S::staccatoAbove, "articStaccatoAbove"},
        {S::staccatoBelow, "articStaccatoBelow"},
        {S::tenutoAbove, "articTenutoAbove"},
        {S::tenutoBelow, "articTenutoBelow"},
        {S::staccatissimoAbove, "articStaccatissimoAbove"},
        {S::staccatissimoBelow, "articStaccatissimoBelow"},
        {S::marcatoAbove, "articMarcatoAbove"},
        {S::marcatoBelow, "articMarcatoBelow"},
        {S::fermataAbove, "fermataAbove"},
        {S::time0, "timeSig0"},
    };
    return names;
}

// Either box holds four numbers or is empty, so the tests check its size before they index it.
struct FontGlyph {
    bool inFont = false;
    std::vector<double> outline;   // x min, y min, x max, y max
    std::vector<double> metadata;  // the same from the metadata's south-west and north-east
};

// A value that is not an array gives an empty vector, which the callers' size checks then report
// by glyph name. Inside an array each element has to be a number, as it is dereferenced directly.
std::vector<double> numbers(const JSONValue& value) {
    std::vector<double> out;
    if (const auto* list = value.asArray())
        for (const auto& v : *list)
            out.push_back(*v.asNumber());
    return out;
}

// What the font and its metadata say of the glyphs, by SMuFL name.
std::map<std::string, FontGlyph> readFont(
    const std::vector<std::pair<std::uint32_t, std::string>>& glyphs) {
    std::string command =
        "/usr/bin/python3 " +
        testsupport::shellQuoted((sourceDir / "core/score/tests/glyph_boxes.py").string()) + " " +
        testsupport::shellQuoted((fontDir / "bravura.otf").string()) + " " +
        testsupport::shellQuoted((fontDir / "metadata.json").string());
    // Each glyph becomes one argument of hexadecimal code and name: code 0xE050 with the name
    // gClef gives E050:gClef. A 32-bit code needs at most eight digits, so the buffer of 16 holds
    // it with its terminator.
    for (const auto& [code, name] : glyphs) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", code);
        command += " " + std::string(hex) + ":" + name;
    }
    // Error output is merged in so that a Python traceback ends up in the exception's message. On
    // success the whole output is parsed as JSON, so the script must print nothing else.
    const auto result = testsupport::runCommand(command + " 2>&1");
    if (result.status != 0) throw std::runtime_error("fontTools failed: " + result.output);
    std::map<std::string, FontGlyph> out;
    const JSONValue json = JSONValue::parse(result.output);
    for (const auto& [name, entry] : *json.asObject()) {
        const auto& object = *entry.asObject();
        // Each entry must carry all three keys, since the results of find are used without a test
        // for the end.
        out[name] = {*object.find("inFont")->second.asBool(),
                     numbers(object.find("outline")->second),
                     numbers(object.find("metadata")->second)};
    }
    return out;
}

class MusicFont : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the script is not started
    // when a font file is absent.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(fontDir / "bravura.otf") &&
                    std::filesystem::exists(fontDir / "metadata.json"))
            << "the music font is missing: run scripts/bootstrap";
    }
};

// The tolerance of 0.002 is half the metadata's step of 0.004, the most that rounding to the
// nearest step can move a coordinate.
TEST_F(MusicFont, EverySymbolIsInTheFontWithItsMetadataBox) {
    std::vector<std::pair<std::uint32_t, std::string>> glyphs;
    for (ScoreSymbol s : ScoreSymbols::all())
        glyphs.emplace_back(ScoreSymbols::codePoint(s), smuflNames().at(s));
    for (int digit = 1; digit <= 9; ++digit)
        glyphs.emplace_back(ScoreSymbols::timeDigit(digit), "timeSig" + std::to_string(digit));
    const auto font = readFont(glyphs);
    // The map is keyed by name, so equal sizes show that no name was passed twice and that none
    // was left unanswered.
    ASSERT_EQ(font.size(), glyphs.size());
    for (const auto& [code, name] : glyphs) {
        const FontGlyph& g = font.at(name);
        EXPECT_TRUE(g.inFont) << name;
        ASSERT_EQ(g.outline.size(), 4u) << name << " has no outline";
        ASSERT_EQ(g.metadata.size(), 4u) << name << " is not in the metadata";
        // The metadata's boxes come in steps of 0.004 staff space.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(g.outline[i], g.metadata[i], 0.002) << name << " coordinate " << i;
    }
}

TEST_F(MusicFont, GlyphBoxesAgreeWithTheMetadata) {
    std::vector<std::pair<std::uint32_t, std::string>> glyphs;
    for (const auto& [symbol, box] : ScoreLayout::glyphBoxes())
        glyphs.emplace_back(ScoreSymbols::codePoint(symbol), smuflNames().at(symbol));
    // The fixed count makes a box added to or dropped from the layout table show up here, which
    // the loop below could not notice by itself.
    EXPECT_EQ(glyphs.size(), 23u);
    const auto font = readFont(glyphs);
    for (const auto& [symbol, box] : ScoreLayout::glyphBoxes()) {
        const auto& name = smuflNames().at(symbol);
        // The metadata gives two corners while the layout box gives an origin and a size. Corners
        // 0, -0.5 and 1.18, 0.5 have to match x 0, y -0.5, width 1.18 and height 1.
        const auto& m = font.at(name).metadata;
        ASSERT_EQ(m.size(), 4u) << name;
        EXPECT_NEAR(box.x, m[0], 0.015) << name;
        EXPECT_NEAR(box.y, m[1], 0.015) << name;
        EXPECT_NEAR(box.width, m[2] - m[0], 0.015) << name;
        EXPECT_NEAR(box.height, m[3] - m[1], 0.015) << name;
    }
}

}  // namespace
}  // namespace cadrillo
