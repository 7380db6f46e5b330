#pragma once

// A node that pulls its one input and works on it in place: the effect units of the graph.

#include <memory>

#include "core/render/PendingSlot.h"
#include "platform/audio/AudioNode.h"

namespace cadrillo {

class AudioEffectNode : public AudioNode {
  public:
    // ---- Control side ----
    void setInput(std::shared_ptr<AudioNode> input);
    const std::shared_ptr<AudioNode>& input() const { return input_; }
    void releaseHandedBack() { pending_.releaseHandedBack(); }

    // ---- Render side ----
    void render(const RenderCycle& cycle, std::span<float* const> buffers) final;
    void prepareOffline(const RenderCycle& cycle) final;

    // Render thread: pulls the input into the buffers by rendering `input` (none when the
    // node has no input) and processes them; returns a status, 0 for success. The buffers
    // hold silence before the call.
    virtual int process(const RenderCycle& cycle, std::span<float* const> buffers,
                        AudioNode* input) = 0;

  protected:
    // The cycle the input is readied for before an offline cycle: an effect that reads
    // more or less input than it puts out widens it.
    virtual RenderCycle offlineInputCycle(const RenderCycle& cycle) const { return cycle; }

  private:
    void take();

    std::shared_ptr<AudioNode> input_;
    PendingSlot<std::shared_ptr<AudioNode>> pending_;
    std::shared_ptr<AudioNode> rendered_;  // render thread only
};

}  // namespace cadrillo
