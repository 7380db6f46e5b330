#pragma once

// The playing of a multitrack clip's roll host: the session's transport, seen from the
// clip, and auditions on the clip's lane.

#include "app/roll/RollTransport.h"

namespace cadrillo {

class DAWRollHost;

class DAWRollTransport final : public RollTransport {
  public:
    explicit DAWRollTransport(DAWRollHost& host) : host_(host) {}

    // Where the session's playhead is in the clip's material: each loop runs through it
    // again; none outside the clip or while stopped.
    std::optional<QuarterNotes> playPosition() const override;
    bool isPlaying() const override;
    // Plays the session from the cursor, held inside the clip's first pass, once its sounds
    // are in.
    void togglePlay() override;
    void returnToStart() override;
    void previewNote(std::uint8_t pitch) override;
    void keyDown(std::uint8_t pitch, std::uint8_t velocity) override;
    // An audition ends by itself.
    void keyUp(std::uint8_t) override {}

  private:
    DAWRollHost& host_;
};

}  // namespace cadrillo
