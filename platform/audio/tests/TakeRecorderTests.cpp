#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <random>
#include <thread>
#include <utility>

#include "core/analysis/RecordingInput.h"
#include "core/model/JSONValue.h"
#include "core/render/HostClock.h"
#include "core/testing/Background.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/PrivatePulseAudio.h"
#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/AudioDevices.h"
#include "platform/audio/RecorderError.h"
#include "platform/audio/RecordingSink.h"
#include "platform/audio/SndfileAudioFileReader.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/TakeRecorder.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/audio/tests/EngineFixture.h"
#include "platform/audio/tests/MonitorRecording.h"
#include "platform/audio/tests/RecordedTone.h"
#include "platform/audio/tests/SmallDisk.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::Background;
using testsupport::MemoryDefaults;
using testsupport::PrivatePulseAudio;
using testsupport::runTool;
using testsupport::TempDir;

constexpr double rate = 48000;
constexpr std::uint64_t second = 1'000'000'000;

// The channels of a recording file, one list each.
std::vector<std::vector<float>> readBack(const fs::path& file) {
    SndfileAudioFileReader reader(::open(file.c_str(), O_RDONLY | O_CLOEXEC), file);
    std::vector<std::vector<float>> channels(reader.channelCount());
    AudioBlock block(reader.channelCount());
    while (reader.read(block) > 0)
        for (std::size_t c = 0; c < channels.size(); ++c)
            channels[c].insert(channels[c].end(), std::as_const(block).channel(c).begin(),
                               std::as_const(block).channel(c).end());
    return channels;
}

// Input buffers whose sample i of channel c is c + i / 8192: every frame tells where it
// came from after the 24-bit round trip.
struct Input {
    explicit Input(std::size_t channelCount, std::size_t frames = 4096)
        : samples(channelCount, std::vector<float>(frames)) {
        for (std::size_t c = 0; c < channelCount; ++c)
            for (std::size_t i = 0; i < frames; ++i)
                samples[c][i] = static_cast<float>(c) * 0.25f + static_cast<float>(i) / 8192.0f;
        for (auto& channel : samples)
            pointers.push_back(channel.data());
    }
    std::span<const float* const> channels() const { return pointers; }
    SampleFrames frames() const {
        return SampleFrames(static_cast<std::int64_t>(samples.front().size()));
    }

    std::vector<std::vector<float>> samples;
    std::vector<const float*> pointers;
};

class SinkCut : public ::testing::Test {
  protected:
    std::unique_ptr<RecordingSink> make(std::vector<std::int64_t> map = {0}) {
        return RecordingSink::create(file, rate, std::move(map), [this] { return start.load(); });
    }

    TempDir dir;
    fs::path file = dir / "take.caf";
    std::atomic<HostTime> start{HostTime(0)};
};

TEST_F(SinkCut, KeepsTheFramesFromTheStartHostTimeRoundedHalfAwayFromZero) {
    const std::uint64_t first = 100 * second;
    const auto at = [&](double frames) {
        return HostTime(first + static_cast<std::uint64_t>(std::llround(frames / rate * second)));
    };
    struct Case {
        const char* name;
        HostTime bufferTime;
        HostTime startTime;
        std::int64_t skipped;  // -1: the buffer is dropped
    };
    const std::vector<Case> cases{
        {"straddling", HostTime(first), at(1000.25), 1000},
        {"a half frame rounds up", HostTime(first), at(1000.5), 1001},
        {"started before the buffer", HostTime(first), HostTime(first - second), 0},
        {"started with the buffer", HostTime(first), HostTime(first), 0},
        {"unknown buffer time", HostTime(0), HostTime(first + second), 0},
        {"started after the buffer", HostTime(first), at(4096), -1},
        {"started on its last frame", HostTime(first), at(4095), 4095},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start = c.startTime;
        const Input input(1);
        {
            auto sink = make();
            sink->write(input.channels(), input.frames(), c.bufferTime, rate);
            EXPECT_EQ(sink->framesRecorded(), c.skipped < 0 ? 0 : 4096 - c.skipped);
        }
        const auto written = readBack(file);
        if (c.skipped < 0) {
            EXPECT_TRUE(written.front().empty());
            continue;
        }
        ASSERT_EQ(written.front().size(), static_cast<std::size_t>(4096 - c.skipped));
        EXPECT_NEAR(written.front().front(), input.samples[0][c.skipped], 1e-6);
        EXPECT_NEAR(written.front().back(), input.samples[0].back(), 1e-6);
    }
}

TEST_F(SinkCut, WritesNothingWhileTheStartIsUnknown) {
    auto sink = make();
    const Input input(1);
    for (int buffer = 0; buffer < 3; ++buffer)
        sink->write(input.channels(), input.frames(), HostTime((10 + buffer) * second), rate);
    EXPECT_EQ(sink->framesRecorded(), 0);
    EXPECT_EQ(sink->exchangeLevel(), 0.0f);
    start = HostTime(5 * second);
    sink->write(input.channels(), input.frames(), HostTime(20 * second), rate);
    EXPECT_EQ(sink->framesRecorded(), 4096);
    sink->close();
    sink->write(input.channels(), input.frames(), HostTime(21 * second), rate);
    EXPECT_EQ(sink->framesWritten(), 4096) << "a late buffer finds the file closed";
    EXPECT_EQ(readBack(file).front().size(), 4096u);
}

TEST_F(SinkCut, TakesEachFileChannelFromItsMappedInputChannel) {
    struct Case {
        std::vector<std::int64_t> map;
        std::size_t inputChannels;
        std::vector<std::size_t> sources;  // per file channel
    };
    const std::vector<Case> cases{
        {{0, 1}, 2, {0, 1}}, {{1}, 2, {1}},
        {{1, 0}, 2, {1, 0}}, {{3}, 2, {1}},  // beyond the buffer: its last channel
        {{0, 1}, 1, {0, 0}},
    };
    start = HostTime(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.map));
        const Input input(c.inputChannels);
        {
            auto sink = make(c.map);
            sink->write(input.channels(), input.frames(), HostTime(second), rate);
        }
        const auto written = readBack(file);
        ASSERT_EQ(written.size(), c.sources.size());
        for (std::size_t channel = 0; channel < written.size(); ++channel)
            EXPECT_NEAR(written[channel][10], input.samples[c.sources[channel]][10], 1e-6);
    }
}

TEST_F(SinkCut, TheLevelIsThePeakSinceTheLastRead) {
    start = HostTime(1);
    auto sink = make({0, 1});
    Input input(2);
    input.samples[1][77] = -0.9f;
    sink->write(input.channels(), input.frames(), HostTime(second), rate);
    EXPECT_FLOAT_EQ(sink->exchangeLevel(), 0.9f);
    EXPECT_EQ(sink->exchangeLevel(), 0.0f);
}

// Buffer k of mono input whose frames count on across buffers, so a lost or repeated
// buffer shows in the file.
Input numbered(std::size_t k) {
    Input input(1);
    for (std::size_t i = 0; i < 4096; ++i)
        input.samples[0][i] = static_cast<float>((k * 4096 + i) % 65536) / 65536.0f;
    return input;
}

// How many of the file's first frames count on without a gap from the first buffer.
std::size_t framesInOrder(const std::vector<float>& heard) {
    for (std::size_t i = 0; i < heard.size(); ++i)
        if (std::abs(heard[i] - static_cast<float>(i % 65536) / 65536.0f) > 1e-6f) return i;
    return heard.size();
}

// On a busy machine the start is often announced after the input that holds it arrived:
// the file still begins at the start, and never with a gap.
TEST_F(SinkCut, InputThatCameBeforeTheStartWasKnownIsKeptFromTheStartOn) {
    const std::uint64_t first = 100 * second;
    const auto at = [&](double frames) {
        return HostTime(first + static_cast<std::uint64_t>(std::llround(frames / rate * second)));
    };
    struct Case {
        const char* name;
        HostTime start;
        HostTime lastBufferTime;  // the buffer that comes with the start
        std::int64_t firstFrame;  // of the numbered input, in the file
        std::int64_t frames;
    };
    const std::vector<Case> cases{
        {"within a held buffer", at(4096 + 1000), at(3 * 4096), 4096 + 1000, 3 * 4096 - 1000},
        {"before all that was held", HostTime(first - second), at(3 * 4096), 0, 4 * 4096},
        {"within the buffer that came with it", at(3 * 4096 + 10), at(3 * 4096), 3 * 4096 + 10,
         4096 - 10},
        {"held input before a gap is not the take's", at(1000), at(5 * 4096), 3 * 4096, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start = HostTime(0);
        {
            auto sink = make();
            for (std::size_t k = 0; k < 3; ++k) {
                const Input input = numbered(k);
                sink->write(input.channels(), input.frames(), at(static_cast<double>(k * 4096)),
                            rate);
            }
            EXPECT_EQ(sink->framesRecorded(), 0);
            start = c.start;
            const Input input = numbered(3);
            sink->write(input.channels(), input.frames(), c.lastBufferTime, rate);
            EXPECT_EQ(sink->framesRecorded(), c.frames);
        }
        const auto heard = readBack(file).front();
        ASSERT_EQ(heard.size(), static_cast<std::size_t>(c.frames));
        for (std::size_t i = 0; i < heard.size(); ++i)
            ASSERT_NEAR(
                heard[i],
                static_cast<float>((static_cast<std::size_t>(c.firstFrame) + i) % 65536) / 65536.0f,
                1e-6f)
                << "frame " << i;
    }
}

// The writer's disk: each file write waits until the test answers it, or until the disk
// is opened for good.
class HeldDisk {
  public:
    ~HeldDisk() { open(); }
    RecordingSink::Options options(std::size_t ringFrames = 0) {
        RecordingSink::Options options;
        options.ringFrames = ringFrames;
        options.beforeFileWrite = [this](std::int64_t) {
            std::unique_lock lock(mutex_);
            ++calls_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_ || !answers_.empty(); });
            if (open_) return true;
            const bool answer = answers_.front();
            answers_.pop_front();
            return answer;
        };
        return options;
    }
    // Bounded: false when the writer never came to its `count`th write.
    bool waitForWrite(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return calls_ >= count; });
    }
    // Lets one write go on; false fails it as a full disk.
    void answer(bool ok) {
        std::lock_guard lock(mutex_);
        answers_.push_back(ok);
        changed_.notify_all();
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    std::deque<bool> answers_;
    bool open_ = false;
};

class SinkOnADisk : public SinkCut {
  protected:
    void SetUp() override { start = HostTime(1); }
    void TearDown() override {
        disk.open();
        sink.reset();
    }
    void make(RecordingSink::Options options) {
        sink = RecordingSink::create(
            file, rate, {0}, [this] { return start.load(); }, std::move(options));
    }
    // A sink whose writer holds its first write, of the first buffer.
    bool makeHeld(std::size_t ringFrames = 0) {
        make(disk.options(ringFrames));
        feed(0, 1);
        return disk.waitForWrite(1);
    }
    void feed(std::size_t from, std::size_t buffers) {
        for (std::size_t k = from; k < from + buffers; ++k) {
            const Input input = numbered(k);
            sink->write(input.channels(), input.frames(), HostTime(0), rate);
        }
    }
    // The closed file holds the first `frames` frames of the input, in order.
    void expectFileHolds(std::int64_t frames) {
        const auto heard = readBack(file).front();
        EXPECT_EQ(static_cast<std::int64_t>(heard.size()), frames);
        EXPECT_EQ(framesInOrder(heard), heard.size());
    }

    HeldDisk disk;
    std::unique_ptr<RecordingSink> sink;
};

TEST_F(SinkOnADisk, AStalledDiskLosesNoFrameWhileTheRingHoldsThem) {
    ASSERT_TRUE(makeHeld());
    // About eight seconds of input come in while the disk stands still.
    feed(1, 90);
    EXPECT_EQ(sink->framesRecorded(), 91 * 4096);
    EXPECT_EQ(sink->framesWritten(), 0);
    EXPECT_EQ(sink->framesDropped(), 0);
    EXPECT_EQ(sink->failure(), RecordingSink::Failure::none);
    disk.open();
    sink->close();
    EXPECT_EQ(sink->framesWritten(), 91 * 4096);
    expectFileHolds(91 * 4096);
}

TEST_F(SinkOnADisk, AFullRingIsReportedAndTheFileKeepsWhatCameBeforeWithoutAGap) {
    ASSERT_TRUE(makeHeld(3 * 4096));
    feed(1, 4);
    EXPECT_EQ(sink->failure(), RecordingSink::Failure::overrun);
    EXPECT_EQ(sink->framesDropped(), 2 * 4096) << "the buffer that found no room and the next";
    EXPECT_EQ(sink->framesRecorded(), 3 * 4096);
    disk.open();
    sink->close();
    expectFileHolds(3 * 4096);
    EXPECT_EQ(sink->failure(), RecordingSink::Failure::overrun);
}

TEST_F(SinkOnADisk, AFailedWriteEndsTheFileAtTheFramesWrittenBefore) {
    ASSERT_TRUE(makeHeld());
    // Two more buffers come in while the first is held; the write after it fails.
    feed(1, 2);
    disk.answer(true);
    ASSERT_TRUE(disk.waitForWrite(2));
    disk.answer(false);
    sink->close();
    EXPECT_EQ(sink->failure(), RecordingSink::Failure::diskFull);
    EXPECT_EQ(sink->framesRecorded(), 3 * 4096);
    EXPECT_EQ(sink->framesWritten(), 4096);
    expectFileHolds(4096);
}

// The writer keeps up, or it stood still while the input came and writes it all in one go.
TEST_F(SinkOnADisk, ARealDiskThatFillsKeepsAWholeFileOfWhatFitted) {
    for (const bool stalled : {false, true}) {
        SCOPED_TRACE(stalled);
        const testsupport::SmallDisk small(256 * 1024);
        file = small / "take.caf";
        HeldDisk held;
        if (stalled) {
            make(held.options());
        } else {
            make({});
        }
        // More than the disk holds (about 87,000 frames of 24-bit mono), less than the ring.
        feed(0, 60);
        held.open();
        sink->close();
        EXPECT_EQ(sink->failure(), RecordingSink::Failure::diskFull);
        EXPECT_GT(sink->framesWritten(), 4096);
        EXPECT_LT(sink->framesWritten(), 60 * 4096);
        expectFileHolds(sink->framesWritten());
        sink.reset();
    }
}

// The earliest date stands for none; a date Date can't hold reads as none, so a note with
// one still files its recording.
TEST(RecordingNote, DatesBeyondWhatADateHoldsReadAsNone) {
    const Date reference{std::chrono::seconds(978'307'200)};
    struct Case {
        const char* name;
        Date date;
        Date decoded;
    };
    const std::vector<Case> cases{
        {"no date", distantPast, distantPast},
        {"the earliest date", Date::min(), distantPast},
        {"the latest date", Date::max(), distantPast},
        {"before the reference", reference - std::chrono::milliseconds(1500),
         reference - std::chrono::milliseconds(1500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingNote note{std::nullopt, Take(UUID::random(), "", "Take 1", c.date)};
        EXPECT_EQ(RecordingNote::decoded(note.encoded()).take.createdAt, c.decoded);
    }
    for (const char* seconds : {"1e300", "-1e300", "9.3e9", "-1.1e10"}) {
        SCOPED_TRACE(seconds);
        const std::string text =
            std::string(R"({"take":{"id":"6F1C2B4A-0D3E-4F5A-8B6C-7D8E9F0A1B2C","file":"",)") +
            R"("title":"Take 1","createdAt":)" + seconds + "}}";
        EXPECT_EQ(RecordingNote::decoded(text).take.createdAt, distantPast);
    }
}

TEST(RecordingNote, IsCompactJSONWithEscapedSlashesAndSecondsSince2001) {
    Take take(*UUID::parse("6F1C2B4A-0D3E-4F5A-8B6C-7D8E9F0A1B2C"), "", "Take 1/2",
              Date(std::chrono::seconds(978'307'200 + 90)));
    take.bpm = MeterBPM(120);
    const RecordingNote song{*UUID::parse("11111111-2222-4333-8444-555555555555"), take};
    const std::string text = song.encoded();
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find(R"("title":"Take 1\/2")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("createdAt":90)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("songID":"11111111-2222-4333-8444-555555555555")"), std::string::npos);
    EXPECT_EQ(RecordingNote::decoded(text), song);

    const RecordingNote idea{std::nullopt, take};
    EXPECT_EQ(idea.encoded().find("songID"), std::string::npos);
    EXPECT_EQ(RecordingNote::decoded(idea.encoded()), idea);
    EXPECT_THROW(RecordingNote::decoded(R"({"songID":"x","take":{"file":""}})"), DecodingError);
    EXPECT_THROW(RecordingNote::decoded("[]"), DecodingError);

    RecordingNote formatted = song;
    formatted.format = RecordingFormat{44100, 2};
    EXPECT_NE(formatted.encoded().find(R"("format":{"channels":2,"sampleRate":44100})"),
              std::string::npos)
        << formatted.encoded();
    EXPECT_EQ(RecordingNote::decoded(formatted.encoded()), formatted);
    // A format that can't be a recording's is none; the note still reads.
    for (const char* format :
         {R"({"channels":0,"sampleRate":48000})", R"({"channels":2.5,"sampleRate":48000})",
          R"({"channels":2,"sampleRate":-1})", R"({"channels":2})", "7"}) {
        SCOPED_TRACE(format);
        const auto read = RecordingNote::decoded(
            R"({"take":{"file":"","title":"Take 1"},"format":)" + std::string(format) + "}");
        EXPECT_EQ(read.format, std::nullopt);
        EXPECT_EQ(read.take.title, "Take 1");
    }
}

class Recorder : public ::testing::Test {
  protected:
    RecordingNote note() const {
        return RecordingNote{UUID::random(), Take(id, "", "Take 1", Date())};
    }

    TempDir dir;
    fs::path folder = dir / "data" / "Cadrillwork" / "Recording";
    MemoryDefaults defaults;
    UUID id = UUID::random();
};

// No sound server at all.
TEST_F(Recorder, WithoutAnInputSaysSoAndLeavesNoNote) {
    fs::create_directories(dir / "runtime");
    fs::create_directories(dir / "home" / ".config" / "pulse");
    std::ofstream(dir / "home" / ".config" / "pulse" / "client.conf") << "autospawn = no\n";
    ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    ::setenv("HOME", (dir / "home").c_str(), 1);
    ::unsetenv("PULSE_SERVER");
    TakeRecorder recorder(folder, defaults);
    try {
        recorder.start(id, note(), [] { return HostClock::now(); });
        FAIL() << "started without an input";
    } catch (const RecorderError& error) {
        EXPECT_STREQ(error.what(),
                     "No microphone or audio input was found. Check Settings › Sound › Input.");
    }
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(recorder.stop());
    EXPECT_TRUE(TakeRecorder::requestMicrophoneAccess());
}

// The saved input is the monitor of a private server's null sink, into which sox plays.
class RecorderOnPulse : public Recorder {
  protected:
    void SetUp() override {
        RecordingInputChoice::save(
            defaults, RecordingInput{std::string(PrivatePulseAudio::firstSink) + ".monitor", {}});
    }
    static std::unique_ptr<Background> play(double frequency) {
        auto tone = testsupport::playTone(PrivatePulseAudio::firstSink, frequency, 30);
        EXPECT_TRUE(tone->started());
        return tone;
    }
    // Reads the meter until that much was recorded (bounded).
    static bool recordUntil(TakeRecorder& recorder, Seconds wanted, float* peak = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto meter = recorder.readMeter();
            if (peak) *peak = std::max(*peak, meter.peak);
            if (meter.recorded >= wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    static std::string probe(const fs::path& file, const std::string& entries) {
        return runTool({"ffprobe", "-v", "error", "-show_entries", entries, "-of",
                        "default=noprint_wrappers=1", file.string()})
            .out;
    }

    PrivatePulseAudio server;
};

TEST_F(RecorderOnPulse, RecordsTheInputIntoA24BitCAFAndCompressesItToAAC) {
    std::vector<float> fed;
    std::vector<std::int64_t> fedMap;
    std::mutex fedLock;
    TakeRecorder recorder(folder, defaults,
                          [&](std::span<const float* const> channels, SampleFrames frames, HostTime,
                              double, const std::optional<std::vector<std::int64_t>>& map) {
                              std::lock_guard guard(fedLock);
                              fed.insert(fed.end(), channels[0], channels[0] + frames.value());
                              fedMap = map.value_or(std::vector<std::int64_t>{});
                          });
    const auto tone = play(440);
    const RecordingNote written = note();
    recorder.start(id, written, [from = HostClock::now()] { return from; });
    ASSERT_TRUE(recorder.noteURL());
    EXPECT_EQ(*recorder.noteURL(), folder / (id.text() + ".json"));
    RecordingNote withFormat = written;
    withFormat.format = RecordingFormat{48000, 2};
    EXPECT_EQ(RecordingNote::decoded(testsupport::readFile(*recorder.noteURL())), withFormat)
        << "the note tells the format, for a recording that loses its header";
    float peak = 0;
    ASSERT_TRUE(recordUntil(recorder, Seconds(1.5), &peak));
    EXPECT_GT(peak, 0.3f);
    const auto caf = recorder.stop();
    EXPECT_EQ(recorder.readMeter().peak, 0.0f) << "nothing is read after the stop";
    ASSERT_TRUE(caf);
    EXPECT_EQ(*caf, folder / (id.text() + ".caf"));
    EXPECT_TRUE(fs::exists(*recorder.noteURL())) << "the note waits for the filing";
    {
        std::lock_guard guard(fedLock);
        EXPECT_GE(fed.size(), 4096u) << "the tap feeds the tuner";
        EXPECT_EQ(fedMap, (std::vector<std::int64_t>{0, 1}));
    }
    const std::string format =
        probe(*caf, "format=format_name:stream=codec_name,sample_rate,channels,duration");
    EXPECT_NE(format.find("format_name=caf"), std::string::npos) << format;
    EXPECT_NE(format.find("codec_name=pcm_s24le"), std::string::npos) << format;
    EXPECT_NE(format.find("sample_rate=48000"), std::string::npos) << format;
    EXPECT_NE(format.find("channels=2"), std::string::npos) << format;

    const fs::path m4a = TakeRecorder::compress(*caf);
    EXPECT_EQ(m4a, folder / (id.text() + ".m4a"));
    EXPECT_FALSE(fs::exists(*caf));
    const std::string aac = probe(m4a, "stream=codec_name:format=duration");
    EXPECT_NE(aac.find("codec_name=aac"), std::string::npos) << aac;
    const auto duration = aac.substr(aac.find("duration=") + 9);
    EXPECT_GE(std::stod(duration), 1.4);
}

// The recorder's settings tell the format of a recording whose note is of an earlier
// version: the format each saved input records in.
TEST_F(RecorderOnPulse, ItsSettingsFormatIsTheFormatItRecordsIn) {
    const std::string monitor = std::string(PrivatePulseAudio::firstSink) + ".monitor";
    const std::vector<std::pair<const char*, RecordingInput>> inputs{
        {"all channels", {monitor, {}}},
        {"the second channel", {monitor, std::vector<std::int64_t>{1}}},
        {"both channels", {monitor, std::vector<std::int64_t>{0, 1}}},
        {"a device that is gone", {"gone", std::vector<std::int64_t>{0}}},
    };
    for (const auto& [name, saved] : inputs) {
        SCOPED_TRACE(name);
        RecordingInputChoice::save(defaults, saved);
        TakeRecorder recorder(folder, defaults);
        recorder.start(id, note(), [from = HostClock::now()] { return from; });
        const auto noted = RecordingNote::decoded(testsupport::readFile(*recorder.noteURL()));
        EXPECT_EQ(noted.format, TakeRecorder::settingsFormat(saved));
        recorder.stop();
        fs::remove_all(folder);
    }
}

TEST_F(RecorderOnPulse, TheFileEndsAtTheStopAndRepeatsNoBlock) {
    TakeRecorder recorder(folder, defaults);
    const auto tone = play(440);
    const HostTime from = HostClock::now();
    recorder.start(id, note(), [from] { return from; });
    ASSERT_TRUE(recordUntil(recorder, Seconds(1)));
    const double stoppedAt =
        static_cast<double>(HostClock::now().value() - from.value()) / HostClock::ticksPerSecond;
    const auto caf = recorder.stop();
    ASSERT_TRUE(caf);
    const auto channels = readBack(*caf);
    const std::vector<float>& heard = channels[0];
    const double length = static_cast<double>(heard.size()) / rate;
    EXPECT_LE(length, stoppedAt + 1024 / rate) << "nothing recorded after the stop";
    EXPECT_GE(length, 1.0);
    // A 440 Hz tone never repeats a block of 1,024 frames exactly.
    const std::size_t block = 1024;
    std::size_t repeated = 0;
    for (std::size_t at = block; at + block <= heard.size(); at += block)
        repeated += std::equal(heard.begin() + static_cast<std::ptrdiff_t>(at - block),
                               heard.begin() + static_cast<std::ptrdiff_t>(at),
                               heard.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_EQ(repeated, 0u);
}

TEST_F(RecorderOnPulse, AStopBeforeTheStartLeavesNoFiles) {
    TakeRecorder recorder(folder, defaults);
    const auto tone = play(440);
    std::atomic<int> asked = 0;
    recorder.start(id, note(), [&] {
        ++asked;
        return HostTime(0);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (asked < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(asked, 3) << "buffers arrived";
    EXPECT_EQ(recorder.readMeter().recorded, Seconds(0));
    EXPECT_FALSE(recorder.stop());
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(recorder.noteURL());
}

// A stop that may not wait for the sound system halts at once, while the input still runs:
// nothing reaches the file after the halt, and the close, on another thread, lets go of the
// input and keeps what the halt said the take holds.
TEST_F(RecorderOnPulse, AHaltedTakeTakesNothingMoreAndItsCloseLetsGoOfTheInput) {
    const auto inputsOnServer = [] {
        const std::string listing = runTool({"pactl", "list", "short", "source-outputs"}).out;
        return std::count(listing.begin(), listing.end(), '\n');
    };
    const auto tone = play(440);
    TakeRecorder recorder(folder, defaults);
    recorder.start(id, note(), [from = HostClock::now()] { return from; });
    ASSERT_TRUE(recordUntil(recorder, Seconds(0.5)));
    const TakeRecorder::Halted halted = recorder.halt();
    const Seconds kept = recorder.stoppedLength();
    EXPECT_FALSE(recorder.isRecording());
    ASSERT_TRUE(halted.sink);
    // Another input on the monitor hears the server hand on more meanwhile.
    AudioInputEngine other;
    other.select(std::string(PrivatePulseAudio::firstSink) + ".monitor");
    testsupport::Recording later(other);
    other.start();
    ASSERT_TRUE(later.waitFor(0.5));
    EXPECT_EQ(static_cast<double>(halted.sink->framesRecorded()) / rate, kept.value());
    TakeRecorder::Closed closed;
    std::thread([&] { closed = halted.close(); }).join();
    EXPECT_EQ(inputsOnServer(), 1) << "only the other input is left";
    ASSERT_TRUE(closed.file);
    EXPECT_EQ(closed.length, kept);
    recorder.noteClosed(closed);
}

// The Recording folder is a small disk that fills during the take, or is full before its
// first write.
TEST_F(RecorderOnPulse, ADiskThatFillsKeepsAPlayableTakeOfWhatFittedOrLeavesNoFiles) {
    const auto tone = play(440);
    for (const bool fullAtStart : {false, true}) {
        SCOPED_TRACE(fullAtStart);
        const testsupport::SmallDisk disk(384 * 1024, folder);
        testsupport::Signal fed;
        TakeRecorder recorder(
            folder, defaults,
            [&](std::span<const float* const>, SampleFrames, HostTime, double,
                const std::optional<std::vector<std::int64_t>>&) { fed.raise(); });
        recorder.start(id, note(), [from = HostClock::now()] { return from; });
        if (fullAtStart) disk.fill();
        for (int buffers = 1; buffers < 200 && recorder.failure() == RecordingSink::Failure::none;
             ++buffers)
            ASSERT_TRUE(fed.waitFor(buffers));
        EXPECT_EQ(recorder.failure(), RecordingSink::Failure::diskFull);
        const auto caf = recorder.stop();
        EXPECT_EQ(recorder.failure(), RecordingSink::Failure::diskFull);
        if (fullAtStart) {
            EXPECT_FALSE(caf);
            for (const auto& entry : fs::directory_iterator(folder))
                EXPECT_EQ(entry.path().filename(), ".filler");
            continue;
        }
        ASSERT_TRUE(caf);
        const auto channels = readBack(*caf);
        EXPECT_EQ(static_cast<double>(channels[0].size()) / rate, recorder.stoppedLength().value());
        EXPECT_GT(recorder.stoppedLength().value(), 0.3);
        EXPECT_GT(*std::max_element(channels[0].begin(), channels[0].end()), 0.3f)
            << "the tone is there to its end";
        EXPECT_EQ(TakeRecorder::failureMessage(recorder.failure(), Seconds(61.7)),
                  "The disk is full, so the recording stopped. What was recorded up to 1:01 was "
                  "kept.");
    }
}

// As on a full disk: a recording file that can't be made leaves no note for a recovery.
TEST_F(RecorderOnPulse, ARecordingFileThatCannotBeMadeLeavesNoNote) {
    TakeRecorder recorder(folder, defaults);
    const fs::path caf = folder / (id.text() + ".caf");
    fs::create_directories(caf / "taken");
    try {
        recorder.start(id, note(), [] { return HostClock::now(); });
        FAIL() << "recorded into a folder";
    } catch (const RecorderError& error) {
        EXPECT_EQ(error.kind(), RecorderError::Kind::cannotWrite);
        EXPECT_EQ(error.what(), RecorderError::cannotWriteMessage);
    }
    EXPECT_FALSE(fs::exists(folder / (id.text() + ".json")));
    EXPECT_FALSE(recorder.noteURL());
}

TEST(TakeRecorderCompress, AFileThatCannotBeConvertedStaysAndAnOldM4AGoes) {
    TempDir dir;
    const fs::path caf = dir / "broken.caf";
    testsupport::writeFile(caf, "not audio");
    testsupport::writeFile(dir / "broken.m4a", "old");
    EXPECT_EQ(TakeRecorder::compress(caf), caf);
    EXPECT_TRUE(fs::exists(caf));
    EXPECT_FALSE(fs::exists(dir / "broken.m4a"));
}

// Small sources a recording's conversion may meet, written by libsndfile's reader's rules
// (the conversion reads the content, not the name). A damaged one must stay untouched and
// leave no AAC; any other either converts to an AAC that decodes to its every frame or
// stays untouched.
TEST(TakeRecorderCompress, ReportsSuccessOnlyForAnAACThatReadsBackWhole) {
    const auto tone = [](std::size_t channels, std::size_t frames) {
        std::vector<std::vector<float>> samples(channels, std::vector<float>(frames));
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < frames; ++i)
                samples[c][i] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        return samples;
    };
    // A WAV whose header states `claimed` frames of which only `frames` follow: its reader
    // takes the file's end for the data's.
    const auto shortOf = [&](const fs::path& file, std::size_t frames, std::size_t claimed) {
        testsupport::writeFloatWAV(file, tone(1, claimed), 48000);
        std::string bytes = testsupport::readFile(file);
        bytes.resize(bytes.size() - (claimed - frames) * 4);
        testsupport::writeFile(file, bytes);
    };
    // A FLAC of a fifth of a second without its last frames: its stream header still
    // states them all.
    const auto cutFLAC = [](const fs::path& file) {
        const fs::path whole = file.parent_path() / "whole.flac";
        ASSERT_EQ(runTool({"sox", "-n", "-r", "48000", "-c", "1", whole.string(), "synth", "0.2",
                           "sine", "440"})
                      .status,
                  0);
        testsupport::writeFile(file, testsupport::readFile(whole).substr(0, 8000));
        fs::remove(whole);
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::int64_t frames;  // the AAC's when it converts; -1: it must not
    };
    const std::vector<Case> cases{
        {"whole", [&](auto& f) { testsupport::writeFloatWAV(f, tone(2, 5000), 48000); }, 5000},
        {"no frames", [&](auto& f) { testsupport::writeFloatWAV(f, tone(1, 0), 48000); }, -1},
        {"data cut short of its header", [&](auto& f) { shortOf(f, 3000, 9000); }, 3000},
        {"stated frames that don't decode", cutFLAC, -1},
        {"too few frames to resample into one",
         [&](auto& f) { testsupport::writeFloatWAV(f, tone(1, 2), 192000); }, -1},
        {"resampled", [&](auto& f) { testsupport::writeFloatWAV(f, tone(1, 9600), 96000); }, 4800},
        {"mixed down", [&](auto& f) { testsupport::writeFloatWAV(f, tone(6, 4800), 44100); }, 4800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path caf = dir / "take.caf";
        c.make(caf);
        const std::string before = testsupport::readFile(caf);
        const fs::path result = TakeRecorder::compress(caf);
        if (c.frames < 0) {
            EXPECT_EQ(result, caf);
            EXPECT_EQ(testsupport::readFile(caf), before) << "the source stays untouched";
            EXPECT_FALSE(fs::exists(dir / "take.m4a"));
            continue;
        }
        ASSERT_EQ(result, dir / "take.m4a");
        EXPECT_FALSE(fs::exists(caf));
        EXPECT_EQ(static_cast<std::int64_t>(testsupport::decodeWithOurReader(result).frames()),
                  c.frames);
    }
}

// The conversion run in a process of its own and killed as its AAC reaches a share of its
// whole size, over the conversion's length (and once after it, while the source goes):
// recovery files the whole take every time and leaves no second file beside it.
TEST(TakeRecorderCompress, AConversionKilledAnywhereIsRecoveredWhole) {
    TempDir dir;
    const fs::path source = dir / "source.caf";
    ASSERT_EQ(runTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", source.string(), "synth",
                       "3", "sine", "440"})
                  .status,
              0);
    const std::string recording = testsupport::readFile(source);
    const std::uintmax_t whole = [&] {
        const fs::path trial = dir / "trial.caf";
        testsupport::writeFile(trial, recording);
        return fs::file_size(TakeRecorder::compress(trial));
    }();
    const fs::path folder = dir / "Recording";
    fs::create_directories(folder);
    const fs::path caf = folder / "take.caf";
    const fs::path m4a = folder / "take.m4a";
    const fs::path note = folder / "take.json";
    for (const double share : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0, 2.0}) {
        SCOPED_TRACE(share);
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
        testsupport::writeFile(caf, recording);
        testsupport::writeFile(note, "{}");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TakeRecorder::compress(caf);
            ::_exit(0);
        }
        // A share past the whole lets the conversion end on its own.
        const auto target = static_cast<std::uintmax_t>(share * static_cast<double>(whole));
        int status = 0;
        for (;;) {
            if (::waitpid(child, &status, WNOHANG) == child) break;
            std::error_code missing;
            if (const auto size = fs::file_size(m4a, missing); !missing && size >= target) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
        }
        const auto leftover = TakeRecorder::recoverLeftover(note);
        ASSERT_EQ(leftover.kind, TakeRecorder::Leftover::Kind::audio);
        EXPECT_EQ(leftover.file, m4a);
        EXPECT_EQ(testsupport::decodeWithOurReader(leftover.file).frames(), 3u * 48000);
        EXPECT_FALSE(fs::exists(caf));
    }
}

// A recording whose header lags its audio is mended through a copy before it is converted:
// on a disk with no room for the copy everything stays as it was, for a later start, and
// once there is room the whole take is recovered.
TEST(TakeRecorderRecovery, ARecordingWhoseHeaderCantBeMendedYetStaysAsItWas) {
    TempDir dir;
    testsupport::recordTone(dir / "take.caf", 12000, 2);
    const std::string lagging =
        testsupport::withDataSize(testsupport::readFile(dir / "take.caf"), 4);
    const testsupport::SmallDisk disk(256 * 1024);
    const fs::path caf = disk / "take.caf";
    const fs::path note = disk / "take.json";
    testsupport::writeFile(caf, lagging);
    testsupport::writeFile(note, "{}");
    disk.fill();
    const auto waiting = TakeRecorder::recoverLeftover(note);
    EXPECT_EQ(waiting.kind, TakeRecorder::Leftover::Kind::unreadable);
    EXPECT_EQ(testsupport::readFile(caf), lagging);
    EXPECT_FALSE(fs::exists(disk / "take.m4a"));
    EXPECT_FALSE(fs::exists(disk / "take.caf.mending"));

    fs::remove(disk / ".filler");
    const auto recovered = TakeRecorder::recoverLeftover(note);
    ASSERT_EQ(recovered.kind, TakeRecorder::Leftover::Kind::audio);
    EXPECT_EQ(recovered.file, disk / "take.m4a");
    EXPECT_EQ(testsupport::decodeWithOurReader(recovered.file).frames(), 12000u);
    EXPECT_FALSE(fs::exists(caf));
}

// What the sink writes before the audio is what a header made for the same format is: a
// recording whose header was lost reads whole behind it.
TEST(RecordingSinkHeader, IsWhatTheSinkWritesBeforeTheAudio) {
    TempDir dir;
    for (const auto& [channels, sampleRate] :
         {std::pair{std::size_t{1}, 44100.0}, std::pair{std::size_t{2}, 48000.0},
          std::pair{std::size_t{6}, 96000.0}}) {
        SCOPED_TRACE(channels);
        const fs::path caf = dir / "take.caf";
        testsupport::recordTone(caf, 3000, channels, sampleRate);
        const std::string recording = testsupport::readFile(caf);
        const std::string header = RecordingSink::header(sampleRate, channels);
        const std::size_t audio = testsupport::dataSizeField(recording) + 12;
        ASSERT_EQ(header.size(), audio);
        EXPECT_EQ(header, testsupport::withDataSize(recording, 4).substr(0, audio));
    }
}

// A power cut can lose a recording's first page (its header and its data chunk's), the
// audio behind intact. With the format its note records, or for a note of an earlier
// version the format of the recorder's settings, the recording is read from behind where
// that header ends and filed as its AAC; where nothing tells a format it stays untouched.
TEST(TakeRecorderRecovery, ARecordingThatLostItsHeaderIsReadWithItsNotesFormat) {
    constexpr std::int64_t frames = 12000;
    TempDir dir;
    testsupport::recordTone(dir / "whole.caf", frames, 2);
    const std::string recording = testsupport::readFile(dir / "whole.caf");
    const auto heard = testsupport::decodeWithOurReader(dir / "whole.caf").mono();
    const auto lost = [&](std::size_t bytes, char with) {
        std::string damaged = recording;
        std::fill(damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(bytes), with);
        return damaged;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"the first 4 KiB zeroed", lost(4096, '\0')},
        {"its first bytes zeroed", lost(8, '\0')},
        {"a header of other bytes", lost(4096, 'x')},
    };
    enum class Told { byTheNote, byTheSettings, byNothing };
    for (const auto& c : cases) {
        for (const Told told : {Told::byTheNote, Told::byTheSettings, Told::byNothing}) {
            SCOPED_TRACE(std::string(c.name) + (told == Told::byTheNote       ? ", noted"
                                                : told == Told::byTheSettings ? ", settings"
                                                                              : ", no format"));
            const fs::path folder = dir / "Recording";
            fs::remove_all(folder);
            fs::create_directories(folder);
            RecordingNote note{UUID::random(), Take(UUID::random(), "", "Take 1", Date())};
            if (told == Told::byTheNote) note.format = RecordingFormat{48000, 2};
            note.writeAtomically(folder / "take.json");
            testsupport::writeFile(folder / "take.caf", c.bytes);
            int asked = 0;
            const auto leftover = TakeRecorder::recoverLeftover(folder / "take.json", [&, told] {
                ++asked;
                return told == Told::byTheSettings ? std::optional(RecordingFormat{48000, 2})
                                                   : std::nullopt;
            });
            EXPECT_EQ(asked, told == Told::byTheNote ? 0 : 1)
                << "settings only for want of a note's";
            if (told == Told::byNothing) {
                EXPECT_EQ(leftover.kind, TakeRecorder::Leftover::Kind::unreadable);
                EXPECT_EQ(testsupport::readFile(folder / "take.caf"), c.bytes);
                EXPECT_FALSE(fs::exists(folder / "take.m4a"));
                continue;
            }
            ASSERT_EQ(leftover.kind, TakeRecorder::Leftover::Kind::audio);
            EXPECT_EQ(leftover.file, folder / "take.m4a");
            const auto filed = testsupport::decodeWithOurReader(leftover.file).mono();
            ASSERT_EQ(static_cast<std::int64_t>(filed.size()), frames);
            double difference = 0;
            double energy = 0;
            for (std::size_t i = 0; i < filed.size(); ++i) {
                difference += std::pow(filed[i] - heard[i], 2);
                energy += std::pow(heard[i], 2);
            }
            EXPECT_LT(difference / energy, 0.01) << "the tone, not noise";
            EXPECT_FALSE(fs::exists(folder / "take.caf"));
        }
    }
}

// Bytes that are no recording where a recording was, under a header that stands for a lost
// one, read as samples all the same: they are no take, and stay as they are, whatever
// tells the format.
TEST(TakeRecorderRecovery, BytesThatAreNoAudioUnderALostHeaderStay) {
    TempDir dir;
    std::mt19937 random(7);
    std::string noise(64 * 1024, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random() & 0xff);
    std::string text;
    while (text.size() < 64 * 1024)
        text += "Verse 1: the lyrics of a song, or any other text a disk may hold instead. ";
    std::string zeroedThenText = text;
    std::fill(zeroedThenText.begin(), zeroedThenText.begin() + 4096, '\0');
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"64 KiB of one letter", std::string(64 * 1024, 'x')},
        {"64 KiB of random bytes", noise},
        {"64 KiB of text", text},
        {"text behind a zeroed first page", zeroedThenText},
    };
    for (const auto& c : cases) {
        for (const bool noted : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (noted ? ", noted" : ", an earlier note"));
            const fs::path folder = dir / "Recording";
            fs::remove_all(folder);
            fs::create_directories(folder);
            RecordingNote note{UUID::random(), Take(UUID::random(), "", "Take 1", Date())};
            if (noted) note.format = RecordingFormat{48000, 2};
            note.writeAtomically(folder / "take.json");
            testsupport::writeFile(folder / "take.caf", c.bytes);
            const auto leftover = TakeRecorder::recoverLeftover(folder / "take.json", [] {
                return std::optional(RecordingFormat{48000, 1});
            });
            EXPECT_EQ(leftover.kind, TakeRecorder::Leftover::Kind::unreadable);
            EXPECT_EQ(leftover.file, folder / "take.caf");
            EXPECT_EQ(testsupport::readFile(folder / "take.caf"), c.bytes);
            EXPECT_FALSE(fs::exists(folder / "take.m4a"));
        }
    }
}

// A disk with room for a recording's AAC but not for a second copy of the recording: one
// whose header lags its audio, or lost its header, is converted from what it holds without
// the mend's copy, and filed as its AAC.
TEST(TakeRecorderRecovery, WithoutRoomForTheMendsCopyTheAACIsMadeFromWhatTheRecordingHolds) {
    constexpr std::int64_t frames = 10 * 48000;
    TempDir dir;
    testsupport::recordTone(dir / "whole.caf", frames, 2);
    const std::string recording = testsupport::readFile(dir / "whole.caf");
    std::string headless = recording;
    std::fill(headless.begin(), headless.begin() + 4096, '\0');
    for (const auto& [name, bytes] :
         {std::pair{"a lagging header", testsupport::withDataSize(recording, 4)},
          std::pair{"a lost header", headless}}) {
        SCOPED_TRACE(name);
        // The recording (2.9 MB) and its AAC (0.3 MB) fit; a copy of the recording doesn't.
        const testsupport::SmallDisk disk(recording.size() * 3 / 2);
        RecordingNote note{UUID::random(), Take(UUID::random(), "", "Take 1", Date())};
        note.format = RecordingFormat{48000, 2};
        note.writeAtomically(disk / "take.json");
        testsupport::writeFile(disk / "take.caf", bytes);
        const auto leftover = TakeRecorder::recoverLeftover(disk / "take.json");
        ASSERT_EQ(leftover.kind, TakeRecorder::Leftover::Kind::audio);
        EXPECT_EQ(leftover.file, disk / "take.m4a");
        EXPECT_EQ(
            static_cast<std::int64_t>(testsupport::decodeWithOurReader(leftover.file).frames()),
            frames);
        EXPECT_FALSE(fs::exists(disk / "take.caf"));
        EXPECT_FALSE(fs::exists(disk / "take.caf.mending"));
    }
}

}  // namespace
}  // namespace cadrillo
