/*
 * Passes an effect's input from the control side to rendering through a slot that is looked at as
 * each cycle begins.
 */
#include "platform/audio/AudioEffectNode.h"

#include <algorithm>

namespace cadrillo {

void AudioEffectNode::setInput(std::shared_ptr<AudioNode> input) {
    input_ = std::move(input);
    pending_.put(input_);
}

void AudioEffectNode::take() {
    // Swapping leaves the former input in the slot, so the render thread doesn't release it here.
    pending_.tryTake([&](std::shared_ptr<AudioNode>& incoming) { std::swap(rendered_, incoming); });
}

void AudioEffectNode::prepareOffline(const RenderCycle& cycle) {
    take();
    if (rendered_) rendered_->prepareOffline(offlineInputCycle(cycle));
}

void AudioEffectNode::render(const RenderCycle& cycle, std::span<float* const> buffers) {
    take();
    for (float* buffer : buffers)
        if (buffer) std::fill_n(buffer, cycle.frames.value(), 0.0f);
    process(cycle, buffers, rendered_.get());
}

}  // namespace cadrillo
