/*
 * Checks the rendering of parts to audio, from the list of timed messages to the finished file.
 * The message test compares plain values; the others render into a temporary folder and look at
 * the result with ffprobe or libsndfile. One of them renders the same MIDI with FluidSynth as well
 * and compares where the notes start. Renders that are kept for reuse go below the user's cache
 * folder, which the fixture moves into its temporary folder before each test, so the checks on
 * leftover and reused files start from nothing.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <sndfile.h>

#include "app/audio/SoundLoader.h"
#include "app/parts/PartRender.h"
#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"
#include "platform/audio/tests/AudioTestSupport.h"

namespace cadrillo {
namespace {

using namespace testsupport;
using PartRender::Message;

const std::filesystem::path soundsFolder =
    std::filesystem::path(CADRILLO_SOURCE_DIR) / "resources/sounds";

// Without section wrappers ffprobe prints bare lines such as "codec_name=aac", which callers can
// search for as plain text.
std::string probe(const std::filesystem::path& file, const std::string& entries) {
    return runTool({"ffprobe", "-v", "error", "-show_entries", entries, "-of",
                    "default=noprint_wrappers=1", file.string()})
        .out;
}

// Frames and the first channel, read back with libsndfile.
std::pair<std::int64_t, std::vector<float>> readBack(const std::filesystem::path& file) {
    // libsndfile wants the format field zeroed when opening a file to read.
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    // Minus one frames can't equal an expected length, so an unreadable file fails the caller's
    // comparison.
    if (!in) return {-1, {}};
    // The read below counts frames, not single values, so the buffer needs frames times channels.
    std::vector<float> all(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(in, all.data(), info.frames);
    sf_close(in);
    std::vector<float> first;
    // The channels are interleaved; stepping by their number picks out the first one.
    for (std::size_t i = 0; i < all.size(); i += static_cast<std::size_t>(info.channels))
        first.push_back(all[i]);
    return {info.frames, first};
}

// The order of the members matters: the sounds are built from the loader, so the loader must come
// before them and outlive them.
struct PartRenderTest : ::testing::Test {
    TempDir dir;
    SoundLoader loader{soundsFolder};
    InstrumentEngine::Sounds sounds{loader, soundsFolder};

    void SetUp() override { qputenv("XDG_CACHE_HOME", QByteArray((dir / "cache").c_str())); }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    // Two overlapping notes, the second starting at 0.5 s before the first ends at 0.6 s.
    static PartRender::Voice piano() {
        PartRender::Voice voice;
        voice.preset = InstrumentPreset::grandPiano;
        voice.events = {{Seconds(0.1), Seconds(0.6), 60, 100},
                        {Seconds(0.5), Seconds(0.9), 64, 90}};
        return voice;
    }
    std::vector<std::string> renders() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(PartRender::renderFolder()))
            names.push_back(e.path().filename().string());
        // A directory iterator promises no order, so the names are sorted to make comparisons
        // stable.
        std::ranges::sort(names);
        return names;
    }
};

// A one-track Standard MIDI File of the messages at 120 quarters a minute, 480 ticks a
// quarter: a tick is 1/960 s.
std::string standardMIDIFile(const std::vector<TimedMIDI>& messages) {
    // The bytes are listed one by one because a string made from a literal would end at the first
    // zero byte.
    std::string track = {0x00, '\xFF', 0x51, 0x03, 0x07, '\xA1', 0x20};  // 500,000 us
    std::int64_t last = 0;
    for (const auto& m : messages) {
        // The absolute time is rounded and the difference taken afterwards, so rounding errors
        // don't add up from message to message. The messages must come in time order, as a delta
        // can't be negative.
        const auto tick = std::llround(m.seconds.value() * 960);
        std::int64_t delta = tick - last;
        last = tick;
        // MIDI's variable-length number: seven bits a byte, the highest first, with the top bit
        // set on all but the last. A delta of 480 is 3 * 128 + 96 and becomes 0x83 0x60.
        std::string bytes(1, static_cast<char>(delta & 0x7F));
        while (delta >>= 7)
            bytes.insert(bytes.begin(), static_cast<char>(0x80 | (delta & 0x7F)));
        track += bytes + std::string(m.bytes.begin(), m.bytes.end());
    }
    // The end-of-track event, which the format requires as the last one of a track.
    track += std::string{0x00, '\xFF', 0x2F, 0x00};
    // Standard MIDI Files store their numbers with the highest byte first.
    const auto size = [](std::size_t n, int width) {
        std::string out;
        for (int i = width - 1; i >= 0; --i)
            out += static_cast<char>((n >> (8 * i)) & 0xFF);
        return out;
    };
    return "MThd" + size(6, 4) + size(0, 2) + size(1, 2) + size(480, 2) + "MTrk" +
           size(track.size(), 4) + track;
}

// Where each note starts: the first frame near its written time above a tenth of the
// loudest there.
std::vector<double> onsetsNear(const std::vector<float>& samples,
                               const std::vector<double>& times) {
    // Each window runs from 50 ms before the written time to 150 ms after it, so 1.25 s is
    // searched from 1.20 to 1.40 s. Times must be at least 0.05, or the start would be negative. A
    // silent window gives its own end, 150 ms late, which the callers' tolerance rejects.
    std::vector<double> found;
    for (double t : times) {
        const auto from = static_cast<std::size_t>((t - 0.05) * 44100);
        const auto to = std::min(samples.size(), static_cast<std::size_t>((t + 0.15) * 44100));
        float loudest = 0;
        for (std::size_t i = from; i < to; ++i)
            loudest = std::max(loudest, std::abs(samples[i]));
        std::size_t i = from;
        while (i < to && std::abs(samples[i]) <= loudest / 10)
            ++i;
        found.push_back(static_cast<double>(i) / 44100);
    }
    return found;
}

}  // namespace

TEST(PartRenderMessages, NotesLastTenMillisecondsPlayAtLeastVelocityOneAndSortByKind) {
    PartRender::Voice voice;
    // The first note ends before it starts and has velocity 0. It must come out at least 10 ms
    // long, from frame 44100 to 44541, and with velocity 1.
    voice.events = {{Seconds(1.0), Seconds(0.5), 60, 0}, {Seconds(2.0), Seconds(3.0), 62, 80}};
    // Out of time order, with an empty message, which is dropped, and one before zero, which moves
    // to frame 0.
    voice.midi = {{Seconds(2.0), {0xB0, 7, 100}},
                  {Seconds(3.0), {0x90, 62, 70}},
                  {Seconds(1.0), {}},
                  {Seconds(-1.0), {0xC0, 5}}};
    // At equal frames a note's end comes before a note's start, as at 132300, where pitch 62 would
    // otherwise be cut off at once; a controller comes before a note's start, as at 88200. The
    // last number is the count of bytes used, 2 for the program change, whose third byte is filled
    // with 0.
    const std::vector<Message> expected = {
        {0, {0xC0, 5, 0}, 2},        {44100, {0x90, 60, 1}, 3},  {44541, {0x80, 60, 0}, 3},
        {88200, {0xB0, 7, 100}, 3},  {88200, {0x90, 62, 80}, 3}, {132300, {0x80, 62, 0}, 3},
        {132300, {0x90, 62, 70}, 3},
    };
    EXPECT_EQ(PartRender::messages(voice), expected);
}

TEST_F(PartRenderTest, WritesEachFormatByItsExtensionWithASecondOfTail) {
    struct Case {
        std::string name;
        std::string codec;
    };
    for (const auto& c :
         {Case{"part.wav", "pcm_s16le"}, Case{"X.WAV", "pcm_s16le"}, Case{"part.caf", "pcm_f32"},
          Case{"part.m4a", "aac"}, Case{"PART.M4A", "aac"}}) {
        const auto file = dir / c.name;
        PartRender::render({piano()}, file, Seconds(1.5), sounds);
        const auto info = probe(file, "stream=codec_name,sample_rate,channels");
        EXPECT_NE(info.find("codec_name=" + c.codec), std::string::npos) << c.name << info;
        EXPECT_NE(info.find("sample_rate=44100"), std::string::npos) << c.name << info;
        EXPECT_NE(info.find("channels=2"), std::string::npos) << c.name << info;
        // libsndfile doesn't read AAC, so the length and loudness are checked on the uncompressed
        // files only.
        if (c.codec != "aac") {
            const auto [frames, samples] = readBack(file);
            // 1.5 s asked for and one second of tail make 110,250 frames.
            EXPECT_EQ(frames, 2.5 * 44100) << c.name;
            // The right length alone would also be met by a silent file.
            float loudest = 0;
            for (float s : samples)
                loudest = std::max(loudest, std::abs(s));
            EXPECT_GT(loudest, 0.01f) << c.name;
        }
    }
}

TEST_F(PartRenderTest, APianoPartStartsItsNotesWhereFluidSynthDoes) {
    // A note every two quarters, half a quarter long, at 120 quarters a minute.
    const std::uint8_t pitches[] = {60, 67, 64, 72, 57};
    std::vector<PartNote> notes;
    std::vector<double> times;
    // At two quarters a second, note i starts at quarter 0.5 + 2i, which is 0.25 + i seconds. The
    // last one ends at quarter 9, inside the loop of 10.
    for (std::size_t i = 0; i < std::size(pitches); ++i) {
        notes.emplace_back(pitches[i], QuarterNotes(0.5 + 2.0 * static_cast<double>(i)),
                           QuarterNotes(0.5), 100);
        times.push_back(0.25 + static_cast<double>(i));
    }
    // Both renderers get this one list of messages, so a difference in the starts comes from the
    // rendering, not from the notes.
    const auto midi =
        Bounce::render(PartLoop(notes, QuarterNotes(10)), QuarterNotes(10), QuarterTempo(120.0));
    PartRender::Voice voice;
    voice.preset = InstrumentPreset::grandPiano;
    voice.midi = midi;
    const auto ours = dir / "part.wav", theirs = dir / "fluidsynth.wav";
    PartRender::render({voice}, ours, Seconds(5), sounds);
    renderWithFluidSynth(standardMIDIFile(midi), theirs);
    const auto expected = onsetsNear(readBack(theirs).second, times);
    const auto found = onsetsNear(readBack(ours).second, times);
    // FluidSynth's starts are checked against the written times too; otherwise both files could be
    // wrong in the same way and still agree.
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(found[i], expected[i], 0.010) << "note " << i;
        EXPECT_NEAR(expected[i], times[i], 0.010) << "note " << i;
    }
}

// The first render leaves a file of four seconds. The second has no voices and no length, and must
// leave just its one second of tail, 44,100 frames, with nothing of the longer file behind it.
TEST_F(PartRenderTest, ALengthOfZeroStillWritesASecondAndAnOldFileIsReplaced) {
    const auto file = dir / "short.caf";
    PartRender::render({piano()}, file, Seconds(3), sounds);
    PartRender::render({}, file, Seconds(0), sounds);
    EXPECT_EQ(readBack(file).first, 44100);
}

TEST_F(PartRenderTest, ACancelledRenderLeavesNoFile) {
    std::stop_source stop;
    // Stopped before the render begins, so the outcome doesn't depend on timing.
    stop.request_stop();
    const auto file = dir / "cancelled.wav";
    EXPECT_THROW(PartRender::render({piano()}, file, Seconds(2), sounds, stop.get_token()),
                 Cancelled);
    EXPECT_FALSE(std::filesystem::exists(file));
    const auto id = UUID::random();
    EXPECT_THROW(
        PartRender::renderWithTake({}, std::nullopt, "k", id, Seconds(1), sounds, stop.get_token()),
        Cancelled);
    EXPECT_TRUE(renders().empty());
}

// A preset is named, so a sound has to be loaded and fails. The error must reach the caller with
// no half-made file left in the render folder.
TEST_F(PartRenderTest, WithoutTheSoundsNothingIsLeftBehind) {
    InstrumentEngine::Sounds missing{loader, dir / "nowhere"};
    EXPECT_THROW(PartRender::renderWithTake({}, InstrumentPreset::bass, "k", UUID::random(),
                                            Seconds(1), missing),
                 InstrumentEngine::Failure);
    EXPECT_TRUE(renders().empty());
}

TEST_F(PartRenderTest, RendersWithATakeOncePerKeyAndDropTheOlderKey) {
    const auto id = UUID::random();
    const std::vector<PartLink::RenderEvent> events = {{Seconds(0.2), Seconds(0.4), 38, 100}};
    const auto first =
        PartRender::renderWithTake(events, std::nullopt, "aaa", id, Seconds(1), sounds);
    EXPECT_EQ(first.filename(), "part-" + id.text() + "-aaa.caf");
    const auto made = std::filesystem::last_write_time(first);
    // Different events and another length under the same id and key still give the first file: the
    // key alone tells whether the content changed, so callers must change it with the notes.
    EXPECT_EQ(PartRender::renderWithTake({}, std::nullopt, "aaa", id, Seconds(9), sounds), first);
    EXPECT_EQ(std::filesystem::last_write_time(first), made) << "nothing rendered again";
    const auto second =
        PartRender::renderWithTake(events, std::nullopt, "bbb", id, Seconds(1), sounds);
    // The new key's file replaces the older one of the same id, so a part keeps a single render.
    EXPECT_EQ(renders(), std::vector<std::string>{second.filename().string()});
}

// Fourteen beats half a second apart, with bar one at index 3 and four beats a bar: beats 3, 7 and
// 11 are accented. Those before bar one are plain, even where counting back by fours would reach a
// bar line.
TEST_F(PartRenderTest, AClickTrackAccentsTheBarsFromBarOne) {
    BeatMap beats;
    for (int i = 0; i < 14; ++i)
        beats.times.push_back(Seconds(0.5 * i));
    beats.barOne = 3;
    const auto take = UUID::random();
    const auto file = PartRender::renderClickTrack(beats, 4, take, Seconds(6.5));
    EXPECT_EQ(file.filename().string().rfind("click-" + take.text() + "-", 0), 0u);
    const auto [frames, samples] = readBack(file);
    // The last beat falls exactly at the asked length of 6.5 s; it is heard because of the extra
    // second.
    EXPECT_EQ(frames, static_cast<std::int64_t>(7.5 * 44100));
    for (int i = 0; i < 14; ++i) {
        float loudest = 0;
        const auto at = static_cast<std::size_t>(0.5 * i * 44100);
        // 1323 frames are 30 ms, long enough for the click's peak and well short of the next beat.
        for (std::size_t j = at; j < at + 1323; ++j)
            loudest = std::max(loudest, std::abs(samples[j]));
        const bool accent = i >= 3 && (i - 3) % 4 == 0;
        // The two loudness ranges, 0.4 to 0.56 and 0.2 to 0.33, don't overlap, so a misplaced
        // accent fails on both beats concerned.
        EXPECT_GT(loudest, accent ? 0.4f : 0.2f) << i;
        EXPECT_LT(loudest, accent ? 0.56f : 0.33f) << i;
    }
    EXPECT_EQ(PartRender::renderClickTrack(beats, 4, take, Seconds(6.5)), file);
}

}  // namespace cadrillo
