#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>

#include "app/base/QtTextMeasurer.h"
#include "app/export/LyricSheetRenderer.h"
#include "core/theory/LyricSheetLayout.h"

using namespace cadrillo;

TEST(LyricSheetFontMetrics, ChordsStayOverTheirSyllablesInAFixedPitchFace) {
    // The face the sheet renderer sets chords and words in: the bundle's Courier Prime,
    // which the renderer registers itself, never the face a system alias points at.
    const LyricSheetRenderer::Faces faces = LyricSheetRenderer::registeredFaces();
    ASSERT_FALSE(faces.regular.isEmpty())
        << "no CourierPrime-Regular in the resources: scripts/bootstrap makes it";
    QFont font(faces.regular);
    font.setPointSizeF(10.5);
    ASSERT_EQ(QFontInfo(font).family(), faces.regular) << "another face stood in for it";
    // Fontconfig calls Courier Prime dual-spaced for glyphs beyond these, so what counts is
    // that every printable ASCII character advances as far as the others.
    const QFontMetricsF fontMetrics(font);
    for (char c = ' '; c <= '~'; ++c)
        ASSERT_EQ(fontMetrics.horizontalAdvance(QChar(c)), fontMetrics.horizontalAdvance('M'))
            << "'" << c << "' in " << faces.regular.toStdString();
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
