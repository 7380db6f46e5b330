/*
 * Presses the recording toggles of a takes model and checks what follows in the phase, the click,
 * the layers and the filed take. Two clocks are at work: input is captured from a private sound
 * server in real time, while click and layers are rendered offline at host times a test picks, so
 * their timing can be checked to the frame. A press takes effect through posted events and pool
 * work, so a test lets those run before it looks at the phase. The model learns where the renderer
 * placed the downbeat by polling, so a test must render a little, advance the fake clock and
 * settle, in that order.
 */
#include <gtest/gtest.h>

#include <QScopeGuard>

#include <cmath>
#include <future>
#include <numbers>

#include "app/testing/LoadLibraryNow.h"
#include "app/testing/TakeRecordingFixture.h"
#include "core/library/CoordinatedFile.h"
#include "core/library/Inbox.h"
#include "core/render/HostClock.h"
#include "platform/audio/tests/EngineFixture.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

using namespace std::chrono_literals;
using testsupport::PrivatePulseAudio;

// Frames per second of the offline engine and of the index arithmetic below: at 120 beats a minute
// one beat is 24000 frames and a 4/4 bar is 96000.
constexpr double rate = 48000;

// The range is half open and is cut at the end of the samples, so a window wholly past the end
// gives 0, the same as silence. A test that expects silence must therefore render far enough to
// cover its window.
float peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float most = 0;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
        most = std::max(most, std::abs(samples[i]));
    return most;
}

// Seconds go through toHostTime before the sum, so the addition is made in whole host time units.
HostTime later(HostTime time, double seconds) {
    return HostTime(time.value() + toHostTime(Seconds(seconds)).value());
}

// The click renders offline, at host times the test chooses; the recorder hears the
// private server.
class RecordingPlan : public testsupport::TakeRecordingTest {
  protected:
    // The offline engine moves only when a test calls render; the clock passed along is the one
    // tests advance to trigger the polls.
    void SetUp() override { open(clock, ClickEngine::offline(rate)); }
    // Lets the toggle's task, the permission answer and the start run.
    void run() {
        // Twice, because what completes in the first pass can queue the next step. A single pass
        // could leave the take asked for but not yet started.
        settle();
        settle();
    }
    // A drum part of the song, marked as its click, with its file in "parts".
    void addClickPart() {
        // The part is written to the song's record on disk first, and the model sees it only after
        // the library is loaded again. The assertions at the end leave just this helper when they
        // fail, not the test that called it.
        Library library = *model->library();
        SongMeta meta = library.readMeta<SongMeta>(songFolder).meta;
        InstrumentPart part(UUID::random(), "Click", "Click.mid");
        part.setPreset(InstrumentPreset::standardKit);
        part.asClick = true;
        meta.parts.push_back(part);
        library.writeMeta(meta, songFolder);
        // Just the four bytes that open a MIDI file. The test replaces the part's playback with a
        // callback, so no notes are needed.
        testsupport::writeFile(songFolder / "parts" / "Click.mid", "MThd");
        loadLibraryNow(*model);
        ASSERT_TRUE(model->snapshot().song(songID)->meta.clickPart());
        ASSERT_EQ(model->snapshot().song(songID)->parts().size(), 1u);
    }
    // Renders from the given host time on, so index i of the result sounds at from + i / 48000 s.
    // To follow a timeline across calls, pass the end of one call as the start of the next. The
    // frame count drops fractions.
    testsupport::Rendered render(HostTime from, double seconds) {
        return testsupport::renderFrames(metronome->engine().engine(),
                                         static_cast<std::size_t>(seconds * rate), from);
    }

    // As a member it is constructed before SetUp calls open, and it lives on until after TearDown.
    PrivatePulseAudio server;
    // Far ahead of the input, so no take of these tests gets a frame by accident.
    const HostTime origin = later(HostClock::now(), 3600);
};

// Walks through the ways a take can begin, with the meter at 120 in 4/4: a beat lasts 0.5 s and a
// bar 2 s. For a case with a downbeat it renders 4.5 s, enough for the latest one, at 8 quarters
// or 4 s, plus the beat after it.
TEST_F(RecordingPlan, CountInClickAndStopFollowTheMetronome) {
    struct Case {
        const char* name;
        bool clicking;
        std::int64_t countIn;
        bool whileRecording;
        // The take's downbeat in quarters; none: no click at all.
        std::optional<double> downbeat;
        // Whether the renderer's own click sounds after the downbeat. A click part that plays
        // takes its place, so this is false there although the click is on.
        bool clickDuringTake;
        // True just for the click that already ran before the take: stopping a take ends a click
        // the take started, but leaves an earlier one going.
        bool clickingAfterStop;
        bool clickPart = false;
        // Whether the parts model plays the click part (it then sounds instead of the click).
        bool partPlays = false;
    };
    const std::vector<Case> cases{
        {"clicking, count-in 2: the next bar line at least 0.25 s ahead", true, 2, false, 8.0, true,
         true},
        {"not clicking, click off, count-in 1", false, 1, false, 4.0, false, false},
        {"count-in 3 counts 2", false, 3, true, 8.0, true, false},
        // A click part the parts model doesn't play: the renderer's click goes on.
        {"a click part, click on", false, 1, true, 4.0, true, false, true},
        {"a click part played from the downbeat", false, 1, true, 4.0, false, false, true, true},
        {"neither click nor count-in", false, 0, false, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The part stays in the song once added, so it is added once and the cases after it run
        // with it too. The last case thereby also shows that a click part stays quiet when there
        // is neither click nor count-in.
        if (c.clickPart && !model->snapshot().song(songID)->meta.clickPart()) addClickPart();
        std::vector<double> playedFrom;
        int partStops = 0;
        // The answer decides who sounds: true hands the beat to the part, and the stop callback is
        // then expected once; false leaves the renderer's click on and expects no stop.
        takes->recording().playBeatAsClick = [&](const InstrumentPart& part, const SongNode&,
                                                 QuarterNotes from) {
            EXPECT_EQ(part.title, "Click");
            playedFrom.push_back(from.value());
            return c.partPlays;
        };
        takes->recording().stopClickPart = [&](const UUID& part) {
            EXPECT_EQ(part, model->snapshot().song(songID)->meta.clickPart()->id);
            ++partStops;
        };
        setClick(c.countIn, c.whileRecording);
        // A running click stands 0.1 s before a bar line when the take is asked for.
        const double before = c.clicking ? 1.9 : 0;
        // Rendering 1.9 s puts the running click at 3.8 quarters. The bar line at 4 is just 0.1 s
        // away, under the 0.25 s the case names, so the downbeat must move on to 8.
        if (c.clicking) {
            metronome->toggle();
            render(origin, before);
        }
        takes->toggleRecording(songID, {});
        run();
        ASSERT_TRUE(takes->recording().pending());
        const Take& take = takes->recording().pending()->take;
        EXPECT_EQ(take.title, "Take 1");
        EXPECT_EQ(takes->recording().recordingTitle(), "Take 1");
        EXPECT_EQ(takes->recording().recordingSongID(), songID);
        // Without a downbeat there is nothing to wait for: the take is already recording, and its
        // meter fields stay empty because no click defines them.
        if (!c.downbeat) {
            EXPECT_EQ(takes->phase(), TakesModel::Phase::recording);
            EXPECT_FALSE(metronome->isPlaying());
            EXPECT_FALSE(take.bpm || take.timeSignature || take.downbeatOffset);
        } else {
            EXPECT_EQ(takes->phase(), TakesModel::Phase::countingIn);
            EXPECT_TRUE(metronome->isPlaying());
            EXPECT_EQ(take.bpm, MeterBPM(120));
            EXPECT_EQ(take.timeSignature, (TimeSignature{4, 4}));
            EXPECT_EQ(take.downbeatOffset, Seconds(0));

            // The model learns the downbeat at its next poll, long before it comes.
            const HostTime from = later(origin, before);
            // This short render makes the renderer place the downbeat. It has to come before the
            // clock is advanced, or the poll would find nothing yet.
            auto out = render(from, 0.01).left;
            clock->advance(TakeRecording::sourcePollInterval);
            settle();
            // Starts where the first piece ended, so that the two joined form one unbroken signal
            // and frame indexes count from the take's request.
            const auto rest = render(later(from, 0.01), 4.49).left;
            out.insert(out.end(), rest.begin(), rest.end());
            const auto& signal = *metronome->engine().signal();
            EXPECT_EQ(signal.downbeatQuarter(), QuarterNotes(*c.downbeat));
            // Time from the request to the downbeat; before * 2 is the position in quarters. For
            // the running click that is (8 - 3.8) * 0.5 = 2.1 s, for a count-in of one bar from a
            // standstill (4 - 0) * 0.5 = 2 s.
            const double lead = (*c.downbeat - before * 2) * 0.5;
            // The tolerance of 1e9 / 48000, about 20833 ns, is one frame.
            EXPECT_NEAR(static_cast<double>(signal.downbeat().value() - from.value()),
                        toHostTime(Seconds(lead)).value(), 1e9 / rate);
            const auto downbeatFrame = static_cast<std::size_t>(lead * rate);
            // The window opens one beat ahead of the downbeat and closes 256 frames short of it,
            // so the click on the downbeat itself can't make this pass. The subtraction is
            // unsigned and needs a lead of at least half a second.
            EXPECT_GT(peak(out, downbeatFrame - 24000, downbeatFrame - 256), 0.1f)
                << "the beat before the downbeat sounds";
            // One beat from the downbeat on. Where no click is expected the peak must be exactly
            // 0, so any trace of the count-in left ringing would fail.
            EXPECT_EQ(peak(out, downbeatFrame, downbeatFrame + 24000) > 0, c.clickDuringTake);
        }
        takes->toggleRecording(songID, {});
        run();
        EXPECT_EQ(takes->phase(), TakesModel::Phase::idle);
        EXPECT_FALSE(takes->recording().pending());
        // The part is asked to play exactly once and from the downbeat, also in the case where the
        // callback declines.
        EXPECT_EQ(playedFrom,
                  c.clickPart ? std::vector<double>{*c.downbeat} : std::vector<double>{});
        EXPECT_EQ(partStops, c.partPlays ? 1 : 0);
        EXPECT_EQ(metronome->isPlaying(), c.clickingAfterStop);
        if (c.clickingAfterStop) {
            // Goes on from where the last render ended and covers 2 s, a whole bar, so the click
            // has to sound in it if it still runs.
            EXPECT_GT(peak(render(later(origin, before + 4.5), 2).left, 0, 96000), 0.1f);
        }
        // The first case leaves its click running. The next one must find the metronome stopped,
        // since it decides for itself whether to start it.
        metronome->stop();
        settle();
    }
}

// An earlier take under the new one, as a sine at half scale from its first sample.
TEST_F(RecordingPlan, LayersStartAFifthOfASecondLaterAndUnknownIdsAreDropped) {
    std::vector<float> tone(static_cast<std::size_t>(rate));
    // A cosine begins at its top, so sample 0 is 0.5. That makes the first non-zero output frame
    // the layer's start, and its value shows whether playback began at the file's first sample.
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.5 * std::cos(2 * std::numbers::pi * 440 * i / rate));
    // A sound file in the song's takes folder is enough: loading the library turns it into a take,
    // whose id is then used as the layer.
    fs::create_directories(songFolder / "takes");
    testsupport::writeFloatWAV(songFolder / "takes" / "Take 1.wav", {tone}, 48000);
    loadLibraryNow(*model);
    const UUID layer = model->snapshot().song(songID)->takes().front().id;
    setClick(0, false);

    struct Case {
        const char* name;
        std::vector<UUID> layers;
        std::vector<TakeLayer> recorded;
    };
    // The unknown id stands first, so the known layer must be kept by looking ids up and not by
    // position.
    const std::vector<Case> cases{
        {"a layer and an unknown id", {UUID::random(), layer}, {TakeLayer{layer, 1}}},
        {"unknown ids only", {UUID::random()}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start falls somewhere between this time and the one read after run(). The two
        // bracket it, since the exact moment can't be seen from here.
        const HostTime asked = HostClock::now();
        takes->toggleRecording(songID, c.layers);
        run();
        const HostTime started = HostClock::now();
        ASSERT_EQ(takes->phase(), TakesModel::Phase::recording);
        EXPECT_EQ(takes->recording().pending()->take.layers, c.recorded);
        // Rendered from the time of the request, so the index of the first sounding frame gives
        // its host time: frame 7200 would be 0.15 s after asked.
        const auto out = render(asked, 1).left;
        const auto first = std::find_if(out.begin(), out.end(), [](float x) { return x != 0; });
        if (c.recorded.empty()) {
            EXPECT_EQ(first, out.end());
        } else {
            ASSERT_NE(first, out.end());
            const HostTime sounds = later(asked, static_cast<double>(first - out.begin()) / rate);
            // The layer is due 0.15 s after the start. It may therefore sound no earlier than 0.15
            // s after asked and no later than 0.15 s after started, with one frame of slack at
            // either end.
            EXPECT_GE(sounds.value(), later(asked, 0.15 - 1 / rate).value());
            EXPECT_LE(sounds.value(), later(started, 0.15 + 1 / rate).value());
            EXPECT_NEAR(*first, 0.5f, 1e-3f) << "from the layer's start";
        }
        takes->toggleRecording(songID, {});
        run();
        ASSERT_EQ(takes->phase(), TakesModel::Phase::idle);
        EXPECT_EQ(peak(render(later(started, 2), 0.2).left, 0, 9600), 0.0f)
            << "the layers stop with the take";
    }
}

// With the click, layers wait for the downbeat the renderer places, but not forever.
TEST_F(RecordingPlan, LayersThatFindNoDownbeatWithinHalfASecondDoNotPlay) {
    // A constant level lasting 4 s, so a layer that plays shows up in whatever stretch is
    // measured, unlike the click with its gaps between beats.
    std::vector<float> tone(static_cast<std::size_t>(4 * rate), 0.5f);
    fs::create_directories(songFolder / "takes");
    testsupport::writeFloatWAV(songFolder / "takes" / "Take 1.wav", {tone}, 48000);
    loadLibraryNow(*model);
    const UUID layer = model->snapshot().song(songID)->takes().front().id;
    setClick(1, false);
    takes->toggleRecording(songID, {layer});
    run();
    ASSERT_EQ(takes->phase(), TakesModel::Phase::countingIn);
    // Uses up the model's polls while nothing has been rendered, so the signal holds no downbeat
    // for it to find.
    for (int poll = 0; poll < TakeRecording::sourcePolls; ++poll)
        clock->advance(TakeRecording::sourcePollInterval);
    settle();
    // The click starts only now; the model has given up on it.
    const auto count = render(origin, 0.01).left;
    // More time than one poll needs, after the downbeat has been placed. A model still polling
    // would find it now and start the layer.
    clock->advance(TakeRecording::sourcePollInterval * 4);
    settle();
    EXPECT_GT(metronome->engine().signal()->downbeat().value(), 0u);
    const auto out = render(later(origin, 0.01), 3).left;
    // The downbeat comes 2 s after origin and out begins 0.01 s after it, so these frames lie from
    // 2.11 to 2.41 s. The next beat would be at 2.5 s and the click is off during the take, so a
    // sound here could come from the layer alone.
    EXPECT_EQ(peak(out, 96000 + 4800, 96000 + 19200), 0.0f) << "between the take's first beats";
    EXPECT_EQ(takes->phase(), TakesModel::Phase::countingIn) << "the recording goes on";
    EXPECT_FALSE(takes->errorMessage());
    takes->toggleRecording(songID, {});
    run();
}

// A take with its first frames written; the stop files it.
class RecordingFiled : public RecordingPlan {
  protected:
    // Waits for real frames from the sound server, so the stop that follows has audio to file. A
    // failed assertion returns from this helper alone and the calling test goes on.
    void recordSomething(std::vector<UUID> layers = {}) {
        setClick(0, false);
        takes->toggleRecording(songID, layers);
        run();
        ASSERT_EQ(takes->phase(), TakesModel::Phase::recording);
        ASSERT_TRUE(runUntil([&] { return recorded() > 0; }));
    }
};

TEST_F(RecordingFiled, TheToggleDoesNothingWhileTheTakeIsSaved) {
    recordSomething();
    std::vector<TakesModel::Phase> phases;
    QObject::connect(takes.get(), &TakesModel::phaseChanged,
                     [&] { phases.push_back(takes->phase()); });
    takes->toggleRecording(songID, {});
    // Delivers the posted press without waiting for the filing, which keeps the phase at saving
    // for the presses that follow.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(takes->phase(), TakesModel::Phase::saving);
    takes->toggleRecording(songID, {});
    takes->recording().toggleIdeaRecording();
    run();
    // Exactly two changes: a press that had been accepted or kept for later would add a recording
    // phase after idle.
    EXPECT_EQ(phases, (std::vector{TakesModel::Phase::saving, TakesModel::Phase::idle}));
    const auto filed = songTakes();
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].title, "Take 1");
    EXPECT_EQ(filed[0].file, "Take 1.m4a");
    EXPECT_EQ(takes->recording().recordingTitle(), "Take 1") << "kept after the take";
    EXPECT_FALSE(takes->recording().recordingSongID());
    EXPECT_TRUE(recordingFiles().empty());
}

// The take is filed on the pool: with its song's record held elsewhere the page's thread
// goes on, and the take stays "saving", so neither Record starts a second take into the
// song before the first is in it.
TEST_F(RecordingFiled, TheTakeStaysSavedUntilItIsFiledOffTheMainThread) {
    recordSomething();
    Library library = *model->library();
    // Optional, so the lock can be given up in the middle of the test. While it is held the filing
    // can't update song.json.
    std::optional<CoordinatedFile::UpdateLock> record;
    record.emplace(library.lockForUpdate(songFolder / "song.json"));
    takes->toggleRecording(songID, {});
    // The recorder drops its note's location once the input is closed, so from here on the song's
    // record is what holds the take back.
    ASSERT_TRUE(runUntil([&] { return !takes->recorder().noteURL(); })) << "the input closed";
    EXPECT_EQ(takes->phase(), TakesModel::Phase::saving);
    EXPECT_TRUE(model->snapshot().song(songID)->takes().empty());
    takes->toggleRecording(songID, {});
    takes->recording().toggleIdeaRecording();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(takes->phase(), TakesModel::Phase::saving);
    // Lets the filing go ahead. The run() after it gives a press wrongly kept from the saving
    // phase its chance to start something.
    record.reset();
    ASSERT_TRUE(runUntil([&] { return takes->phase() == TakesModel::Phase::idle; }));
    run();
    EXPECT_EQ(takes->phase(), TakesModel::Phase::idle) << "nothing started meanwhile";
    const auto filed = songTakes();
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].title, "Take 1");
    EXPECT_EQ(model->snapshot().song(songID)->takes().size(), 1u) << "shown once filed";
    EXPECT_FALSE(takes->errorMessage());
    EXPECT_TRUE(recordingFiles().empty());
}

TEST_F(RecordingFiled, TheNudgeAddsToTheLatencyWithinZeroAndTwoSeconds) {
    struct Case {
        std::optional<std::string> nudge;
        std::optional<double> offset;  // none: what the output reports
    };
    // No click plays, so the base latency is 0 and the nudge alone decides: -5000 is held at 0 and
    // 2500 at 2 s. Text that is no number counts like no nudge.
    const std::vector<Case> cases{
        {"-5000", 0.0}, {"2500", 2.0}, {std::nullopt, std::nullopt}, {"fast", std::nullopt}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.nudge.value_or("none"));
        // The settings outlive a case, so a case without a nudge has to remove the one before it.
        // Takes add up in the same song too, hence i + 1 of them, with the newest last.
        if (c.nudge)
            defaults->setData(TakeRecording::latencyNudgeKey, *c.nudge);
        else
            defaults->remove(TakeRecording::latencyNudgeKey);
        recordSomething();
        takes->toggleRecording(songID, {});
        run();
        const auto filed = songTakes();
        ASSERT_EQ(filed.size(), i + 1);
        const Seconds offset = filed.back().latencyOffset;
        if (c.offset) {
            EXPECT_EQ(offset, Seconds(*c.offset));
        } else {
            EXPECT_EQ(offset, Seconds(0)) << "no click played, so no output latency";
        }
    }
}

TEST_F(RecordingFiled, AnIdeaWaitsForNoTakeAndItsButtonStopsOnlyIdeas) {
    // Both asked for at once: the take's start comes first, the idea's finds it running.
    setClick(0, false);
    takes->toggleRecording(songID, {});
    takes->recording().toggleIdeaRecording();
    // Set at the press itself, before posted work has run; the take's start clears it again when
    // the idea gives way.
    EXPECT_TRUE(takes->recording().startingIdea());
    run();
    EXPECT_EQ(takes->phase(), TakesModel::Phase::recording);
    EXPECT_FALSE(takes->recording().recordingIdea());
    EXPECT_FALSE(takes->recording().startingIdea());
    EXPECT_EQ(recordingFiles().size(), 2u) << "one recording and its note";

    // The idea's toggle neither stops a song's take nor queues an idea behind it.
    takes->recording().toggleIdeaRecording();
    run();
    EXPECT_EQ(takes->phase(), TakesModel::Phase::recording) << "the take goes on";
    takes->toggleRecording(songID, {});
    run();
    ASSERT_EQ(takes->phase(), TakesModel::Phase::idle);

    takes->recording().toggleIdeaRecording();
    run();
    ASSERT_EQ(takes->phase(), TakesModel::Phase::recording);
    EXPECT_TRUE(takes->recording().recordingIdea());
    EXPECT_FALSE(takes->recording().recordingSongID());
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(takes->recording().recordingTitle().rfind("Idea ", 0), 0u)
        << takes->recording().recordingTitle();
    EXPECT_FALSE(takes->recording().pending()->songID);
    ASSERT_TRUE(runUntil([&] { return recorded() > 0; }));
    takes->recording().toggleIdeaRecording();
    run();
    EXPECT_EQ(takes->phase(), TakesModel::Phase::idle);
    EXPECT_FALSE(takes->recording().recordingIdea());
    // An idea belongs to no song, so it is filed in the library's inbox, under its title.
    Library library = *model->library();
    const auto inbox = Inbox::inbox(library);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].file, takes->recording().recordingTitle() + ".m4a");
}

// The take's title is read off the window's thread; a press for a take or an idea before it
// is in does nothing more, and the take then starts with its title.
TEST_F(RecordingFiled, APressWhileTheTitleIsReadDoesNothingMore) {
    setClick(0, false);
    // The pool's one thread is held, so the title waits to be read.
    pool.setMaxThreadCount(1);
    std::promise<void> held;
    // Occupies the single thread until the promise is fulfilled. The future is shared so that the
    // lambda holding it can be copied.
    pool.start([taken = held.get_future().share()] { taken.wait(); });
    {
        // Frees the thread however the block is left; otherwise the pool would stay blocked on the
        // promise.
        const auto release = qScopeGuard([&] { held.set_value(); });
        // Several rounds, as a handler may post further events. It never waits for the pool, which
        // can't finish while its thread is held.
        const auto runPosted = [] {
            for (int round = 0; round < 10; ++round)
                QCoreApplication::sendPostedEvents();
        };
        takes->toggleRecording(songID, {});
        runPosted();
        EXPECT_EQ(takes->phase(), TakesModel::Phase::idle) << "the take waits for its title";
        takes->toggleRecording(songID, {});
        takes->recording().toggleIdeaRecording();
        runPosted();
    }
    run();
    EXPECT_EQ(takes->phase(), TakesModel::Phase::recording);
    EXPECT_FALSE(takes->recording().recordingIdea());
    EXPECT_FALSE(takes->recording().startingIdea());
    EXPECT_EQ(takes->recording().recordingTitle(), "Take 1");
    EXPECT_EQ(recordingFiles().size(), 2u) << "one recording and its note";
    takes->toggleRecording(songID, {});
    run();
    EXPECT_EQ(takes->phase(), TakesModel::Phase::idle);
}

// A take recovered after a crash keeps its number: the next take is numbered after it.
TEST_F(RecordingFiled, TheTakeAfterARecoveredOneIsNumberedOn) {
    // Lays out what a recording cut short leaves behind: a note and its audio, named after the
    // same id. The number must come from the titles and not from how many takes there are: the
    // song holds one take, called Take 2, and the next is Take 3.
    const fs::path folder = takes->recorder().folder();
    fs::create_directories(folder);
    const UUID left = UUID::random();
    RecordingNote{songID, Take(left, "", "Take 2", Date())}.writeAtomically(
        folder / (left.text() + ".json"));
    // Written outside the recorder's folder, so that just the compressed copy lies next to the
    // note when recovery looks there.
    const fs::path wav = dir / "left.wav";
    testsupport::writeFloatWAV(wav, {std::vector<float>(4800, 0.25f)}, 48000);
    fs::copy_file(TakeRecorder::compress(wav), folder / (left.text() + ".m4a"));
    int recovered = 0;
    // Connected before the recovery starts, so its signal can't be missed.
    QObject::connect(takes.get(), &TakesModel::recoveryFinished, [&] { ++recovered; });
    takes->recoverUnfinishedRecordings();
    ASSERT_TRUE(runUntil([&] { return recovered == 1; }));
    ASSERT_EQ(songTakes().size(), 1u);
    EXPECT_EQ(songTakes()[0].title, "Take 2 (recovered)");

    recordSomething();
    EXPECT_EQ(takes->recording().pending()->take.title, "Take 3");
    takes->toggleRecording(songID, {});
    run();
    EXPECT_EQ(songTakes().back().title, "Take 3");
}

// No sound server: nothing records.
class RecordingRefused : public testsupport::TakeRecordingTest {
  protected:
    void SetUp() override {
        // Has to come before open, so that what open sets up already finds no server.
        testsupport::leaveNoSoundServer(dir.path());
        open(clock, ClickEngine::offline(rate));
    }
};

// The cases get further one by one: no song, then no permission, then a start that fails for want
// of an input. The count-in of one bar means a take would start the click, which must be silent
// again after a refusal.
TEST_F(RecordingRefused, ARefusedStartSaysWhyAndUndoesTheClick) {
    struct Case {
        const char* name;
        bool song;
        bool allowed;
        const char* message;
    };
    const std::vector<Case> cases{
        {"no song", false, true, "Open a song to record into it."},
        {"microphone refused", true, false,
         "Cadrillo isn't allowed to use the microphone. Allow it in your system's privacy "
         "settings for the microphone."},
        {"no input", true, true,
         "Recording couldn't start: No microphone or audio input was found. Check Settings › "
         "Sound › Input."},
    };
    setClick(1, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that a message left by the case before can't satisfy this one.
        takes->setErrorMessage(std::nullopt);
        takes->recording().requestMicrophoneAccess = [&] { return c.allowed; };
        takes->toggleRecording(c.song ? std::optional(songID) : std::nullopt, {});
        settle();
        settle();
        // Decoded as UTF-8 because one message contains a character outside ASCII.
        EXPECT_EQ(takes->errorMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(takes->phase(), TakesModel::Phase::idle);
        EXPECT_FALSE(takes->recording().pending());
        EXPECT_FALSE(metronome->isPlaying()) << "the count-in started by the take stops";
        EXPECT_TRUE(recordingFiles().empty());
    }
}

}  // namespace
}  // namespace cadrillo
