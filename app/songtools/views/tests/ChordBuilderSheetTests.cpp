// The chord builder as a user works it: clicks on the fretboard, the found names, the name
// field, Save and Cancel, and what Save hands back.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/songtools/FretboardLayout.h"
#include "app/songtools/views/ChordBuilderSheet.h"
#include "app/songtools/views/FretboardView.h"
#include "app/songtools/views/tests/ToolsFixture.h"

namespace cadrillo {
namespace {

using F = std::optional<int>;

// Drives one sheet at a time. What Save hands back is appended to saved, which no call clears, so
// a test that calls make again counts its saves on top of the earlier ones.
class Builder : public testsupport::ToolsTest {
  protected:
    struct Saved {
        std::string name;
        std::optional<ChordShape> shape;
    };
    // An empty name also turns automatic naming on, through the last constructor argument. A name
    // of spaces is not empty, so it leaves it off.
    void make(const std::string& name, int capo = 0,
              std::optional<std::vector<std::optional<int>>> frets = std::nullopt) {
        sheet = std::make_unique<ChordBuilderSheet>(
            [this](const std::string& saved, const std::optional<ChordShape>& shape) {
                this->saved.push_back({saved, shape});
            },
            ChordBuilder(Tuning::standard(), capo, frets), name, name.empty());
        sheet->show();
    }
    // A click on the string's open mark (fret 0) or on one of its frets.
    void click(int string, int fret) {
        FretboardView* board = sheet->fretboard();
        for (const FretboardLayout::Row& row : board->layout().rows)
            if (row.string == string) {
                // The cells start at fret 1, so fret 3 is cells[2]; the open mark has a box of its
                // own.
                const QRectF box =
                    fret == 0 ? row.markBox : row.cells[static_cast<std::size_t>(fret - 1)];
                QTest::mouseClick(board, Qt::LeftButton, {}, box.center().toPoint());
                return;
            }
        ADD_FAILURE() << "no string " << string;
    }
    // Index 0 is the lowest string. An empty entry is skipped rather than clicked, and a 0 clicks
    // the mark, which switches between open and muted, so the frets come out as written only on a
    // board that starts muted.
    void place(const std::vector<std::optional<int>>& frets) {
        for (std::size_t string = 0; string < frets.size(); ++string)
            if (frets[string]) click(static_cast<int>(string), *frets[string]);
    }
    QStringList names() const {
        QStringList list;
        for (QPushButton* button : sheet->nameButtons())
            list << button->text();
        return list;
    }
    // Selecting everything first makes the typed text replace the old. An empty text has no keys
    // to press, so Backspace deletes the selection instead.
    void typeName(const QString& text) {
        QLineEdit* field = sheet->nameField();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }

    std::unique_ptr<ChordBuilderSheet> sheet;
    std::vector<Saved> saved;
};

TEST_F(Builder, AnEmptyNameFollowsTheFretsUntilANameIsChosen) {
    make("");
    // The frets sound A E A C E, the notes of A minor.
    place({F(), 0, 2, 2, 1, 0});
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Am"));
    ASSERT_FALSE(names().isEmpty());
    EXPECT_EQ(names().front(), QStringLiteral("Am"));
    EXPECT_TRUE(sheet->nameButtons().front()->font().bold());
    EXPECT_LE(names().size(), 6);

    // Emptying the field turns automatic naming back on, at the next fret change.
    typeName(QStringLiteral("Mine"));
    click(5, 3);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Mine"));
    typeName({});
    EXPECT_EQ(sheet->nameField()->text(), QString());
    // The second click on the placed fret lets it go, which leaves the string muted rather than
    // open. It is a fret change all the same, and that is what fills the emptied field.
    click(5, 3);
    EXPECT_EQ(sheet->nameField()->text(), names().front());

    // A clicked name stops it.
    ASSERT_GE(names().size(), 2);
    // Copied before the next clicks, since the list of found names can change with the frets.
    const QString second = names()[1];
    QTest::mouseClick(sheet->nameButtons()[1], Qt::LeftButton);
    EXPECT_EQ(sheet->nameField()->text(), second);
    // Fret 1 is already placed on this string, so the click takes the dot away and the chord
    // changes under the chosen name.
    click(4, 1);
    EXPECT_EQ(sheet->nameField()->text(), second);
}

TEST_F(Builder, AGivenNameNeverFollowsTheFrets) {
    make("Em7");
    EXPECT_FALSE(sheet->autoName());
    place({0, 2, 0, 0, 0, 0});
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Em7"));
}

// The notes run from the lowest string up, and repeated ones are kept: frets 0, 2 and 0 on strings
// 0, 2 and 5 are three Es, so E and R each appear three times. A single pitch, in one octave or
// several, gives no names, and the note stands in their place.
TEST_F(Builder, TheNotesIntervalsAndNamesRowsSayWhatSounds) {
    struct Case {
        std::vector<std::optional<int>> frets;
        QString notes;
        QString intervals;
        QString note;  // instead of names
    };
    const Case cases[] = {
        {{F(), F(), F(), F(), F(), F()}, "—", "—", "Place notes to see names"},
        {{F(), 0, F(), F(), F(), F()}, "A", "R", "No name found — type your own"},
        {{0, F(), 2, F(), F(), 0}, "E  E  E", "R  R  R", "No name found — type your own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes.toStdString());
        // The name "x" keeps automatic naming off, and each case gets a fresh sheet that starts
        // from its frets instead of from clicks.
        make("x", 0, c.frets);
        EXPECT_EQ(sheet->notesLabel()->text(), c.notes);
        EXPECT_EQ(sheet->intervalsLabel()->text(), c.intervals);
        EXPECT_TRUE(names().isEmpty());
        // isVisibleTo asks whether the label would show along with the sheet, so the answer
        // doesn't depend on the sheet's own window.
        EXPECT_TRUE(sheet->namesNote()->isVisibleTo(sheet.get()));
        EXPECT_EQ(sheet->namesNote()->text(), c.note);
    }
}

TEST_F(Builder, TheCapoLineNamesTheCapoFret) {
    make("G", 0);
    EXPECT_FALSE(sheet->capoNote()->isVisibleTo(sheet.get()));
    make("G", 3);
    EXPECT_TRUE(sheet->capoNote()->isVisibleTo(sheet.get()));
    EXPECT_EQ(sheet->capoNote()->text(),
              QStringLiteral(
                  "Names are what you hear with the capo on fret 3; frets count from the capo."));
}

// Three sheets run through one saved list: the first saves a name alone, the second a name and a
// shape, and the third is cancelled. The expected sizes 1, 2 and 2 therefore depend on this order.
TEST_F(Builder, SaveHandsBackTheTrimmedNameAndAShapeOnlyWhenTheFretsMoved) {
    make("  ", 0, std::vector<std::optional<int>>{F(), 3, 2, 0, 1, 0});
    // A name of spaces counts as empty once trimmed, so Save is disabled and Return in the field
    // saves nothing.
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_TRUE(saved.empty());

    typeName(QStringLiteral("  C  "));
    // There and back again ends where it started: no shape.
    click(5, 3);
    click(5, 3);
    // The string went from open to fret 3 and then to muted, so it takes a click on the mark to
    // bring back the 0 it started with.
    click(5, 0);
    EXPECT_EQ(sheet->builder().frets.back(), 0);
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "C");
    EXPECT_EQ(saved[0].shape, std::nullopt);
    EXPECT_FALSE(sheet->isVisible());

    make("C", 0, std::vector<std::optional<int>>{F(), 3, 2, 0, 1, 0});
    click(5, 3);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_EQ(saved.size(), 2u);
    // Only the last string moved, from 0 to 3, but the shape holds all six strings.
    EXPECT_EQ(saved[1].shape, (ChordShape{{F(), 3, 2, 0, 1, 3}}));

    make("C");
    // Moves a fret first, so that Escape has a change to drop.
    click(0, 3);
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(Builder, Picture) {
    make("", 2);
    // With the capo on fret 2 these A minor frets sound B F# B D F#, which is B minor.
    place({F(), 0, 2, 2, 1, 0});
    sheet->resize(sheet->sizeHint());
    savePicture(sheet.get(), "chord-builder.png");
}

}  // namespace
}  // namespace cadrillo
