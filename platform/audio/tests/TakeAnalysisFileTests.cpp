// The take analysis over real audio files, and its cache beside them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "core/analysis/TakeAnalysis.h"
#include "core/analysis/TakeAnalysisCache.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/audio/tests/WavWriting.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

// Runs the take analysis over WAV files written into a temporary folder and checks the peaks,
// duration and tempo it gives, then checks the cache that keeps such results on disk. The cache
// tests store an entry under an id, through a save or by hand, and load it back against the take
// file. An entry counts only while its size and modification time match that file's, so these
// tests pin the times first wherever the entry's text or a changed time matters. Each test makes
// its own TempDir and shares no files with the others.
TakeAnalysis analyse(const std::filesystem::path& file, bool tempo = false) {
    return TakeAnalysis::analyze(file, tempo, SystemAudioFileOpener());
}

// Short bursts of decaying noise every beat.
std::vector<float> clicks(double bpm, double seconds, std::uint32_t rate) {
    // The fixed seed gives the same noise on every run, so a tempo result can't vary by chance.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1, 1);
    std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0f);
    // Beats lie 60 / bpm seconds apart, the first at 0.3 s: at 120 BPM and 44,100 Hz that is one
    // every 22,050 frames.
    for (double t = 0.3; t < seconds; t += 60 / bpm) {
        auto start = static_cast<std::size_t>(t * rate);
        // The second condition cuts a burst that starts near the end, which would otherwise write
        // past the vector. At 800 samples the decay is down to about 0.005, so a burst stops
        // without an audible step.
        for (std::size_t i = 0; i < 800 && start + i < out.size(); ++i)
            out[start + i] = noise(random) * 0.8f * std::exp(-static_cast<float>(i) / 150.0f);
    }
    return out;
}

// Sets the access and the modification time alike. A failed ASSERT leaves only this helper, not
// the test that called it.
void setModified(const std::filesystem::path& file, std::int64_t seconds, long nanoseconds) {
    timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

}  // namespace

TEST(TakeAnalysisFiles, PeaksFollowTheFramesOfTheTake) {
    TempDir dir;
    writeFloatWAV(dir / "short.wav", {std::vector<float>(250, 0.25f)}, 8000);
    auto short_ = analyse(dir / "short.wav");
    // 250 frames are fewer than the 400 peaks a long take gets, so each frame is its own peak.
    EXPECT_EQ(short_.waveform.peaks, std::vector<float>(250, 0.25f));
    EXPECT_EQ(short_.waveform.duration, Seconds(250.0 / 8000));
    EXPECT_FALSE(short_.tempo);
    EXPECT_FALSE(short_.toJSON().find("tempo"));

    mustRun("sox -n -r 1000 -c 1 -b 16 " + quoted(dir / "long.wav") +
            " synth 600 sine 100 gain -20");
    auto long_ = analyse(dir / "long.wav");
    // 600 s at 1,000 Hz are 600,000 frames, so each of the 400 peaks stands for 1,500 of them.
    EXPECT_EQ(long_.waveform.peaks.size(), 400u);
    EXPECT_EQ(long_.waveform.duration, Seconds(600));

    writeFloatWAV(dir / "empty.wav", {std::vector<float>{}}, 48000);
    auto empty = analyse(dir / "empty.wav");
    // A take without frames still gets one silent peak and the length of one frame, so neither the
    // list nor the duration is ever zero here.
    EXPECT_EQ(empty.waveform.peaks, std::vector<float>{0.0f});
    EXPECT_EQ(empty.waveform.duration, Seconds(1.0 / 48000));
}

TEST(TakeAnalysisFiles, ChannelsAreMixedAndPeaksLimited) {
    TempDir dir;
    std::vector<float> left(1000), right(1000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<float>(std::sin(i * 0.1)) * 0.9f;
        // The exact negative makes every mixed frame 0. Peaks taken per channel before the mix
        // would reach about 0.9 instead.
        right[i] = -left[i];
    }
    writeFloatWAV(dir / "cancel.wav", {left, right}, 44100);
    for (float p : analyse(dir / "cancel.wav").waveform.peaks)
        EXPECT_EQ(p, 0.0f);

    std::vector<float> loud(300, 0.5f);  // one frame a bucket
    loud[10] = -1.7f;
    loud[200] = 3.0f;
    writeFloatWAV(dir / "loud.wav", {loud}, 44100);
    auto peaks = analyse(dir / "loud.wav").waveform.peaks;
    // A peak is a magnitude held to 1: -1.7 and 3.0 both read as 1.0, while the neighbour at 0.5
    // is left alone.
    EXPECT_EQ(peaks[10], 1.0f);
    EXPECT_EQ(peaks[200], 1.0f);
    EXPECT_EQ(peaks[11], 0.5f);
}

TEST(TakeAnalysisFiles, TempoOfAClickTrack) {
    TempDir dir;
    writeFloatWAV(dir / "click.wav", {clicks(120, 20, 44100)}, 44100);
    auto a = analyse(dir / "click.wav", true);
    // These two must be ASSERTs, as the lines after them dereference both optionals.
    ASSERT_TRUE(a.tempo);
    ASSERT_TRUE(a.tempo->bpm);
    EXPECT_NEAR(a.tempo->bpm->value(), 120, 0.6);
    EXPECT_EQ(a.tempo->summary(), "≈ 120 BPM (steady)");
}

TEST(TakeAnalysisCache, KeepsAnAnalysisWhileTheTakeFileIsUnchanged) {
    TempDir dir;
    const auto take = dir / "takes" / "Take 1.wav";
    writeFloatWAV(take, {clicks(100, 8, 8000)}, 8000);
    setModified(take, 1718000000, 123456789);
    // Parsed from lower case on purpose: the entry's file name below is expected in upper case.
    const auto id = *UUID::parse("0a1b2c3d-0000-4000-8000-00000000000a");
    TakeAnalysisCache cache(dir / "Caches" / "Cadrillwork" / "Takes");
    EXPECT_FALSE(cache.load(id, take));

    auto analysis = analyse(take, true);
    cache.save(analysis, id, take);
    const auto file =
        dir / "Caches" / "Cadrillwork" / "Takes" / "0A1B2C3D-0000-4000-8000-00000000000A.json";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(cache.fileFor(id), file);
    const auto text = readFile(file);
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
    // A double near 1.7 billion resolves about 0.24 microseconds, so the last digits round the
    // same way on both sides and a change of a millisecond still shows.
    EXPECT_EQ(*JSONValue::parse(text).find("modified")->asNumber(), 1718000000.123456789);
    EXPECT_EQ(cache.load(id, take), analysis);

    // A millisecond later is another file.
    setModified(take, 1718000000, 124456789);
    EXPECT_FALSE(cache.load(id, take));
    // Putting the old time back makes the entry count again, which shows that the mismatch above
    // didn't delete it.
    setModified(take, 1718000000, 123456789);
    EXPECT_EQ(cache.load(id, take), analysis);
    // So is another size.
    writeFile(dir / "other.wav", readFile(take) + "x");
    EXPECT_FALSE(cache.load(id, dir / "other.wav"));

    // A deleted take reads as none and its entry stays.
    std::filesystem::remove(take);
    EXPECT_FALSE(cache.load(id, take));
    EXPECT_TRUE(std::filesystem::exists(file));
    // Nothing is saved for a take whose attributes cannot be read.
    const auto otherID = UUID::random();
    cache.save(analysis, otherID, take);
    EXPECT_FALSE(std::filesystem::exists(cache.fileFor(otherID)));
}

TEST(TakeAnalysisCache, StaleOrDamagedEntriesReadAsNone) {
    TempDir dir;
    const auto take = dir / "Take.wav";
    writeFloatWAV(take, {std::vector<float>(100, 0.1f)}, 8000);
    // Half a second is exact in binary, so the 1700000000.5 written by hand below equals the
    // file's time.
    setModified(take, 1700000000, 500000000);
    const auto size = std::filesystem::file_size(take);
    const auto id = UUID::random();
    TakeAnalysisCache cache(dir / "cache");
    std::filesystem::create_directories(cache.folder());
    const std::string current = std::to_string(TakeAnalysis::currentFormatVersion);
    const std::string earlier = std::to_string(TakeAnalysis::currentFormatVersion - 1);
    // Builds an entry that matches the take in size and time, so only the arguments decide whether
    // it loads. The tempo text brings its own leading comma, or is empty, to keep the JSON well
    // formed.
    auto entry = [&](const std::string& formatVersion, const std::string& tempo) {
        return "{\"fileSize\":" + std::to_string(size) +
               ",\"modified\":1700000000.5,\"analysis\":{" + "\"formatVersion\":" + formatVersion +
               ",\"waveform\":{\"peaks\":[0.1],\"duration\":0.0125}" + tempo + "}}";
    };
    // The good entries come first: they prove the template loads, so each refusal below is due to
    // its own defect.
    writeFile(cache.fileFor(id), entry(current, ""));
    ASSERT_TRUE(cache.load(id, take));
    writeFile(
        cache.fileFor(id),
        entry(current,
              R"(,"tempo":{"bpm":90,"confidence":0.2,"alternatives":[45,180],"varies":false})"));
    ASSERT_TRUE(cache.load(id, take));
    EXPECT_EQ(cache.load(id, take)->tempo->bpm, MeterTempo(90));

    // In turn: an earlier format, a tempo without "varies", a fractional version, cut-off JSON,
    // empty text, a wrong root type and missing members. The last one stays on disk and is what
    // the end of the test reads back.
    for (const std::string& bad : std::vector<std::string>{
             entry(earlier, ""),
             entry(current, R"(,"tempo":{"bpm":90,"confidence":0.2,"alternatives":[45,180]})"),
             entry(current + ".5", ""), "{", "", "[]", "{\"fileSize\":1}"}) {
        writeFile(cache.fileFor(id), bad);
        EXPECT_FALSE(cache.load(id, take)) << bad;
    }
    // A folder that cannot be made: the save does nothing and says nothing.
    writeFile(dir / "blocked", "a file");
    TakeAnalysisCache blocked(dir / "blocked" / "Takes");
    blocked.save(TakeAnalysis{}, id, take);
    EXPECT_FALSE(blocked.load(id, take));
    // Numbers JSON cannot hold are not saved.
    TakeAnalysis broken;
    broken.waveform.duration = Seconds(NAN);
    // The refused save must also leave the existing entry as it was, not emptied or removed.
    cache.save(broken, id, take);
    EXPECT_EQ(readFile(cache.fileFor(id)), "{\"fileSize\":1}");
}

TEST(TakeAnalysisCache, RacingWritersNeverLeaveATornFile) {
    TempDir dir;
    const auto take = dir / "Take.wav";
    writeFloatWAV(take, {std::vector<float>(100, 0.1f)}, 8000);
    const auto id = UUID::random();
    TakeAnalysisCache cache(dir / "cache");
    TakeAnalysis a, b;
    // The two analyses differ in peaks, duration and tempo, so a mix of both equals neither.
    a.waveform = {std::vector<float>(400, 0.25f), Seconds(12.5)};
    b.waveform = {std::vector<float>(400, 0.75f), Seconds(99.0)};
    b.tempo = TempoEstimate{MeterTempo(128), 0.5,
                            {MeterBPM(64)},  TempoEstimate::Drift{MeterBPM(126), MeterBPM(130)},
                            false,           std::nullopt};
    // Saved before any thread starts, so the reader may count a load that finds nothing as torn.
    cache.save(a, id, take);

    std::atomic<bool> done = false;
    std::atomic<int> torn = 0, loads = 0;
    std::thread reader([&] {
        while (!done) {
            auto loaded = cache.load(id, take);
            ++loads;
            if (!loaded || (*loaded != a && *loaded != b)) ++torn;
        }
    });
    std::thread first([&] {
        for (int i = 0; i < 40; ++i)
            cache.save(a, id, take);
    });
    std::thread second([&] {
        for (int i = 0; i < 40; ++i)
            cache.save(b, id, take);
    });
    // Both writers finish before the flag is set, which keeps the reader loading for as long as
    // saves can race.
    first.join();
    second.join();
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0) << "of " << loads << " loads";
    auto last = cache.load(id, take);
    // Either writer may come last, so both results are right.
    EXPECT_TRUE(last == a || last == b);
    // No temporary files are left behind.
    EXPECT_EQ(folderEntryNames(cache.folder()), std::vector<std::string>{id.text() + ".json"});
}
