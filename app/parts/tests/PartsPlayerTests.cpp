// Playing parts on the click transport of an offline click engine, with the real
// instruments: where a start lands against a running click, where a playing part is, and a
// part played as the click of a take's count-in.

#include <cmath>
#include <condition_variable>
#include <mutex>

#include "app/parts/PartRecords.h"
#include "app/testing/MainThreadEvents.h"
#include "app/testing/Onsets.h"
#include "app/testing/PartsFixture.h"
#include "platform/audio/SndfileSampleFileReader.h"

namespace cadrillo {
namespace {

using namespace testsupport;

using Playback = PartsTest;

// The largest absolute sample between two times in seconds, the end excluded, at 48000 samples a
// second: 1.0 to 1.1 looks at samples 48000 to 52799. The end is cut to the buffer, and a window
// that begins beyond it gives 0, so a check for silence needs enough audio rendered first.
float peak(const std::vector<float>& samples, double from, double to) {
    float most = 0;
    const auto first = static_cast<std::size_t>(from * 48000);
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * 48000));
    for (std::size_t i = first; i < last; ++i)
        most = std::max(most, std::abs(samples[i]));
    return most;
}

TEST_F(Playback, AStartJoinsARunningClickAtItsNextBarLine) {
    metronome->toggle();
    play(11);  // 22 quarters at 120
    ASSERT_DOUBLE_EQ(parts->player().transport().value(), 22);
    // The cursor at 6 lies in the part's second bar, which begins at 4. That bar line goes on the
    // click's next one, 24, so the origin is 24 - 4 = 20, and with the transport at 22 the part is
    // at 2.
    parts->settings().setCursor(keys, 6);
    parts->player().playPart(song(), keys.id);
    EXPECT_EQ(parts->currentOrigin().value(), 20) << "the part's second bar on the click's 24";
    EXPECT_EQ(parts->player().playPosition(keys, song()), QuarterNotes(2));
    EXPECT_EQ(parts->playing(), PartsModel::Playing::part(keys.id));

    // From the first bar the origin is 24 itself. The transport at 22 is still before it, so there
    // is no position yet.
    parts->settings().setCursor(keys, 0);
    parts->player().playPart(song(), keys.id);
    EXPECT_EQ(parts->currentOrigin().value(), 24);
    EXPECT_EQ(parts->player().playPosition(keys, song()), std::nullopt) << "waits for 24";
    parts->player().stop();
    EXPECT_TRUE(metronome->isPlaying()) << "the user's click goes on";
    EXPECT_FALSE(metronome->partsPlaying());
}

TEST_F(Playback, WithoutTheClickThePositionWrapsAtThePartsLength) {
    Library library = *model->library();
    // Two bars of three quarters make a part 6 quarters long, which both the cursor and the wrap
    // below depend on.
    library.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
        meta.timeSignature = TimeSignature{3, 4};
        for (InstrumentPart& p : meta.parts)
            p.bars = 2;
    });
    reloadFromOutside();
    parts->settings().setCursor(keys, 7);  // past the end: the part starts at 0
    parts->player().playPart(song(), keys.id);
    EXPECT_EQ(metronome->settings().timeSignature, (TimeSignature{3, 4})) << "the song's meter";
    EXPECT_EQ(parts->currentOrigin().value(), 0);
    // At two quarters a second, 6.5 seconds are 13 quarters: two rounds of 6 and 1 over.
    play(6.5);
    EXPECT_NEAR(parts->player().playPosition(part(), song())->value(), 1, 1e-9);
    // The transport moved with the click off, so a part's position doesn't depend on an audible
    // click.
    EXPECT_FALSE(metronome->isPlaying()) << "silent";
}

TEST_F(Playback, APartPlaysAsTheClickFromATakesDownbeat) {
    // Side sticks on the first and last beats of each bar.
    const InstrumentPart beat = addPart("Beat", InstrumentPreset::standardKit,
                                        {PartNote(37, QuarterNotes(0), QuarterNotes(0.25), 120),
                                         PartNote(37, QuarterNotes(3), QuarterNotes(0.25), 120)});
    // The take's count-in, as the recording of takes starts it.
    metronome->setSettings(metronome->settings().withSong(song().meta));
    // One bar of count-in puts the downbeat at quarter 4, two seconds in.
    metronome->startClick(1);
    // Silences the click from the downbeat on, so what sounds after two seconds is the part.
    click->renderer().setQuietAfterDownbeat(true);
    // Half a second is rendered first, so the part is added to a click already running and still
    // short of its downbeat.
    Rendered out = play(0.5);
    const QuarterNotes downbeat = click->signal()->downbeatQuarter();
    ASSERT_EQ(downbeat.value(), 4);
    // With its origin on the downbeat, the part's hits at 0 and 3 fall on quarters 4 and 7, which
    // are 2.0 and 3.5 seconds. Quarter 5, at 2.5 seconds, has neither a hit nor a click.
    ASSERT_TRUE(parts->player().playBeatAsClick(beat, song(), downbeat));
    EXPECT_EQ(parts->playing(), PartsModel::Playing::part(beat.id));
    const Rendered rest = play(3.5);
    // The two renderings are joined so that the times below count from the start of the click.
    out.left.insert(out.left.end(), rest.left.begin(), rest.left.end());
    EXPECT_GT(peak(out.left, 1.0, 1.1), 0.01) << "the count-in clicks";
    EXPECT_GT(peak(out.left, 2.0, 2.1), 0.05) << "the beat at the downbeat";
    EXPECT_LT(peak(out.left, 2.5, 2.6), 0.01) << "no click on the next beat";
    EXPECT_GT(peak(out.left, 3.5, 3.6), 0.05) << "the beat's last beat";

    parts->player().stop();
    EXPECT_FALSE(metronome->partsPlaying());
    EXPECT_TRUE(metronome->isPlaying()) << "the take's click is the takes' to stop";
}

TEST_F(Playback, AnEmptyPartPlaysNoClickAndTheClickSounds) {
    const InstrumentPart empty = addPart("Empty", InstrumentPreset::standardKit, {});
    metronome->toggle();
    // The false return tells the caller that no part took over, and the click must then stay
    // audible: a take would otherwise be left without any beat.
    EXPECT_FALSE(parts->player().playBeatAsClick(empty, song(), QuarterNotes(4)));
    EXPECT_EQ(parts->playing(), std::nullopt);
    EXPECT_GT(peak(play(1).left, 0, 1), 0.01);
}

TEST_F(Playback, ATabWithCountInStartsAtItsBeginningOneClickBarLater) {
    soundsIn({InstrumentPreset::cleanGuitar});
    const UUID tab = UUID::random();
    const std::vector<PartNote> notes = {PartNote(52, QuarterNotes(0), QuarterNotes(1), 90)};
    // The tab is asked to start at 3, but a count-in overrides that: it begins at 0, one bar of 4
    // after the click starts, hence the origin of 4.
    parts->player().playTab(tab, InstrumentPreset::cleanGuitar, notes, {}, song(), std::nullopt,
                            true, QuarterNotes(8), QuarterNotes(3));
    EXPECT_EQ(parts->playing(), PartsModel::Playing::tab(tab));
    EXPECT_EQ(parts->currentOrigin().value(), 4) << "whatever its start position";
    EXPECT_TRUE(metronome->isPlaying()) << "the count-in clicks";
    EXPECT_EQ(parts->player().tabPlayPosition(tab, QuarterNotes(8)), std::nullopt);
    // 2.5 seconds are 5 quarters; less the origin of 4, the tab is at 1.
    play(2.5);
    EXPECT_NEAR(parts->player().tabPlayPosition(tab, QuarterNotes(8))->value(), 1, 1e-9);
    parts->player().stop();
    EXPECT_FALSE(metronome->isPlaying()) << "the click the count-in started stops with it";
    EXPECT_FALSE(metronome->partsPlaying());
}

// Said of the one part or of the parts the play held.
TEST_F(Playback, AFailedStartSaysWhy) {
    // A second part, so that the case without a part id has several to play and the plural message
    // applies.
    addPart("Bass", InstrumentPreset::bass, startNotes());
    makeParts(dir / "no sounds");
    struct Case {
        std::optional<UUID> part;
        const char* said;
    };
    for (const Case& c : {Case{keys.id, "The part couldn't play: "},
                          Case{std::nullopt, "The parts couldn't play: "}}) {
        SCOPED_TRACE(c.said);
        // Clears the message of the pass before, which could otherwise stand in for one that was
        // never set.
        parts->setErrorMessage(std::nullopt);
        parts->player().playPart(song(), c.part);
        ASSERT_TRUE(parts->errorMessage());
        EXPECT_TRUE(parts->errorMessage()->startsWith(c.said));
        EXPECT_EQ(PartsModel::errorTitle(*parts->errorMessage()), QStringLiteral("Couldn't play"));
        EXPECT_EQ(parts->playing(), std::nullopt);
        EXPECT_FALSE(metronome->partsPlaying()) << "no transport runs for nothing";
    }
}

// Loads that wait until the test lets them go (or, unlet, a while: a play that waited on
// the main thread would otherwise wait for ever), failing when told to.
class HeldLoads {
  public:
    // The function returned points at this object, which must therefore outlive the loader that
    // runs it. A load counts itself, then waits for release() or ten seconds and goes on either
    // way.
    SoundLoader::Load load() {
        return [this](InstrumentPreset preset) {
            // Waiting gives the mutex up, so release() can get in. Afterwards it is held again
            // until the sound is read or the error thrown, and a call to started() or finished()
            // in that time waits as well.
            std::unique_lock lock(mutex_);
            ++started_;
            changed_.wait_for(lock, std::chrono::seconds(10), [&] { return released_; });
            // Set before the sound is read, so finished() says that a load got past the wait, not
            // that its sound is in.
            finished_ = true;
            // The text thrown here turns up after the player's own words in the message that the
            // failed load test expects.
            if (failing_)
                throw SoundLoadError(
                    SoundLoadError::Kind::unreadable,
                    "Couldn't read the " + std::string(displayName(preset)) + " sound.");
            return LoadedSound::load(soundsFolder, preset, SndfileSampleFileReader());
        };
    }
    // Opens the gate for good: released_ is never set back, so later loads don't wait. Each call
    // also sets failing_ anew, so a release without an argument lets later loads succeed.
    void release(bool failing = false) {
        std::lock_guard lock(mutex_);
        failing_ = failing;
        released_ = true;
        changed_.notify_all();
    }
    int started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    bool finished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    bool failing_ = false;
    bool finished_ = false;
    int started_ = 0;
};

// The parts model over a loader whose loads the test holds; nothing is loaded yet.
class HeldPlayback : public PartsTest {
  protected:
    // Replaces the fixture's model with one whose sounds come from the held loader.
    void SetUp() override {
        PartsTest::SetUp();
        parts = std::make_unique<PartsModel>(*model, models->records, *metronome,
                                             InstrumentEngine::Sounds{held, soundsFolder});
    }
    void TearDown() override {
        // Lets go of loads a test left waiting before the fixture is taken down, so that nothing
        // there has to sit out their ten seconds.
        loads.release();
        PartsTest::TearDown();
    }
    // Lets the loads go and runs the main thread's events until the play's answer came.
    void answered(bool failing = false) {
        loads.release(failing);
        // A failed assertion ends this helper only; the test that called it runs on.
        ASSERT_TRUE(runUntil([&] { return !parts->player().loading(); }, soundLoadBound));
    }

    // Must stay above the loader, which is built from its load() and keeps a function pointing
    // here. Members are destroyed in reverse, so the loader goes first.
    HeldLoads loads;
    SoundLoader held{loads.load()};
};

TEST_F(HeldPlayback, APlayWaitsForItsSoundWithNothingMovingThenBeginsOnItsFirstNote) {
    const auto keysPlaying = PartsModel::Playing::part(keys.id);
    parts->player().playPart(song(), keys.id);
    EXPECT_FALSE(loads.finished()) << "the press came back while the sound still loads";
    EXPECT_EQ(parts->player().loading(), keysPlaying);
    EXPECT_EQ(parts->playing(), std::nullopt);
    EXPECT_FALSE(metronome->partsPlaying()) << "the transport waits";
    // The device pulls meanwhile: nothing sounds, nothing moves.
    EXPECT_LT(peak(play(0.75).left, 0, 0.75), 0.001);
    answered();
    ASSERT_EQ(parts->playing(), keysPlaying);
    // A quarter of a second is half a quarter note. Had the transport also counted the 0.75
    // seconds of waiting, the position would be 2.
    const Rendered out = play(0.25);
    EXPECT_NEAR(parts->player().playPosition(keys, song())->value(), 0.5, 1e-9)
        << "the transport began once the sound was there";
    EXPECT_GT(peak(out.left, 0, 0.1), 0.01) << "middle C on the first beat";
}

TEST_F(HeldPlayback, ASecondPressWhileItsSoundLoadsCallsItOffAndAThirdStartsItAgain) {
    const auto keysPlaying = PartsModel::Playing::part(keys.id);
    // As the page's Play does: stop what plays, else play.
    const auto press = [&] {
        // Only what plays is asked about, not what loads. A press during the load therefore goes
        // to playPart(), which calls off a start of the same part that is still waiting.
        if (parts->playing() == keysPlaying)
            parts->player().stop();
        else
            parts->player().playPart(song(), keys.id);
    };
    press();
    ASSERT_EQ(parts->player().loading(), keysPlaying);
    press();
    EXPECT_EQ(parts->player().loading(), std::nullopt) << "the button is Play again";
    press();
    EXPECT_EQ(parts->player().loading(), keysPlaying);
    answered();
    EXPECT_EQ(parts->playing(), keysPlaying) << "the third press plays";
    // Calling a start off drops the wish to play and not the load, so the third press joins the
    // load that the first one began.
    EXPECT_EQ(loads.started(), 1) << "the load under way served every press";
    press();
    EXPECT_EQ(parts->playing(), std::nullopt) << "a press while it plays stops it";
}

// A start called off while it waits (its press again, its page left) leaves what plays
// playing, and never begins once its sound is in.
TEST_F(HeldPlayback, AStartCalledOffLeavesWhatPlaysAndNeverBegins) {
    const auto keysPlaying = PartsModel::Playing::part(keys.id);
    const InstrumentPart beat = addPart("Beat", InstrumentPreset::standardKit,
                                        {PartNote(36, QuarterNotes(0), QuarterNotes(0.25), 100)});
    parts->player().playPart(song(), keys.id);
    // This also opens the gate for the kit asked for below, which then loads without being held.
    answered();
    ASSERT_EQ(parts->playing(), keysPlaying);
    parts->player().playPart(song(), beat.id);
    ASSERT_EQ(parts->player().loading(), PartsModel::Playing::part(beat.id));
    // Calling off goes by name: the piano part plays but isn't the one waiting, so this must
    // neither stop it nor touch the beat's start.
    parts->player().callOff(PartsModel::Playing::part(keys.id));
    EXPECT_EQ(parts->player().loading(), PartsModel::Playing::part(beat.id))
        << "another start is not called off";
    parts->player().callOff(PartsModel::Playing::part(beat.id));
    EXPECT_EQ(parts->player().loading(), std::nullopt);
    EXPECT_EQ(parts->playing(), keysPlaying) << "what plays plays on";
    // The kit has to be in before the last check means anything; until then the beat couldn't have
    // begun anyway.
    ASSERT_TRUE(
        runUntil([&] { return held.isLoaded(InstrumentPreset::standardKit); }, soundLoadBound));
    // One more round of events gives a start that was still pending its chance to begin, which
    // would show in the next line.
    QCoreApplication::processEvents();
    EXPECT_EQ(parts->playing(), keysPlaying) << "the beat called off never began";
}

TEST_F(HeldPlayback, AStopDropsAPlayThatWaitsForItsSound) {
    parts->player().playPart(song(), keys.id);
    parts->player().stop();
    EXPECT_EQ(parts->player().loading(), std::nullopt);
    // Released only after the stop, so the sound arrives when no play waits for it any more.
    loads.release();
    ASSERT_TRUE(
        runUntil([&] { return held.isLoaded(InstrumentPreset::grandPiano); }, soundLoadBound));
    QCoreApplication::processEvents();
    EXPECT_EQ(parts->playing(), std::nullopt);
    EXPECT_FALSE(metronome->partsPlaying());
}

TEST_F(HeldPlayback, AFailedLoadLeavesTheTransportStillAndSaysSo) {
    parts->player().playPart(song(), keys.id);
    // Here the load itself fails, after the press has returned, so the error comes through the
    // main thread's events.
    answered(true);
    EXPECT_EQ(parts->errorMessage(),
              QStringLiteral("The part couldn't play: Couldn't read the Grand Piano sound."));
    EXPECT_EQ(PartsModel::errorTitle(*parts->errorMessage()), QStringLiteral("Couldn't play"));
    EXPECT_EQ(parts->playing(), std::nullopt);
    EXPECT_FALSE(metronome->partsPlaying());
    EXPECT_FALSE(metronome->isPlaying());
}

// A kit changed while a beat loops: the new one comes in at the next bar line and the
// beat goes on where it was, no hit lost or moved.
TEST_F(Playback, ANewKitComesInAtTheBarLineWithoutMovingTheBeat) {
    std::vector<PartNote> hits;
    // One hit on every quarter, so that a hit lost, doubled or moved at the change of kits shows
    // as a gap or an extra onset.
    for (int beat = 0; beat < 16; ++beat)
        hits.emplace_back(37, QuarterNotes(beat), QuarterNotes(0.25), 120);
    const InstrumentPart beat = addPart("Beat", InstrumentPreset::standardKit, hits);
    soundsIn({InstrumentPreset::jazzKit});
    parts->player().playPart(song(), beat.id);
    ASSERT_EQ(parts->playing(), PartsModel::Playing::part(beat.id));
    Rendered out = play(2.75);  // into the second bar's last beat
    const double origin = parts->currentOrigin().value();
    parts->records().setPreset(beat.id, songID, InstrumentPreset::jazzKit);
    const Rendered rest = play(3.25);
    out.left.insert(out.left.end(), rest.left.begin(), rest.left.end());
    EXPECT_EQ(parts->currentOrigin().value(), origin) << "the transport was not restarted";
    const double length = PartsPlayer::partLength(part("Beat"), song()).value();
    // The part is looked up again because the copy above still names the old kit. 2.75 and 3.25
    // seconds make 6, or 12 quarters, taken modulo the length in case the part has looped.
    EXPECT_NEAR(parts->player().playPosition(part("Beat"), song())->value(), std::fmod(12, length),
                1e-9)
        << "six seconds in: twelve quarters from the start";
    EXPECT_EQ(parts->instruments().presetOf(beat.id), InstrumentPreset::jazzKit);
    const auto heard = onsets(out.left, 48000);
    // Twelve quarters hold the hits at 0 to 11.
    ASSERT_EQ(heard.size(), 12u) << "a side stick on every beat, none skipped";
    // Times are measured from the first onset, so a delay common to all hits drops out. Each then
    // has to lie within 3 milliseconds of its half second.
    for (std::size_t i = 0; i < heard.size(); ++i)
        EXPECT_NEAR(heard[i] - heard[0], 0.5 * static_cast<double>(i), 0.003) << i;
}

// Changed and changed back before the library is read again, the kit that plays is the
// one the record was last given, though the snapshot still holds the first.
TEST_F(Playback, AKitChangedBackBeforeTheLibraryIsReadAgainComesBackToo) {
    const InstrumentPart beat = addPart("Beat", InstrumentPreset::standardKit,
                                        {PartNote(37, QuarterNotes(0), QuarterNotes(0.25), 120)});
    soundsIn({InstrumentPreset::jazzKit});
    parts->player().playPart(song(), beat.id);
    play(0.5);
    parts->records().setPreset(beat.id, songID, InstrumentPreset::jazzKit);
    EXPECT_EQ(parts->instruments().presetOf(beat.id), InstrumentPreset::jazzKit);
    // This asks for the kit the snapshot still names. Compared with the snapshot it would look
    // like no change, and the jazz kit would stay.
    parts->records().setPreset(beat.id, songID, InstrumentPreset::standardKit);
    EXPECT_EQ(parts->instruments().presetOf(beat.id), InstrumentPreset::standardKit);
}

TEST_F(Playback, APreviewReleasesItsKeyAQuarterSecondLater) {
    parts->player().preview(60, keys);
    EXPECT_GT(peak(play(0.2).left, 0, 0.2), 0.01);
    // Rendering audio doesn't release the key: that hangs on this clock, which the test moves by
    // hand.
    clock->advance(std::chrono::milliseconds(250));
    play(1.5);  // the release rings out
    EXPECT_LT(peak(play(0.2).left, 0, 0.2), 0.001);
}

}  // namespace
}  // namespace cadrillo
