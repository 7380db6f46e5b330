/*
 * Types into the growing text editor inside a card and checks its height, scrolling, colours and
 * starting hint. The growing form takes its height from its text, one line more than it holds once
 * there is any, plus 16 for the insets. The filling form takes the card's height instead and
 * scrolls. Expected heights are computed from the metrics of the same font the editor gets, so
 * they hold whatever its line spacing is.
 */
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

#include "app/base/ThemeTone.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "app/songtools/views/tests/ToolsFixture.h"

namespace cadrillo {
namespace {

class GrowingEditor : public testsupport::ToolsTest {
  protected:
    // The card owns the editor, so a second call deletes the old one with its card and older
    // pointers to it must not be used. In the growing form the stretch takes up the spare height,
    // which would otherwise be open to the editor; in the filling form the editor is alone and
    // gets it all.
    void make(double minHeight, bool fills = false) {
        card = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(card.get());
        layout->setContentsMargins(0, 0, 0, 0);
        editor = new GrowingTextEditor(font, minHeight, card.get());
        editor->setFillsCard(fills);
        layout->addWidget(editor);
        if (!fills) layout->addStretch(1);
        card->resize(300, 40);
        card->show();
        editor->setFocus();
    }
    int line() const { return static_cast<int>(std::ceil(QFontMetricsF(font).lineSpacing())); }

    QFont font = bundledFont("CourierPrime-Regular", 15);
    std::unique_ptr<QWidget> card;
    GrowingTextEditor* editor = nullptr;
};

TEST_F(GrowingEditor, AnEmptyTextIsOneLineAndTheInsets) {
    const double spacing = QFontMetricsF(font).lineSpacing();
    make(0);
    EXPECT_EQ(editor->height(), static_cast<int>(std::ceil(spacing + 16)));
    make(80);
    // The minimum applies when the text needs less: one line and the insets come to under 80.
    EXPECT_EQ(editor->height(), 80);
}

TEST_F(GrowingEditor, EachLineTypedMakesItOneLineTaller) {
    const double spacing = QFontMetricsF(font).lineSpacing();
    make(0);
    std::vector<std::string> emitted;
    QObject::connect(editor, &GrowingTextEditor::edited,
                     [&](const QString& text) { emitted.push_back(text.toStdString()); });
    QTest::keyClicks(editor, "la");
    // The mirror's extra line: a text of one line is two lines high.
    EXPECT_EQ(editor->height(), static_cast<int>(std::ceil(2 * spacing + 16)));
    for (int lines = 2; lines <= 40; ++lines) {
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "la");
        // The sum is rounded up once, after multiplying. Rounding each line would drift away from
        // the real height as the lines add up.
        EXPECT_EQ(editor->height(), static_cast<int>(std::ceil((lines + 1) * spacing + 16)))
            << lines;
    }
    // A long text makes it tall; it never scrolls.
    EXPECT_EQ(editor->verticalScrollBar()->maximum(), 0);
    // Forty lines of two letters and the 39 breaks between them, 119 characters; the signal
    // carries the whole text, not just the last key.
    EXPECT_EQ(emitted.back().size(), 40u * 2 + 39);
    // Quiet replacements size it too, without announcing an edit.
    const std::size_t edits = emitted.size();
    editor->setTextQuietly(QStringLiteral("one"));
    EXPECT_EQ(editor->height(), static_cast<int>(std::ceil(2 * spacing + 16)));
    EXPECT_EQ(emitted.size(), edits);
}

TEST_F(GrowingEditor, TheFillingFormIsAtLeastSixtyHighAndScrollsOnItsSurface) {
    make(0, true);
    card->setFixedHeight(30);
    // Lays the card out at once; otherwise the new size would wait for the event loop and the
    // height read next would be the old one.
    card->layout()->activate();
    EXPECT_GE(editor->height(), 60);
    // setFixedHeight pinned both limits to 30, so both have to be released before the card can
    // grow to 200.
    card->setMinimumHeight(0);
    card->setMaximumHeight(QWIDGETSIZE_MAX);
    card->resize(300, 200);
    card->layout()->activate();
    // The card's layout has no margins, so the editor gets its full height.
    EXPECT_EQ(editor->height(), 200);
    for (int i = 0; i < 40; ++i)
        editor->appendPlainText(QStringLiteral("a line of the song"));
    EXPECT_GT(editor->verticalScrollBar()->maximum(), 0);
    // The rounded surface behind the text, inside its corners.
    const QImage image = editor->grab().toImage();
    EXPECT_EQ(image.pixelColor(4, 100), Color::surface());
    // The corner pixel lies outside the rounding, so the surface colour must not reach it.
    EXPECT_NE(image.pixelColor(0, 0), Color::surface());
    ThemeTone::shared().setNeutral(true);
    EXPECT_EQ(editor->grab().toImage().pixelColor(4, 100), QColor(24, 24, 24));
    // The tone has to reach the palette as well as the painted surface, or the text would keep its
    // old colour.
    EXPECT_EQ(editor->palette().color(QPalette::Text), QColor(236, 236, 236));
}

TEST_F(GrowingEditor, AnEmptyGrowingFormShowsWhereToTypeUntilTheFirstKey) {
    make(0);
    // A known colour behind the editor: wherever the middle pixel equals it, nothing is drawn
    // there.
    const QColor ground(5, 17, 5);
    card->setStyleSheet(QStringLiteral("background: rgb(5, 17, 5);"));
    card->resize(300, 200);
    const auto middle = [this] {
        // Worked out on each call, because the editor grows from one line to two with the first
        // letter and its middle moves.
        const QPoint at =
            editor->mapTo(card.get(), QPoint(editor->width() / 2, editor->height() / 2));
        return card->grab().toImage().pixelColor(at);
    };
    EXPECT_NE(middle(), ground);
    QTest::keyClicks(editor, QStringLiteral("x"));
    // The typed letter stands at the start of the line, far from the middle, so only the hint
    // could have coloured this pixel.
    EXPECT_EQ(middle(), ground);
    QTest::keyClick(editor, Qt::Key_Backspace);
    // The hint depends on the text being empty, not on whether anything was ever typed.
    EXPECT_NE(middle(), ground);
}

TEST_F(GrowingEditor, Pictures) {
    make(0);
    editor->setPlainText(QStringLiteral("The harbour lights are low\nand every boat is home"));
    card->resize(300, card->sizeHint().height());
    savePicture(card.get(), "growing-text-editor.png");
    make(0, true);
    // The filling form takes its height from the card, so the picture needs a chosen one; the
    // growing form above uses the size hint.
    card->resize(300, 140);
    editor->setPlainText(QStringLiteral("[Verse]\nThe harbour lights are low\n"));
    savePicture(card.get(), "growing-text-editor-filling.png");
}

}  // namespace
}  // namespace cadrillo
