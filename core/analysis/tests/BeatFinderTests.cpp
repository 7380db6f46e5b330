#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <vector>

#include "core/analysis/BeatFinder.h"
#include "core/analysis/ChromaBuilder.h"
#include "core/analysis/OnsetEnvelope.h"
#include "core/testing/BeatTimes.h"

using namespace cadrillo;

namespace {

constexpr double rate = 44100;

// Audio held in memory, one list of samples per channel, read in blocks like a file.
class MemoryReader : public AudioFileReader {
  public:
    explicit MemoryReader(std::vector<std::vector<float>> channels)
        : channels_(std::move(channels)) {}
    double sampleRate() const override { return rate; }
    std::size_t channelCount() const override { return channels_.size(); }
    SampleFrames length() const override {
        return SampleFrames(static_cast<std::int64_t>(channels_.empty() ? 0 : channels_[0].size()));
    }
    SampleFrames position() const override { return SampleFrames(position_); }
    void seek(SampleFrames frame) override { position_ = frame.value(); }
    std::size_t read(AudioBlock& block) override {
        const auto left = static_cast<std::size_t>(length().value() - position_);
        const std::size_t n = std::min(left, block.capacity());
        for (std::size_t c = 0; c < channels_.size(); ++c)
            std::copy_n(channels_[c].begin() + position_, n, block.channel(c).begin());
        block.setFrameLength(n);
        position_ += static_cast<std::int64_t>(n);
        return n;
    }

  private:
    std::vector<std::vector<float>> channels_;
    std::int64_t position_ = 0;
};

class MemoryOpener : public AudioFileOpener {
  public:
    std::map<std::filesystem::path, std::vector<std::vector<float>>> files;
    std::unique_ptr<AudioFileReader> openForReading(
        const std::filesystem::path& file) const override {
        return std::make_unique<MemoryReader>(files.at(file));
    }
};

constexpr double fps = 200;

// An onset envelope with strong onsets on the beats from `start` to `end` s and weaker
// ones on the off-beats.
std::vector<float> groove(double bpm, double start, double end, double seconds = 40) {
    std::vector<float> e(static_cast<std::size_t>(seconds * fps), 0.0f);
    const double period = 60 / bpm;
    for (double t = start; t < end; t += period) {
        e[static_cast<std::size_t>(std::llround(t * fps))] = 1.0f;
        const auto off = static_cast<std::size_t>(std::llround((t + period / 2) * fps));
        if (off < e.size()) e[off] = 0.3f;
    }
    return e;
}

BeatFinder::Listening listening(std::vector<float> full, float level) {
    BeatFinder::Listening l;
    l.full = full;
    l.fullFPS = fps;
    l.low = std::vector<float>(full.size(), 0.0f);
    l.lowFPS = fps;
    l.lowMid = full;
    l.band = std::move(full);
    l.chromaFPS = rate / 2048;
    l.level = level;
    return l;
}

std::optional<BeatMap> find(const BeatFinder::Listening& take,
                            const std::optional<BeatFinder::Listening>& drums) {
    return BeatFinder::find(take, drums, std::nullopt, 4, 4, {}, {}, BeatFinder::Settings());
}

// Where the beats sit within the beat period, from 0 up to it.
double phase(const BeatMap& map, double period) {
    const double t = map.times[map.times.size() / 2].value();
    return t - period * std::floor(t / period);
}

}  // namespace

TEST(BeatFinder, AnEmptyFileGivesEmptyEnvelopesAndNoLevel) {
    MemoryOpener opener;
    opener.files["empty.wav"] = {{}, {}};
    const auto l = BeatFinder::listen("empty.wav", true, 2000, opener);
    EXPECT_TRUE(l.full.empty());
    EXPECT_TRUE(l.low.empty());
    EXPECT_TRUE(l.lowMid.empty());
    ASSERT_TRUE(l.band);
    EXPECT_TRUE(l.band->empty());
    EXPECT_TRUE(l.chroma.empty());
    EXPECT_DOUBLE_EQ(l.chromaFPS, rate * 0.00048828125);
    EXPECT_EQ(l.level, 0.0f);
    EXPECT_EQ(BeatFinder::find("empty.wav", std::nullopt, MeterBPM(120), 4, 4, {}, {},
                               BeatFinder::Settings(), opener),
              std::nullopt);
}

// More than one block: the level is the RMS of the channel mean over every frame, and
// every envelope has a frame per hop of all of them.
TEST(BeatFinder, ListeningReadsEveryBlockOfTheMonoMix) {
    const std::size_t frames = 70000;
    std::vector<float> left(frames, 0.6f), right(frames, 0.2f);
    for (std::size_t i = 65536; i < frames; ++i) {
        left[i] = -0.6f;
        right[i] = -0.2f;
    }
    MemoryOpener opener;
    opener.files["take.wav"] = {left, right};
    const auto withChroma = BeatFinder::listen("take.wav", true, std::nullopt, opener);
    EXPECT_NEAR(withChroma.level, 0.4f, 1e-6);
    const std::size_t hops = frames / 221;  // a hop of round(44100 / 200)
    EXPECT_NEAR(static_cast<double>(withChroma.full.size()), static_cast<double>(hops), 1);
    EXPECT_EQ(withChroma.low.size(), withChroma.full.size());
    EXPECT_EQ(withChroma.lowMid.size(), withChroma.full.size());
    EXPECT_DOUBLE_EQ(withChroma.fullFPS, rate / 221);
    EXPECT_FALSE(withChroma.band);
    EXPECT_FALSE(withChroma.chroma.empty());

    const auto drums = BeatFinder::listen("take.wav", false, 500, opener);
    EXPECT_TRUE(drums.chroma.empty());
    EXPECT_DOUBLE_EQ(drums.chromaFPS, rate / 2048);
    ASSERT_TRUE(drums.band);
    EXPECT_EQ(drums.band->size(), drums.full.size());
}

TEST(BeatFinder, ATakeOfManyStretchesIsHeardAsIfFedStraightThrough) {
    // The listeners take the file a stretch at a time side by side; every envelope must be
    // the one the blocks give fed one after the other, over stretch ends and the last one.
    const std::size_t frames = 3 * (1 << 20) + 12345;
    std::vector<float> left(frames), right(frames);
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const float burst = (i % 22050) < 800 ? 0.5f : 0.02f;
        left[i] = burst * (static_cast<float>(noise >> 8) / 16777216.0f - 0.5f);
        right[i] = 0.3f * std::sin(0.05f * static_cast<float>(i % 100000));
    }
    MemoryOpener opener;
    opener.files["take.wav"] = {left, right};
    const auto heard = BeatFinder::listen("take.wav", true, 500, opener);

    OnsetEnvelope full(rate), low(rate, 150.0), lowMid(rate, 2000.0), band(rate, 500.0);
    ChromaBuilder chroma(rate);
    std::vector<float> mono(65536);
    for (std::size_t at = 0; at < frames; at += mono.size()) {
        const std::size_t n = std::min(mono.size(), frames - at);
        for (std::size_t i = 0; i < n; ++i)
            mono[i] = (left[at + i] + right[at + i]) / 2.0f;
        const std::span<const float> block(mono.data(), n);
        for (auto* e : {&full, &low, &lowMid, &band})
            e->feed(block);
        chroma.feed(block);
    }
    EXPECT_EQ(heard.full, full.envelope());
    EXPECT_EQ(heard.low, low.envelope());
    EXPECT_EQ(heard.lowMid, lowMid.envelope());
    ASSERT_TRUE(heard.band);
    EXPECT_EQ(*heard.band, band.envelope());
    EXPECT_EQ(heard.chroma, chroma.frames());
}

// A Drums stem split from a song without drums holds the attacks of its notes: a small
// share of its level and of its onsets. It counts from a fifth of the take's level with
// most of its onsets' strength, never for a silent take.
TEST(BeatFinder, TheDrumsStemCountsWhenItHoldsDrums) {
    struct Case {
        float take, drums, onsets;
        BeatMap::Origin origin;
    } cases[] = {
        {1.0f, 0.2f, 1.0f, BeatMap::Origin::drums},
        {1.0f, std::nextafter(0.2f, 0.0f), 1.0f, BeatMap::Origin::take},
        {0.5f, 0.1f, 1.0f, BeatMap::Origin::drums},
        {1.0f, 0.5f, 0.63f, BeatMap::Origin::drums},
        {1.0f, 0.5f, 0.6f, BeatMap::Origin::take},
        {0.0f, 1.0f, 1.0f, BeatMap::Origin::take},
    };
    for (const auto& c : cases) {
        auto drums = listening(groove(120, 2, 38), c.drums);
        for (float& v : drums.full)
            v *= c.onsets;
        const auto map = find(listening(groove(120, 2, 38), c.take), drums);
        ASSERT_TRUE(map) << c.drums;
        EXPECT_EQ(map->origin, c.origin) << c.take << " " << c.drums << " " << c.onsets;
        EXPECT_FALSE(map->movedByHand);
    }
}

TEST(BeatFinder, CandidatesComeInTheirOrder) {
    using BeatFinder::candidates;
    const auto take = listening(std::vector<float>(8, 1.0f), 1);
    auto drums = listening(std::vector<float>(8, 2.0f), 1);
    drums.band = std::vector<float>(8, 4.0f);
    const BeatFinder::Settings settings;

    const auto both = candidates(take, &drums, settings);
    ASSERT_EQ(both.size(), 4u);
    EXPECT_EQ(both[0].envelope, std::vector<float>(8, 4.3f));  // the mixed band
    EXPECT_EQ(both[1].envelope, std::vector<float>(8, 2.3f));  // the mixed full band
    EXPECT_EQ(both[2].envelope, take.full);
    EXPECT_EQ(both[3].envelope, *take.band);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(both[i].fromDrums, i < 2) << i;
        EXPECT_EQ(both[i].low, i < 2 ? &drums.low : &take.low) << i;
        EXPECT_EQ(both[i].lowMid, i < 2 ? &drums.lowMid : &take.lowMid) << i;
    }

    auto takeWithoutBand = take;
    takeWithoutBand.band.reset();
    const auto noBand = candidates(takeWithoutBand, &drums, settings);
    ASSERT_EQ(noBand.size(), 2u);
    EXPECT_TRUE(noBand[0].fromDrums);
    EXPECT_EQ(noBand[0].envelope, std::vector<float>(8, 2.3f));
    EXPECT_FALSE(noBand[1].fromDrums);

    const auto alone = candidates(take, nullptr, settings);
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_FALSE(alone[0].fromDrums || alone[1].fromDrums);
}

// The take's frame at the Drums frame's time, rounded half away from zero; none past the
// take's end.
TEST(BeatFinder, AMixAddsTheTakeOnlyWhereTheTakeHasFrames) {
    struct Case {
        double drumsFPS, takeFPS;
        std::vector<float> take;
        std::vector<float> expected;
    } cases[] = {
        {100, 200, {1, 2, 3}, {1.3f, 1.9f, 1, 1}},
        {200, 100, {10, 20}, {4, 7, 7, 1}},
    };
    for (const auto& c : cases) {
        const auto mix = BeatFinder::mixed({1, 1, 1, 1}, c.drumsFPS, c.take, c.takeFPS, 0.3f);
        ASSERT_EQ(mix.size(), c.expected.size());
        for (std::size_t i = 0; i < mix.size(); ++i)
            EXPECT_FLOAT_EQ(mix[i], c.expected[i]) << c.drumsFPS << " " << i;
    }
}

// Drums a little late on the band, early on the whole spectrum: the mixed band is heard.
TEST(BeatFinder, TheMixedBandIsTriedFirstAndTheTakeOnlyWhenBothMixesFail) {
    auto take = listening(groove(100, 2, 38), 1);
    auto drums = listening(groove(100, 1.96, 38), 1);
    drums.band = groove(100, 2.03, 38);
    auto map = find(take, drums);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->origin, BeatMap::Origin::drums);
    EXPECT_NEAR(phase(*map, 0.6), 0.23, 0.01);

    // Drums envelopes too short for a beat: the mixes fail, the take's own full band is used.
    drums = listening(std::vector<float>(20, 1.0f), 1);
    take.band = groove(120, 2, 38);
    map = find(take, drums);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->origin, BeatMap::Origin::take);
    EXPECT_NEAR(map->averageBPM(), 100, 1);
}

// The Drums stem's beats stand for the take's only where they count the same beats: drums
// heard at another level or between the take's beats leave the take's own map, and with no
// steady beat in the take alone the stem's map is taken whole.
TEST(BeatFinder, ADrumsMapReplacesTheTakesOnlyWhereTheyAgree) {
    struct Case {
        const char* what;
        double drumsBPM, drumsStart;
        bool takeBeats;
        BeatMap::Origin origin;
        double bpm;
    } cases[] = {
        {"the same beats", 100, 2.02, true, BeatMap::Origin::drums, 100},
        {"a fifth away", 150, 2, true, BeatMap::Origin::take, 100},
        {"half as fast", 50, 2, true, BeatMap::Origin::take, 100},
        {"between the take's beats", 100, 2.3, true, BeatMap::Origin::take, 100},
        {"a take without a beat", 150, 2, false, BeatMap::Origin::drums, 150},
    };
    for (const auto& c : cases) {
        // Without a beat the take still sounds: a steady hum of onsets.
        auto take =
            listening(c.takeBeats ? groove(100, 2, 38) : std::vector<float>(8000, 0.001f), 1);
        const auto map = find(take, listening(groove(c.drumsBPM, c.drumsStart, 38), 1));
        ASSERT_TRUE(map) << c.what;
        EXPECT_EQ(map->origin, c.origin) << c.what;
        EXPECT_NEAR(map->averageBPM(), c.bpm, 1) << c.what;
    }
    const auto take = *find(listening(groove(100, 2, 38), 1), std::nullopt);
    auto twice = take;
    twice.times = testsupport::everyBeat(take.times.front().value(), 0.3, 120);
    EXPECT_TRUE(BeatFinder::drumsAgree(take, take));
    EXPECT_FALSE(BeatFinder::drumsAgree(twice, take));
    EXPECT_FALSE(BeatFinder::drumsAgree(take, twice));
}

// Agreement holds over the whole take, not on most of it: a stem's map with a bar of beats
// before the take's first, or one that counts twice as fast for its first bars, misleads
// there; a beat or two off at its ends does not.
TEST(BeatFinder, ADrumsMapAgreesOnlyOverTheWholeTake) {
    const auto take = testsupport::beatMap(testsupport::everyBeat(3, 0.6, 80), 4);
    auto earlier = take;
    for (int k = 1; k <= 4; ++k)
        earlier.times.insert(earlier.times.begin(), Seconds(3 - 0.6 * k));
    earlier.barOne = 8;
    auto doubled = take;
    for (int k = 0; k < 12; ++k)
        doubled.times.push_back(Seconds(3.3 + 0.6 * k));
    std::sort(doubled.times.begin(), doubled.times.end());
    auto loose = take;
    loose.times.front() -= Seconds(0.2);
    loose.times.back() += Seconds(0.2);
    EXPECT_FALSE(BeatFinder::drumsAgree(earlier, take));
    EXPECT_FALSE(BeatFinder::drumsAgree(take, earlier));
    EXPECT_FALSE(BeatFinder::drumsAgree(doubled, take));
    EXPECT_TRUE(BeatFinder::drumsAgree(loose, take));
}

// The music starts half a beat before the groove. A take's map moves half a beat when its
// off-beats are about as strong as its beats, and the Drums stem's beats, half a beat from
// it, do not replace it; a pickup before clear beats moves nothing.
TEST(BeatFinder, AStartHalfABeatOffShiftsATakesMapUnlessItsOnsetsDisagree) {
    struct Case {
        float offBeats;
        bool withDrums;
        BeatMap::Origin origin;
        double phase;
    } cases[] = {{0.9f, true, BeatMap::Origin::take, 0.25},
                 {0.9f, false, BeatMap::Origin::take, 0.25},
                 {0.3f, false, BeatMap::Origin::take, 0.0}};
    for (const auto& c : cases) {
        auto full = groove(120, 2, 38);
        for (float& v : full)
            if (v > 0 && v < 1) v = c.offBeats;
        auto take = listening(full, 1);
        take.full[static_cast<std::size_t>(1.75 * fps)] = 1.0f;
        const auto drums = listening(full, 1);
        const auto map = find(take, c.withDrums ? std::optional(drums) : std::nullopt);
        ASSERT_TRUE(map);
        EXPECT_EQ(map->origin, c.origin);
        const double p = phase(*map, 0.5);
        EXPECT_LT(std::min(std::fabs(p - c.phase), 0.5 - std::fabs(p - c.phase)), 0.02)
            << c.offBeats << " " << c.withDrums;
    }
}

// Low onsets lean slightly to the second beat's bar phase; the take's own music start
// outweighs them, and the Drums stem's beats take the take's bar one. Only a take without a
// beat of its own leaves bar one to the stem's map, which gives the music start no weight.
TEST(BeatFinder, ADrumsMapTakesItsBarOneFromTheTakesOwnMap) {
    auto take = listening(groove(120, 2, 38), 1);
    for (double t = 2; t < 38; t += 0.5) {
        const bool leaning = std::llround((t - 2) / 0.5) % 4 == 1;
        take.low[static_cast<std::size_t>(std::llround(t * fps))] = leaning ? 1.2f : 1.0f;
    }
    const auto drums = take;
    auto beatless = take;
    std::fill(beatless.full.begin(), beatless.full.end(), 0.001f);
    beatless.band = beatless.full;
    struct Case {
        const char* what;
        const BeatFinder::Listening& take;
        bool withDrums;
        BeatMap::Origin origin;
        double barOne;  // within the bar of 2 s
    } cases[] = {{"alone", take, false, BeatMap::Origin::take, 0.0},
                 {"with drums", take, true, BeatMap::Origin::drums, 0.0},
                 {"no beat alone", beatless, true, BeatMap::Origin::drums, 0.5}};
    for (const auto& c : cases) {
        const auto map = find(c.take, c.withDrums ? std::optional(drums) : std::nullopt);
        ASSERT_TRUE(map) << c.what;
        EXPECT_EQ(map->origin, c.origin) << c.what;
        const double barOne = map->times[static_cast<std::size_t>(map->barOne)].value();
        EXPECT_NEAR(barOne - 2 * std::floor(barOne / 2 + 0.1), c.barOne, 0.02) << c.what;
    }
}

TEST(BeatFinder, ASilentTakeHasNoBeats) {
    MemoryOpener opener;
    opener.files["silence.wav"] = {std::vector<float>(441000, 0.0f)};
    EXPECT_EQ(BeatFinder::find("silence.wav", std::nullopt, MeterBPM(120), 4, 4, {}, {},
                               BeatFinder::Settings(), opener),
              std::nullopt);
}
