#pragma once

// The render side of a multitrack session's engine. The main thread hands over programs,
// play and stop requests and auditions through slots under mutexes it takes blocking; the
// render thread only tries them and otherwise renders on with what it has. Single words
// (position, flags, count-in end, downbeat request and answer) are relaxed atomics.
//
// Everything the clock's cycle decides is heard one cycle later: notes start at the
// cycle's frame count plus their offset, click ticks planned now sound in the next cycle,
// and the positions computed now are the ones the lanes render next.
//
// Nothing on the render thread allocates or frees: every list it fills has its room made
// in advance (in the program for the program's lists), and a replaced program waits in a
// holding slot until its samplers have faded out and the retired slot is free, to be
// freed on the main thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/multitrack/DAWClick.h"
#include "core/multitrack/DAWProgram.h"
#include "core/multitrack/DAWSchedule.h"

namespace cadrillo {

class DAWRenderState {
  public:
    static constexpr std::size_t auditionRoom = 16;
    static constexpr std::int64_t scratchFrames = 8192;

    struct Audition {
        UUID lane;
        std::uint8_t pitch = 60;
        std::uint8_t velocity = 100;
    };

    // The positions of one render cycle's frames: from frame `aFrame` at `aPosition`, and
    // when the loop wrapped, from `bFrame` at `bPosition`.
    struct Segments {
        std::int64_t aFrame = 0;
        double aPosition = 0;
        std::optional<std::int64_t> bFrame;
        double bPosition = 0;
        double framesPerQuarter = 1;

        // Whether frame i lies in the second segment, and its position.
        bool inB(std::int64_t i) const { return bFrame && i >= *bFrame; }
        double position(std::int64_t i) const {
            return inB(i) ? bPosition + static_cast<double>(i - *bFrame) / framesPerQuarter
                          : aPosition + static_cast<double>(i - aFrame) / framesPerQuarter;
        }
    };

    explicit DAWRenderState(double sampleRate);
    DAWRenderState(const DAWRenderState&) = delete;
    DAWRenderState& operator=(const DAWRenderState&) = delete;

    double sampleRate() const { return sampleRate_; }
    // The 30 ms over which a replaced sampler fades out.
    std::int64_t fadeFrames() const { return fadeFrames_; }

    // ---- Main thread ----
    // Frees the program the render side retired, then puts the new one in place of one
    // still waiting (freed here); a waiting play or stop request stays.
    void handOver(std::shared_ptr<DAWProgram> program);
    // The program the render side gave back, if any, for the caller to free.
    std::shared_ptr<DAWProgram> takeRetired();
    // A later request replaces one the render side has not taken.
    void requestPlay(QuarterNotes from);
    void requestStop();
    // Queues a note for the lane's sampler; false when 16 already wait (it is dropped).
    bool audition(const Audition& audition);

    // ---- Words, read and written from any thread ----
    // Where the buffer the lanes sound starts, while playing.
    QuarterNotes position() const {
        return QuarterNotes(position_.load(std::memory_order_relaxed));
    }
    bool playingFlag() const { return playing_.load(std::memory_order_relaxed); }
    void setPlayingFlag(bool on) { playing_.store(on, std::memory_order_relaxed); }
    bool clickOn() const { return clickOn_.load(std::memory_order_relaxed); }
    void setClickOn(bool on) { clickOn_.store(on, std::memory_order_relaxed); }
    // The click sounds before this position even while it is off; none for no count-in.
    void setCountInEnd(std::optional<QuarterNotes> end);
    // Asks for the host time at which the position is heard; none withdraws the question.
    void setDownbeat(std::optional<QuarterNotes> position);
    bool downbeatPending() const;
    // The answer: 0 until known.
    HostTime downbeatHost() const { return downbeatHost_.load(std::memory_order_relaxed); }
    void setDownbeatHost(HostTime host) { downbeatHost_.store(host, std::memory_order_relaxed); }

    // ---- Render thread ----
    // The clock's cycle, first in every render cycle: `hostTime` is that of its first frame.
    void render(SampleFrames frames, HostTime hostTime);
    // An instrument or drummer lane's node: adds into the two zeroed buffers.
    void renderSamplers(const UUID& lane, float* left, float* right, SampleFrames frames);
    // An audio lane's node: adds into the two zeroed buffers.
    void renderAudio(const UUID& lane, float* left, float* right, SampleFrames frames);
    // The click node.
    void renderClick(float* left, float* right, SampleFrames frames);

    // Render-side views, for the render thread and tests.
    const DAWProgram* program() const { return program_.get(); }
    bool isScheduled() const { return schedule_.has_value(); }
    bool isHolding() const { return holding_ != nullptr; }
    const DAWClick& click() const { return click_; }
    const std::optional<Segments>& now() const { return now_; }
    std::optional<std::int64_t> fadeLeft(const UUID& lane) const;

  private:
    struct Transport {
        bool play = false;
        double from = 0;
    };
    struct Pending {
        std::shared_ptr<DAWProgram> program;
        std::optional<Transport> transport;
    };

    void retireHeld(SampleFrames frames);
    void install(std::shared_ptr<DAWProgram> program);
    void startPlaying(double position);
    void stopPlaying();
    void releaseVoices();
    void clearFades();
    void takeAuditions(SampleFrames frames);
    void planClick(double from, double framesPerQuarter, std::int64_t frames,
                   std::optional<std::int64_t> wrap);
    void planTicks(double from, double framesPerQuarter, std::int64_t firstFrame,
                   std::int64_t endFrame);
    void answerDownbeat(double from, double framesPerQuarter, std::int64_t frames,
                        HostTime hostTime);
    void startNotes(double framesPerQuarter, std::int64_t frames);
    void renderFade(std::size_t lane, float* left, float* right, std::int64_t frames);

    const double sampleRate_;
    const std::int64_t fadeFrames_;

    std::mutex pendingMutex_;
    Pending pending_;
    std::mutex auditionsMutex_;
    std::array<Audition, auditionRoom> auditions_{};
    std::size_t auditionCount_ = 0;
    std::mutex retiredMutex_;
    std::shared_ptr<DAWProgram> retired_;

    std::atomic<double> position_{0};
    std::atomic<bool> playing_{false};
    std::atomic<bool> clickOn_{false};
    std::atomic<double> countInEnd_;
    std::atomic<double> downbeat_;
    std::atomic<HostTime> downbeatHost_{HostTime(0)};

    // Render thread only.
    std::shared_ptr<DAWProgram> program_;
    // The program replaced last, kept while its samplers fade and until the retired slot
    // takes it; no other program is installed meanwhile.
    std::shared_ptr<DAWProgram> holding_;
    std::int64_t holdingAge_ = 0;
    std::size_t fadesRunning_ = 0;
    std::optional<double> startWhenLoaded_;
    std::optional<DAWSchedule> schedule_;
    std::optional<Segments> now_;
    std::optional<Segments> next_;
    std::array<Audition, auditionRoom> heard_{};
    std::size_t heardCount_ = 0;
    std::vector<float> scratchL_;
    std::vector<float> scratchR_;
    DAWClick click_;
};

}  // namespace cadrillo
