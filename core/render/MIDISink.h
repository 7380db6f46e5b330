#pragma once

// Where the render thread sends a part's timed MIDI: a sampler, or a test's recorder.
// send() runs on the render thread and must keep its rules.

#include <cstddef>
#include <cstdint>

#include "core/model/TimeUnits.h"

namespace cadrillo {

class MIDISink {
  public:
    virtual ~MIDISink() = default;
    // One message of `length` bytes, `offset` frames after the first frame of the cycle
    // being rendered (up to two buffers ahead).
    virtual void send(SampleFrames offset, const std::uint8_t* bytes, std::size_t length) = 0;
};

}  // namespace cadrillo
