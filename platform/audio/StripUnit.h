#pragma once

// Our own effect unit, one per lane (the channel strip: EQ stages, pan, gain) and one on
// the master bus (the limiter). Settings cross from the control side through a pending
// slot that the render side only tries.

#include <memory>
#include <optional>

#include "core/render/ChannelStripProcessor.h"
#include "core/render/MasterLimiter.h"
#include "core/render/PendingSlot.h"
#include "core/render/StripSettings.h"
#include "platform/audio/AudioEffectNode.h"
#include "platform/audio/AudioUnitRegistry.h"

namespace cadrillo {

class StripUnit : public AudioEffectNode {
  public:
    static constexpr int noConnection = -10876;
    static constexpr std::uint32_t maximumFramesToRender = 4096;
    static constexpr ComponentDescription laneDescription{ComponentDescription::code("aufx"),
                                                          ComponentDescription::code("cwln"),
                                                          ComponentDescription::code("Cadr"), 0, 0};
    static constexpr ComponentDescription masterDescription{
        ComponentDescription::code("aufx"), ComponentDescription::code("cwms"),
        ComponentDescription::code("Cadr"), 0, 0};
    static constexpr const char* laneName = "Cadrillo: Lane Strip";
    static constexpr const char* masterName = "Cadrillo: Master";

    // Adds both units to the shared registry; once per process, later calls do nothing.
    static void registerUnits();

    explicit StripUnit(const ComponentDescription& description);

    bool isMaster() const { return isMaster_; }
    // Before rendering: makes the strip (and the master's limiter) at the rate, shaped by
    // settings already waiting.
    void allocateRenderResources(double sampleRate);
    // Control side: replaces settings the render side has not taken yet.
    void setSettings(StripSettings settings);
    // Frees settings the render side has taken.
    void releaseTakenSettings() { pending_.releaseHandedBack(); }

    // ---- Render side ----
    int process(const RenderCycle& cycle, std::span<float* const> buffers,
                AudioNode* input) override;
    const ChannelStripProcessor* strip() const { return strip_ ? &*strip_ : nullptr; }
    const MasterLimiter* limiter() const { return limiter_ ? &*limiter_ : nullptr; }

  private:
    const bool isMaster_;
    PendingSlot<StripSettings> pending_;
    // What the pending slot last held, read at allocation without taking it.
    std::mutex peekMutex_;
    std::optional<StripSettings> latest_;
    std::optional<ChannelStripProcessor> strip_;
    std::optional<MasterLimiter> limiter_;
    double rate_ = 48000;
    bool configured_ = false;
};

}  // namespace cadrillo
