#pragma once

// A stem model of known output: every source gets its share of the input spectrogram and
// nothing of the waveform, so the sources add up to the input and each stem's level tells
// which sources went into it. Its answer can be made the wrong size, and a test can act
// (stop, wait) as each segment runs.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "core/analysis/StemModelRunner.h"

namespace cadrillo::testsupport {

struct KnownStemModel {
    std::array<float, 6> shares{0.05f, 0.1f, 0.15f, 0.2f, 0.22f, 0.28f};
    std::size_t waveValues = 6 * 2 * 343980;
    std::size_t spectrogramFactor = 6;
    std::atomic<int> runs = 0;
    // Called on the separating thread before each segment's answer, with its number.
    std::function<void(int)> onRun;

    StemModelOutput run(std::span<const float> spectrogram, std::span<const float> wave) {
        EXPECT_EQ(spectrogram.size(), 4u * 2048 * 336);
        EXPECT_EQ(wave.size(), 2u * 343980);
        const int run = ++runs;
        if (onRun) onRun(run);
        StemModelOutput out;
        out.spectrogram.resize(spectrogramFactor * spectrogram.size());
        for (std::size_t i = 0; i < 6 && (i + 1) * spectrogram.size() <= out.spectrogram.size();
             ++i)
            for (std::size_t j = 0; j < spectrogram.size(); ++j)
                out.spectrogram[i * spectrogram.size() + j] = shares[i] * spectrogram[j];
        out.wave.assign(waveValues, 0.0f);
        return out;
    }

    // A runner for the separator's loader, answering for this model.
    std::unique_ptr<StemModelRunner> runner() {
        class Forwarding : public StemModelRunner {
          public:
            explicit Forwarding(KnownStemModel& model) : model_(model) {}
            StemModelOutput run(std::span<const float> spectrogram,
                                std::span<const float> wave) override {
                return model_.run(spectrogram, wave);
            }

          private:
            KnownStemModel& model_;
        };
        return std::make_unique<Forwarding>(*this);
    }
};

}  // namespace cadrillo::testsupport
