// The chords card's key strip and marked chord sheet on fake time, typed into and read
// back: the hint until the typing pauses, the caption, the strip on one row or two, and
// the marked sheet in place of the editor while the markers are on.

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/song/views/CorkboardView.h"
#include "app/song/views/TextSectionView.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "app/songtools/views/ChordSheetMarkupView.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "app/songtools/views/KeyStrip.h"

using namespace cadrillo;
using namespace std::chrono_literals;
using testsupport::SongPageTest;

namespace {

// C major with Fm and Bb borrowed from C minor on its second line, after a blank one.
const char* twoOutside = "C Am F G C\n\nC Fm Bb C\nC F G C";
const char* modulating =
    "[Verse]\nC F G C\nC F G C\n[Bridge]\nA D E A\nA D E A\n[Solo]\nEb Ab Bb Eb\nEb Ab Bb "
    "Eb\n[Chorus]\nC F G C";

// The page holds the chords card alone. Each test writes its chords.md before opening the page;
// without the file the card starts empty and shows its hint.
class KeyStripCard : public SongPageTest {
  protected:
    void SetUp() override {
        SongPageTest::SetUp();
        changeStored([](SongMeta& meta) { meta.sectionOrder = {"chords"}; });
    }
    // Looked up anew on each call, because a test may close the page and open another, and a kept
    // reference would point at the old card.
    TextSectionView& chords() {
        auto* card = qobject_cast<TextSectionView*>(page().card("chords"));
        if (!card) throw std::runtime_error("no chords card");
        return *card;
    }
    KeyStrip& strip() { return *chords().keyStrip(); }
    // The toggle shows only once the key has been read, so the pause has to pass before the click.
    // A failed assert leaves this helper alone and the test goes on, which is why callers check
    // markupView() themselves.
    void showMarkers() {
        clock->advance(500ms);
        settleWidgets();
        ASSERT_TRUE(strip().toggle()->isVisible());
        QTest::mouseClick(strip().toggle(), Qt::LeftButton);
        settleWidgets();
    }
};

// Each key starts the pause again. The eight characters take 800 ms, longer than the pause, and
// the hint still stands; after the last one 100 + 399 = 499 ms leave it, and one more millisecond
// brings the key.
TEST_F(KeyStripCard, TheHintGivesWayToTheKeyHalfASecondAfterTheLastKey) {
    openPage();
    EXPECT_TRUE(strip().hintLabel()->isVisible());
    EXPECT_EQ(strip().hintLabel()->text(), "Type chords like Em C G D and the key shows up here.");
    clock->advance(500ms);
    EXPECT_FALSE(chords().showsMarkers());
    for (const QString& key : QStringLiteral("Em C G D").split(QString())) {
        // Splitting at an empty separator gives the single characters and an empty piece at either
        // end.
        if (key.isEmpty()) continue;
        QTest::keyClicks(chords().editor(), key);
        clock->advance(100ms);
    }
    clock->advance(399ms);
    settleWidgets();
    EXPECT_TRUE(strip().hintLabel()->isVisible());
    clock->advance(1ms);
    settleWidgets();
    EXPECT_FALSE(strip().hintLabel()->isVisible());
    EXPECT_EQ(strip().keyLineLabel()->text(), "E minor");
    EXPECT_EQ(strip().captionLabel()->text(), "(a guess)");
    EXPECT_EQ(strip().toggle()->text(), "Show Markers");
    EXPECT_EQ(strip().toggle()->toolTip(),
              "Show the chords with key changes marked in the margin and outside chords "
              "highlighted");
}

TEST_F(KeyStripCard, AWideCardHasOneRowANarrowOneTwo) {
    writeFile(songFolder / "chords.md", modulating);
    openPage(1000, 700);
    clock->advance(500ms);
    settleWidgets();
    // One entry for each change of key, named after its section; the opening key and the return to
    // it carry no section name.
    EXPECT_EQ(strip().keyLineLabel()->text(),
              "C major \u25B8 A major (Bridge) \u25B8 Eb major (Solo) \u25B8 C major");
    EXPECT_FALSE(strip().isNarrow());
    // Measured in the window, so widgets with different parents can be compared. Tops less than 12
    // pixels apart count as one row, more than that as two.
    auto top = [](QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)).y(); };
    EXPECT_LT(std::abs(top(strip().captionLabel()) - top(strip().keyLineLabel())), 12);
    savePicture(&strip(), "key-strip-wide.png");

    window->resize(560, 700);
    settleWidgets();
    EXPECT_TRUE(strip().isNarrow());
    EXPECT_GT(top(strip().captionLabel()), top(strip().keyLineLabel()) + 12);
    // On the second row caption and toggle differ in height, so their middles are compared and not
    // their tops.
    auto middle = [&](QWidget* widget) { return top(widget) + widget->height() / 2; };
    EXPECT_LE(std::abs(middle(strip().captionLabel()) - middle(strip().toggle())), 2);
    savePicture(&strip(), "key-strip-narrow.png");
}

TEST_F(KeyStripCard, TheMarkedSheetTintsOutsideChordsAndExplainsThem) {
    writeFile(songFolder / "chords.md", twoOutside);
    openPage();
    EXPECT_FALSE(chords().showsMarkers()) << "markers start off";
    showMarkers();
    EXPECT_EQ(strip().captionLabel()->text(), "(a guess) \u00B7 2 outside chords");
    EXPECT_EQ(strip().toggle()->text(), "Hide Markers");
    ChordSheetMarkupView* markup = chords().markupView();
    ASSERT_NE(markup, nullptr);
    EXPECT_TRUE(markup->isVisible());
    EXPECT_FALSE(chords().editor()->isVisible());
    EXPECT_EQ(markup->lineLabel(2)->toolTip(),
              "Fm: iv in C major, borrowed from C minor\nBb: bVII in C major, borrowed from C "
              "minor");
    EXPECT_EQ(markup->lineLabel(0)->toolTip(), "");
    // The blank line is as high as the others.
    EXPECT_EQ(markup->lineLabel(1)->height(), markup->lineLabel(0)->height());
    // Both chords of the line stand on the tint; the chord before them does not.
    const QColor accent = PageAccent::of(markup);
    const QImage image = markup->lineLabel(2)->grab().toImage();
    const QFontMetricsF metrics(markup->lineLabel(2)->font());
    // Samples one pixel into the character at this index, near the label's top edge. In "C Fm Bb
    // C" the chords begin at 0, 2, 5 and 8.
    auto tinted = [&](int character) {
        const QColor pixel = image.pixelColor(
            static_cast<int>(
                metrics.horizontalAdvance(QStringLiteral("C Fm Bb C").left(character)) + 1),
            1);
        return pixel.green() > Color::surface().green() + 20;
    };
    EXPECT_FALSE(tinted(0));
    EXPECT_TRUE(tinted(2));
    EXPECT_TRUE(tinted(5));
    EXPECT_FALSE(tinted(8));
    // The tint is recognised by its green alone, so the test above means something only with an
    // accent strong in green.
    EXPECT_GT(accent.green(), 200);
    savePicture(chords().window(), "chord-markup.png");

    // Markers are not saved: a page made anew starts with the editor.
    window.reset();
    openPage();
    EXPECT_FALSE(chords().showsMarkers());
    EXPECT_EQ(chords().markupView(), nullptr);
}

// The sheet and the key follow at different speeds. New text reaches the marked sheet with the
// refresh, but the card gives up its markers only when the pause has passed and the strip finds no
// chords.
TEST_F(KeyStripCard, ATextWithoutChordsSendsTheCardBackToItsEditor) {
    writeFile(songFolder / "chords.md", modulating);
    openPage();
    showMarkers();
    ASSERT_NE(chords().markupView(), nullptr);
    // The arrow points right where the text leaves its first key and left where it comes back to
    // it.
    EXPECT_EQ(chords().markupView()->marginLabel(4)->text(), "\u25B8 A major");
    EXPECT_EQ(chords().markupView()->marginLabel(10)->text(), "\u25C2 C major");
    savePicture(chords().markupView(), "chord-markup-margin.png");

    writeFile(songFolder / "chords.md", "Only words now\n");
    models->texts.bumpRefreshToken();
    settleWidgets();
    EXPECT_TRUE(chords().showsMarkers());
    ASSERT_NE(chords().markupView(), nullptr);
    EXPECT_EQ(chords().markupView()->marginLabel(0)->text(), "");
    clock->advance(500ms);
    settleWidgets();
    EXPECT_FALSE(chords().showsMarkers());
    EXPECT_EQ(chords().markupView(), nullptr);
    EXPECT_TRUE(chords().editor()->isVisible());
    EXPECT_TRUE(strip().hintLabel()->isVisible());
}

}  // namespace

namespace {

// The board is switched on before the page opens, and the card is then searched for under the
// corkboard, not asked of the page.
TEST_F(KeyStripCard, OnTheCorkboardTheMarkedSheetScrollsInsideItsCard) {
    writeFile(songFolder / "chords.md", modulating);
    models->corkboard.setCorkboardOn(true, songID);
    openPage();
    settleWidgets();
    ASSERT_NE(page().corkboard(), nullptr);
    auto* card = page().corkboard()->findChild<TextSectionView*>();
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->keyStrip(), nullptr);
    clock->advance(500ms);
    settleWidgets();
    QTest::mouseClick(card->keyStrip()->toggle(), Qt::LeftButton);
    settleWidgets();
    ASSERT_NE(card->markupView(), nullptr);
    // A scroll area's widget sits in its viewport, so the area itself is two parents up.
    auto* scroll = qobject_cast<QScrollArea*>(card->markupView()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->widget(), card->markupView());
}

}  // namespace
