#pragma once

// The playing of a part's roll host: the parts model's player and recording, for the part.

#include "app/roll/RollTransport.h"

namespace cadrillo {

class PartRollHost;

class PartRollTransport final : public RollTransport {
  public:
    explicit PartRollTransport(PartRollHost& host) : host_(host) {}

    std::optional<QuarterNotes> playPosition() const override;
    bool isPlaying() const override;
    void togglePlay() override;
    void returnToStart() override;
    // At velocity 100, let go a quarter second later on the app clock.
    void previewNote(std::uint8_t pitch) override;
    void keyDown(std::uint8_t pitch, std::uint8_t velocity) override;
    void keyUp(std::uint8_t pitch) override;

  private:
    PartRollHost& host_;
};

}  // namespace cadrillo
