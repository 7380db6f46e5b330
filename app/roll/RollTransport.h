#pragma once

// Whether a roll host's material plays, and the keys it sounds. Its changes are announced
// by the host's playingChanged; the play position moves without notice and is read per
// frame. Main thread only.

#include <cstdint>
#include <optional>

#include "core/model/TimeUnits.h"

namespace cadrillo {

class RollTransport {
  public:
    virtual ~RollTransport() = default;

    virtual std::optional<QuarterNotes> playPosition() const = 0;
    virtual bool isPlaying() const = 0;
    virtual void togglePlay() = 0;
    virtual void returnToStart() = 0;
    // Sounds the pitch briefly.
    virtual void previewNote(std::uint8_t pitch) = 0;
    virtual void keyDown(std::uint8_t pitch, std::uint8_t velocity) = 0;
    virtual void keyUp(std::uint8_t pitch) = 0;
};

}  // namespace cadrillo
