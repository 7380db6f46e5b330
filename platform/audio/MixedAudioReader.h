#pragma once

// A mix of audio files read as one two-channel file at 48 kHz: each track plays from a
// position in its file, placed at a time of the mix, at a gain. It is rendered offline by
// our audio graph, so what is exported sounds as what plays.

#include <filesystem>
#include <memory>
#include <vector>

#include "core/analysis/AudioFileReader.h"
#include "platform/audio/AudioEngine.h"

namespace cadrillo {

class AudioPlayerNode;

class MixedAudioReader : public AudioFileReader {
  public:
    static constexpr double rate = 48000;

    struct Track {
        std::filesystem::path file;
        Seconds fileStart{0};  // where in the file the track begins, at least 0
        Seconds insertAt{0};   // where in the mix it begins, at least 0
        double gain = 1;
    };

    // Opens every file; throws what opening throws. Tracks that begin at or past their
    // file's end add nothing.
    explicit MixedAudioReader(const std::vector<Track>& tracks);
    ~MixedAudioReader() override;

    double sampleRate() const override { return rate; }
    std::size_t channelCount() const override { return 2; }
    SampleFrames length() const override { return length_; }
    SampleFrames position() const override { return position_; }
    // Only forward from the current position, or back to the start.
    void seek(SampleFrames frame) override;
    std::size_t read(AudioBlock& block) override;

  private:
    void restart();

    std::vector<Track> tracks_;
    std::unique_ptr<AudioEngine> engine_;
    std::vector<std::shared_ptr<AudioPlayerNode>> players_;
    SampleFrames length_{0};
    SampleFrames position_{0};
};

}  // namespace cadrillo
