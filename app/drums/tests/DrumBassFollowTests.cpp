// Following a take's bass: a Bass stem the test writes, with the beat map stored on the
// take, heard through the real listening and stored in the Drummer pattern.

#include <QThreadPool>

#include <cmath>

#include "app/drums/tests/DrumsFixture.h"
#include "app/follow/TakeFollowing.h"
#include "app/player/MusicEngine.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/library/SongParts.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo::testsupport {
namespace {

constexpr std::uint32_t rate = 16000;
constexpr double secondsPerBeat = 0.5;  // 120 BPM
constexpr double lead = 0.5;            // bar one starts here

struct Pluck {
    double seconds;
    float loudness;
};

// Decaying low notes with a sharp attack, as a plucked bass string sounds.
std::vector<float> bassLine(const std::vector<Pluck>& plucks, double length) {
    std::vector<float> out(static_cast<std::size_t>(length * rate), 0.0f);
    for (const Pluck& pluck : plucks) {
        const auto start = static_cast<std::size_t>(pluck.seconds * rate);
        // Each pluck lasts at most a fifth of a second, 3200 samples at this rate, and stops early
        // at the end of the buffer. Samples are added, so overlapping plucks mix.
        for (std::size_t i = 0; i < rate / 5 && start + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            // After 0.2 s the decay is down to exp(-3.6), about 0.03, so cutting the note there
            // leaves no click that could pass for another attack.
            out[start + i] += pluck.loudness *
                              static_cast<float>(std::sin(2 * M_PI * 82.4 * t) * std::exp(-t * 18));
        }
    }
    return out;
}

// Notes on 16th steps 0, 6 and 8 of each of the first `bars` bars in 4/4.
std::vector<Pluck> stepsSixAndEight(std::int64_t bars, float sixLoudness = 0.6f) {
    std::vector<Pluck> plucks;
    for (std::int64_t bar = 0; bar < bars; ++bar) {
        // A 16th step is 0.125 s, so bar one has its plucks at 0.5, 1.25 and 1.5 s, and bar two
        // starts at 2.5 s.
        const double start = lead + static_cast<double>(bar) * 4 * secondsPerBeat;
        plucks.push_back({start, 0.6f});
        plucks.push_back({start + 6 * secondsPerBeat / 4, sixLoudness});
        plucks.push_back({start + 8 * secondsPerBeat / 4, 0.6f});
    }
    return plucks;
}

// A song with one Drummer part and the models that listening needs, over an offline engine. A test
// adds a take, calls follow(), which returns while the listening still runs, then finish(), and
// checks the message, the history and the drum file on disk.
class DrumFollow : public DrumsTest {
  protected:
    void SetUp() override {
        // Set before the base SetUp builds the models, so that whatever they cache lands in the
        // test's own directory.
        qputenv("XDG_CACHE_HOME", QByteArray((dir / "cache").c_str()));
        DrumsTest::SetUp();
        Library library = *model->library();
        drummerID = DrumParts(library).createDrumPart(songFolder, true, 7).id;
        // The part was made through a copy of the library, so the model learns of it only by
        // loading again; drummer() and song() depend on that.
        loadLibraryNow(*model);
        nowPlaying = std::make_unique<NowPlayingModel>(
            *models, MusicEngine::offline([] { return HostTime(0); }), false);
        takes = std::make_unique<TakesModel>(*models, *metronome, *nowPlaying);
        new TakeFollowing(*models, *takes);
        parts->takes = takes.get();
        pattern = drums->currentPattern(drummer(), song());
    }
    void TearDown() override {
        // Work still in the pool would call into the models released below, so it has to run out
        // first. The models then go before the ones they were built on.
        finish();
        drums.reset();
        takes.reset();
        nowPlaying.reset();
        DrumsTest::TearDown();
        qunsetenv("XDG_CACHE_HOME");
    }

    InstrumentPart drummer() const { return part(drummerID); }
    // A take of `bars` bars with its beat map, and its Bass stem playing the plucks.
    Take addTake(std::int64_t bars, const std::vector<Pluck>& plucks,
                 std::optional<TimeSignature> meter = std::nullopt, bool withStem = true) {
        // One bar longer than asked, so that the last bar has beats after it. Eight bars give 18.5
        // s, with beats from 0.5 to 18.0 s.
        const double length = lead + static_cast<double>(bars + 1) * 4 * secondsPerBeat;
        std::vector<Seconds> times;
        for (double t = lead; t < length; t += secondsPerBeat)
            times.push_back(Seconds(t));
        Take take(UUID::random(), "take.wav", "Take", Date());
        take.beats = BeatMap::make(times, 0);
        take.timeSignature = meter;
        Take stem(UUID::random(), "bass.wav", "Take – Bass", Date());
        // These two fields tie the stem to its take and mark it as the bass.
        stem.stemOf = take.id;
        stem.stemPart = StemPart::bass;
        writeFloatWAV(song().takesFolder() / take.file, {bassLine(plucks, length)}, rate);
        writeFloatWAV(song().takesFolder() / stem.file, {bassLine(plucks, length)}, rate);
        Library library = *model->library();
        library.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
            meta.takes.push_back(take);
            // Without the stem only its record is left out; its WAV file is written all the same.
            if (withStem) meta.takes.push_back(stem);
        });
        loadLibraryNow(*model);
        return take;
    }
    void setStyle(DrummerStyle style) {
        drums->change(drummer(), song(), "Style", [&](DrumMachine& m) {
            // Sets the style field directly, where the host calls setStyle(), so this edit itself
            // changes no other setting.
            DrumsModel::editDrummer(m.patterns, pattern,
                                    [&](DrummerSettings& s) { s.style = style; });
        });
    }
    void follow(const Take& take, std::optional<DrummerFollow::Bars> bars = std::nullopt) {
        drums->bassFollow().followBass(drummer(), song(), pattern, take, bars);
    }
    // Lets the listening and the calls it queues run to their end.
    void finish() {
        // Waiting for the pool finishes the work, and the two event calls deliver what it queued
        // for this thread. That may start more work, hence the rounds; the limit of 50 turns a
        // listening that never ends into a failed check instead of an endless loop.
        for (int round = 0; round < 50 && drums && !drums->bassFollow().listening().empty();
             ++round) {
            model->pool().waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    std::optional<DrummerFollow> storedFollow() {
        // Read from the file, not from the model's cache, so a follow that was never saved doesn't
        // count. The drum file shares the part file's stem, with the extension .drums.
        const fs::path file =
            songFolder / "parts" / (fs::path(drummer().file).stem().string() + ".drums");
        const DrumMachine machine = DrumFile::parse(readFile(file)).machine;
        const DrumPattern* found = machine.pattern(pattern);
        return found && found->drummer ? found->drummer->follow : std::nullopt;
    }
    // A part without a history counts as 0 steps.
    std::size_t drummerSteps() const {
        const auto* history = drums->history(drummerID);
        return history ? history->entries().size() : 0;
    }
    QString message() const { return drums->bassFollow().followMessage().value_or(QString()); }

    UUID drummerID;
    std::string pattern;
    std::unique_ptr<NowPlayingModel> nowPlaying;
    std::unique_ptr<TakesModel> takes;
};

using Steps = std::vector<std::int64_t>;

TEST_F(DrumFollow, TheKickPlaysWhereTheBassPlaysInOneStep) {
    // One bar of 4/4 has steps 0 to 15, so the eight equal bars of the take should come out as a
    // single set of steps.
    drums->change(drummer(), song(), "Pattern Length",
                  [&](DrumMachine& m) { m.pattern(pattern)->bars = 1; });
    const Take take = addTake(8, stepsSixAndEight(8));
    ASSERT_EQ(DrumBassFollow::followableTakes(song()).size(), 1u);
    follow(take);
    EXPECT_TRUE(drums->bassFollow().listening().contains(drummerID));
    // Counted after the pattern length step and while the listening runs, so the one step expected
    // later can only be the follow's result.
    const std::size_t before = drummerSteps();
    // A second follow while the first listens does nothing.
    follow(take, DrummerFollow::Bars{1, 2});
    finish();
    EXPECT_TRUE(drums->bassFollow().listening().empty());
    EXPECT_EQ(message(), "");
    const auto followed = storedFollow();
    ASSERT_TRUE(followed) << message().toStdString();
    EXPECT_EQ(followed->kick, (Steps{0, 6, 8}));
    EXPECT_EQ(followed->take, take.id);
    // The ignored second call asked for bars 1 to 2; no stored range shows that the first call's
    // request won.
    EXPECT_EQ(followed->bars, std::nullopt);
    EXPECT_EQ(drummerSteps(), before + 1);
    EXPECT_EQ(drums->undoName(drummerID), "Follow Bass");

    drums->bassFollow().stopFollowing(drummer(), song(), pattern);
    EXPECT_FALSE(storedFollow());
    EXPECT_EQ(drums->undoName(drummerID), "Stop Following");
    // Stopping is a step of its own, so a single undo brings the stored follow back to the file.
    drums->undo(drummer(), song());
    EXPECT_TRUE(storedFollow());
}

TEST_F(DrumFollow, FunkPlaysTheLouderOffBeatNotesOnTheSnare) {
    drums->change(drummer(), song(), "Pattern Length",
                  [&](DrumMachine& m) { m.pattern(pattern)->bars = 1; });
    setStyle(DrummerStyle::funk);
    // Only step 6 is louder, 1.0 against 0.6. It lies between the beats at steps 4 and 8, so in
    // funk it should move from the kick to the snare.
    const Take take = addTake(8, stepsSixAndEight(8, 1.0f));
    follow(take);
    finish();
    const auto followed = storedFollow();
    ASSERT_TRUE(followed) << message().toStdString();
    EXPECT_EQ(followed->kick, (Steps{0, 8}));
    EXPECT_EQ(followed->snare, (Steps{6}));
}

TEST_F(DrumFollow, ARefusedFollowSaysWhyAndNeverListens) {
    struct Case {
        std::optional<TimeSignature> takeMeter;
        TimeSignature songMeter;
        bool withStem;
        QString said;
    };
    const QString noStem = "This take has no Bass part. Split it first.";
    // An empty text marks a follow that must be accepted. A 6/8 take fits a 3/4 song, as both bars
    // last six eighths, and a take with no meter of its own is not refused for the song's.
    for (const Case& c :
         {Case{std::nullopt, {4, 4}, false, noStem},
          Case{TimeSignature{4, 4},
               {3, 4},
               true,
               "This take is in 4/4 but the song is in 3/4, so its bars don't line up."},
          Case{TimeSignature{6, 8}, {3, 4}, true, ""}, Case{std::nullopt, {3, 4}, true, ""}}) {
        Library library = *model->library();
        library.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
            // Leaves each case with its own take only, and lets the meter change before that take
            // is added.
            meta.takes.clear();
            meta.timeSignature = c.songMeter;
        });
        loadLibraryNow(*model);
        const Take take = addTake(8, stepsSixAndEight(8), c.takeMeter, c.withStem);
        follow(take);
        EXPECT_EQ(message(), c.said);
        // Checked before finish(), since an accepted follow is listening only until then.
        EXPECT_EQ(drums->bassFollow().listening().contains(drummerID), c.said.isEmpty());
        // An accepted follow must end here: while it listens, the next case's follow would do
        // nothing.
        finish();
    }
}

TEST_F(DrumFollow, SilentBarsAreNotHeard) {
    // Sixteen bars of beats, but plucks in the first eight only. The last note starts at 15.5 s
    // and bar 9 at 16.5 s, so the range asked for holds pure silence.
    const Take take = addTake(16, stepsSixAndEight(8));
    follow(take, DrummerFollow::Bars{9, 16});
    finish();
    EXPECT_EQ(message(), "Couldn't hear the bass in bars 9–16 of this take.");
    EXPECT_FALSE(storedFollow());
    EXPECT_TRUE(drums->bassFollow().listening().empty());
}

TEST_F(DrumFollow, APartGoneWhileListeningGetsNothing) {
    const Take take = addTake(8, stepsSixAndEight(8));
    follow(take);
    Library library = *model->library();
    library.updateMeta<SongMeta>(songFolder, [&](SongMeta& meta) {
        // Removes the part's record after the follow has begun, so the result arrives for a part
        // the song no longer has.
        std::erase_if(meta.parts, [&](const InstrumentPart& p) { return p.id == drummerID; });
    });
    loadLibraryNow(*model);
    finish();
    EXPECT_TRUE(drums->bassFollow().listening().empty());
    // No history at all means the late result made no step; the empty listening set shows that the
    // follow was still closed.
    EXPECT_EQ(drums->history(drummerID), nullptr);
}

}  // namespace
}  // namespace cadrillo::testsupport
