#pragma once

// Where the recorder's input tap writes: the open recording file behind a lock that the
// stop takes to close it, and the counts the recording display reads. The tap keeps only
// the frames from the take's start host time on.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/model/TimeUnits.h"

struct sf_private_tag;

namespace cadrillo {

class RecordingSink {
  public:
    // The host time the take starts at, or 0 while it is not known; called on the tap's
    // thread.
    using StartHost = std::function<HostTime()>;

    // Creates the recording file: CAF, 24-bit little-endian PCM, one channel per entry
    // of the map (never empty). Its header is kept current after every write, so a file
    // left by a killed process reads whole. Throws AudioFileError.
    static std::unique_ptr<RecordingSink> create(const std::filesystem::path& file,
                                                 double sampleRate,
                                                 std::vector<std::int64_t> channelMap,
                                                 StartHost startHost);
    ~RecordingSink();
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

    // The tap: one input buffer, one pointer per channel, with the host time of its
    // first frame (0: unknown).
    void write(std::span<const float* const> channels, SampleFrames frames, HostTime firstFrame,
               double bufferSampleRate);
    // Later writes find the file closed and write nothing.
    void close();

    std::int64_t framesWritten() const { return framesWritten_.load(); }
    // The largest absolute sample since the previous call.
    float exchangeLevel();
    double sampleRate() const { return sampleRate_; }
    const std::vector<std::int64_t>& channelMap() const { return channelMap_; }

  private:
    RecordingSink(sf_private_tag* file, double sampleRate, std::vector<std::int64_t> channelMap,
                  StartHost startHost);

    std::mutex lock_;
    sf_private_tag* file_;  // guarded by lock_; null once closed
    const StartHost startHost_;
    std::atomic<std::int64_t> framesWritten_ = 0;
    std::atomic<std::uint32_t> level_ = 0;
    const double sampleRate_;
    const std::vector<std::int64_t> channelMap_;
    std::vector<float> interleaved_;  // the tap's own
};

}  // namespace cadrillo
