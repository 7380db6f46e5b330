#pragma once

// The nodes of our audio graph. A node renders two non-interleaved channels on the
// render thread; everything a node needs there is made before, on the control side.

#include <cstddef>
#include <span>

#include "core/model/TimeUnits.h"

namespace cadrillo {

// One render cycle: its length and the host time of its first frame.
struct RenderCycle {
    SampleFrames frames{0};
    HostTime hostTime{0};
    double sampleRate = 48000;
};

class AudioNode {
  public:
    static constexpr std::size_t channelCount = 2;

    virtual ~AudioNode() = default;

    // Render thread: writes the cycle's frames into both buffers (overwriting them). It
    // never waits, allocates or touches a file.
    virtual void render(const RenderCycle& cycle, std::span<float* const> buffers) = 0;
    // Offline rendering only, before each cycle on the rendering thread: may wait (bounded)
    // until what the node reads ahead covers the cycle, so offline results never depend on
    // a reader thread's speed.
    virtual void prepareOffline(const RenderCycle&) {}
};

}  // namespace cadrillo
