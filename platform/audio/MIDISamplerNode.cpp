/*
 * Plays MIDI messages through a sampler that can be replaced while rendering. load() builds the
 * new sampler on the caller's side, and adopt() swaps it in at the next send() or render().
 * Messages from sendNow() cross over in a ring whose counters, written_ and read_, only grow; the
 * remainder by the capacity gives the slot.
 */
#include "platform/audio/MIDISamplerNode.h"

#include <algorithm>

namespace cadrillo {

void MIDISamplerNode::load(std::shared_ptr<const SampleBank> bank, double sampleRate,
                           double gainDecibels) {
    incoming_.put(std::make_shared<MIDISampler>(std::move(bank), sampleRate, gainDecibels));
}

// False when the ring is full or the message empty. Keeps three bytes at most. The counter is
// advanced without a compare, so only one thread at a time may call this.
bool MIDISamplerNode::sendNow(const std::uint8_t* bytes, std::size_t length) {
    if (!bytes || length == 0) return false;
    const std::size_t at = written_.load(std::memory_order_relaxed);
    if (at - read_.load(std::memory_order_acquire) == immediateCapacity) return false;
    auto& slot = immediate_[at % immediateCapacity];
    slot.length = static_cast<std::uint8_t>(std::min<std::size_t>(length, 3));
    std::copy_n(bytes, slot.length, slot.bytes.begin());
    // Published after the slot is filled, so render() never reads a half-written message.
    written_.store(at + 1, std::memory_order_release);
    return true;
}

void MIDISamplerNode::adopt() {
    incoming_.tryTake([&](std::shared_ptr<MIDISampler>& taken) { std::swap(sampler_, taken); });
    if (!silence_.exchange(false, std::memory_order_acquire)) return;
    if (sampler_) sampler_->silence();
    const std::size_t from = silenceFrom_.load(std::memory_order_relaxed);
    // Skips messages queued before the silence. With read_ at 10 and from at 12 it jumps to 12;
    // had read_ already reached 13, the unsigned difference would wrap to a huge number and read_
    // stays.
    if (from - read_.load(std::memory_order_relaxed) <= immediateCapacity)
        read_.store(from, std::memory_order_release);
}

void MIDISamplerNode::send(SampleFrames offset, const std::uint8_t* bytes, std::size_t length) {
    // A sampler loaded since the last cycle gets what is sent for this one.
    adopt();
    if (sampler_) sampler_->send(offset, bytes, length);
}

void MIDISamplerNode::render(const RenderCycle& cycle, std::span<float* const> buffers) {
    adopt();
    // Read once: messages arriving during the loop wait for the next cycle.
    const std::size_t end = written_.load(std::memory_order_acquire);
    std::size_t at = read_.load(std::memory_order_relaxed);
    for (; at != end; ++at) {
        const auto& m = immediate_[at % immediateCapacity];
        if (sampler_) sampler_->send(SampleFrames(0), m.bytes.data(), m.length);
    }
    read_.store(at, std::memory_order_release);

    const auto frames = static_cast<std::size_t>(std::max<std::int64_t>(cycle.frames.value(), 0));
    // Cleared before the return below, so without a sampler the output is silence.
    for (float* buffer : buffers)
        if (buffer) std::fill_n(buffer, frames, 0.0f);
    if (!sampler_ || buffers.size() < 2 || !buffers[0] || !buffers[1]) return;
    sampler_->render(buffers[0], buffers[1], cycle.frames);
    const float gain = gain_.load(std::memory_order_relaxed);
    const float pan = std::clamp(pan_.load(std::memory_order_relaxed), -1.0f, 1.0f);
    if (gain == 1 && pan == 0) return;
    // Pan only turns the opposite side down: gain 0.5 and pan 0.4 give 0.3 left and 0.5 right.
    const float left = gain * (pan > 0 ? 1 - pan : 1);
    const float right = gain * (pan < 0 ? 1 + pan : 1);
    for (std::size_t i = 0; i < frames; ++i) {
        buffers[0][i] *= left;
        buffers[1][i] *= right;
    }
}

}  // namespace cadrillo
