/*
 * Sums a changing set of input nodes into the caller's buffers, scaled by one volume. The control
 * side edits its own list and passes it through a pending slot; the render side takes it up at the
 * start of a cycle, so the two never work on the same list.
 */
#include "platform/audio/AudioMixerNode.h"

#include <algorithm>

namespace cadrillo {

AudioMixerNode::AudioMixerNode(std::size_t maxFrames) : scratch_(channelCount * maxFrames) {}

void AudioMixerNode::addInput(std::shared_ptr<AudioNode> node) {
    inputs_.push_back(std::move(node));
    pending_.put(inputs_);
}

bool AudioMixerNode::removeInput(const AudioNode& node) {
    const auto found = std::find_if(inputs_.begin(), inputs_.end(),
                                    [&](const auto& input) { return input.get() == &node; });
    if (found == inputs_.end()) return false;
    inputs_.erase(found);
    pending_.put(inputs_);
    return true;
}

bool AudioMixerNode::hasInput(const AudioNode& node) const {
    return std::any_of(inputs_.begin(), inputs_.end(),
                       [&](const auto& input) { return input.get() == &node; });
}

void AudioMixerNode::releaseHandedBack() {
    pending_.releaseHandedBack();
}

void AudioMixerNode::takeInputs() {
    // Swapping frees no node here: the list rendered until now goes back in the slot, for
    // releaseHandedBack on the control side.
    pending_.tryTake([&](Inputs& incoming) { std::swap(rendered_, incoming); });
}

void AudioMixerNode::prepareOffline(const RenderCycle& cycle) {
    takeInputs();
    for (const auto& input : rendered_)
        input->prepareOffline(cycle);
}

void AudioMixerNode::render(const RenderCycle& cycle, std::span<float* const> buffers) {
    takeInputs();
    const auto frames = static_cast<std::size_t>(cycle.frames.value());
    // Inputs are added up below, so the buffers must start at zero; with no inputs the cycle is
    // silence.
    for (float* buffer : buffers)
        if (buffer) std::fill_n(buffer, frames, 0.0f);
    // The stride is the constructor's maxFrames: with 4096, channel 1 starts at sample 4096, so a
    // cycle must not be longer.
    const std::size_t stride = scratch_.size() / channelCount;
    float* const scratch[channelCount] = {scratch_.data(), scratch_.data() + stride};
    const float volume = volume_.load(std::memory_order_relaxed);
    for (const auto& input : rendered_) {
        input->render(cycle, scratch);
        for (std::size_t c = 0; c < std::min(buffers.size(), channelCount); ++c) {
            if (!buffers[c]) continue;
            for (std::size_t i = 0; i < frames; ++i)
                buffers[c][i] += volume * scratch[c][i];
        }
    }
}

}  // namespace cadrillo
