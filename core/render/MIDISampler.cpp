/*
 * Queues incoming messages by absolute sampler frame and cuts rendering into stretches that end
 * where the next message falls, so each one acts on its exact frame. Note and bend messages go to
 * the voice sampler, while volume, pan and expression are kept here and applied to its output.
 * Held keys and the pedal are tracked together to decide when a key is really released.
 */
#include "core/render/MIDISampler.h"

#include <algorithm>
#include <cmath>

namespace cadrillo {

namespace {

double linear(double decibels) {
    return std::pow(10.0, decibels / 20.0);
}

}  // namespace

MIDISampler::MIDISampler(std::shared_ptr<const SampleBank> bank, double outputRate,
                         double gainDecibels)
    : sampler_(std::move(bank), outputRate),
      gainDecibels_(gainDecibels),
      gain_(linear(gainDecibels)),
      scratchLeft_(chunkFrames),
      scratchRight_(chunkFrames) {}

void MIDISampler::send(SampleFrames offset, const std::uint8_t* bytes, std::size_t length) {
    if (length == 0 || !bytes) return;
    // Consumed slots at the front are reclaimed only once the end of the array is reached; the
    // waiting messages slide down in order.
    if (count_ == eventCapacity && first_ > 0) {
        std::move(messages_.begin() + static_cast<std::ptrdiff_t>(first_),
                  messages_.begin() + static_cast<std::ptrdiff_t>(count_), messages_.begin());
        count_ -= first_;
        first_ = 0;
    }
    if (count_ == eventCapacity) return;
    Message m;
    // The frame is absolute, so a waiting message needs no adjusting as buffers pass; a negative
    // offset counts as now.
    m.frame = sampler_.now().value() + std::max<std::int64_t>(offset.value(), 0);
    m.length = static_cast<std::uint8_t>(std::min<std::size_t>(length, 3));
    std::copy_n(bytes, m.length, m.bytes.begin());
    // After every message of the same frame, so each frame keeps the order sent.
    std::size_t at = count_;
    // Insertion from the back: with frames 10, 20, 20 waiting, a new 20 goes last and a new 15
    // shifts both 20s up.
    while (at > first_ && messages_[at - 1].frame > m.frame) {
        messages_[at] = messages_[at - 1];
        --at;
    }
    messages_[at] = m;
    ++count_;
}

void MIDISampler::silence() {
    first_ = count_ = 0;
    sampler_.dropAll();
    held_.fill(false);
    sustain_ = false;
    expression_ = 127;
    sampler_.setBend(1);
}

void MIDISampler::render(float* left, float* right, SampleFrames frames) {
    std::int64_t done = 0;
    const std::int64_t total = std::max<std::int64_t>(frames.value(), 0);
    while (done < total) {
        while (first_ < count_ && messages_[first_].frame <= sampler_.now().value())
            act(messages_[first_++]);
        if (first_ == count_) first_ = count_ = 0;
        std::int64_t n = std::min(total - done, chunkFrames);
        // Messages already due were taken above, so the distance to the next one is at least 1 and
        // the loop moves on.
        if (first_ < count_) n = std::min(n, messages_[first_].frame - sampler_.now().value());
        renderChunk(left + done, right + done, n);
        done += n;
    }
}

void MIDISampler::renderChunk(float* left, float* right, std::int64_t frames) {
    // Rendering into cleared scratch lets the gains below apply to this instrument alone, not to
    // what the output buffers already hold.
    std::fill_n(scratchLeft_.begin(), frames, 0.0f);
    std::fill_n(scratchRight_.begin(), frames, 0.0f);
    sampler_.render(scratchLeft_.data(), scratchRight_.data(), SampleFrames(frames));
    const double v = volume_ / 127.0;
    const double e = expression_ / 127.0;
    // Volume and expression act as squares: volume 100 gives (100 / 127)^2, about 0.62.
    const double level = gain_ * v * v * e * e;
    // 64 is the centre and 127 gives 1; 0 would give -64 / 63, hence the clamp. Panning only
    // lowers the opposite channel.
    const double p = std::clamp((pan_ - 64) / 63.0, -1.0, 1.0);
    const auto l = static_cast<float>(level * (p > 0 ? 1 - p : 1));
    const auto r = static_cast<float>(level * (p < 0 ? 1 + p : 1));
    for (std::int64_t j = 0; j < frames; ++j) {
        left[j] += scratchLeft_[static_cast<std::size_t>(j)] * l;
        right[j] += scratchRight_[static_cast<std::size_t>(j)] * r;
    }
}

// With the pedal down the key is merely marked as up, and releasePedal() lets it go later.
void MIDISampler::noteOff(std::uint8_t key) {
    held_[key] = false;
    if (!sustain_) sampler_.release(key);
}

void MIDISampler::releasePedal() {
    sustain_ = false;
    for (std::uint8_t key = 0; key < 128; ++key)
        if (!held_[key]) sampler_.release(key);
}

void MIDISampler::resetControllers() {
    expression_ = 127;
    sampler_.setBend(1);
    releasePedal();
}

void MIDISampler::act(const Message& m) {
    const std::uint8_t kind = m.bytes[0] & 0xF0;
    // Masking to seven bits also keeps the key a valid index into the 128 held flags.
    const std::uint8_t a = m.length > 1 ? m.bytes[1] & 0x7F : 0;
    const std::uint8_t b = m.length > 2 ? m.bytes[2] & 0x7F : 0;
    if (kind == 0x90 && m.length == 3 && b > 0) {
        held_[a] = true;
        // The length is unbounded because the end is unknown until a note off arrives.
        sampler_.noteOn(a, b, SampleFrames(0),
                        SampleFrames(std::numeric_limits<std::int64_t>::max()), 1, 0, 0);
    } else if ((kind == 0x80 || kind == 0x90) && m.length >= 2) {
        noteOff(a);
    } else if (kind == 0xE0 && m.length == 3) {
        // The 14-bit value is centred on 8192: 0 bends down two semitones, a ratio of about 0.891.
        const double semitones = (static_cast<double>(a | (b << 7)) - 8192.0) / 8192.0 * 2.0;
        sampler_.setBend(std::exp2(semitones / 12.0));
    } else if (kind == 0xB0 && m.length == 3) {
        switch (a) {
            case 7:
                volume_ = b;
                break;
            case 10:
                pan_ = b;
                break;
            case 11:
                expression_ = b;
                break;
            case 64:
                if (b >= 64)
                    sustain_ = true;
                else if (sustain_)
                    releasePedal();
                break;
            case 121:
                resetControllers();
                break;
            case 123:
                // Going through noteOff() means a pressed pedal still sustains these notes.
                for (std::uint8_t key = 0; key < 128; ++key)
                    if (held_[key]) noteOff(key);
                break;
            default:
                break;
        }
    }
}

}  // namespace cadrillo
