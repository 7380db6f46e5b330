/*
 * Provides the part settings for material that has none: one shared object that answers every
 * question with nothing and ignores every change.
 */
#include "app/roll/RollPartSettings.h"

namespace cadrillo {

namespace {

class NoPartSettings final : public RollPartSettings {
  public:
    bool isSongPart() const override { return false; }
    std::optional<QuantizeSettings> quantizeSettings() const override { return std::nullopt; }
    std::optional<GateTime> gateTime() const override { return std::nullopt; }
    std::optional<PartExpression> expression() const override { return std::nullopt; }
    // The interface returns a reference, so the empty list must be a member and not a temporary.
    const std::vector<ControllerEvent>& controllers() const override { return noControllers_; }
    void quantize(const std::optional<QuantizeSettings>&) override {}
    void applyGateTime(const std::optional<GateTime>&) override {}
    void applyExpression(const std::optional<PartExpression>&) override {}
    void commitControllers(const std::vector<ControllerEvent>&,
                           const std::optional<std::vector<PartNote>>&,
                           const std::string&) override {}

  private:
    const std::vector<ControllerEvent> noControllers_;
};

}  // namespace

// Created on the first call and shared by all callers, who must not delete it. Sharing works
// because the object holds nothing that can change.
RollPartSettings& RollPartSettings::none() {
    static NoPartSettings settings;
    return settings;
}

}  // namespace cadrillo
