// The chord shapes card as a user works it: typing chords, the builder, drags, the cell
// menu, the tuning popover and failed writes, with the file read back after each step.

#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "app/kit/Stepper.h"
#include "app/song/views/ChordShapesView.h"
#include "app/song/views/CorkboardView.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "app/songtools/views/ChordBuilderSheet.h"
#include "app/songtools/views/FretboardView.h"
#include "app/songtools/views/TuningPopover.h"
#include "app/window/SectionHeader.h"
#include "core/theory/ChordShape.h"
#include "core/theory/ChordSymbol.h"

using namespace cadrillo;
using testsupport::SongPageTest;
using testsupport::stampOf;
using testsupport::WriteBlocker;

namespace {

// Two chords with shapes and one without. Frets stand in the order of the tuning line, low E
// first, and x is a muted string, so Am leaves the low E silent.
const std::string threeChords =
    "Tuning: E A D G B E\n"
    "Capo: 0\n"
    "\n"
    "- G: 3 2 0 0 0 3\n"
    "- Am: x 0 2 2 1 0\n"
    "- Dsus\n";

// Works the card through its widgets and reads the file back through stored() and storedNames(). A
// test calls open first, since that sets the card the helpers use. The helpers let the widgets
// settle after each action, because cells and sheets are looked up again afterwards.
class ChordShapes : public SongPageTest {
  protected:
    void SetUp() override {
        SongPageTest::SetUp();
        changeStored([](SongMeta& meta) { meta.sectionOrder = {"chordShapes", "lyrics"}; });
    }
    // With no text the file is left as it is, while an empty string writes an empty file. A
    // missing card throws because an ASSERT can't be used in a function that returns a value; the
    // exception still fails the test.
    ChordShapesView& open(const std::optional<std::string>& text) {
        if (text) writeFile(file(), *text);
        SongView& view = openPage();
        card = qobject_cast<ChordShapesView*>(view.card("chordShapes"));
        if (!card) throw std::runtime_error("no chord shapes card");
        return *card;
    }
    fs::path file() const { return songFolder / "chord-shapes.md"; }
    ChordShapesDocument stored() const { return ChordShapesDocument::parse(readFile(file())); }
    std::vector<std::string> storedNames() const {
        std::vector<std::string> names;
        for (const auto& entry : stored().entries())
            names.push_back(entry.name);
        return names;
    }
    // Types after whatever the field holds, then presses Return. Clear the field first if an
    // earlier name was refused, because its text stays there.
    void type(const QString& text) {
        QLineEdit* field = card->nameField();
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        settleWidgets();
    }
    // The index is a place in the grid and not a chord, so after a move the same index gives
    // another chord. An index past the end throws.
    ChordShapeCell* cell(std::size_t index) const { return card->cells().at(index); }
    // The builder the click on a cell opened.
    ChordBuilderSheet* openBuilder(std::size_t index) {
        QTest::mouseClick(cell(index), Qt::LeftButton);
        settleWidgets();
        return card->builderSheet();
    }
    // Sends the drag events straight to the cell, with no real drag and its own event loop. The
    // enter event comes first, as it does in a real drag. Both events are handled before sendEvent
    // returns, so the data can live on the stack.
    void drop(ChordShapeCell* target, const QString& text) {
        QMimeData data;
        data.setText(text);
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        settleWidgets();
    }
    QAction* menuItem(const UUID& id, const QString& text) {
        // Only the newest menu is kept, so an action is good until the next call. The pointer
        // turns null if the card has deleted the menu already, and deleting null does nothing.
        delete menu;
        menu = card->makeCellMenu(id);
        for (QAction* action : menu->actions())
            if (action->text() == text) return action;
        throw std::runtime_error("no menu item " + text.toStdString());
    }

    ChordShapesView* card = nullptr;
    // The card owns its menus.
    QPointer<QMenu> menu;
};

TEST_F(ChordShapes, AnEmptyFileShowsTheTemplateAndTheFirstChordWritesItsLines) {
    open("");
    EXPECT_EQ(card->tuningButton()->text(), QString::fromStdString(tuningAndCapoCaption(
                                                ChordShapesDocument::templateDocument(), true)));
    // Asks whether the grid would show if the card did, so the answer doesn't hang on the window
    // being on screen.
    EXPECT_FALSE(card->grid()->isVisibleTo(card));

    // A blank name writes nothing, not even the template's lines, and it stays in the field.
    type(QStringLiteral("   "));
    EXPECT_EQ(readFile(file()), "");
    EXPECT_EQ(card->nameField()->text(), QStringLiteral("   "));

    card->nameField()->clear();
    type(QStringLiteral("  Em7  "));
    // The first chord brings the template's tuning and capo lines into the file with it. The name
    // loses the spaces around it and gets the library's shape.
    EXPECT_EQ(readFile(file()),
              ChordShapesDocument::templateDocument().text() +
                  "- Em7: " + ChordShapeLibrary::shape("Em7", Tuning::standard())->text() + "\n");
    EXPECT_EQ(card->nameField()->text(), QString());
    EXPECT_TRUE(card->grid()->isVisibleTo(card));
    ASSERT_EQ(card->cells().size(), 1u);
}

TEST_F(ChordShapes, ATypedChordGetsTheShapeToFingerOnlyInStandardTuning) {
    // The last member is the shape expected in the file, or none when the chord should be stored
    // by name alone.
    struct Case {
        std::string tuningLine;
        int capo;
        std::string typed;
        std::optional<ChordShape> shape;
    };
    const auto libraryShape = [](const char* name) {
        return ChordShapeLibrary::shape(*ChordSymbol::parse(name));
    };
    // The shape is the one to finger, not the one that sounds: with the capo on 2, E is two
    // semitones above D, so the D shape is expected. The third case has another tuning and the
    // fourth a name that isn't a chord; both are stored without a shape.
    const Case cases[] = {
        {"E A D G B E", 0, "G", libraryShape("G")},
        {"E A D G B E", 2, "E", libraryShape("D")},
        {"D A D G A D", 0, "G", std::nullopt},
        {"E A D G B E", 0, "Zz", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + " at capo " + std::to_string(c.capo) + " in " + c.tuningLine);
        ASSERT_TRUE(!c.shape || c.shape->frets.size() == 6);
        // The file is written anew for each case, so the typed chord is the only entry.
        open("Tuning: " + c.tuningLine + "\nCapo: " + std::to_string(c.capo) + "\n");
        type(QString::fromStdString(c.typed));
        const auto entries = stored().entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, c.typed);
        EXPECT_EQ(entries[0].shape, c.shape);
    }
}

TEST_F(ChordShapes, TheBuilderRemovesAShapeWhenAllIsMutedAndKeepsItWhenUntouched) {
    open(threeChords);
    ChordBuilderSheet* sheet = openBuilder(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("G"));
    // Saving without a change has to leave the file the same to the byte and close the sheet.
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    settleWidgets();
    EXPECT_EQ(readFile(file()), threeChords);
    EXPECT_EQ(card->builderSheet(), nullptr);

    sheet = openBuilder(0);
    // An open mark mutes an open string and opens a fretted one.
    for (int string = 0; string < 6; ++string) {
        // For the G shape 3 2 0 0 0 3, string 0 goes from fret 3 to open with the first press and
        // needs the second to be muted. String 2 is open, so the first press mutes it and the
        // second is skipped.
        sheet->fretboard()->press(string, 0);
        if (sheet->builder().frets[static_cast<std::size_t>(string)])
            sheet->fretboard()->press(string, 0);
    }
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    settleWidgets();
    // Six muted strings are stored as no shape at all. The entry keeps its name and its place.
    EXPECT_EQ(stored().entries()[0].shape, std::nullopt);
    EXPECT_EQ(stored().entries()[0].name, "G");
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"G", "Am", "Dsus"}));
}

TEST_F(ChordShapes, TheBuilderFromTheTypedNameAddsAChordAndEmptiesTheField) {
    open(threeChords);
    QTest::mouseClick(card->builderButton(), Qt::LeftButton);
    settleWidgets();
    ChordBuilderSheet* sheet = card->builderSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->autoName());
    // Strings count from 0 at the low E, which isn't pressed and so stays muted. The five presses
    // give x 0 2 2 1 0, and the name follows the frets because autoName is on.
    sheet->fretboard()->press(1, 0);
    sheet->fretboard()->press(2, 2);
    sheet->fretboard()->press(3, 2);
    sheet->fretboard()->press(4, 1);
    sheet->fretboard()->press(5, 0);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Am"));
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    settleWidgets();
    const auto entries = stored().entries();
    // The file had an Am already. The new one is added at the end beside it, so two entries may
    // share a name.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[3].name, "Am");
    EXPECT_EQ(entries[3].shape, ChordShape::parse("x 0 2 2 1 0"));
}

TEST_F(ChordShapes, AChordDroppedOnAnotherLandsBeforeItAndStrayDropsWriteNothing) {
    open(threeChords);
    // A drag carries the entry's id as text. The ids are read here, before a drop changes which
    // chord each cell shows.
    const QString dsus = QString::fromStdString(cell(2)->entryID().text());
    const QString g = QString::fromStdString(cell(0)->entryID().text());
    const auto before = stampOf(file());
    // Three drops that must not touch the file: a chord on itself, text that is no id, and a
    // well-formed id that no entry has.
    drop(cell(0), g);
    drop(cell(1), QStringLiteral("some text from elsewhere"));
    drop(cell(1), QString::fromStdString(UUID::random().text()));
    EXPECT_EQ(stampOf(file()), before);

    drop(cell(0), dsus);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Dsus", "G", "Am"}));
    EXPECT_EQ(card->cells()[0]->text(), QStringLiteral("Dsus"));
}

TEST_F(ChordShapes, TheCellMenuMovesChordsOnePlace) {
    open(threeChords);
    // Entries are followed by id, because the cells' places change with each move.
    const UUID first = cell(0)->entryID();
    const UUID middle = cell(1)->entryID();
    const UUID last = cell(2)->entryID();
    // The first chord can't go further left nor the last further right, so those items are
    // disabled.
    EXPECT_FALSE(menuItem(first, QStringLiteral("Move Left"))->isEnabled());
    EXPECT_TRUE(menuItem(first, QStringLiteral("Move Right"))->isEnabled());
    EXPECT_FALSE(menuItem(last, QStringLiteral("Move Right"))->isEnabled());

    menuItem(middle, QStringLiteral("Move Right"))->trigger();
    settleWidgets();
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"G", "Dsus", "Am"}));
    // Cell 2 is looked up again and is now Am, which the step before moved there; moving it left
    // restores the first order.
    menuItem(cell(2)->entryID(), QStringLiteral("Move Left"))->trigger();
    settleWidgets();
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"G", "Am", "Dsus"}));
    menuItem(cell(0)->entryID(), QStringLiteral("Delete Chord"))->trigger();
    settleWidgets();
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Am", "Dsus"}));
}

TEST_F(ChordShapes, OnlyTuningAndCapoChangesRaiseTheRevision) {
    open(threeChords);
    const auto revision = models->texts.chordShapesRevision();
    // Adding a chord and moving one both write the file but leave the revision alone. Afterwards
    // the order is Am, G, Dsus, Riff.
    type(QStringLiteral("Riff"));
    menuItem(cell(0)->entryID(), QStringLiteral("Move Right"))->trigger();
    settleWidgets();
    EXPECT_EQ(models->texts.chordShapesRevision(), revision);

    QTest::mouseClick(card->tuningButton(), Qt::LeftButton);
    settleWidgets();
    TuningPopover* popover = card->tuningPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isVisible());
    QTest::mouseClick(popover->capoStepper()->plus(), Qt::LeftButton);
    QTest::mouseClick(popover->capoStepper()->plus(), Qt::LeftButton);
    settleWidgets();
    // Each click on the stepper is a change of its own, so two clicks raise the revision twice.
    EXPECT_EQ(models->texts.chordShapesRevision(), revision + 2);
    EXPECT_EQ(stored().capo, 2);
    // The chord names follow the sound; the shapes and other names stay.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Bm", "A", "Esus4", "Riff"}));
    // The first entry was Am. With the capo on 2 the same fingering sounds two semitones higher,
    // so its name became Bm while its frets stayed. In the same way G became A and Dsus became
    // Esus4; Riff is no chord and can't be shifted.
    EXPECT_EQ(stored().entries()[0].shape, ChordShape::parse("x 0 2 2 1 0"));
    EXPECT_EQ(card->tuningButton()->text(),
              QString::fromStdString(tuningAndCapoCaption(stored(), true)));

    // The same capo again still writes and raises, renaming nothing.
    const auto stamp = stampOf(file());
    const auto raised = models->texts.chordShapesRevision();
    // Called directly because a click on the stepper would change the number. The shift is counted
    // from the old capo to the new, here 2 to 2, so the names stay.
    card->card().changeCapo(2);
    settleWidgets();
    EXPECT_NE(stampOf(file()), stamp);
    EXPECT_EQ(models->texts.chordShapesRevision(), raised + 1);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Bm", "A", "Esus4", "Riff"}));
}

TEST_F(ChordShapes, ATuningRequestOpensThePopoverOnlyForThisSong) {
    open(threeChords);
    const UUID other = UUID::random();
    models->selection.setTuningRequest(other);
    settleWidgets();
    // A request for another song is left standing and not cleared, so that song's card can still
    // answer it.
    EXPECT_EQ(models->selection.tuningRequest(), other);
    EXPECT_EQ(card->tuningPopover(), nullptr);

    models->selection.setTuningRequest(songID);
    settleWidgets();
    // This song's request is cleared once taken, so it opens the popover only once.
    EXPECT_EQ(models->selection.tuningRequest(), std::nullopt);
    ASSERT_NE(card->tuningPopover(), nullptr);
    EXPECT_TRUE(card->tuningPopover()->isVisible());
}

TEST_F(ChordShapes, AChordWhoseWriteFailedStaysAndIsWrittenLater) {
    open(threeChords);
    {
        // Writes to the file fail until mend() is called. The inner block ends this blocker before
        // the second one is made for the same file.
        WriteBlocker blocker(songFolder, file());
        type(QStringLiteral("Em"));
        EXPECT_TRUE(model->errorMessage().has_value());
        // The chord stays on the card although it isn't in the file, so the user doesn't lose it.
        ASSERT_EQ(card->cells().size(), 4u);
        EXPECT_TRUE(card->card().writeFailed());
        blocker.mend();
        // Being able to write again doesn't write the chord by itself; it takes a reload or
        // another edit.
        EXPECT_EQ(readFile(file()), threeChords);
        // A reload that finds the file as it was writes the chord.
        models->texts.bumpRefreshToken();
        settleWidgets();
        EXPECT_EQ(storedNames(), (std::vector<std::string>{"G", "Am", "Dsus", "Em"}));
    }
    const std::string withEm = readFile(file());
    WriteBlocker blocker(songFolder, file());
    type(QStringLiteral("C"));
    EXPECT_EQ(card->cells().size(), 5u);
    blocker.mend();
    EXPECT_EQ(readFile(file()), withEm);
    // The next chord brings the held one with it.
    type(QStringLiteral("D"));
    // The held C goes in before D, in the order they were typed.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"G", "Am", "Dsus", "Em", "C", "D"}));
}

TEST_F(ChordShapes, CellsShowTheirDiagramOnlyWhenTheShapeFitsTheTuning) {
    open(threeChords);
    EXPECT_TRUE(cell(0)->showsDiagram());
    EXPECT_EQ(cell(2)->placeholderLines(), (QStringList{"Dsus", "Plot it"}));
    // Seven strings against shapes of six frets: the diagram goes, but the shape stays in the
    // entry, so going back to standard tuning shows it again.
    card->card().changeTuning(*Tuning::parse("B E A D G B E"));
    settleWidgets();
    EXPECT_FALSE(cell(0)->showsDiagram());
    // The third line appears only for a chord that has a shape which doesn't fit. Dsus has no
    // shape and shows two lines.
    EXPECT_EQ(cell(0)->placeholderLines(),
              (QStringList{"G", "Plot it", "Shape doesn't fit this tuning"}));
    card->card().changeTuning(Tuning::standard());
    settleWidgets();
    EXPECT_TRUE(cell(0)->showsDiagram());

    int clicks = 0;
    // One click of the mouse must give one clicked signal, since that signal is what opens the
    // builder.
    QObject::connect(cell(2), &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QTest::mouseClick(cell(2), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    savePicture(card, "chord-shapes-card.png");
}

// However many chords the file holds, each is drawn inside the card: on the page's rail,
// in one column and on the corkboard, whether it was in the file or typed.
TEST_F(ChordShapes, EveryChordIsDrawnInsideTheCardOnThePageAndTheCorkboard) {
    const std::string fourChords = threeChords + "- C: x 3 2 0 1 0\n";
    const std::string sixChords = fourChords + "- Em: 0 2 2 0 0 0\n- D\n";
    // The card member is read when this is called, so it follows the page opened last. The frame
    // has to be an ancestor of the cells for mapTo to work. Besides lying inside the frame, a cell
    // must have a visible region, which is empty if a widget in between clips it away.
    const auto allDrawn = [this](QWidget* frame, std::size_t count) {
        ASSERT_EQ(card->cells().size(), count);
        const QRect inside = frame->rect();
        for (std::size_t i = 0; i < count; ++i) {
            ChordShapeCell* shown = cell(i);
            SCOPED_TRACE(shown->text().toStdString());
            EXPECT_TRUE(shown->isVisible());
            const QRect at(shown->mapTo(frame, QPoint(0, 0)), shown->size());
            EXPECT_TRUE(inside.contains(at))
                << "drawn at y " << at.y() << " of " << inside.height();
            EXPECT_FALSE(shown->visibleRegion().isEmpty());
        }
    };
    // The rail holds four a row: the fifth starts the second; the column holds more.
    struct Case {
        const char* name;
        int width;
        std::string text;
        std::size_t count;
    };
    // The rail starts with one full row of 4, so the typed chord begins a second row and the card
    // has to grow; the builder's chord makes 6. The column goes from 8 to 9 and then 10.
    for (const Case& c :
         {Case{"rail", 1300, fourChords, 4}, Case{"column", 800, sixChords + "- A7\n- E\n", 8}}) {
        SCOPED_TRACE(c.name);
        writeFile(file(), c.text);
        openPage(c.width, 1400);
        settleWidgets();
        // openPage builds another page, so the card from the pass before can't be used any longer.
        card = qobject_cast<ChordShapesView*>(page().card("chordShapes"));
        ASSERT_TRUE(card);
        allDrawn(card, c.count);
        type(QStringLiteral("F"));
        allDrawn(card, c.count + 1);
        // One more from the chord builder.
        card->builderButton()->click();
        settleWidgets();
        ASSERT_TRUE(card->builderSheet());
        card->builderSheet()->nameField()->setText(QStringLiteral("Bm"));
        card->builderSheet()->saveButton()->click();
        settleWidgets();
        EXPECT_EQ(stored().entries().size(), c.count + 2);
        allDrawn(card, c.count + 2);
        savePicture(window.get(), std::string("chord-shapes-more-") + c.name + ".png");
    }

    writeFile(file(), sixChords);
    // Turned on before the page opens, so that the page is built with the corkboard.
    models->corkboard.setCorkboardOn(true, songID);
    openPage(1300, 1200);
    settleWidgets();
    card = qobject_cast<ChordShapesView*>(page().card("chordShapes"));
    ASSERT_TRUE(card);
    QWidget* holder = page().corkboard()->card("chordShapes");
    ASSERT_TRUE(holder);
    // The card's content scrolls within the card when the card is shorter than it.
    auto* scroll = qobject_cast<QScrollArea*>(card->parentWidget()->parentWidget());
    // A scroll area puts its content inside its viewport, so the area is two parents up from the
    // card.
    ASSERT_TRUE(scroll);
    ASSERT_EQ(card->cells().size(), 6u);
    for (ChordShapeCell* shown : card->cells()) {
        // Not all six cells need to be in view at once, so each is scrolled to before it is
        // checked.
        scroll->ensureWidgetVisible(shown, 0, 0);
        const QRect at(shown->mapTo(scroll->viewport(), QPoint(0, 0)), shown->size());
        EXPECT_TRUE(scroll->viewport()->rect().intersects(at)) << shown->text().toStdString();
        // A cell may not reach below the card's own bottom edge, as it would if the card were laid
        // out for fewer rows than it has.
        EXPECT_LE(at.bottom(), card->mapTo(scroll->viewport(), QPoint(0, card->height())).y());
    }
    savePicture(window.get(), "chord-shapes-six-corkboard.png");
}

// On the 340-point rail the header's controls go under the title rather than cutting the
// tuning's caption down to its middle ("ard tuning · Nc").
TEST_F(ChordShapes, TheTuningCaptionIsShownWholeOnTheRail) {
    // As in the test above, the wide window puts the card on the rail and the narrow one in the
    // single column.
    for (const int width : {1300, 800}) {
        SCOPED_TRACE(width);
        writeFile(file(), threeChords);
        openPage(width, 1200);
        settleWidgets();
        card = qobject_cast<ChordShapesView*>(page().card("chordShapes"));
        ASSERT_TRUE(card);
        QToolButton* tuning = card->tuningButton();
        EXPECT_EQ(tuning->text(), QString::fromUtf8("Standard tuning · No capo"));
        // A button narrower than its size hint has to cut its text, even though text() still
        // returns the whole caption.
        EXPECT_GE(tuning->width(), tuning->sizeHint().width());
        const QRect at(tuning->mapTo(card, QPoint(0, 0)), tuning->size());
        EXPECT_TRUE(card->rect().contains(at));
        const auto* header = card->findChild<SectionHeader*>();
        ASSERT_TRUE(header);
        EXPECT_LE(header->width(), card->width());
        savePicture(card, "chord-shapes-header-" + std::to_string(width) + ".png");
    }
}

// The caption goes down from the sounding chord by the capo: G less 3 semitones is E, and E less 2
// is D. With no capo the two are the same, and a name that is no chord can't be shifted, so
// neither has a caption.
TEST(ChordShapeCellCaption, NamesTheFingeredShapeUnderACapo) {
    EXPECT_EQ(ChordShapeCell::caption("G", 3), QStringLiteral("E shape"));
    EXPECT_EQ(ChordShapeCell::caption("E", 2), QStringLiteral("D shape"));
    EXPECT_EQ(ChordShapeCell::caption("G", 0), std::nullopt);
    EXPECT_EQ(ChordShapeCell::caption("Riff", 3), std::nullopt);
}

}  // namespace
