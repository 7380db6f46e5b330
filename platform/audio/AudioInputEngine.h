#pragma once

// One input stream and a tap on it: buffers of a fixed number of frames, one float list per
// channel, each stamped with the host time at which its first frame was captured (a
// monitor's: at which it sounds on its sink).

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/model/UserError.h"

class RtAudio;

namespace cadrillo {

class AudioInputEngine {
  public:
    // Buffers, one pointer per channel, `frames` frames each; called on the stream's thread.
    using Tap = std::function<void(std::span<const float* const> channels, SampleFrames frames,
                                   HostTime firstFrame, double sampleRate)>;

    class StartFailure : public UserError {
      public:
        using UserError::UserError;
    };

    // The rate takes record at.
    static constexpr double defaultSampleRate = 48000;
    // A stream records at most this many of its device's channels, and as many until a
    // device is selected.
    static constexpr unsigned largestChannelCount = 2;

    explicit AudioInputEngine(double sampleRate = defaultSampleRate);
    ~AudioInputEngine();
    AudioInputEngine(const AudioInputEngine&) = delete;
    AudioInputEngine& operator=(const AudioInputEngine&) = delete;

    // Records from the device with that uid from the next start; throws StartFailure
    // when no present input has it.
    void select(const std::string& uid);
    const std::optional<std::string>& selected() const { return selected_; }
    // The channels a started stream records: the device's, at most two.
    unsigned channelCount() const { return channels_; }
    double sampleRate() const { return sampleRate_; }
    // Set while stopped.
    void installTap(std::size_t frames, Tap tap);
    void removeTap() { tap_ = nullptr; }

    // Throws StartFailure. Does nothing while running.
    void start();
    // Buffers reach the tap no more: returns once one being delivered has been, without
    // waiting for the sound system. The stream stays open until stop, on any thread.
    void stopDelivering();
    void stop();
    bool isRunning() const { return audio_ != nullptr; }
    // The uid of the device the running stream records, when it can be told.
    std::optional<std::string> currentDevice() const;

  private:
    static int callback(void* output, void* input, unsigned frames, double streamTime,
                        unsigned status, void* self);
    void deliver(const float* input, unsigned frames);

    const double sampleRate_;
    std::optional<std::string> selected_;
    unsigned channels_ = largestChannelCount;
    std::size_t tapFrames_ = 1024;
    Tap tap_;
    std::unique_ptr<RtAudio> audio_;
    std::string streamName_;
    bool onPulse_ = false;
    // Set as the stream is ended: a stream whose reads fail is still called back with the
    // last buffer it read, over and over, until the stop gets hold of it.
    std::atomic<bool> stopping_ = false;
    // Callbacks under way, so that stopDelivering knows when none delivers any more.
    std::atomic<int> inCallback_ = 0;
    // Stream thread only: the buffer being filled and the capture clock.
    std::vector<std::vector<float>> pending_;
    std::size_t pendingFrames_ = 0;
    std::uint64_t anchor_ = 0;
    // Set while the stream has not read yet.
    bool unread_ = false;
    // How long after a buffer arrives its last frame sounds, in seconds: a sink's monitor has
    // its frames as the sink renders them, the sink's latency before they are heard; another
    // source's frames were captured as they arrived.
    double lead_ = 0;
    // The start that the buffers after the first allow, once one came.
    std::optional<std::uint64_t> settled_;
    std::int64_t captured_ = 0;
};

}  // namespace cadrillo
