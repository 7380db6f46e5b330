#pragma once

// Plays notes on one sampled instrument into a stereo pair of buffers, buffer by buffer,
// for one lane. Everything is called by the one thread that owns it, in this order per
// buffer: any noteOn and fadeAll calls, then render. Nothing here allocates or frees
// once the sampler is made.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/render/SampleBank.h"

namespace cadrillo {

class SoundSampler {
  public:
    // The low-pass of a damped one-shot, on both channels.
    struct Biquad {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        std::pair<float, float> x1{}, x2{}, y1{}, y2{};
    };

    // One playing or scheduled sample.
    struct Voice {
        std::int64_t sample = 0;
        std::int64_t frames = 0;
        std::uint8_t key = 0;
        std::int64_t releaseTail = 0;  // frames it rings on once released
        bool stereo = false;
        std::int64_t start = 0;                         // sampler frame it begins on
        double step = 1;                                // read positions a frame
        std::optional<std::pair<double, double>> loop;  // in read positions
        std::optional<std::int64_t> exclusive;
        std::int64_t batch = 0;
        std::int64_t end = std::numeric_limits<std::int64_t>::max();
        std::optional<std::int64_t> fadeAt;
        bool finished = false;
        double pos = 0;
        double fadeFrom = 0;
        bool oneShot = false;
        double peak = 0;
        double attack = 0;  // frames
        double hold = 0;    // frames
        double decayK = 1;
        double sustainLevel = 0;
        bool hasDecay = false;
        double releaseAt = 0;  // voice age in frames: the note's length
        double releaseK = 0;
        double dampHold = 0;
        std::optional<double> dampK;
        double level = 0;
        bool fading = false;
        float a = 1, b = 0, c = 0, d = 1;  // left out = a L + b R, right out = c L + d R
        std::optional<Biquad> filter;
        // The bank's data of the sample, read in place.
        const float* left = nullptr;
        const float* right = nullptr;
    };

    SoundSampler(std::shared_ptr<const SampleBank> bank, double outputRate);

    // Schedules a note `offset` frames after now, `length` frames long. Keys above 127
    // are ignored.
    void noteOn(std::uint8_t key, std::uint8_t velocity, SampleFrames offset, SampleFrames length,
                double gain, double dampen, double pan);
    // Every voice not yet fading fades out from now.
    void fadeAll();
    // Adds the voices into both buffers and advances now.
    void render(float* left, float* right, SampleFrames frames);
    // Voices without a fade.
    std::size_t soundingCount() const;
    // Removes the voices that start later than now + frames.
    void dropScheduled(SampleFrames frames);
    // Removes every voice at once, without a fade: for a stream that stopped, where a
    // fade would only be heard at the next start.
    void dropAll() { voices_.clear(); }
    // Sustained voices of the key that started by now release from now; one-shots ring on.
    void release(std::uint8_t key);
    // Every voice reads its sample this much faster (a pitch bend).
    void setBend(double ratio) { bend_ = ratio; }

    SampleFrames now() const { return SampleFrames(now_); }
    std::int64_t batches() const { return batches_; }
    std::int64_t fadeFrames() const { return fadeFrames_; }
    double fadeK() const { return fadeK_; }
    double outputRate() const { return outputRate_; }
    const std::vector<Voice>& voices() const { return voices_; }
    const std::vector<std::int64_t>& turns() const { return turns_; }
    const SampleBank& bank() const { return *bank_; }

  private:
    bool matches(std::size_t zone, std::uint8_t velocity) const;
    void startVoice(std::size_t zone, std::uint8_t key, std::uint8_t velocity,
                    std::int64_t startFrame, std::int64_t length, double gain, double dampen,
                    double pan);
    void renderVoice(Voice& voice, float* left, float* right, std::int64_t frames) const;

    std::shared_ptr<const SampleBank> bank_;
    double outputRate_;
    std::vector<Voice> voices_;
    std::vector<std::int64_t> turns_;
    std::int64_t now_ = 0;
    std::int64_t batches_ = 0;
    double bend_ = 1;
    std::int64_t fadeFrames_;
    double fadeK_;
};

}  // namespace cadrillo
