#pragma once

// The output stream that pulls an engine's cycles on the device's thread (RtAudio, two
// non-interleaved float channels at the engine's rate). Opened, and started unless asked
// not to, when made; destroying it aborts the stream, dropping what is queued. It holds
// what it pulls, so it may close after the engine is gone.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/model/TimeUnits.h"
#include "platform/audio/AudioEngine.h"

class RtAudio;

namespace cadrillo {

class DeviceOutputStream {
  public:
    static constexpr unsigned bufferFrames = 256;

    // Plays on the device with that uid, or on the default one when there is none or it
    // is gone, pulling the engine from the first buffer. Throws AudioEngine::StartFailure.
    // `started`: the stream starts at once; otherwise it is only opened, until start().
    // `told` is given the stream's delay, as latency() has it, once the stream has played a
    // moment and again with each later answer of the server, on a thread of the stream's.
    DeviceOutputStream(std::shared_ptr<AudioEngine::Pull> pull,
                       const std::optional<std::string>& deviceUID, bool started = true,
                       std::function<void(Seconds)> told = {});
    ~DeviceOutputStream();

    // Starts a stream made unstarted. Throws AudioEngine::StartFailure.
    void start();
    // The engine is pulled no more: returns once a buffer that pulls it has ended, which
    // takes no longer than one cycle's rendering. The stream plays silence after.
    void stopPulling();

    std::optional<std::string> deviceUID() const;
    // Moves the running stream to that device where the sound system can; false otherwise.
    bool moveTo(const std::string& deviceUID);
    // How long after its host time a rendered frame is heard, measured against the
    // server: the host times count frames from the first buffer filled, so a start that
    // filled the server's buffer slowly, or a stream that ran dry, is heard later. The
    // median of the server's answers of the last seconds and of one asked now: on a busy
    // machine one answer may be far off either way.
    Seconds latency() const;
    // Tells the delay now, asking the server, unless it was told already or the stream
    // never played. For a stream about to close, so that a delay is told once it played.
    void tellUntold();

  private:
    static int callback(void* output, void* input, unsigned frames, double streamTime,
                        unsigned status, void* self);
    // One answer of the server; none when it gives none.
    std::optional<Seconds> measured() const;
    // Asks the server while the stream runs: three times soon after it begins to play,
    // then every half second.
    void sample();
    // The median of the answers kept, or RtAudio's figure while there is none.
    Seconds keptLatency(std::optional<Seconds> now) const;
    void tell(Seconds latency);

    const std::shared_ptr<AudioEngine::Pull> pull_;
    const double sampleRate_;
    std::unique_ptr<RtAudio> audio_;
    // The stream's name towards the sound server, unique in the process, so the server's
    // view of the stream can be found.
    std::string streamName_;
    // Only a PulseAudio server answers for the stream's delay; elsewhere RtAudio's figure
    // stands and nothing is asked.
    bool onPulse_ = false;
    // Host time of the first frame and frames rendered since; each buffer's host time
    // counts on from that anchor.
    std::atomic<std::uint64_t> anchor_ = 0;
    std::atomic<std::int64_t> rendered_ = 0;
    // The frames of the last buffer rendered, which RtAudio hands over after the callback.
    std::atomic<unsigned> lastFrames_ = 0;
    // Whether buffers pull the engine, and whether one does now.
    std::atomic<bool> pulling_ = true;
    std::atomic<int> inBuffer_ = 0;
    // The latest answers, in seconds, oldest first.
    mutable std::mutex answersMutex_;
    std::vector<double> answers_;
    std::function<void(Seconds)> told_;
    std::atomic<bool> toldOnce_ = false;
    std::mutex samplingMutex_;
    std::condition_variable samplingStop_;
    bool stopSampling_ = false;
    std::thread sampler_;
};

}  // namespace cadrillo
