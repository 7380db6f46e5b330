/*
 * Lets an editor read and change a part's quantizing, gate time, expression and controllers
 * through the general RollPartSettings interface. It keeps no state of its own, only the way back
 * to its host.
 */
#pragma once

// The part settings of a part's roll host: the parts model's timing, expression and
// controllers of the part.

#include "app/roll/RollPartSettings.h"

namespace cadrillo {

// Only declared here, as PartRollHost.h includes this header; including it back would make a
// circle.
class PartRollHost;

class PartRollSettings final : public RollPartSettings {
  public:
    explicit PartRollSettings(PartRollHost& host) : host_(host) {}

    bool isSongPart() const override { return true; }
    std::optional<QuantizeSettings> quantizeSettings() const override;
    std::optional<GateTime> gateTime() const override;
    std::optional<PartExpression> expression() const override;
    const std::vector<ControllerEvent>& controllers() const override;
    void quantize(const std::optional<QuantizeSettings>& settings) override;
    void applyGateTime(const std::optional<GateTime>& gate) override;
    void applyExpression(const std::optional<PartExpression>& expression) override;
    void commitControllers(const std::vector<ControllerEvent>& events,
                           const std::optional<std::vector<PartNote>>& notes,
                           const std::string& name) override;

  private:
    // The host owns this object, so the reference stays valid for as long as the object lives.
    PartRollHost& host_;
};

}  // namespace cadrillo
