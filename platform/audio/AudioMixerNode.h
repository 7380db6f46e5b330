#pragma once

// Sums its inputs, in the order they were connected, times its output volume. The list
// of inputs crosses to the render thread through a pending slot; a node taken out stays
// alive until the render thread has let go of it and the control side frees it.

#include <atomic>
#include <memory>
#include <vector>

#include "core/render/PendingSlot.h"
#include "platform/audio/AudioNode.h"

namespace cadrillo {

class AudioMixerNode : public AudioNode {
  public:
    using Inputs = std::vector<std::shared_ptr<AudioNode>>;

    explicit AudioMixerNode(std::size_t maxFrames);

    // ---- Control side ----
    void addInput(std::shared_ptr<AudioNode> node);
    // False when the node is not an input.
    bool removeInput(const AudioNode& node);
    bool hasInput(const AudioNode& node) const;
    const Inputs& inputs() const { return inputs_; }
    void setVolume(float volume) { volume_.store(volume, std::memory_order_relaxed); }
    float volume() const { return volume_.load(std::memory_order_relaxed); }
    // Frees inputs the render thread has let go of.
    void releaseHandedBack();

    // ---- Render side ----
    void render(const RenderCycle& cycle, std::span<float* const> buffers) override;
    void prepareOffline(const RenderCycle& cycle) override;

  private:
    void takeInputs();

    Inputs inputs_;
    PendingSlot<Inputs> pending_;
    std::atomic<float> volume_{1.0f};
    // Render thread only.
    Inputs rendered_;
    std::vector<float> scratch_;
};

}  // namespace cadrillo
