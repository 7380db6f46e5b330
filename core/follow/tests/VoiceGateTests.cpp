#include "core/follow/VoiceGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace cadrillo {
namespace {

constexpr double rate = 16000;

struct Span {
    double from, to;
};

// A band that plays on: a bass line on the beat, a chord held in the vocal band, a hi-hat
// of noise on every eighth and the room's hiss, 120 BPM, peak near 0.5.
std::vector<float> band(double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double beat = std::fmod(t, 0.5), eighth = std::fmod(t, 0.25);
        double x = 0.25 * std::exp(-beat * 4) * std::sin(2 * std::numbers::pi * 82.4 * t);
        for (const double hz : {261.6, 329.6, 392.0, 523.3})
            x += 0.04 * (0.6 + 0.4 * std::exp(-beat * 6)) * std::sin(2 * std::numbers::pi * hz * t);
        noise = noise * 1664525u + 1013904223u;
        x += (0.08 * std::exp(-eighth * 60) + 0.01) *
             (static_cast<double>(noise) / 4294967296.0 - 0.5);
        out[i] = static_cast<float>(x);
    }
    return out;
}

// A voice singing a vowel on the given spans: a harmonic series on a gliding pitch, shaped
// by two formants, `gain` times the band's chord level.
void sing(std::vector<float>& into, const std::vector<Span>& words, double gain) {
    for (const auto& word : words) {
        double phase = 0;
        for (auto i = static_cast<std::size_t>(word.from * rate);
             i < static_cast<std::size_t>(word.to * rate) && i < into.size(); ++i) {
            const double t = static_cast<double>(i) / rate - word.from;
            const double f0 = 170 - 20 * t + 3 * std::sin(2 * std::numbers::pi * 5.5 * t);
            phase += 2 * std::numbers::pi * f0 / rate;
            const double edge = std::min({1.0, t / 0.03, (word.to - word.from - t) / 0.03});
            double x = 0;
            for (int h = 1; h * f0 < 4000; ++h) {
                const double hz = h * f0;
                const double shape = std::exp(-std::pow((hz - 700) / 250, 2)) +
                                     0.7 * std::exp(-std::pow((hz - 1200) / 300, 2)) +
                                     0.1 * std::exp(-hz / 1500);
                x += shape * std::sin(h * phase);
            }
            into[i] += static_cast<float>(gain * 0.08 * edge * x);
        }
    }
}

bool voicedThrough(const std::vector<bool>& voiced, Span span) {
    for (auto f = static_cast<std::size_t>(span.from / VoiceGate::hop);
         f < static_cast<std::size_t>(span.to / VoiceGate::hop); ++f)
        if (f >= voiced.size() || !voiced[f]) return false;
    return true;
}

// The first voiced frame's time in the span, or -1.
double firstVoiced(const std::vector<bool>& voiced, Span span) {
    for (auto f = static_cast<std::size_t>(span.from / VoiceGate::hop);
         f < static_cast<std::size_t>(span.to / VoiceGate::hop) && f < voiced.size(); ++f)
        if (voiced[f]) return static_cast<double>(f) * VoiceGate::hop;
    return -1;
}

std::string presenceText(const std::vector<float>& presence) {
    std::string out;
    for (std::size_t f = 0; f < presence.size(); f += 10)
        out += std::to_string(static_cast<int>(presence[f])) + " ";
    return out;
}

TEST(VoiceGate, AVoiceIsFoundOverTheBandAndTheBandAloneIsNot) {
    const std::vector<Span> words{{4.0, 4.6}, {4.75, 5.3}, {5.5, 6.4}, {7.0, 7.5}, {7.6, 8.4}};
    struct Case {
        std::string name;
        bool withBand;
        double voiceGain;  // 0: nobody sings
        std::vector<Span> voiced, unvoiced;
    };
    const Case cases[] = {
        {"silence", false, 0, {}, {{0, 10}}},
        {"the band alone", true, 0, {}, {{0, 10}}},
        {"a voice over the band", true, 2, words, {{0.2, 3.5}, {8.9, 10}}},
        {"a voice at the band's level", true, 1, words, {{0.2, 3.5}, {8.9, 10}}},
        {"a voice alone, as in a vocals stem", false, 1, words, {{0.2, 3.5}, {8.9, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> take = c.withBand ? band(10) : std::vector<float>(10 * 16000, 0.0f);
        if (c.voiceGain > 0) sing(take, words, c.voiceGain);
        const auto presence = VoiceGate::presence(take, rate);
        ASSERT_EQ(presence.size(), 1000u);
        const auto voiced = VoiceGate::voicedFrames(presence);
        for (const auto& span : c.voiced)
            EXPECT_TRUE(voicedThrough(voiced, {span.from + 0.05, span.to - 0.05})) << span.from;
        for (const auto& span : c.unvoiced)
            EXPECT_EQ(firstVoiced(voiced, span), -1) << span.from << " " << presenceText(presence);
    }
    EXPECT_TRUE(VoiceGate::presence({}, rate).empty());
    EXPECT_TRUE(VoiceGate::presence(band(1), 4000).empty());
}

TEST(VoiceGate, WordsCountWhereAThirdOfThemIsVoiced) {
    // Voiced from 1 s to 2 s.
    std::vector<bool> voiced(300, false);
    for (std::size_t f = 100; f < 200; ++f)
        voiced[f] = true;
    struct Case {
        double start, end;
        bool kept;
    };
    const Case cases[] = {
        {1.2, 1.5, true},     // inside
        {0.2, 0.6, false},    // before the voice
        {2.3, 2.8, false},    // after it
        {1.7, 2.3, true},     // half voiced
        {1.85, 2.45, false},  // a quarter voiced
        {3.5, 3.8, false},    // past the frames
        {1.5, 1.5, true},     // no length, on a voiced frame
    };
    for (const auto& c : cases) {
        const std::vector<HeardWord> heard{{"la", Seconds(c.start), Seconds(c.end)}};
        EXPECT_EQ(VoiceGate::voicedWords(heard, voiced).size(), c.kept ? 1u : 0u) << c.start;
    }
}

TEST(VoiceGate, WhereNoVoiceSoundsTheTakeIsQuietened) {
    // Frames of 10 ms at 1 kHz: ten samples a frame; frames 2 and 3 voiced.
    std::vector<bool> voiced{false, false, true, true, false};
    std::vector<float> samples(50, 1.0f);
    VoiceGate::quietenUnvoiced(samples, 1000, voiced);
    EXPECT_FLOAT_EQ(samples[5], 0.1f);    // between two unvoiced frames
    EXPECT_FLOAT_EQ(samples[15], 0.55f);  // gliding into the voice
    EXPECT_FLOAT_EQ(samples[25], 1.0f);   // inside it
    EXPECT_FLOAT_EQ(samples[35], 0.55f);  // gliding out
    EXPECT_FLOAT_EQ(samples[49], 0.1f);   // past the last frame
}

}  // namespace
}  // namespace cadrillo
