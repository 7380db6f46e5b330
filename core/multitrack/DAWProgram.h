#pragma once

// What the render thread of a multitrack session plays: the plan's note and audio events
// at the session's tempo and meter, with each lane's sampler and the decoded takes. Built
// on the main thread, which also makes here every list the render thread will fill for
// it, sized for this program; once handed over only the render thread touches it, and it
// goes back to the main thread to be freed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"
#include "core/model/UUID.h"
#include "core/multitrack/DAWPlan.h"
#include "core/multitrack/DAWRange.h"
#include "core/multitrack/DAWSchedule.h"
#include "core/multitrack/LaneSampler.h"
#include "core/multitrack/TakeAudio.h"

namespace cadrillo {

class DAWProgram {
  public:
    // The most frames one render cycle may have.
    static constexpr std::int64_t maxFrames = 4096;
    static constexpr std::size_t noLane = static_cast<std::size_t>(-1);

    struct Parts {
        QuarterTempo bpm{120};
        TimeSignature meter = TimeSignature::fourFour;
        std::vector<DAWNoteEvent> timeline{};  // ascending by `at`
        std::vector<DAWAudioEvent> audio{};
        std::optional<DAWRange> loop{};
        // Every lane of the session, in session order.
        std::vector<UUID> lanes{};
        std::map<UUID, std::shared_ptr<LaneSampler>> samplers{};
        std::map<UUID, std::shared_ptr<const TakeAudio>> takes{};
        double sampleRate = 48000;
    };

    explicit DAWProgram(Parts parts);

    QuarterTempo bpm() const { return bpm_; }
    // One click beat in quarter notes: 1 in 4/4, 0.5 in 6/8.
    double beat() const { return beat_; }
    std::int64_t beatsPerBar() const { return beatsPerBar_; }
    const std::vector<DAWNoteEvent>& timeline() const { return timeline_; }
    const std::vector<DAWAudioEvent>& audio() const { return audio_; }
    const std::optional<DAWRange>& loop() const { return loop_; }
    const std::map<UUID, std::shared_ptr<const TakeAudio>>& takes() const { return takes_; }
    // The lane's index among the program's lanes (sorted by id), or noLane.
    std::size_t laneIndex(const UUID& lane) const;
    std::size_t laneCount() const { return lanes_.size(); }
    const UUID& laneID(std::size_t index) const { return lanes_[index].id; }
    LaneSampler* sampler(std::size_t lane) const { return lanes_[lane].sampler.get(); }
    std::size_t hitRoom() const { return hits_.capacity(); }

  private:
    friend class DAWRenderState;

    struct Lane {
        UUID id;
        std::shared_ptr<LaneSampler> sampler;
        std::vector<std::size_t> audio;  // the lane's audio events, in list order
    };
    // Render-thread state of a lane while this program plays.
    struct LaneRender {
        std::size_t lastAudio = 0;      // the audio event found last, an index into audio
        LaneSampler* fading = nullptr;  // a replaced sampler, kept by the program it came from
        std::int64_t fadeLeft = 0;
    };

    QuarterTempo bpm_;
    double beat_;
    std::int64_t beatsPerBar_;
    std::vector<DAWNoteEvent> timeline_;
    std::vector<DAWAudioEvent> audio_;
    std::optional<DAWRange> loop_;
    std::map<UUID, std::shared_ptr<const TakeAudio>> takes_;
    std::vector<Lane> lanes_;
    std::vector<std::size_t> eventLane_;       // per timeline event
    std::vector<const TakeAudio*> audioTake_;  // per audio event; null when not decoded
    // Filled by the render thread; their room is made here.
    std::vector<DAWSchedule::Hit> hits_;
    std::vector<LaneRender> laneRender_;
};

}  // namespace cadrillo
