#pragma once

// Where the recorder's input tap goes. The tap only copies into a ring made at the start; a
// writer thread of the sink's own writes the ring to the recording file, so a slow disk
// never holds up the input stream. The tap keeps only the frames from the take's start host
// time on; input that arrives before that time is known is held for a moment, so a start
// announced late on a busy machine still finds its first frames. The first write that fails, or
// input that finds the ring full, ends what the file takes: the file keeps the frames written
// before, without a gap, and the failure stays to be read by the recorder.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/model/TimeUnits.h"

struct sf_private_tag;

namespace cadrillo {

struct RecordingSinkOptions {
    // How many frames the ring holds; 0: about ten seconds.
    std::size_t ringFrames = 0;
    // Called on the writer thread before each file write with the frames written so far;
    // a test stalls the disk here, or answers false to fail the write as a full disk would.
    std::function<bool(std::int64_t written)> beforeFileWrite;
};

class RecordingSink {
  public:
    // The host time the take starts at, or 0 while it is not known; called on the tap's
    // thread.
    using StartHost = std::function<HostTime()>;

    enum class Failure {
        none,
        diskFull,     // the disk had no room for the next write
        writeFailed,  // the file could not be written for another reason
        overrun,      // the writer fell so far behind that the ring ran full
    };

    using Options = RecordingSinkOptions;

    // Creates the recording file: CAF, 24-bit little-endian PCM, one channel per entry
    // of the map (never empty). Its header is kept current after every write, so a file
    // left by a killed process reads whole. Throws a filesystem error with the
    // system's code (ENOSPC for a full disk).
    static std::unique_ptr<RecordingSink> create(const std::filesystem::path& file,
                                                 double sampleRate,
                                                 std::vector<std::int64_t> channelMap,
                                                 StartHost startHost, Options options = {});
    // The bytes a recording file of this rate and channel count begins with, up to its
    // audio, as `create` writes them (the data chunk holding no frame): what stands in for
    // a header a power cut took. Empty when libsndfile makes none.
    static std::string header(double sampleRate, std::size_t channels);
    ~RecordingSink();
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

    // The tap: one input buffer, one pointer per channel, with the host time of its
    // first frame (0: unknown). Neither allocates, locks nor waits.
    void write(std::span<const float* const> channels, SampleFrames frames, HostTime firstFrame,
               double bufferSampleRate);
    // Waits until the writer has written what the ring holds, then closes the file (cut
    // back to the frames written whole after a failure) and syncs it to the disk; not on
    // the input's thread. Later writes write nothing.
    void close();

    // The frames the tap took in, which the file will hold unless a write fails.
    std::int64_t framesRecorded() const { return framesRecorded_.load(); }
    // The frames in the file so far.
    std::int64_t framesWritten() const { return framesWritten_.load(); }
    // The frames of input lost because the ring was full.
    std::int64_t framesDropped() const { return framesDropped_.load(); }
    Failure failure() const { return failure_.load(); }
    // The largest absolute sample since the previous call.
    float exchangeLevel();
    double sampleRate() const { return sampleRate_; }
    const std::vector<std::int64_t>& channelMap() const { return channelMap_; }

  private:
    RecordingSink(sf_private_tag* file, std::filesystem::path path, double sampleRate,
                  std::vector<std::int64_t> channelMap, StartHost startHost, Options options);
    void fail(Failure failure);
    void run();
    // Writes what the ring holds; false once a write failed.
    bool drain();
    // Where the next frames go in the ring, or none when it takes no more.
    std::optional<std::size_t> roomFor(std::size_t frames);
    void publish(std::size_t head, std::size_t frames, float peak);
    void hold(std::span<const float* const> channels, SampleFrames frames, HostTime firstFrame,
              double sampleRate);
    // Puts the held frames from the start on into the ring, where the buffer that came with
    // the start follows them without a gap.
    void releaseHeld(HostTime start, HostTime firstFrame, double sampleRate);

    sf_private_tag* file_;  // the writer's while it runs; null once closed
    const std::filesystem::path path_;
    const StartHost startHost_;
    const double sampleRate_;
    const std::vector<std::int64_t> channelMap_;
    const std::function<bool(std::int64_t)> beforeFileWrite_;
    // Interleaved frames; `head_` counts the frames the tap put in, `tail_` those written.
    std::vector<float> ring_;
    const std::size_t ringFrames_;
    std::atomic<std::size_t> head_ = 0;
    std::atomic<std::size_t> tail_ = 0;
    // The tap's alone: the latest input before the start was known, interleaved and
    // circular, ending just before `heldEnd_`.
    std::vector<float> held_;
    const std::size_t heldFrames_;
    std::size_t heldNext_ = 0;
    std::size_t heldCount_ = 0;
    double heldRate_ = 0;
    HostTime heldEnd_{0};
    bool started_ = false;
    bool begun_ = false;  // a frame went into the ring
    std::atomic<std::int64_t> framesRecorded_ = 0;
    std::atomic<std::int64_t> framesWritten_ = 0;
    std::atomic<std::int64_t> framesDropped_ = 0;
    std::atomic<std::uint32_t> level_ = 0;
    std::atomic<Failure> failure_ = Failure::none;
    // Set once the tap takes nothing more: after a failure, and at the close.
    std::atomic<bool> sealed_ = false;
    std::atomic<bool> closing_ = false;
    // Raised by the tap and the close to wake the writer.
    std::atomic<std::uint32_t> wake_ = 0;
    std::thread writer_;
};

}  // namespace cadrillo
