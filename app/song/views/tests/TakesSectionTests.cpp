// The Takes card over the application's models: its rows' order and folded parts, its
// importer, a recording made by clicking on the test's own PulseAudio, and its pickers.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "app/audio/AudioNotices.h"
#include "app/audio/views/OutputPicker.h"
#include "app/kit/Color.h"
#include "app/kit/EditableTitle.h"
#include "app/metronome/MetronomeModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/views/InputPicker.h"
#include "app/takes/views/LayerPicker.h"
#include "app/takes/views/LevelMeter.h"
#include "app/takes/views/RecordingControls.h"
#include "app/takes/views/RecordingRow.h"
#include "app/takes/views/TakeBadge.h"
#include "app/takes/views/WaveformView.h"
#include "app/testing/Pictures.h"
#include "app/testing/ShownText.h"
#include "app/testing/TakesCardFixture.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/tests/AudioTestSupport.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::PrivatePulseAudio;
using testsupport::TakesCardTest;

// Reads the titles off the rows in the card's own order, so one comparison against a list checks
// which rows are there, how they are sorted and where a take's parts stand.
std::vector<std::string> titles(const TakesSection& card) {
    std::vector<std::string> out;
    for (const TakeRow* row : card.rows())
        out.push_back(row->take().title);
    return out;
}

// A part has no row while its take is folded; the take shows a button with the count instead.
// Opening it stores the take's id and puts the part's row right under its source, and a second
// click takes both away again.
TEST_F(TakesCardTest, RowsAreNewestFirstWithPartsFoldedUnderTheirTake) {
    // Two files without records share the distant past: the later file comes first.
    for (const char* name : {"a.wav", "b.wav"})
        testsupport::writeFloatWAV(LibraryLayout::takesFolder(songFolder) / name,
                                   {std::vector<float>(800)}, 8000);
    const Take old = addTake("Take 1");
    addTake("Take 1 bass", [&](Take& t) {
        t.stemOf = old.id;
        t.stemPart = StemPart::bass;
    });
    addTake("Take 2");
    // A take that names itself as its source must not vanish under itself: it is expected as an
    // ordinary top row without a parts button.
    addTake("Self", [](Take& t) { t.stemOf = t.id; });
    // A stored value of separators alone holds no id, so the card must open with each take folded;
    // the first list of titles therefore lacks "Take 1 bass".
    defaults->setData(TakesSection::openSplitsKey, ",,,");
    TakesSection& card = open();
    EXPECT_EQ(titles(card), (std::vector<std::string>{"Self", "Take 2", "Take 1", "b", "a"}));
    EXPECT_FALSE(card.emptyText());
    TakeRow* source = row("Take 1");
    ASSERT_TRUE(source->widgets().partsButton);
    EXPECT_EQ(source->widgets().partsButton->text(), "1 part");
    EXPECT_EQ(source->widgets().partsButton->accessibleName(), "Show 1 part");
    EXPECT_EQ(source->widgets().partsButton->toolTip(), "Show the parts this take was split into");
    EXPECT_FALSE(row("Self")->widgets().partsButton);

    QTest::mouseClick(source->widgets().partsButton, Qt::LeftButton);
    pump();
    // What is stored is the id's text, not the title, and a single open take is written without a
    // separator.
    EXPECT_EQ(defaults->data(TakesSection::openSplitsKey), old.id.text());
    EXPECT_EQ(titles(card),
              (std::vector<std::string>{"Self", "Take 2", "Take 1", "Take 1 bass", "b", "a"}));
    EXPECT_EQ(row("Take 1 bass")->layout()->contentsMargins().left(), TakeRow::nestedIndent);
    testsupport::savePicture(&card, "takes-card-open-parts.png");
    // The row is looked up again instead of reusing the earlier pointer, because a change can
    // replace a row's widget.
    QTest::mouseClick(row("Take 1")->widgets().partsButton, Qt::LeftButton);
    pump();
    EXPECT_EQ(defaults->data(TakesSection::openSplitsKey), "");
    EXPECT_FALSE(row("Take 1 bass"));
}

// The missing file stands between the two good ones, so the test also shows that a failure doesn't
// end the import: the file after it still becomes a take, and the error names the one that failed.
TEST_F(TakesCardTest, ImportingThreeFilesOfWhichOneFailsAnalysesTheTwoTakes) {
    TakesSection& card = open();
    ASSERT_TRUE(card.emptyText());
    EXPECT_EQ(card.emptyText()->text(),
              "No takes yet. Press Record (Ctrl+R) or drop audio files on this page.");
    fs::create_directories(dir / "drop");
    // 8000 samples at 8000 a second make each file one second long, which the row's length label
    // shows as "0:01" at the end.
    for (const char* name : {"One.wav", "Two.wav"})
        testsupport::writeFloatWAV(dir / "drop" / name, {std::vector<float>(8000, 0.1f)}, 8000);
    card.importFiles(
        {dir / "drop" / "One.wav", dir / "drop" / "Gone.wav", dir / "drop" / "Two.wav"});
    clock->advance(std::chrono::seconds(1));
    pump();
    ASSERT_EQ(song().takes().size(), 2u);
    std::set<UUID> analysed;
    for (const Take& take : song().takes()) {
        // The analysis may be under way or already done by the time this looks, so either state is
        // accepted; a take in neither was never handed over.
        EXPECT_TRUE(takes().analyzing().contains(take.id) || takes().analyses().contains(take.id))
            << take.title;
        analysed.insert(take.id);
    }
    // An empty set says only that nothing is being analysed any more, so the ids gathered above
    // are then looked for one by one among the results.
    ASSERT_TRUE(QTest::qWaitFor([&] { return takes().analyzing().empty(); }, 20000));
    pump();
    for (const UUID& id : analysed)
        EXPECT_TRUE(takes().analyses().contains(id));
    ASSERT_TRUE(models().model.errorMessage());
    EXPECT_TRUE(models().model.errorMessage()->contains("Gone.wav"));
    EXPECT_EQ(card.rows().size(), 2u);
    EXPECT_FALSE(card.emptyText());
    EXPECT_EQ(card.rows().front()->widgets().lengthLabel->text(), "0:01");
}

// The card shows at once without its rows, then makes them a few a turn of the event loop,
// in their order, each in its place; a change meanwhile draws the card whole, and a card
// gone halfway makes no more.
TEST_F(TakesCardTest, TheRowsComeAFewATurnInTheirOrder) {
    // Each title goes in at the front, so after five rounds the list runs from "Take 5" down to
    // "Take 1", the order the card should show.
    std::vector<std::string> order;
    for (int t = 1; t <= 5; ++t) {
        addTake("Take " + std::to_string(t));
        order.insert(order.begin(), "Take " + std::to_string(t));
    }
    // Makes a card without showing it or running the event loop, so the test can look at the state
    // before the first rows come. Assigning the result to the fixture's card builds the new one
    // first and destroys the old one after.
    const auto made = [&] {
        return std::make_unique<TakesSection>(app->delegate().environment(), song(), nullptr);
    };
    card = made();
    // The spy is attached before the event loop gets a turn, so the signal can't be missed.
    QSignalSpy built(card.get(), &TakesSection::built);
    EXPECT_TRUE(card->rows().empty());
    EXPECT_TRUE(card->isBuilding());
    EXPECT_FALSE(card->emptyText()) << "the card says it has no takes while they come";
    card->resize(1100, 600);
    card->show();
    int turnsWithRows = 0;
    // The limit of 50 rounds keeps a card that never finishes from hanging the test; it then fails
    // on the check of isBuilding() after the loop.
    for (int round = 0; round < 50 && card->isBuilding(); ++round) {
        const std::size_t before = card->rows().size();
        QApplication::processEvents();
        const std::vector<std::string> shown = titles(*card);
        // The sizes are unsigned, so if rows were lost during the turn the difference would wrap
        // round to a huge number and fail this check too.
        EXPECT_LE(shown.size() - before, TakesSection::rowsPerTurn);
        if (shown.size() > before) ++turnsWithRows;
        // This has to stop the test, since std::equal below is given no end for the second list
        // and would read past it if the card had more rows than there are takes.
        ASSERT_LE(shown.size(), order.size());
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), order.begin())) << "out of order";
        // Compares neighbours in the layout, because the list of rows could be in order while the
        // widgets stand elsewhere. With no row or a single one there is nothing to compare.
        for (std::size_t i = 1; i < card->rows().size(); ++i)
            EXPECT_LT(card->layout()->indexOf(card->rows()[i - 1]),
                      card->layout()->indexOf(card->rows()[i]));
    }
    EXPECT_FALSE(card->isBuilding());
    // Five rows at two a turn come as 2, 2 and 1, which is three turns; at three a turn they would
    // come in two and fail here.
    EXPECT_GE(turnsWithRows, 3);
    EXPECT_EQ(built.count(), 1);
    EXPECT_EQ(titles(*card), order);
    for (const TakeRow* each : card->rows())
        EXPECT_TRUE(each->isVisible());
    pump();
    testsupport::savePicture(card.get(), "takes-card-rows-made-in-turns.png");

    // The rows made in turns are the rows a later change keeps.
    const std::vector<TakeRow*> first = card->rows();
    // Index 2 of five takes is the middle one, so exactly one row should be replaced and the other
    // four kept.
    models().takes.updateTake(song().takes()[2].id, songID, [](Take& t) { t.starred = true; });
    pump();
    ASSERT_EQ(card->rows().size(), first.size());
    int kept = 0;
    // Compares the widgets' addresses place by place, so a row that was kept but moved counts as
    // lost as well.
    for (std::size_t i = 0; i < first.size(); ++i)
        kept += card->rows()[i] == first[i];
    EXPECT_EQ(kept, 4) << "only the starred take's row is drawn anew";

    // A take comes after the first turn: the card is drawn whole with it, keeping the rows
    // already made.
    card = made();
    // The earlier spy watched the card that was just destroyed, so the new card needs its own.
    QSignalSpy builtAgain(card.get(), &TakesSection::built);
    card->show();
    QApplication::processEvents();
    ASSERT_TRUE(card->isBuilding());
    // A copy of the pointers, taken while the card is only partly filled; at the end each of them
    // must still be among the rows, which shows that the full draw reused them.
    const std::vector<TakeRow*> early = card->rows();
    ASSERT_FALSE(early.empty());
    // The audio file is put in place before the song's record names it, so the reload finds the
    // two together.
    testsupport::writeFloatWAV(LibraryLayout::takesFolder(songFolder) / "Take 6.wav",
                               {std::vector<float>(8000)}, 8000);
    library->updateMeta<SongMeta>(songFolder, [](SongMeta& meta) {
        // The new take is expected as the first row, so its date has to be later than those of the
        // five takes before it.
        meta.takes.push_back(
            Take(UUID::random(), "Take 6.wav", "Take 6", Date(std::chrono::seconds(2000))));
    });
    loadLibraryNow(models().model);
    for (int round = 0; round < 50 && card->isBuilding(); ++round)
        QApplication::processEvents();
    order.insert(order.begin(), "Take 6");
    EXPECT_EQ(titles(*card), order);
    // The change cuts into the building in turns, yet the signal must come once, not once for the
    // turns and again for the full draw.
    EXPECT_EQ(builtAgain.count(), 1);
    for (TakeRow* each : early)
        EXPECT_NE(std::ranges::find(card->rows(), each), card->rows().end());

    // Gone after its first turn, with its timer due: nothing more is made.
    card = made();
    card->show();
    QApplication::processEvents();
    ASSERT_TRUE(card->isBuilding());
    // No check follows the pump: a timer that outlived the card would reach into destroyed widgets
    // while the events run, so getting through it is the test.
    card.reset();
    pump();
}

// A change to one take draws its row anew and leaves the other rows as they are, with what
// is being done in them: a title half typed stays open, with its text and the focus.
TEST_F(TakesCardTest, AChangedTakeRedrawsItsRowAloneAndTheOthersKeepATitleBeingTyped) {
    addTake("Take 1");
    const Take second = addTake("Take 2");
    TakesSection& card = open();
    TakeRow* const first = row("Take 1");
    TakeRow* const drawn = row("Take 2");
    // A field has the keyboard focus only while its window is the active one, so without this wait
    // the focus check below would depend on the window system's timing.
    card.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
    EditableTitle* title = first->widgets().titleView;
    // The row is compared first on purpose. If it was drawn anew, the title pointer belongs to the
    // old row, and the && stops before anything is read through it.
    const auto typing = [&] {
        return row("Take 1") == first && title->isEditing() &&
               title->field()->toPlainText() == "Half typed" && title->field()->hasFocus();
    };
    QTest::mouseClick(title->button(), Qt::LeftButton);
    title->field()->selectAll();
    QTest::keyClicks(title->field(), "Half typed");
    ASSERT_TRUE(typing());

    models().takes.updateTake(second.id, songID, [](Take& t) { t.starred = true; });
    pump();
    EXPECT_TRUE(typing());
    ASSERT_TRUE(row("Take 2"));
    // The old pointer is only compared, never followed, since the row it stood for may be gone by
    // now.
    EXPECT_NE(row("Take 2"), drawn) << "the starred take's row is drawn anew";
    EXPECT_EQ(row("Take 2")->widgets().starButton->toolTip(), "Unstar");
    TakeRow* const starred = row("Take 2");

    addTake("Take 3");
    EXPECT_EQ(titles(card), (std::vector<std::string>{"Take 3", "Take 2", "Take 1"}));
    EXPECT_TRUE(typing());
    EXPECT_EQ(row("Take 2"), starred);
    testsupport::savePicture(&card, "takes-card-title-typed-while-a-take-came.png");

    QTest::keyClick(title->field(), Qt::Key_Return);
    pump();
    EXPECT_EQ(titles(card), (std::vector<std::string>{"Take 3", "Take 2", "Half typed"}));
    ASSERT_EQ(stored().takes.size(), 3u);
    // The stored list keeps the takes in the order they were added, so "Take 1" is at its front
    // although the card shows it last.
    EXPECT_EQ(stored().takes.front().title, "Half typed");
}

// Recording on a private PulseAudio server with null sinks: the input is the first sink's
// monitor.
class RecordingOnTheCard : public TakesCardTest {
  protected:
    // The input choice is saved before the base's set-up runs, so the app finds it when it starts.
    // The metronome belongs to the app and can be set only after that.
    void SetUp() override {
        RecordingInputChoice::save(
            *defaults, RecordingInput{std::string(PrivatePulseAudio::firstSink) + ".monitor", {}});
        TakesCardTest::SetUp();
        MetronomeModel& metronome = app->delegate().metronome();
        MetronomeSettings settings = metronome.settings();
        // At 240 beats a minute a beat lasts 60 / 240 = 0.25 seconds, so a bar of four beats
        // counts in for one second. That keeps the tests short and still leaves time to see the
        // count-in's status.
        settings.countInBars = 1;
        settings.bpm = MeterBPM(240);
        metronome.setSettings(settings);
    }
    // Waits, letting the card's frames run and the app's clock follow, until `done`, noting
    // every status shown.
    bool runUntil(const std::function<bool()>& done) {
        // Runs events between tries and gives up after 30 seconds with false, so callers wrap it
        // in ASSERT_TRUE. The statuses are gathered on the way because some, such as "Saving…",
        // are gone by the time the awaited state is reached.
        return QTest::qWaitFor(
            [&] {
                // The app's clock moves by a fixed step at each try, and qWaitFor sleeps about
                // that long between tries, so the clock keeps roughly to real time.
                clock->advance(std::chrono::milliseconds(10));
                // Tests may wait without an open card, and the strip exists only around a
                // recording, so both are checked before the label is read.
                if (card && card->recordingRow())
                    statuses.insert(card->recordingRow()->statusLabel()->text());
                return done();
            },
            30000);
    }
    // Returns ffprobe's output with a line such as "codec_name=aac" for each stream; callers
    // search it for the codec they expect. The tool has to be installed where the tests run.
    std::string probe(const fs::path& file) {
        return testsupport::runTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name",
                                     "-of", "default=noprint_wrappers=1", file.string()})
            .out;
    }

    // As a member it is constructed before SetUp() is called, so the server is already there when
    // the app starts.
    PrivatePulseAudio server;
    std::set<QString> statuses;
};

// Follows a single take by clicks alone: count-in, running strip, stop, saving, and the finished
// row, whose edits are then read back from the stored song.
TEST_F(RecordingOnTheCard, ClickingRecordMakesATakeThatTheRowsChange) {
    // The tone goes into the sink whose monitor is the recording input; without it the input would
    // be silent and the wait for a level above zero would run out.
    const auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, 440, 30);
    TakesSection& card = open();
    ASSERT_TRUE(card.emptyText());
    QToolButton* record = card.controls()->recordButton();
    EXPECT_EQ(record->text(), "Record");
    EXPECT_EQ(record->toolTip(), "Record a new take (Ctrl+R)");
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return takes().phase() == TakesModel::Phase::recording; }));
    ASSERT_TRUE(card.recordingRow());
    EXPECT_FALSE(card.emptyText());
    EXPECT_EQ(record->text(), "Stop");
    // The status is sampled, not followed by a signal, so a short text can slip between two tries;
    // either of the count-in's texts is enough.
    EXPECT_TRUE(statuses.contains(QString::fromUtf8("Starts on beat 1…")) ||
                statuses.contains(QString::fromUtf8("Counting in…")));
    ASSERT_TRUE(runUntil([&] {
        return card.recordingRow()->statusLabel()->text() == "0:01" &&
               card.recordingRow()->meter()->level() > 0;
    }));
    EXPECT_EQ(card.recordingRow()->titleLabel()->text(), "Take 1");
    testsupport::savePicture(card.recordingRow(), "takes-recording-strip.png");
    testsupport::savePicture(card.controls(), "takes-controls-recording.png");
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return takes().phase() == TakesModel::Phase::idle; }));
    pump();
    EXPECT_TRUE(statuses.contains(QString::fromUtf8("Saving…")));
    // The model can be idle before the card has its new row, so the row gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.rows().empty(); }, 10000));
    EXPECT_FALSE(card.recordingRow());
    const Take made = card.rows().front()->take();
    EXPECT_EQ(made.title, "Take 1");
    EXPECT_NE(probe(song().takesFolder() / made.file).find("codec_name=aac"), std::string::npos);

    // Retitled with Return, starred and made current: each lands in "song.json".
    EditableTitle* title = card.rows().front()->widgets().titleView;
    QTest::mouseClick(title->button(), Qt::LeftButton);
    title->field()->selectAll();
    QTest::keyClicks(title->field(), "Verse idea");
    QTest::keyClick(title->field(), Qt::Key_Return);
    pump();
    ASSERT_EQ(stored().takes.size(), 1u);
    EXPECT_EQ(stored().takes.front().title, "Verse idea");
    // Taken from the card again, since the new title changed the take and so had its row drawn
    // anew.
    QTest::mouseClick(card.rows().front()->widgets().starButton, Qt::LeftButton);
    pump();
    EXPECT_TRUE(stored().takes.front().starred);
}

// Record turns into Stop and back without changing its width, so its label never shows cut
// short for a frame before the controls are laid out again, nor moves under the pointer.
TEST_F(RecordingOnTheCard, RecordKeepsItsWidthAndWholeLabelThroughATake) {
    const auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, 440, 30);
    TakesSection& card = open();
    QToolButton* record = card.controls()->recordButton();
    pump();
    // Measured after the pump, once the layout has given the button its final size; each later
    // width is held against this one.
    const int width = record->width();
    std::vector<std::string> cut;
    // After the controls' own answer to each change: the label as it is drawn then.
    QObject::connect(&takes(), &TakesModel::phaseChanged, record, [&] {
        // The two conditions catch different faults: a width below the size hint cuts the label
        // short, and any other change of width shifts the button under the pointer. Qt calls slots
        // in the order they were connected, so this one runs after those the card connected when
        // it was made.
        if (record->width() < record->sizeHint().width() || record->width() != width)
            cut.push_back(record->text().toStdString() + " at " + std::to_string(record->width()));
    });
    EXPECT_GE(width, record->sizeHint().width());
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return takes().phase() == TakesModel::Phase::recording; }));
    EXPECT_EQ(record->text(), "Stop");
    testsupport::savePicture(card.controls(), "takes-controls-stop.png");
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return takes().phase() == TakesModel::Phase::idle; }));
    EXPECT_EQ(record->text(), "Record");
    pump();
    EXPECT_EQ(record->width(), width);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(cut.empty()) << cut.front();
    testsupport::savePicture(card.controls(), "takes-controls-after-stop.png");
}

// A take that comes while a take is recorded (imported, or synced from elsewhere) gets its
// row under the running take's strip, which runs on; the rows already there stay.
TEST_F(RecordingOnTheCard, ATakeAddedWhileRecordingGetsItsRowAndTheRunningTakeGoesOn) {
    addTake("Take 1");
    const auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, 440, 30);
    TakesSection& card = open();
    TakeRow* const first = row("Take 1");
    QToolButton* record = card.controls()->recordButton();
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return takes().phase() == TakesModel::Phase::recording; }));
    // Kept to compare by address later: the same strip must go on, not a new one that looks alike.
    RecordingRow* const strip = card.recordingRow();
    ASSERT_TRUE(strip);

    addTake("Imported");
    EXPECT_EQ(card.recordingRow(), strip);
    EXPECT_EQ(titles(card), (std::vector<std::string>{"Imported", "Take 1"}));
    EXPECT_EQ(row("Take 1"), first);
    EXPECT_EQ(record->text(), "Stop");
    ASSERT_TRUE(runUntil([&] { return strip->statusLabel()->text() == "0:01"; }));
    // There are two finished takes by now, yet the running one is still "Take 2": the arrival
    // doesn't renumber it.
    EXPECT_EQ(strip->titleLabel()->text(), "Take 2");
    testsupport::savePicture(&card, "takes-card-recording-as-a-take-came.png");

    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return takes().phase() == TakesModel::Phase::idle; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.rows().size() == 3; }, 10000));
    EXPECT_FALSE(card.recordingRow());
    EXPECT_EQ(titles(card), (std::vector<std::string>{"Take 2", "Imported", "Take 1"}));
    EXPECT_EQ(row("Take 1"), first);
    EXPECT_EQ(stored().takes.size(), 3u);
}

// The recording's disk stands still at its first write while the input fills a ring of a
// second and a half: the take stops at once, says so and shows as stopped, and what the
// ring held is saved once the disk moves again.
TEST_F(RecordingOnTheCard, ADiskThatCantKeepUpStopsTheTakeAtOnceAndSaysSo) {
    MetronomeModel& metronome = app->delegate().metronome();
    MetronomeSettings settings = metronome.settings();
    // Replaces the bar set in SetUp(), so that recording starts without a count-in.
    settings.countInBars = 0;
    metronome.setSettings(settings);
    std::mutex mutex;
    std::condition_variable moved;
    bool held = true;
    // Atomic because the slot below reads it without taking the mutex, while the writing side sets
    // it.
    std::atomic<bool> written = false;
    RecordingSink::Options options;
    // 72000 frames are the second and a half named above, at 48000 frames a second.
    options.ringFrames = 72000;
    // Runs before a write to the file and waits there until letGo() clears the flag; writes after
    // that find it cleared and pass straight through. It refers to this test's locals, so no write
    // may still come once the test has returned.
    options.beforeFileWrite = [&](std::int64_t) {
        std::unique_lock lock(mutex);
        // Bounded, so a stop that waits for the disk fails the test rather than hangs it.
        moved.wait_for(lock, std::chrono::seconds(10), [&] { return !held; });
        written = true;
        return true;
    };
    const auto letGo = [&] {
        std::lock_guard lock(mutex);
        held = false;
        moved.notify_all();
    };
    // Whatever fails, nothing is left waiting on this test's disk once it ends.
    struct AtTheEnd {
        // The destructor runs on an early return from a failed ASSERT as well. The object is
        // declared after the mutex, the condition and the flags, so it is destroyed before them,
        // while they can still be used. The disk is released first, because stopping and waiting
        // for the pool could otherwise wait on it.
        std::function<void()> run;
        ~AtTheEnd() { run(); }
    } atTheEnd{[&] {
        letGo();
        if (takes().recorder().isRecording()) takes().recorder().stop();
        models().model.pool().waitForDone();
    }};
    takes().recorder().setSinkOptions(options);
    std::vector<std::pair<QString, bool>> said;  // and whether the disk had written yet
    QObject::connect(&takes(), &TakesModel::errorMessageChanged, &takes(), [&] {
        // A cleared message is noted as an empty text, so the later check for a single entry also
        // rules out that the error was set and then taken back.
        said.emplace_back(takes().errorMessage().value_or(""), written.load());
    });
    const auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, 440, 30);
    TakesSection& card = open();
    QToolButton* record = card.controls()->recordButton();
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return takes().phase() == TakesModel::Phase::recording; }));
    // Nothing clicks Stop here: the recording has to leave its phase by itself once the ring is
    // full.
    ASSERT_TRUE(runUntil([&] { return takes().phase() != TakesModel::Phase::recording; }));

    const QString message = QString::fromUtf8(
        "The disk couldn't keep up with the recording, so it stopped. What was recorded up to "
        "0:01 was kept.");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].first, message);
    EXPECT_FALSE(said[0].second) << "said before the disk wrote what the ring held";
    EXPECT_EQ(takes().phase(), TakesModel::Phase::saving);
    // Asks the strip for a frame directly, so the label is current without more waiting.
    card.recordingRow()->frame();
    EXPECT_EQ(card.recordingRow()->statusLabel()->text(), QString::fromUtf8("Saving…"));
    // The label already reads "Record" while the take is being saved, but the button stays
    // disabled until the disk is done and the model is idle.
    EXPECT_EQ(record->text(), "Record");
    EXPECT_FALSE(record->isEnabled());
    // Laid out anew, without waiting for the work behind the take.
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    testsupport::savePicture(card.recordingRow(), "takes-recording-strip-stopped.png");
    testsupport::savePicture(card.controls(), "takes-controls-stopped.png");

    letGo();
    ASSERT_TRUE(runUntil([&] { return takes().phase() == TakesModel::Phase::idle; }));
    pump();
    EXPECT_EQ(said.size(), 1u) << "said once";
    ASSERT_EQ(card.rows().size(), 1u);
    const Take made = card.rows().front()->take();
    const auto audio = testsupport::decodeWithOurReader(song().takesFolder() / made.file);
    // Samples divided by the rate give seconds. A full ring of 72000 frames is 1.5 seconds, the
    // upper limit here, and the file must agree within a millisecond with the length the recorder
    // reported.
    const double length = static_cast<double>(audio.mono().size()) / audio.sampleRate;
    EXPECT_GT(length, 1.4);
    EXPECT_LE(length, 1.5);
    EXPECT_NEAR(length, takes().recorder().stoppedLength().value(), 1e-3);
    EXPECT_EQ(record->text(), "Record");
    EXPECT_TRUE(record->isEnabled());
}

// Records over two chosen takes and checks that the new take names them as its layers, then picks
// an output from the menu.
TEST_F(RecordingOnTheCard, TwoTickedTakesRecordAsLayersAndTheOutputIsChosen) {
    const Take one = addTake("Take 1");
    const Take two = addTake("Take 2");
    addTake("Take 3");
    TakesSection& card = open();
    card.controls()->openLayerPicker();
    LayerPicker* picker = card.controls()->layerPicker();
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->boxes().size(), 3u);
    EXPECT_FALSE(picker->recordButton()->isEnabled());
    // The third box is ticked and unticked again, so it must leave no trace. The recorded layers
    // are Take 1 and Take 2, which means the boxes follow the order of adding, not the card's
    // newest first.
    picker->boxes()[0]->setChecked(true);
    picker->boxes()[2]->setChecked(true);
    picker->boxes()[2]->setChecked(false);
    picker->boxes()[1]->setChecked(true);
    EXPECT_TRUE(picker->recordButton()->isEnabled());
    testsupport::savePicture(picker, "takes-layer-picker.png");
    // Return in the picker does what its Record button does: it closes the picker and starts the
    // recording.
    QTest::keyClick(picker, Qt::Key_Return);
    pump();
    EXPECT_FALSE(card.controls()->layerPicker());
    ASSERT_TRUE(runUntil([&] { return takes().phase() == TakesModel::Phase::recording; }));
    ASSERT_TRUE(runUntil([&] { return card.recordingRow()->statusLabel()->text() == "0:01"; }));
    QTest::mouseClick(card.controls()->recordButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return takes().phase() == TakesModel::Phase::idle; }));
    pump();
    const SongMeta meta = stored();
    const auto recorded = std::find_if(meta.takes.begin(), meta.takes.end(),
                                       [](const Take& t) { return t.title == "Take 4"; });
    ASSERT_NE(recorded, meta.takes.end());
    // Gathered into a set, so the comparison doesn't depend on the order in which the layers were
    // stored.
    std::set<UUID> layers;
    for (const TakeLayer& layer : recorded->layers)
        layers.insert(layer.takeId);
    EXPECT_EQ(layers, (std::set<UUID>{one.id, two.id}));

    // The output picker: choosing the null sink stores it, ticks it and notifies once.
    OutputPicker* output = card.controls()->outputPicker();
    EXPECT_EQ(output->toolTip(), QString("Play through: ") + OutputPicker::defaultDescription);
    int notices = 0;
    QObject::connect(&AudioNotices::shared(), &AudioNotices::playbackOutputChanged, output,
                     [&] { ++notices; });
    const auto sink = std::find_if(
        output->devices().begin(), output->devices().end(),
        [](const AudioOutputDevice& d) { return d.uid == PrivatePulseAudio::firstSink; });
    ASSERT_NE(sink, output->devices().end());
    // Sending the signal by hand makes the picker fill its menu as if it were opening, without a
    // popup on the screen.
    emit output->pickerMenu()->aboutToShow();
    QAction* choice = nullptr;
    for (QAction* action : output->pickerMenu()->actions())
        if (action->text() == QString::fromStdString(sink->name)) choice = action;
    ASSERT_TRUE(choice);
    // Copied before the choice is triggered, because choosing may refresh the device list and
    // leave the iterator pointing at nothing.
    const std::string name = sink->name;
    choice->trigger();
    // The device's uid is stored, while the tooltip shows its readable name.
    EXPECT_EQ(defaults->data(AudioOutputDevice::choiceKey), PrivatePulseAudio::firstSink);
    EXPECT_EQ(output->toolTip(), "Play through: " + QString::fromStdString(name));
    EXPECT_EQ(notices, 1);
    // Sent again so that the items reflect the new choice; the chosen one is marked by an icon.
    emit output->pickerMenu()->aboutToShow();
    for (QAction* action : output->pickerMenu()->actions())
        if (action->text() == QString::fromStdString(name)) {
            EXPECT_FALSE(action->icon().isNull());
        }
}

// A take's title and a device's name with an "&" show as written in the card's pickers (Qt
// would hide a lone "&" as a shortcut letter's mark), and the items so shown choose.
TEST_F(RecordingOnTheCard, TitlesAndDeviceNamesWithAnAmpersandShowAsWrittenInThePickers) {
    // Loaded before the card is opened, so its pickers can list it. Its two channels are what give
    // the submenu an "Input 2".
    server.loadSink("amp", "Left&Right", 2);
    addTake("Rock & Roll");
    TakesSection& card = open();
    card.controls()->openLayerPicker();
    LayerPicker* layers = card.controls()->layerPicker();
    ASSERT_TRUE(layers && layers->boxes().size() == 1u);
    EXPECT_EQ(testsupport::shownText(layers->boxes().front()).toStdString(), "Rock & Roll");
    layers->close();

    OutputPicker* output = card.controls()->outputPicker();
    InputPicker* input = card.controls()->inputPicker();
    emit output->menu()->aboutToShow();
    QAction* outputItem = testsupport::shownItem(*output->menu(), "Left&Right");
    QAction* inputItem = testsupport::shownItem(*input->menu(), "Monitor of Left&Right");
    EXPECT_TRUE(outputItem) << "the output's item";
    EXPECT_TRUE(inputItem && inputItem->menu()) << "the input's submenu";
    // The checks above don't stop the test, so a failure of either item is reported before it ends
    // here, ahead of any use of a null pointer.
    if (!outputItem || !inputItem || !inputItem->menu()) return;
    outputItem->trigger();
    QAction* second = testsupport::shownItem(*inputItem->menu(), "Input 2");
    ASSERT_TRUE(second);
    second->trigger();
    EXPECT_EQ(defaults->data(AudioOutputDevice::choiceKey), "amp");
    // Channels are stored counting from zero, so "Input 2" becomes 1. The source is the sink's
    // monitor, which PulseAudio names after the sink with ".monitor" added.
    EXPECT_EQ(RecordingInputChoice::saved(*defaults),
              (RecordingInput{"amp.monitor", std::vector<std::int64_t>{1}}));
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

// Plays one take while another carries the badges, so the playing state and the marks are seen to
// stay on their own rows.
TEST_F(RecordingOnTheCard, TheCardShowsItsBadgesAPlayingRowAndTheMenu) {
    const Take first = addTake("Take 1");
    const Take second = addTake("Take 2", [&](Take& t) { t.layers = {TakeLayer{first.id, 1}}; });
    // The current take and the chords' take are ids kept in the song's record, not flags on the
    // takes, so they are set there and before the card is opened.
    changeSong([&](SongMeta& meta) {
        meta.currentTakeID = second.id;
        meta.chordsTakeID = second.id;
    });
    TakesSection& card = open();
    ASSERT_TRUE(row("Take 2")->widgets().currentBadge && row("Take 2")->widgets().chordsBadge);
    takes().playTake(first, song(), false);
    ASSERT_TRUE(runUntil([&] { return row("Take 1")->isPlaying(); }));
    pump();
    EXPECT_EQ(row("Take 1")->widgets().playButton->toolTip(), "Stop");
    EXPECT_FALSE(row("Take 2")->isPlaying());
    // A waveform without a playhead counts as 0, so this waits until one is there and has moved
    // off the left edge.
    ASSERT_TRUE(
        runUntil([&] { return row("Take 1")->widgets().waveform->playheadX().value_or(0) > 0; }));
    testsupport::savePicture(&card, "takes-card-playing.png");

    QMenu* menu = row("Take 2")->widgets().menu;
    // popup() returns at once, unlike exec(), so the test can go on and read the open menu.
    menu->popup(row("Take 2")->mapToGlobal(QPoint(0, 0)));
    pump();
    EXPECT_EQ(menu->actions().front()->text(), "Play With Layers");
    EXPECT_TRUE(menu->actions().at(1)->isSeparator());
    // Take 2 is already the current take, so its menu offers to take the mark away.
    EXPECT_TRUE(item(menu, "Unmark as Current Take"));
    EXPECT_TRUE(item(menu, "Use Split Part for Chords"));
    testsupport::savePicture(menu, "takes-row-menu.png");
    menu->hide();

    // Deleting the playing take pauses the player first.
    item(openMenu(row("Take 1")), "Delete Take")->trigger();
    pump();
    EXPECT_FALSE(app->delegate().nowPlaying().isPlaying());
}

// Checks how the card is drawn when much is on at once: the star and the badges by single pixels,
// the badge's size by the font's measures, and the tempo label for room.
TEST_F(RecordingOnTheCard, TheCardWithBadgesOpenPartsAndAPlayingRow) {
    const Take first = addTake("Take 1", [](Take& t) { t.starred = true; });
    const Take second = addTake("Take 2");
    addTake("Take 2 bass", [&](Take& t) {
        t.stemOf = second.id;
        t.stemPart = StemPart::bass;
    });
    changeSong([&](SongMeta& meta) {
        meta.currentTakeID = second.id;
        meta.chordsTakeID = second.id;
    });
    // Stored before the card is opened, so the part's row is there from the start without a click.
    defaults->setData(TakesSection::openSplitsKey, second.id.text());
    TakesSection& card = open();
    ASSERT_TRUE(row("Take 2 bass"));
    // The star is the symbol: filled in the accent, or an outline in the muted ink.
    for (const char* title : {"Take 1", "Take 2"}) {
        const QAbstractButton* star = row(title)->widgets().starButton;
        EXPECT_TRUE(star->text().isEmpty()) << title;
        EXPECT_FALSE(star->icon().isNull()) << title;
    }
    auto* current = qobject_cast<TakeBadge*>(row("Take 2")->widgets().currentBadge);
    auto* chords = qobject_cast<TakeBadge*>(row("Take 2")->widgets().chordsBadge);
    ASSERT_TRUE(current && chords);
    // The middle of the star: the accent when starred, clear inside the outline when not.
    const auto middle = [](const QAbstractButton* star) {
        // Asks for 14 by 14 points at two pixels a point, so at full size the image is 28 by 28
        // and the pixel read is the one at (14, 14).
        const QImage image = star->icon().pixmap(QSize(14, 14), 2).toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    EXPECT_EQ(middle(row("Take 1")->widgets().starButton).rgb(), current->accent().rgb());
    EXPECT_EQ(middle(row("Take 2")->widgets().starButton).alpha(), 0);
    EXPECT_EQ(current->style(), TakeBadge::Style::filled);
    EXPECT_EQ(current->ink(), Color::ground());
    EXPECT_EQ(chords->style(), TakeBadge::Style::outlined);
    EXPECT_EQ(chords->ink(), chords->accent());
    // Letters padded 6 points at the sides and 2 above and below, never squeezed.
    const QFontMetricsF metrics(current->font());
    // The 12 is the padding of both sides together and the 4 below that of top and bottom. Text
    // measures are fractions, so they are rounded up first: letters 40.3 wide need 41, and the
    // badge is then 53.
    EXPECT_EQ(current->width(), std::ceil(metrics.horizontalAdvance("Current")) + 12);
    EXPECT_EQ(current->height(), std::ceil(metrics.height()) + 4);
    // The filled capsule is the accent before its letters; the outlined one is not.
    const QImage filled = current->grab().toImage();
    const QImage outlined = chords->grab().toImage();
    // Three pixels in lies inside the side padding, before the first letter, and at half the
    // height the rounded end is clear of this point, so only the badge's fill can be seen there.
    EXPECT_EQ(filled.pixelColor(3, filled.height() / 2).rgb(), current->accent().rgb());
    // The outline is read in the top row at half the width, where the edge runs straight, away
    // from the rounded ends.
    EXPECT_EQ(outlined.pixelColor(outlined.width() / 2, 0).rgb(), chords->accent().rgb());
    EXPECT_NE(outlined.pixelColor(3, outlined.height() / 2).rgb(), chords->accent().rgb());
    // Beside the parts button, the tempo fact is shown whole.
    const QLabel* tempo = row("Take 2")->widgets().tempoLabel;
    ASSERT_TRUE(tempo->isVisible());
    EXPECT_GE(tempo->width(), tempo->sizeHint().width()) << tempo->text().toStdString();

    takes().playTake(first, song(), false);
    ASSERT_TRUE(runUntil([&] { return row("Take 1")->isPlaying(); }));
    ASSERT_TRUE(
        runUntil([&] { return row("Take 1")->widgets().waveform->playheadX().value_or(0) > 0; }));
    testsupport::savePicture(&card, "takes-card-badges-open-parts-playing.png");
    app->delegate().nowPlaying().pause();
}

}  // namespace
}  // namespace cadrillo
