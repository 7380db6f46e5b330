// The take rows and their menu over the application's models and a real library: what the
// rows show, what the menu offers, and what its actions store in "song.json".

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>

#include <fstream>

#include "app/library/LibrarySelection.h"
#include "app/library/LibraryTexts.h"
#include "app/library/SidebarItem.h"
#include "app/parts/PartNoteJobs.h"
#include "app/parts/PartsModel.h"
#include "app/shell/MainWindow.h"
#include "app/song/views/SongView.h"
#include "app/song/views/TakeRowMenu.h"
#include "app/takes/views/WaveformView.h"
#include "app/testing/Pictures.h"
#include "app/testing/TakesCardFixture.h"
#include "app/testing/TakesFixture.h"
#include "core/model/CorkboardLayout.h"

namespace cadrillo {
namespace {

using testsupport::TakesCardTest;

// Checks the tempo rules of a take row first as plain functions, on hand-made songs and analyses,
// and then the rows themselves inside a takes card or the main window. The widget tests add takes
// to a real song folder, open the card, act on a row or its menu, pump the event loop and read the
// record or files back. Rows are looked up again by title after a change, because a reload can
// build them anew. The analysis made here carries a one-second waveform and a tempo guess with the
// alternatives derived from that same tempo.
TakeAnalysis analysedAt(double bpm) {
    TakeAnalysis analysis;
    analysis.waveform.duration = Seconds{1};
    TempoEstimate estimate;
    estimate.bpm = MeterTempo(bpm);
    estimate.confidence = 0.5;
    estimate.alternatives = tempoAlternatives(MeterTempo(bpm));
    analysis.tempo = estimate;
    return analysis;
}

TEST(TakeRowTempo, OffersTheTakesTempoUnlessTheSongHasItAndFoldsTheGuess) {
    SongMeta at120;
    at120.bpm = MeterBPM(120);
    SongMeta without;
    Take own;
    own.bpm = MeterBPM(96);
    Take guessed;
    using TakeRowMenu::tempoToOffer;
    // The take's own 96 wins over the analysed 150, and is offered because the song has 120.
    EXPECT_EQ(tempoToOffer(own, at120, analysedAt(150)), 96);
    EXPECT_EQ(tempoToOffer(own, without, std::nullopt), 96);
    Take same = own;
    same.bpm = MeterBPM(120);
    // Nothing is offered when the take's tempo is the one the song already has.
    EXPECT_EQ(tempoToOffer(same, at120, std::nullopt), std::nullopt);
    // 60.2 doubles to 120.4, which rounds to the song's 120, so there is nothing new to offer.
    EXPECT_EQ(tempoToOffer(guessed, at120, analysedAt(60.2)), std::nullopt)
        << "60 folds to the song's 120";
    // 61 doubles to 122, close to the song's 120 but not equal, so the folded value is offered.
    // Without a song tempo, as in the next check, there is nothing to fold towards and 61 stays.
    EXPECT_EQ(tempoToOffer(guessed, at120, analysedAt(61)), 122);
    EXPECT_EQ(tempoToOffer(guessed, without, analysedAt(61)), 61);
    EXPECT_EQ(tempoToOffer(guessed, at120, std::nullopt), std::nullopt);

    // A tempo of the take's own shows plainly, while a guess gets the sign for "about" and a word
    // on its steadiness. With neither there is no text at all.
    EXPECT_EQ(TakeRow::tempoText(own, at120, analysedAt(150)), "96 BPM");
    EXPECT_EQ(TakeRow::tempoText(guessed, at120, analysedAt(60.2)),
              QString::fromUtf8("≈ 120 BPM (steady)"));
    EXPECT_EQ(TakeRow::tempoText(guessed, without, std::nullopt), std::nullopt);

    // A waltz heard at its dotted level folds onto the song's tempo in 3/4, not in 4/4.
    SongMeta waltz = at120;
    waltz.bpm = MeterBPM(118);
    waltz.timeSignature = {3, 4};
    // One and a half times 78.7 is 118.05, which rounds to the song's 118. That step is taken in
    // 3/4 only; in 4/4 the same guess stays unfolded and shows as 79.
    EXPECT_EQ(TakeRow::tempoText(guessed, waltz, analysedAt(78.7)),
              QString::fromUtf8("≈ 118 BPM (steady)"));
    EXPECT_EQ(tempoToOffer(guessed, waltz, analysedAt(78.7)), std::nullopt);
    SongMeta four = waltz;
    four.timeSignature = {4, 4};
    EXPECT_EQ(TakeRow::tempoText(guessed, four, analysedAt(78.7)),
              QString::fromUtf8("≈ 79 BPM (steady)"));

    // A take with beats counts the beats of its map, however far the song's tempo or none;
    // so does its stem.
    Take beaten = guessed;
    beaten.id = UUID::random();
    // The map clicks at 66 while the analysis hears 132, so the two can be told apart in the text.
    // With the song at 140 the heard 132 would lie nearer, and 66 must still show.
    beaten.beats = BeatMap::fromClick(MeterTempo(66), Seconds(0), Seconds(30));
    SongMeta slow = without;
    slow.takes = {beaten};
    EXPECT_EQ(TakeRow::tempoText(beaten, slow, analysedAt(132)),
              QString::fromUtf8("≈ 66 BPM (steady)"));
    slow.bpm = MeterBPM(140);
    EXPECT_EQ(TakeRow::tempoText(beaten, slow, analysedAt(132)),
              QString::fromUtf8("≈ 66 BPM (steady)"));
    EXPECT_EQ(tempoToOffer(beaten, slow, analysedAt(132)), 66);
    Take stem = guessed;
    stem.id = UUID::random();
    // The stem has no beats of its own. It reaches those of its source through this ID, so the
    // source has to be among the song's takes.
    stem.stemOf = beaten.id;
    slow.takes.push_back(stem);
    EXPECT_EQ(TakeRow::tempoText(stem, slow, analysedAt(132)),
              QString::fromUtf8("≈ 66 BPM (steady)"));
}

TEST(TakeRowTempo, AlternativesLeaveOutTheSongsTempoAndNameDoubleOrHalf) {
    SongMeta at180;
    at180.bpm = MeterBPM(180);
    SongMeta without;
    Take guessed;
    using Alt = TakeRowMenu::Alternative;
    // Without a song tempo the guess stays at 90, and half and double of it, 45 and 180, are the
    // choices.
    EXPECT_EQ(TakeRowMenu::alternativeTempos(guessed, without, analysedAt(90)),
              (std::vector<Alt>{{45, "Use 45 BPM (half time) Instead"},
                                {180, "Use 180 BPM (double time) Instead"}}));
    // Folded onto the song's 180, whose double is out of range.
    EXPECT_EQ(TakeRowMenu::alternativeTempos(guessed, at180, analysedAt(90)),
              (std::vector<Alt>{{90, "Use 90 BPM (half time) Instead"}}));
    SongMeta at100;
    at100.bpm = MeterBPM(100);
    TakeAnalysis offering = analysedAt(90);
    // Puts the song's own 100 among the alternatives by hand. It must be dropped, while 45 and 180
    // keep their names as half and double of the guessed 90.
    offering.tempo->alternatives = {MeterBPM(45), MeterBPM(100), MeterBPM(180)};
    EXPECT_EQ(TakeRowMenu::alternativeTempos(guessed, at100, offering),
              (std::vector<Alt>{{45, "Use 45 BPM (half time) Instead"},
                                {180, "Use 180 BPM (double time) Instead"}}));
    Take own;
    own.bpm = MeterBPM(90);
    // A take with a tempo of its own has no guess to correct, so no alternatives are listed even
    // though an analysis is there.
    EXPECT_TRUE(TakeRowMenu::alternativeTempos(own, without, analysedAt(90)).empty());
}

// Each fact of the row (its parts, tempo and length) shows whole, within the row and over
// no other fact.
void expectFactsWhole(TakeRow& take) {
    // The parts button is used without a check, so the row passed in must belong to a take that
    // has split parts.
    const TakeRowWidgets& shown = take.widgets();
    std::vector<QRect> taken;
    for (QWidget* fact :
         std::initializer_list<QWidget*>{shown.partsButton, shown.tempoLabel, shown.lengthLabel}) {
        SCOPED_TRACE(fact->metaObject()->className());
        const auto* label = qobject_cast<QLabel*>(fact);
        // A label can be laid out narrower than its text and cut it, so the width of the full text
        // is measured. The button's size hint also counts the room around its text.
        const int needed = label ? label->fontMetrics().horizontalAdvance(label->text())
                                 : fact->sizeHint().width();
        EXPECT_GE(fact->width(), needed) << "cut";
        // Brought into the row's own coordinates, since the facts may sit in different parents and
        // their positions could not be compared otherwise.
        const QRect at(fact->mapTo(&take, QPoint()), fact->size());
        EXPECT_TRUE(take.rect().contains(at));
        // Comparing with the earlier facts is enough: each pair is met once, when its second
        // member is reached.
        for (const QRect& other : taken)
            EXPECT_FALSE(other.intersects(at));
        taken.push_back(at);
    }
}

class TakeRowFacts : public TakesCardTest {
  protected:
    // 21 s of clicks at 100 BPM, split into a part: the longest facts a row shows.
    void addSplitTake() {
        const std::string file = "Take 1.wav";
        // Real audio is written, because the row's tempo must come from an analysis of the file
        // and its length from the 21 seconds of sound.
        testsupport::writeFloatWAV(LibraryLayout::takesFolder(songFolder) / file,
                                   {testsupport::clickTrack(100, 21, 22050)}, 22050);
        const Take whole(UUID::random(), file, "Take 1", Date(std::chrono::seconds(900)));
        // The whole take is stored before its part, which names it through stemOf.
        changeSong([&](SongMeta& meta) { meta.takes.push_back(whole); });
        addTake("Take 1 bass", [&](Take& t) {
            t.stemOf = whole.id;
            t.stemPart = StemPart::bass;
        });
    }
    // The row of the take once its tempo shows, among the rows `rows` gives.
    TakeRow* analysedRow(const std::function<std::vector<TakeRow*>()>& rows) {
        TakeRow* take = nullptr;
        // The analysis finishes at its own pace, so this pumps for up to 200 rounds. The row is
        // searched for afresh after each pump, since a pointer from before it may belong to a row
        // that is gone.
        for (int round = 0; round < 200 && !(take && take->widgets().tempoLabel->isVisible());
             ++round) {
            pump();
            take = nullptr;
            for (TakeRow* each : rows())
                if (each->take().title == "Take 1") take = each;
        }
        // Gives null when the rounds run out before the tempo shows, so callers must check the
        // result.
        return take && take->widgets().tempoLabel->isVisible() ? take : nullptr;
    }
};

TEST_F(TakeRowFacts, ARowWithPartsShowsEachFactWholeInACorkboardCard) {
    addSplitTake();
    TakesSection& section = open();
    // As wide as the song's corkboard holds the card at its first size and zoom.
    section.resize(static_cast<int>(CorkboardLayout::defaultSize("takes").width) - 2 * 14, 300);
    TakeRow* take = analysedRow([&] { return section.rows(); });
    ASSERT_TRUE(take);
    const TakeRowWidgets& shown = take->widgets();
    EXPECT_EQ(shown.tempoLabel->text(), QString::fromUtf8("≈ 100 BPM (steady)"));
    EXPECT_EQ(shown.lengthLabel->text(), "0:21");
    testsupport::savePicture(&section, "takes-card-corkboard-width-parts.png");
    expectFactsWhole(*take);

    // Under the waveform here; beside it again where the card has room.
    const auto middle = [&](QWidget* widget) {
        return widget->mapTo(take, widget->rect().center()).y();
    };
    // The top of the tempo label must lie below the bottom edge of the waveform, which shows that
    // the facts have moved to a line of their own.
    EXPECT_GT(shown.tempoLabel->mapTo(take, QPoint()).y(),
              shown.waveform->mapTo(take, shown.waveform->rect().bottomLeft()).y());
    section.resize(1100, 300);
    pump();
    // Side by side means that the vertical centres agree, with two pixels allowed for rounding.
    EXPECT_NEAR(middle(shown.tempoLabel), middle(shown.waveform), 2);
    expectFactsWhole(*take);
}

// On the song page, from the window's smallest width up, the row never cuts a fact: beside
// the waveform where they fit whole, else on a line of their own.
TEST_F(TakeRowFacts, OnTheSongPageARowShowsEachFactWholeAtEveryWidthOfTheWindow) {
    addSplitTake();
    MainWindow& window = app->mainWindow();
    window.resize(MainWindow::minimumWindowWidth, 700);
    window.show();
    models().selection.setSelection(SidebarItem::song(songID));
    pump();
    const auto rows = [&] {
        const QList<TakeRow*> found = window.findChildren<TakeRow*>();
        return std::vector<TakeRow*>(found.begin(), found.end());
    };
    TakeRow* take = analysedRow(rows);
    ASSERT_TRUE(take);
    ASSERT_EQ(take->widgets().tempoLabel->text(), QString::fromUtf8("≈ 100 BPM (steady)"));
    auto* page = window.findChild<SongView*>();
    ASSERT_TRUE(page && page->column());
    page->column()->ensureWidgetVisible(take);
    pump();
    testsupport::savePicture(&window, "song-page-900-take-row.png");
    expectFactsWhole(*take);
    // The smallest width has been checked above, so the steps start 20 beyond it.
    for (int width = MainWindow::minimumWindowWidth + 20; width <= 1700; width += 20) {
        SCOPED_TRACE(width);
        window.resize(width, 700);
        pump();
        // Fetched again at each width, since the pump after a resize may have replaced the row.
        take = analysedRow(rows);
        ASSERT_TRUE(take);
        expectFactsWhole(*take);
        // The picture is taken only if a step lands on exactly 1100, which needs the smallest
        // width to be a multiple of 20 away from it.
        if (width == 1100) {
            page->column()->ensureWidgetVisible(take);
            pump();
            testsupport::savePicture(&window, "song-page-1100-take-row.png");
        }
    }
}

TEST_F(TakesCardTest, TheSongsTempoIsAskedOverAndClampedWhenStored) {
    const Take take = addTake("Take 1", [](Take& t) { t.bpm = MeterBPM(96); });
    changeSong([](SongMeta& meta) { meta.bpm = MeterBPM(120); });
    open();
    TakeRow* r = row("Take 1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->widgets().tempoLabel->text(), "96 BPM");
    EXPECT_EQ(r->widgets().tempoLabel->toolTip(), TakeRow::tempoHelp);
    QMenu* menu = openMenu(r);
    QAction* use = item(menu, "Use 96 BPM as the Song's Tempo");
    ASSERT_TRUE(use);
    // Because the song already has 120, choosing the item only raises the question. The 96 is
    // stored after the button is clicked and the loop pumped.
    use->trigger();
    QMessageBox* question = r->widgets().tempoQuestion;
    ASSERT_TRUE(question);
    EXPECT_EQ(question->informativeText(), "The song is set to 120 BPM.");
    testsupport::savePicture(question, "takes-tempo-question.png");
    QAbstractButton* button = nullptr;
    for (QAbstractButton* b : question->buttons())
        if (b->text() == "Use 96 BPM") button = b;
    ASSERT_TRUE(button);
    button->click();
    pump();
    EXPECT_EQ(stored().bpm, MeterBPM(96));

    // Without a song tempo it is stored at once; beyond the range it is clamped.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases{{15, 20}, {480, 400}};
    for (const auto& [asked, kept] : cases) {
        // Cleared in each round, because the round before stored a tempo, and a different one
        // would then bring up the question.
        changeSong([](SongMeta& meta) { meta.bpm.reset(); });
        open();
        // Called directly, past the menu, to pass tempos outside the range: 15 is kept as 20 and
        // 480 as 400.
        row("Take 1")->useTempo(asked);
        EXPECT_FALSE(row("Take 1")->widgets().tempoQuestion);
        pump();
        EXPECT_EQ(stored().bpm, MeterBPM(kept)) << asked;
    }
    (void)take;
}

TEST_F(TakesCardTest, TurnIntoNotesFollowsThePartsOfATake) {
    const Take whole = addTake("Take 1");
    const auto partOf = [&](StemPart part) {
        // The part is captured by value because it is a parameter that ends when partOf returns.
        // The whole take lives until the end of the test and can be held by reference.
        return [&whole, part](Take& t) {
            t.stemOf = whole.id;
            t.stemPart = part;
        };
    };
    addTake("Take 1 drums", partOf(StemPart::drums));
    addTake("Take 1 bass", partOf(StemPart::bass));
    addTake("Take 1 vocals", partOf(StemPart::vocals));
    const Take lone = addTake("Take 2");
    // Set before the card opens, so that the split starts unfolded and the rows of its parts can
    // be found.
    defaults->setData(TakesSection::openSplitsKey, whole.id.text());
    open();

    const auto notesItem = [&](const std::string& title) {
        return item(openMenu(row(title)), "Turn into Notes");
    };
    // Drums get no notes item at all, and bass gets a plain one. Only a take with parts gets a
    // submenu, which leaves the drums out; Take 2 has no parts and so a plain item.
    EXPECT_FALSE(notesItem("Take 1 drums"));
    ASSERT_TRUE(notesItem("Take 1 bass"));
    EXPECT_FALSE(notesItem("Take 1 bass")->menu());
    ASSERT_TRUE(notesItem("Take 2"));
    EXPECT_FALSE(notesItem("Take 2")->menu());
    QAction* sub = notesItem("Take 1");
    ASSERT_TRUE(sub && sub->menu());
    EXPECT_EQ(labels(sub->menu()), (QStringList{"Whole Take", "—", "Vocals", "Bass", "—",
                                                "A part gives cleaner notes than the whole take"}));
    // The last line of the submenu is advice and not a choice, so it is disabled.
    EXPECT_FALSE(item(sub->menu(), "A part gives cleaner notes than the whole take")->isEnabled());

    // A whole take's menu, and a part's row indented under it.
    QMenu* menu = openMenu(row("Take 1"));
    EXPECT_EQ(labels(menu),
              (QStringList{"Make Current Take", "Use for Chords", "Record Over This",
                           "Detect Tempo", "Bars & Beats…", "Split into Parts…", "Turn into Notes",
                           "—", "Export…", "Show in File Manager", "Delete Take"}));
    EXPECT_FALSE(item(openMenu(row("Take 1 bass")), "Split into Parts…"));
    EXPECT_EQ(row("Take 1 bass")->layout()->contentsMargins().left(), TakeRow::nestedIndent);
    EXPECT_EQ(row("Take 1")->layout()->contentsMargins().left(), 0);
    // A part's row leaves its tempo label hidden, so the tempo is not repeated under the whole
    // take.
    EXPECT_TRUE(row("Take 1 bass")->widgets().tempoLabel->isHidden());
    ASSERT_TRUE(row("Take 1")->widgets().partsButton);
    EXPECT_EQ(row("Take 1")->widgets().partsButton->text(), "3 parts");
    EXPECT_EQ(row("Take 1")->widgets().partsButton->toolTip(), "Hide the split parts");
    (void)lone;
}

TEST_F(TakesCardTest, StarTitleCurrentAndDeleteAreStoredInTheSongsRecord) {
    const Take first = addTake("Take 1");
    const Take second = addTake("Take 2", [&](Take& t) {
        // The second layer names a take that the song doesn't have. The tooltip must leave it out
        // and name Take 1 alone.
        t.layers = {TakeLayer{first.id, 1}, TakeLayer{UUID::random(), 1}};
    });
    open();
    EXPECT_EQ(row("Take 2")->widgets().layersMark->toolTip(), "Recorded over Take 1");

    QTest::mouseClick(row("Take 1")->widgets().starButton, Qt::LeftButton);
    pump();
    EXPECT_TRUE(SongTakes(*library).takes(songFolder).front().starred);
    row("Take 1")->rename("Opening");
    pump();
    // From here on the row answers to its new title, and looking for "Take 1" would find nothing.
    ASSERT_TRUE(row("Opening"));
    EXPECT_EQ(row("Opening")->widgets().starButton->toolTip(), "Unstar");
    item(openMenu(row("Opening")), "Make Current Take")->trigger();
    pump();
    EXPECT_EQ(stored().currentTakeID, first.id);
    ASSERT_TRUE(row("Opening")->widgets().currentBadge);
    EXPECT_EQ(row("Opening")->widgets().currentBadge->text(), "Current");
    EXPECT_TRUE(item(openMenu(row("Opening")), "Unmark as Current Take"));
    // The current take no longer offers to be used for chords, while its other item has turned
    // into the one that unmarks it.
    EXPECT_FALSE(item(openMenu(row("Opening")), "Use for Chords"));

    item(openMenu(row("Take 2")), "Delete Take")->trigger();
    pump();
    // The audio file has to leave the takes folder along with the record's entry, and the bin
    // checked below must not be empty.
    EXPECT_FALSE(std::filesystem::exists(LibraryLayout::takesFolder(songFolder) / second.file));
    ASSERT_EQ(song().takes().size(), 1u);
    EXPECT_EQ(song().takes().front().title, "Opening");
    EXPECT_EQ(card->rows().size(), 1u);
    const auto bin = LibraryLayout::recentlyDeletedFolder(dir / "Lib");
    ASSERT_TRUE(std::filesystem::exists(bin));
    EXPECT_FALSE(std::filesystem::is_empty(bin)) << "the take's file is in Recently Deleted";
    // With no takes to look the layers up in, neither can be named, so the general wording is
    // used.
    EXPECT_EQ(TakeRow::layersText(second, {}), "other takes");
}

TEST_F(TakesCardTest, WriteChordSheetAsksOnlyWhenTheSheetHasText) {
    addTake("Take 1", [](Take& t) {
        t.chordTimeline = std::vector<ChordSpan>{{Seconds{0}, Seconds{1}, "C", {}, false}};
    });
    changeSong([](SongMeta& meta) { meta.follow = true; });
    for (const auto& [text, asks] :
         std::vector<std::pair<std::string, bool>>{{"  \n\n ", false}, {"Am F\n", true}}) {
        // Opening the stream empties the file, so nothing of the first round's sheet remains. The
        // temporary stream closes at the end of the statement, which puts the text on disk before
        // the card opens.
        std::ofstream(songFolder / "chords.md") << text;
        open();
        QMenu* menu = openMenu(row("Take 1"));
        EXPECT_TRUE(item(menu, "Follow Again"));
        EXPECT_TRUE(item(menu, "Clear Lyrics & Chords"));
        item(menu, "Write Chord Sheet")->trigger();
        // Checked before the pump, as the question is there as soon as the item has been
        // triggered.
        EXPECT_EQ(row("Take 1")->widgets().chordsQuestion != nullptr, asks) << text;
        if (asks) {
            EXPECT_EQ(row("Take 1")->widgets().chordsQuestion->informativeText(),
                      QString::fromUtf8("It will be written from “Take 1”: your lyrics with the "
                                        "chords above them. What's there now stays in the "
                                        "section's History."));
        }
        pump();
    }
}

}  // namespace
}  // namespace cadrillo
