/*
 * Checks how a take is followed: its chords are recognised, its sung words are matched to the
 * lyrics, and both are stored on the take and used for a blank chord sheet. A test sets up takes
 * and song files, tells the doubles what to answer through fields such as spans, heard, offset and
 * the two errors, and starts a follow. runFollow then carries it to its end, and the recorded
 * calls and stages are compared with the stored take and files. hold and release keep a follow
 * unfinished while something else happens, and the clock moves by hand, so waits are exact.
 */
#include <gtest/gtest.h>

#include "app/testing/FollowFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/testing/BeatTimes.h"
#include "platform/ml/NoteFinder.h"
#include "platform/speech/WordListener.h"

namespace cadrillo {
namespace {

using namespace std::chrono_literals;
using testsupport::beatMap;
using testsupport::everyBeat;

// The song starts with lyrics but no chord sheet and no chord shapes; a test that needs those
// writes them itself.
class Following : public testsupport::FollowTest {
  protected:
    void SetUp() override {
        FollowTest::SetUp();
        useDoubles();
        // The heading is not sung: the listener is given "Hello world" alone, as the first test
        // checks.
        writeSongText(LibraryLayout::lyricsFileName, "[Verse]\nHello world\n");
    }
};

// A whole follow with the stems already at hand: chords come from the full take, words from the
// vocals stem and the slash bass from the bass stem. An "other" stem is present too, yet the
// chords are still heard in the take itself, and no splitting stage appears.
TEST_F(Following, AFollowHearsChordsAndWordsStoresThemAndWritesTheBlankSheet) {
    Take take = add("take.wav", [](Take& t) {
        t.title = "Take 1";
        t.bpm = MeterBPM(120);
        t.downbeatOffset = Seconds(0.25);
        t.latencyOffset = Seconds(0.05);
    });
    Take vocals = add("vocals.wav", [&](Take& t) {
        t.stemOf = take.id;
        t.stemPart = StemPart::vocals;
    });
    add("other.wav", [&](Take& t) {
        t.stemOf = take.id;
        t.stemPart = StemPart::other;
    });
    add("bass.wav", [&](Take& t) {
        t.stemOf = take.id;
        t.stemPart = StemPart::bass;
    });
    following->follow(take, song(), true);
    // The job exists as soon as follow returns, so its title can be read before runFollow lets it
    // end.
    ASSERT_TRUE(following->isFollowBusy());
    EXPECT_EQ(following->followJob()->title, "Take 1");
    runFollow();

    EXPECT_EQ(stages, (std::vector<std::string>{"Listening to", "-"}));
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(recognised.size(), 1u);
    const auto folder = song().takesFolder();
    EXPECT_EQ(recognised[0].chords, folder / take.file);
    EXPECT_EQ(recognised[0].bass, std::nullopt);
    EXPECT_EQ(recognised[0].slashBass, folder / "bass.wav");
    EXPECT_EQ(recognised[0].candidates, 84u);  // no chord shapes: the standard chords
    ASSERT_TRUE(recognised[0].hint);
    // The downbeat at 0.25 s plus the latency of 0.05 s puts the first beat at 0.3 s; 60 / 120 BPM
    // gives 0.5 s a beat.
    EXPECT_DOUBLE_EQ(recognised[0].hint->firstBeat.value(), 0.3);
    EXPECT_DOUBLE_EQ(recognised[0].hint->secondsPerBeat.value(), 0.5);
    ASSERT_EQ(listened.size(), 1u);
    EXPECT_EQ(listened[0].words, folder / vocals.file);
    EXPECT_EQ(listened[0].lines, (std::vector<std::string>{"Hello world"}));

    // Read back from the library, since take is the copy made before the follow.
    const Take after = stored(take.id);
    EXPECT_EQ(after.chordTimeline, spans);
    ASSERT_TRUE(after.lyricTimeline);
    ASSERT_EQ(after.lyricTimeline->size(), 1u);
    EXPECT_NEAR((*after.lyricTimeline)[0].start.value(), 1.0, 1e-9);
    const auto sheet = songText(LibraryLayout::chordsFileName);
    ASSERT_TRUE(sheet);
    EXPECT_NE(sheet->find("Hello world"), std::string::npos) << *sheet;
    EXPECT_NE(sheet->find("C"), std::string::npos) << *sheet;
    EXPECT_FALSE(following->hasFollowTask());
}

// Runs a follow per case and says what is kept when part of it fails. A take that cannot be read
// ends it with nothing stored, while trouble with the words leaves the chords in place. Lyrics
// made of a heading and blank lines are no failure, so that case expects chords and no notice.
TEST_F(Following, WhatCouldNotBeHeardEndsInANotice) {
    struct Case {
        const char* name;
        std::exception_ptr recogniseError;
        std::exception_ptr listenError;
        std::vector<HeardWord> heard;
        std::string lyrics;
        // No value means that no notice may appear.
        std::optional<std::string> message;
        bool chordsStored;
        bool linesStored;
    };
    const std::vector<HeardWord> words{{"hello", Seconds(1), Seconds(2)}};
    const std::vector<Case> cases{
        {"unreadable take", std::make_exception_ptr(NoteFinder::Unreadable("take.wav")), nullptr,
         words, "Hello world\n",
         "“take.wav” couldn't be read. If it's still downloading, wait for it and try again.",
         false, false},
        {"no recogniser", nullptr, std::make_exception_ptr(WordListener::Failure()), words,
         "Hello world\n",
         "Couldn't listen for words on this device, so only the chords were placed.", true, false},
        {"no singing",
         nullptr,
         nullptr,
         {{"banana", Seconds(1), Seconds(2)}},
         "Hello world\n",
         "No singing was heard in “Take 1”, so only the chords were placed.",
         true,
         false},
        {"no lyric lines", nullptr, nullptr, words, "[Chorus]\n\n", std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new take per case, so chords stored by an earlier case cannot pass for this one's.
        const Take take = add(std::string(c.name) + ".wav", [](Take& t) { t.title = "Take 1"; });
        recogniseError = c.recogniseError;
        listenError = c.listenError;
        // In "no singing" a word is heard, "banana", but it fits no lyric line, and that gives the
        // same notice as silence would.
        heard = c.heard;
        // listened is judged case by case below, so the calls of earlier cases have to go.
        listened.clear();
        messages.clear();
        writeSongText(LibraryLayout::lyricsFileName, c.lyrics);
        following->follow(take, song(), true);
        runFollow();
        const auto& message = following->followMessage();
        // Both sides become optional strings, so a missing message can be compared with an
        // expected none without being dereferenced.
        EXPECT_EQ(message ? std::optional(message->text.toStdString()) : std::nullopt, c.message);
        if (message) {
            EXPECT_EQ(message->songID, songID);
        }
        const Take after = stored(take.id);
        EXPECT_EQ(after.chordTimeline.has_value(), c.chordsStored);
        EXPECT_EQ(after.lyricTimeline.has_value(), c.linesStored);
        // The listener is left out in two cases: there are no lines to place, or the unreadable
        // take has already ended the follow.
        EXPECT_EQ(listened.empty(), c.lyrics.starts_with("[Chorus]") || c.recogniseError);
        EXPECT_FALSE(following->isFollowBusy());
    }
}

// Stops a follow midway, once by cancelling it and once by taking its song away, and expects no
// chords, no sheet and no notice.
TEST_F(Following, ACancelOrADeletedSongStoresNothing) {
    for (const bool deleteSong : {false, true}) {
        SCOPED_TRACE(deleteSong ? "song deleted" : "cancelled");
        const Take take = add(deleteSong ? "b.wav" : "a.wav");
        // Held so that the follow is still unfinished when the cancel or the loss of the song
        // comes.
        hold = true;
        following->follow(take, song(), true);
        ASSERT_TRUE(following->isFollowBusy());
        if (deleteSong) {
            // Renaming the folder and loading the library again makes the song vanish while its
            // follow waits; release then lets the work finish with no song to store into.
            fs::rename(songFolder, dir / "elsewhere");
            loadLibraryNow(*model);
            release();
        } else {
            following->cancelFollow();
        }
        runFollow();
        EXPECT_EQ(following->followJob(), std::nullopt);
        EXPECT_EQ(following->followMessage(), std::nullopt);
        if (deleteSong) {
            // Moved back so the take can be read: having no chords then means the late result was
            // dropped, not merely that the song was out of reach.
            fs::rename(dir / "elsewhere", songFolder);
            loadLibraryNow(*model);
        }
        EXPECT_EQ(stored(take.id).chordTimeline, std::nullopt);
        EXPECT_FALSE(songText(LibraryLayout::chordsFileName));
        hold = false;
    }
}

// A missing sheet and one holding just white space both count as blank; a sheet with text of its
// own must come out unchanged.
TEST_F(Following, OnlyABlankChordSheetIsWritten) {
    const std::vector<std::pair<std::optional<std::string>, bool>> cases{
        {std::nullopt, true}, {" \n\t\n", true}, {"My own chords\n", false}};
    for (const auto& [before, written] : cases) {
        SCOPED_TRACE(before.value_or("(missing)"));
        // Removes what the round before left, so a case starts from its own text alone.
        fs::remove(songFolder / LibraryLayout::chordsFileName);
        if (before) writeSongText(LibraryLayout::chordsFileName, *before);
        // The text's length keeps the file names apart: take0.wav, take4.wav and take14.wav.
        const Take take = add("take" + std::to_string(before ? before->size() : 0) + ".wav");
        following->follow(take, song(), true);
        runFollow();
        const auto after = songText(LibraryLayout::chordsFileName);
        ASSERT_TRUE(after);
        if (written) {
            EXPECT_NE(after->find("Hello world"), std::string::npos) << *after;
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

// The splitter is built from lambdas over local variables, so the test decides how long it runs
// and that it fails. The follow goes on after the failure: the take is heard whole, and the
// splitter's error becomes the first part of the notice.
TEST_F(Following, AFailedSplitFollowsTheWholeTakeWithANotice) {
    const Take take = add("take.wav", [](Take& t) { t.title = "Take 1"; });
    int pollsLeft = 3;
    bool started = false;
    std::optional<QString> error;
    following->splitter.available = [] { return true; };
    // Once started, answers true three times and then false. Before the start && stops at started,
    // so no poll is used up.
    following->splitter.running = [&] { return started && pollsLeft-- > 0; };
    std::vector<UUID> split;
    following->splitter.start = [&](const Take& t, const SongNode&) {
        split.push_back(t.id);
        started = true;
        error = QStringLiteral("The part splitter gave an unexpected answer.");
    };
    // Hands the error over once and leaves none behind for a second call.
    following->splitter.takeError = [&] { return std::exchange(error, std::nullopt); };
    following->splitter.clearError = [&] { error.reset(); };
    following->follow(take, song(), true);
    // follow itself starts the split, before runFollow is called.
    EXPECT_EQ(split, std::vector<UUID>{take.id});
    runFollow();

    EXPECT_EQ(stages,
              (std::vector<std::string>{"Splitting before following", "-", "Listening to", "-"}));
    ASSERT_TRUE(following->followMessage());
    EXPECT_EQ(following->followMessage()->text.toStdString(),
              "The part splitter gave an unexpected answer. Followed the whole take instead.");
    ASSERT_EQ(recognised.size(), 1u);
    EXPECT_EQ(recognised[0].chords, song().takesFolder() / "take.wav");
    EXPECT_TRUE(stored(take.id).chordTimeline);

    // A stem is never split, and a follow cancelled while splitting stops the split.
    started = false;
    // song() now holds a stem of take, and neither the stem nor the take it belongs to asks for a
    // split.
    const Take stem = add("stem.wav", [&](Take& t) { t.stemOf = take.id; });
    EXPECT_FALSE(TakeFollowChords::shouldSplitFirst(stem, song()));
    EXPECT_FALSE(TakeFollowChords::shouldSplitFirst(take, song()));
    const Take other = add("other.wav");
    int cancels = 0;
    // High enough that the split would still be running if cancel did not set the count to zero.
    pollsLeft = 100;
    following->splitter.cancel = [&] {
        ++cancels;
        pollsLeft = 0;
    };
    recognised.clear();
    following->follow(other, song(), true);
    following->cancelFollow();
    runFollow();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(recognised.empty());
    // The notice of the first follow is gone, and the error set by the second split is not shown
    // after a cancel.
    EXPECT_EQ(following->followMessage(), std::nullopt);
}

// Pins the schedule down with the hand-moved clock. The look at 5 s finds the current take's file
// empty, so the follow starts at the next look, 5 + 10 = 15 s after autoFollow.
TEST_F(Following, AutoFollowStartsAtFiveSecondsThenEveryTen) {
    const Take first = add("first.wav");
    // The empty last argument leaves the file without content.
    const Take second = add("second.wav", {}, "");
    changeSong([&](SongMeta& meta) {
        meta.follow = true;
        meta.currentTakeID = second.id;
    });
    std::vector<AppClock::Duration> starts;
    // Notes the time when a follow reaches its listening stage; signals with no job or with
    // another stage are passed over.
    QObject::connect(following, &TakeFollowing::followJobChanged, [&] {
        if (following->followJob() && following->followJob()->stage == "Listening to")
            starts.push_back(clock->now());
    });
    const auto startedAt = clock->now();
    // "--no-autoplay" is not taken for "-autoplay", so following is still allowed here.
    following->autoFollowing().autoFollow({"/usr/bin/cadrillo", "--no-autoplay"});
    following->autoFollowing().autoFollow({"/usr/bin/cadrillo"});  // once per process
    // The current take's file is still empty: not tried until it has sound.
    clock->advance(5s);
    settle();
    EXPECT_TRUE(starts.empty());
    writeFile(song().takesFolder() / second.file, "audio");
    // Nothing has started 1 ns short of 15 s, so sound arriving in the file does not bring the
    // next look forward.
    clock->advance(10s - 1ns);
    settle();
    EXPECT_TRUE(starts.empty());
    clock->advance(1ns);
    settle();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0] - startedAt, 15s);
    EXPECT_TRUE(following->autoFollowing().autoFollowTried().contains(second.id));
    EXPECT_TRUE(stored(second.id).chordTimeline);
    // A take followed once, even to an empty result, is not followed again.
    clock->advance(30s);
    settle();
    // The 30 s take in the looks at 25, 35 and 45 s. A total of one also shows that first, which
    // is not the current take, got no follow.
    EXPECT_EQ(starts.size(), 1u);
    (void)first;
}

// The song has following switched on and a current take, so the arguments alone hold it back: a
// flag, a flag with a value, a program path in a debug build folder and a flag in mixed case.
TEST_F(Following, AutoFollowNeverRunsUnderTestOrAutoplayArguments) {
    const Take take = add("take.wav");
    changeSong([&](SongMeta& meta) {
        meta.follow = true;
        meta.currentTakeID = take.id;
    });
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"/usr/bin/cadrillo", "-autoplay"},
                                               {"/usr/bin/cadrillo", "-autoplay=song"},
                                               {"/home/me/build/debug/cadrillo"},
                                               {"/usr/bin/cadrillo", "--SelfTest"}}) {
        following->autoFollowing().autoFollow(arguments);
        // Long enough for the look at 5 s and several later ones, so a follow would have had its
        // chance.
        clock->advance(60s);
        settle();
        EXPECT_FALSE(stored(take.id).chordTimeline) << arguments.back();
    }
    // Following by hand still works.
    following->follow(take, song(), false);
    runFollow();
    EXPECT_TRUE(stored(take.id).chordTimeline);
}

// Chords heard in another take reach this one in one of two ways, and the alignment's score
// decides: 0.6 is still good enough to shift them by the offset, 0.599 falls back to matching
// beats. The beats are laid out so that the two ways give different times.
TEST_F(Following, AnotherTakesChordsShiftByAGoodOffsetElseFollowTheBeats) {
    for (const double score : {0.6, 0.599}) {
        SCOPED_TRACE(score);
        // This take has beats at 0.5, 1.0 and 1.5 s, the chords take below at 1.0, 1.25 and 1.5 s.
        const Take take = add("take" + std::to_string(score) + ".wav",
                              [](Take& t) { t.beats = beatMap(everyBeat(0.5, 0.5, 16), 0); });
        const Take chords = add("chords" + std::to_string(score) + ".wav",
                                [](Take& t) { t.beats = beatMap(everyBeat(1.0, 0.25, 16), 0); });
        changeSong([&](SongMeta& meta) {
            meta.chordsTakeID = chords.id;
            meta.currentTakeID = take.id;
        });
        spans = {{Seconds(1.0), Seconds(1.5), "C", {}, false}};
        offset = TakeAlign::Alignment{Seconds(2.5), score};
        stages.clear();
        recognised.clear();
        following->follow(take, song(), false);
        runFollow();
        EXPECT_EQ(stages,
                  (std::vector<std::string>{"Listening to", "Lining up the chords of", "-"}));
        ASSERT_EQ(recognised.size(), 1u);
        // The single recognition is of the chords take; the followed take's own file is not
        // searched for chords.
        EXPECT_EQ(recognised[0].chords, song().takesFolder() / chords.file);
        EXPECT_EQ(recognised[0].bass, std::nullopt);
        const auto timeline = stored(take.id).chordTimeline;
        ASSERT_TRUE(timeline);
        ASSERT_EQ(timeline->size(), 1u);
        // By the offset: 1.0 s + 2.5 s. By the beats: the chords take's beats 0 and 2 are
        // the take's beats 0 and 2.
        EXPECT_DOUBLE_EQ((*timeline)[0].start.value(), score >= 0.6 ? 3.5 : 0.5);
        // The end moves likewise: 1.5 + 2.5 = 4.0 s by the offset, or beat 2 of the take at 0.5 +
        // 2 * 0.5 = 1.5 s by the beats, which makes the chord twice as long as it was.
        EXPECT_DOUBLE_EQ((*timeline)[0].end.value(), score >= 0.6 ? 4.0 : 1.5);
    }
}

// inputs() may answer from its cache for 2 s: after 1999 ms the old lyrics still come back, and 1
// ms later the files are read again.
TEST_F(Following, TheInputsAreReadAgainOnceTwoSecondsHavePassed) {
    const auto first = following->inputs().followInputs(song());
    EXPECT_EQ(first.lyrics, "[Verse]\nHello world\n");
    writeSongText(LibraryLayout::lyricsFileName, "Changed\n");
    writeSongText(LibraryLayout::chordShapesFileName, "- Am\n");
    clock->advance(1999ms);
    EXPECT_EQ(following->inputs().followInputs(song()).lyrics, first.lyrics);
    clock->advance(1ms);
    const auto second = following->inputs().followInputs(song());
    EXPECT_EQ(second.lyrics, "Changed\n");
    EXPECT_EQ(ChordCandidate::fromShapes(second.shapes).size(), 1u);
    // A follow never takes them from the cache.
    writeSongText(LibraryLayout::lyricsFileName, "Again\n");
    // Asked before the follow starts: its work may begin on the pool at once.
    ASSERT_EQ(recognised.size(), 0u);
    // The cached lyrics are less than 2 s old and still say "Changed", so "Again" reaching the
    // listener shows that the follow read the file itself.
    following->follow(add("take.wav"), song(), false);
    runFollow();
    // The song's one shape, Am, takes the place of the 84 standard chords seen in the first test.
    EXPECT_EQ(recognised.at(0).candidates, 1u);
    EXPECT_EQ(listened.at(0).lines, (std::vector<std::string>{"Again"}));
}

// The steps build on one another, and the growing size of recognised tells whether a follow was
// started, repeated or stopped.
TEST_F(Following, TheSwitchAndTheChordsTakeFollowTheCurrentTake) {
    // Switching on without a current take asks for one.
    following->setFollow(true, song());
    ASSERT_TRUE(following->followMessage());
    EXPECT_EQ(following->followMessage()->text.toStdString(), "Pick a current take to follow.");
    // The switch stays on although there was nothing to follow.
    EXPECT_EQ(song().meta.follow, true);

    const Take take = add("take.wav");
    const Take chords = add("chords.wav");
    changeSong([&](SongMeta& meta) { meta.currentTakeID = take.id; });
    // The same call now finds a current take and starts its follow.
    following->setFollow(true, song());
    runFollow();
    EXPECT_TRUE(stored(take.id).chordTimeline);
    ASSERT_EQ(recognised.size(), 1u);

    // "Use for Chords" while the song's follow runs: stopped, then followed again with the
    // chords of that take.
    hold = true;
    // This follow is the second entry in recognised, held so that the change of chords take finds
    // it running.
    following->follow(stored(take.id), song(), false);
    following->startFollow(chords, song());
    release();
    // The choice is stored at once, before runFollow lets the stopped follow end, so the restart
    // can pick it up.
    EXPECT_EQ(song().meta.chordsTakeID, chords.id);
    // The stopped follow ends; the next look, 0.2 s on, starts the new one.
    runFollow();
    EXPECT_EQ(recognised.size(), 2u);
    clock->advance(200ms);
    runFollow();
    ASSERT_EQ(recognised.size(), 3u);
    EXPECT_EQ(recognised[2].chords, song().takesFolder() / chords.file);

    // Switching off stops the song's follow.
    hold = true;
    following->follow(stored(take.id), song(), false);
    following->setFollow(false, song());
    release();
    runFollow();
    EXPECT_EQ(song().meta.follow, false);
    // The fourth entry is the follow just stopped; no other has come after it.
    EXPECT_EQ(recognised.size(), 4u);
    EXPECT_EQ(following->followMessage(), std::nullopt);
}

// Calls saveFollowedChords directly on a take that already has chords. The song's shapes act as a
// filter: with none, both C and G reach the sheet; with C and Dm, G is left out; with Em and Dm no
// chord remains and no sheet is written.
TEST_F(Following, TheChordSheetHoldsTheSongsChordsAndBringsItsSection) {
    struct Case {
        const char* shapes;
        bool sheet;  // written
    };
    for (const Case c : {Case{"", true}, Case{"- C\n- Dm\n", true}, Case{"- Em\n- Dm\n", false}}) {
        SCOPED_TRACE(c.shapes);
        // Back to an order without "chords", which the case before may have added.
        changeSong([](SongMeta& meta) { meta.sectionOrder = {"lyrics"}; });
        fs::remove(songFolder / LibraryLayout::chordsFileName);
        writeSongText(LibraryLayout::chordShapesFileName, c.shapes);
        // Text lengths of 0, 9 and 10 give the takes different file names.
        const Take take = add("take" + std::to_string(std::string(c.shapes).size()) + ".wav",
                              [&](Take& t) { t.chordTimeline = spans; });
        clock->advance(2s);  // past the inputs kept from the last case
        following->inputs().saveFollowedChords(take, song());
        const auto sheet = songText(LibraryLayout::chordsFileName);
        EXPECT_EQ(sheet.has_value(), c.sheet);
        if (sheet) {
            // Only the song's own chords are written.
            EXPECT_NE(sheet->find('C'), std::string::npos) << *sheet;
            // Compares two truths: G is missing exactly when the song names shapes.
            EXPECT_EQ(sheet->find('G') == std::string::npos, std::string(c.shapes) != "") << *sheet;
        }
        const auto& order = song().meta.sectionOrder;
        // Counted rather than searched for, so a section added twice fails too.
        EXPECT_EQ(std::count(order.begin(), order.end(), "chords"), c.sheet ? 1 : 0);
        // A second save leaves the section order as it is.
        following->inputs().saveFollowedChords(take, song());
        EXPECT_EQ(song().meta.sectionOrder, order);
    }
}

}  // namespace
}  // namespace cadrillo
