#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <span>
#include <vector>

#include "core/analysis/BeatFinder.h"
#include "core/analysis/ChromaBuilder.h"
#include "core/analysis/OnsetEnvelope.h"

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

TEST(BeatFinder, TheDrumsStemCountsFromFivePercentOfTheTake) {
    struct Case {
        float take, drums;
        BeatMap::Origin origin;
    } cases[] = {
        {1.0f, 0.05f, BeatMap::Origin::drums},
        {1.0f, std::nextafter(0.05f, 0.0f), BeatMap::Origin::take},
        {0.5f, 0.025f, BeatMap::Origin::drums},
        // A silent take never uses its stem, however loud.
        {0.0f, 1.0f, BeatMap::Origin::take},
    };
    for (const auto& c : cases) {
        const auto map =
            find(listening(groove(120, 2, 38), c.take), listening(groove(120, 2, 38), c.drums));
        ASSERT_TRUE(map) << c.drums;
        EXPECT_EQ(map->origin, c.origin) << c.take << " " << c.drums;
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

TEST(BeatFinder, TheMixedBandIsTriedFirstAndTheTakeOnlyWhenBothMixesFail) {
    auto take = listening(groove(100, 2, 38), 1);
    auto drums = listening(groove(100, 2, 38), 1);
    drums.band = groove(120, 2, 38);
    auto map = find(take, drums);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->origin, BeatMap::Origin::drums);
    EXPECT_NEAR(map->averageBPM(), 120, 1);

    // Drums envelopes too short for a beat: the mixes fail, the take's own full band is used.
    drums = listening(std::vector<float>(20, 1.0f), 1);
    take.band = groove(120, 2, 38);
    map = find(take, drums);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->origin, BeatMap::Origin::take);
    EXPECT_NEAR(map->averageBPM(), 100, 1);
}

// The take's music starts half a beat before its groove: on the take alone the beats move
// half a beat; carried by the Drums stem they stay on the drums.
// The music starts half a beat before the groove. A take's map moves half a beat when its
// off-beats are about as strong as its beats; a pickup before clear beats moves nothing,
// and a Drums map never moves.
TEST(BeatFinder, AStartHalfABeatOffShiftsATakesMapUnlessItsOnsetsDisagree) {
    struct Case {
        float offBeats;
        bool withDrums;
        BeatMap::Origin origin;
        double phase;
    } cases[] = {{0.9f, true, BeatMap::Origin::drums, 0.0},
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
// outweighs them, a Drums map gives the start no weight.
TEST(BeatFinder, ADrumsMapGivesTheMusicStartNoWeight) {
    auto take = listening(groove(120, 2, 38), 1);
    for (double t = 2; t < 38; t += 0.5) {
        const bool leaning = std::llround((t - 2) / 0.5) % 4 == 1;
        take.low[static_cast<std::size_t>(std::llround(t * fps))] = leaning ? 1.2f : 1.0f;
    }
    const auto drums = take;
    struct Case {
        bool withDrums;
        double barOne;
    } cases[] = {{false, 2.0}, {true, 2.5}};
    for (const auto& c : cases) {
        const auto map = find(take, c.withDrums ? std::optional(drums) : std::nullopt);
        ASSERT_TRUE(map);
        EXPECT_NEAR(map->times[static_cast<std::size_t>(map->barOne)].value(), c.barOne, 0.02)
            << c.withDrums;
    }
}

TEST(BeatFinder, ASilentTakeHasNoBeats) {
    MemoryOpener opener;
    opener.files["silence.wav"] = {std::vector<float>(441000, 0.0f)};
    EXPECT_EQ(BeatFinder::find("silence.wav", std::nullopt, MeterBPM(120), 4, 4, {}, {},
                               BeatFinder::Settings(), opener),
              std::nullopt);
}
