#pragma once

// A node whose audio comes from a render function, run on the render thread; the function
// must keep the render thread's rules (it is called, never copied, there).

#include <functional>
#include <utility>

#include "platform/audio/AudioNode.h"

namespace cadrillo {

class AudioSourceNode : public AudioNode {
  public:
    using RenderFunction = std::function<void(const RenderCycle&, std::span<float* const>)>;

    explicit AudioSourceNode(RenderFunction render) : render_(std::move(render)) {}

    void render(const RenderCycle& cycle, std::span<float* const> buffers) override {
        render_(cycle, buffers);
    }

  private:
    const RenderFunction render_;
};

}  // namespace cadrillo
