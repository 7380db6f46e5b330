/*
 * Checks that chords set in a fixed-pitch face land where plain columns would put them. A long
 * song is wrapped and paginated by the layout with its default metrics, and each chords line
 * followed by words is then measured with the Qt measurer in the system's fixed-pitch font. Line
 * widths and chord positions are both compared against that font's advance or the page's text
 * width.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include "app/export/QtTextMeasurer.h"
#include "core/theory/LyricSheetLayout.h"

using namespace cadrillo;

TEST(LyricSheetFontMetrics, ChordsStayOverTheirSyllablesInAFixedPitchFace) {
    int argc = 1;
    char name[] = "cadrillo_app_tests";
    char* argv[] = {name, nullptr};
    // Qt's font database needs a running QGuiApplication, so this comes before any font is asked
    // for. It keeps references to argc and argv, which therefore have to outlive it.
    QGuiApplication app(argc, argv);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(10.5);
    ASSERT_TRUE(QFontInfo(font).fixedPitch())
        << "no fixed-pitch face: scripts/bootstrap installs fonts-dejavu-core";
    // The face the sheet renderer sets chords and words in, here the system's fixed face.
    const TextFace face{font.family().toStdString(), font.pointSizeF()};
    const QtTextMeasurer measurer;
    const LyricSheetLayout::Metrics metrics;

    using L = LyricSheetLine;
    LyricSheetSong song;
    song.title = "Harbour Lights";
    std::vector<L> lines;
    for (int verse = 0; verse < 20; ++verse) {
        lines.push_back(L::section("Verse"));
        lines.push_back(L::chords(
            "G                 Em              C                  D           Am7     Cmaj7"));
        lines.push_back(
            L::words("The harbour lights are burning low and every boat is home again tonight, "
                     "and still I wait"));
        lines.push_back(L::blank());
    }
    song.lines = lines;
    const auto pages = LyricSheetLayout::paginate({song}, metrics);
    ASSERT_GT(pages.size(), 1u);

    const double textWidth = metrics.pageWidth - 2 * metrics.margin;
    const double advance = measurer.width("M", face);
    // The loop skips whatever isn't a chords item with words right after it on the same page, so
    // it could pass without checking anything. The final count rules that out, and would also fall
    // short if a page break parted a pair.
    int pairs = 0;
    for (const auto& page : pages) {
        for (std::size_t i = 0; i < page.items.size(); ++i) {
            const auto& item = page.items[i];
            if (item.kind.tag != LyricSheetLayout::Kind::Tag::chords || i + 1 >= page.items.size())
                continue;
            const auto& words = page.items[i + 1].kind;
            if (words.tag != LyricSheetLayout::Kind::Tag::words) continue;
            ++pairs;
            // Wrapped lines fit across the page at this size.
            EXPECT_LE(measurer.width(item.kind.text, face), textWidth);
            EXPECT_LE(measurer.width(words.text, face), textWidth);
            const auto tokens = LyricSheetLayout::chordTokens(item.kind.text);
            const auto placed =
                LyricSheetLayout::placeChords(item.kind.text, words.text, measurer, face);
            ASSERT_EQ(placed.size(), tokens.size());
            for (std::size_t t = 0; t < tokens.size(); ++t) {
                EXPECT_EQ(placed[t].text, tokens[t].text);
                // Where the chords line would put it when drawn as it stands.
                EXPECT_NEAR(placed[t].x, tokens[t].column * advance, 0.01) << tokens[t].text;
            }
        }
    }
    EXPECT_EQ(pairs, 40);  // every verse line wraps into two chords-over-words lines
}
