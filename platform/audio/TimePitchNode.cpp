#include "platform/audio/TimePitchNode.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>

namespace cadrillo {

TimePitchNode::TimePitchNode(double sampleRate, std::size_t maxFrames)
    : sampleRate_(sampleRate), maxFrames_(maxFrames) {}

TimePitchNode::~TimePitchNode() = default;

void TimePitchNode::setRate(float rate) {
    rate_.store(std::clamp(rate, minRate, maxRate), std::memory_order_relaxed);
}

void TimePitchNode::setPitchCents(float cents) {
    cents_.store(std::clamp(cents, -maxCents, maxCents), std::memory_order_relaxed);
}

int TimePitchNode::process(const RenderCycle& cycle, std::span<float* const> buffers,
                           AudioNode* input) {
    if (input) input->render(cycle, buffers);
    return 0;
}

void TimePitchNode::restart(float, float) {}

void TimePitchNode::pull(const RenderCycle&, AudioNode*, std::size_t) {}

}  // namespace cadrillo
