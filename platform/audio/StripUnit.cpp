/*
 * Runs a channel strip or, when the description has the master's subtype, a limiter in place on
 * the first two buffers its input rendered. Settings wait in a pending slot until process takes
 * them; until allocateRenderResources has run, audio passes through unchanged.
 */
#include "platform/audio/StripUnit.h"

#include <mutex>

namespace cadrillo {

void StripUnit::registerUnits() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto make = [](const ComponentDescription& d) {
            return std::make_shared<StripUnit>(d);
        };
        AudioUnitRegistry::shared().add(laneDescription, laneName, 1, make);
        AudioUnitRegistry::shared().add(masterDescription, masterName, 1, make);
    });
}

StripUnit::StripUnit(const ComponentDescription& description)
    : isMaster_(description.subtype == masterDescription.subtype) {}

void StripUnit::setSettings(StripSettings settings) {
    {
        // Copied before the move below gives the settings away.
        std::lock_guard lock(peekMutex_);
        if (!strip_) latest_ = settings;
    }
    pending_.put(std::move(settings));
}

void StripUnit::allocateRenderResources(double sampleRate) {
    rate_ = sampleRate;
    std::optional<StripSettings> waiting;
    {
        std::lock_guard lock(peekMutex_);
        waiting = latest_;
    }
    strip_.emplace(rate_, waiting ? *waiting : StripSettings{});
    // With nothing waiting, the strip starts on default settings and the first update in process
    // is passed false.
    configured_ = waiting.has_value();
    if (isMaster_) limiter_.emplace(rate_);
}

int StripUnit::process(const RenderCycle& cycle, std::span<float* const> buffers,
                       AudioNode* input) {
    if (!input) return noConnection;
    input->render(cycle, buffers);
    // With fewer than two buffers the input's sound stays as rendered, and waiting settings stay
    // in the slot.
    if (buffers.size() < 2 || !buffers[0] || !buffers[1]) return 0;
    pending_.tryTake([&](StripSettings& settings) {
        if (strip_) strip_->update(settings, configured_);
        configured_ = true;
    });
    if (isMaster_) {
        if (limiter_) limiter_->process(buffers[0], buffers[1], cycle.frames);
    } else if (strip_) {
        strip_->process(buffers[0], buffers[1], cycle.frames);
    }
    return 0;
}

}  // namespace cadrillo
