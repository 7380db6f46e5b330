/*
 * Plays the click and keeps the musical position as a tick index plus a frame within that tick.
 * Control calls leave settings in a pending slot and restart and arm requests in atomics. render()
 * takes them before its sample loop, in the order settings, restart, arm, because each step builds
 * on the tick length or position left by the one before. Beats, position and downbeat go out
 * through the shared BeatSignal.
 */
#include "core/render/ClickRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace cadrillo {

namespace {

// Tick positions far beyond any session stay exact in a double and far from overflow.
constexpr double maxTicks = 1e15;

std::int64_t truncatedFrames(double frames) {
    // Casting a double outside the integer's range is undefined, so the value is held within it
    // and one that is not finite becomes 0.
    if (!std::isfinite(frames)) return 0;
    return static_cast<std::int64_t>(std::clamp(frames, -9e18, 9e18));
}

}  // namespace

ClickRenderer::ClickRenderer(std::shared_ptr<BeatSignal> signal, double sampleRate,
                             double hostTicksPerSecond)
    : sampleRate_(sampleRate),
      signal_(std::move(signal)),
      downbeatQuarter_(std::numeric_limits<double>::infinity()),
      hostTicksPerSecond_(hostTicksPerSecond),
      pattern_(MetronomeSettings{}),
      sounds_(ClickSounds::make(pattern_.settings.sound, sampleRate)) {
    // Sets the tick length and gain from the default pattern; the sounds made above stay, as this
    // update carries none.
    Update defaults{pattern_.settings, false, {}};
    apply(defaults);
}

void ClickRenderer::setSettings(const MetronomeSettings& settings) {
    Update update{settings.clamped(), false, {}};
    {
        std::lock_guard lock(controlMutex_);
        if (update.settings.sound != sentSound_) {
            update.sounds = ClickSounds::make(update.settings.sound, sampleRate_);
            update.hasSounds = true;
            sentSound_ = update.settings.sound;
        }
    }
    // A replaced update may carry sounds the render thread has not taken yet.
    incoming_.put(std::move(update), [](Update& replacement, Update& replaced) {
        // Without this swap, a tempo change right after a sound change would lose the new sound:
        // sentSound_ already names it, so the next call does not synthesise it again.
        if (!replacement.hasSounds && replaced.hasSounds) {
            std::swap(replacement.sounds, replaced.sounds);
            replacement.hasSounds = true;
        }
    });
}

void ClickRenderer::requestRestart(QuarterNotes quarter) {
    const double q = std::isfinite(quarter.value()) ? std::max(quarter.value(), 0.0) : 0.0;
    restartQuarterBits_.store(std::bit_cast<std::uint64_t>(q), std::memory_order_relaxed);
    // Stored last with release, paired with the acquire in render(), so whoever sees the flag also
    // sees the quarter.
    restartRequested_.store(true, std::memory_order_release);
}

void ClickRenderer::arm(std::int64_t bars, Seconds lead) {
    downbeatQuarter_.store(std::numeric_limits<double>::infinity(), std::memory_order_relaxed);
    signal_->downbeatHostTime.store(0, std::memory_order_relaxed);
    armLeadFrames_.store(truncatedFrames(lead.value() * sampleRate_), std::memory_order_relaxed);
    // Published last, so the render thread that takes the request also sees the lead and the
    // cleared downbeat. Negative counts become 0 because -1 means no request.
    armRequest_.store(std::max<std::int64_t>(bars, 0), std::memory_order_release);
}

void ClickRenderer::disarm() {
    armRequest_.store(-1, std::memory_order_relaxed);
    // No position passes an infinite downbeat, so the quiet mode no longer silences the click.
    downbeatQuarter_.store(std::numeric_limits<double>::infinity(), std::memory_order_relaxed);
}

QuarterNotes ClickRenderer::currentQuarter() const {
    const double ticks = static_cast<double>(frameInTick_) / static_cast<double>(framesPerTick_) +
                         static_cast<double>(tickIndex_);
    // With 2 ticks a beat and a beat unit of 8, tick 3 is 1.5 beats, or 1.5 * 4 / 8 = 0.75
    // quarters.
    return QuarterNotes(ticks / static_cast<double>(pattern_.ticksPerBeat()) * 4.0 /
                        static_cast<double>(pattern_.settings.timeSignature.unit));
}

double ClickRenderer::framesPerQuarter() const {
    return static_cast<double>(framesPerTick_) * static_cast<double>(pattern_.ticksPerBeat()) *
           static_cast<double>(pattern_.settings.timeSignature.unit) * 0.25;
}

void ClickRenderer::apply(Update& update) {
    // Read in the old pattern's ticks before the swap; restart() below places the same quarter in
    // the new ones, so a change of tempo or subdivision keeps the musical position.
    const double position = currentQuarter().value();
    std::swap(pattern_.settings, update.settings);
    framesPerTick_ = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(
               std::round(60.0 / static_cast<double>(pattern_.settings.bpm.value()) * sampleRate_ /
                          static_cast<double>(pattern_.ticksPerBeat()))));
    restart(position);
    gain_ = pattern_.settings.muted ? 0.0f : static_cast<float>(pattern_.settings.volume);
    if (update.hasSounds) {
        // A tick already sounding ends in the sound it began with; the new sound takes
        // over at the next tick. What goes back with the update was never played.
        std::swap(frameInTick_ == 0 ? sounds_ : nextSounds_, update.sounds);
        soundsWaiting_ = frameInTick_ != 0;
    }
}

void ClickRenderer::restart(double quarter) {
    const double ticks =
        std::min(quarter * static_cast<double>(pattern_.settings.timeSignature.unit) * 0.25 *
                     static_cast<double>(pattern_.ticksPerBeat()),
                 maxTicks);
    // The 1e-9 keeps a position that rounding left just below a tick boundary out of the previous
    // tick. The remainder may then be slightly negative and is raised to 0 below.
    tickIndex_ = static_cast<std::int64_t>(std::floor(ticks + 1e-9));
    const double into =
        std::round((ticks - static_cast<double>(tickIndex_)) * static_cast<double>(framesPerTick_));
    // The upper bound matters when the remainder rounds to a whole tick: render() wraps on
    // equality after incrementing, so a frame equal to the tick length would run past it.
    frameInTick_ =
        std::min(framesPerTick_ - 1, std::max<std::int64_t>(0, static_cast<std::int64_t>(into)));
}

void ClickRenderer::startFrame(std::int64_t bars, HostTime hostTime) {
    const std::int64_t perBar = ticksPerBar();
    const std::int64_t framesPerBar = perBar * framesPerTick_;
    const std::int64_t ticksToBar = (perBar - tickIndex_ % perBar) % perBar;
    // Inside the bar's first tick this is 0 or negative, since ticksToBar is 0 there.
    std::int64_t toBar = ticksToBar * framesPerTick_ - frameInTick_;
    const std::int64_t lead = armLeadFrames_.load(std::memory_order_relaxed);
    // Adds whole bars, rounded up, until the lead is met: with bars of 96000 frames, toBar 10000
    // and lead 100000, (90000 + 95999) / 96000 adds one bar and gives 106000.
    if (toBar < lead) toBar += (lead - toBar + framesPerBar - 1) / framesPerBar * framesPerBar;
    const std::int64_t total = toBar + bars * framesPerBar;
    const double downbeat =
        currentQuarter().value() + static_cast<double>(total) / framesPerQuarter();
    signal_->downbeatQuarterBits.store(std::bit_cast<std::uint64_t>(downbeat),
                                       std::memory_order_relaxed);
    downbeatQuarter_.store(downbeat, std::memory_order_relaxed);
    const double ahead = std::round(static_cast<double>(total) / sampleRate_ * hostTicksPerSecond_);
    // A negative lead can put the downbeat before the buffer; the host time stays above 0.
    std::uint64_t host = hostTime.value();
    if (ahead >= 0) {
        host += static_cast<std::uint64_t>(std::min(ahead, 1.8e19));
    } else {
        const auto back = static_cast<std::uint64_t>(std::min(-ahead, 1.8e19));
        host = host > back ? host - back : 0;
    }
    // arm() stores 0 for a downbeat not yet computed, so 1 is the lowest time written here.
    signal_->downbeatHostTime.store(std::max<std::uint64_t>(host, 1), std::memory_order_relaxed);
}

void ClickRenderer::render(SampleFrames frames, std::span<float* const> buffers,
                           HostTime hostTime) {
    const std::int64_t n = std::max<std::int64_t>(frames.value(), 0);
    incoming_.tryTake([this](Update& update) { apply(update); });
    if (restartRequested_.exchange(false, std::memory_order_acquire))
        restart(std::bit_cast<double>(restartQuarterBits_.load(std::memory_order_relaxed)));

    const bool running = playing_.load(std::memory_order_relaxed);
    float g = audible_.load(std::memory_order_relaxed) ? gain_ : 0.0f;
    if (running) {
        // The exchange takes a request once; while stopped it is left waiting.
        const std::int64_t bars = armRequest_.exchange(-1, std::memory_order_acquire);
        if (bars >= 0) startFrame(bars, hostTime);
    }
    // Compares the downbeat with the buffer's end, so a buffer that runs past the downbeat is
    // silent from its first frame, not from the downbeat on.
    if (quietAfterDownbeat_.load(std::memory_order_relaxed) &&
        downbeatQuarter_.load(std::memory_order_relaxed) + 1e-6 <
            currentQuarter().value() + static_cast<double>(n) / framesPerQuarter())
        g = 0.0f;

    for (std::int64_t i = 0; i < n; ++i) {
        float x = 0.0f;
        if (running) {
            if (frameInTick_ == 0) {
                if (soundsWaiting_) {
                    // The old sound stays in nextSounds_ until an update takes it back.
                    std::swap(sounds_, nextSounds_);
                    soundsWaiting_ = false;
                }
                const auto tick = pattern_.tick(tickIndex_);
                currentKind_ = tick.kind;
                if (tick.startsBeat) {
                    signal_->beat.store(tick.beat, std::memory_order_relaxed);
                    signal_->serial.fetch_add(1, std::memory_order_relaxed);
                }
            }
            const auto sound = sounds_.forKind(currentKind_);
            if (static_cast<std::size_t>(frameInTick_) < sound.size())
                x = g * sound[static_cast<std::size_t>(frameInTick_)];
            // The position advances only while playing, so stopping holds it in place.
            if (++frameInTick_ == framesPerTick_) {
                frameInTick_ = 0;
                ++tickIndex_;
            }
        }
        for (float* buffer : buffers)
            if (buffer) buffer[i] = x;
    }
    // After the loop, this is the position of the next buffer's first frame.
    signal_->quarterBits.store(std::bit_cast<std::uint64_t>(currentQuarter().value()),
                               std::memory_order_relaxed);
}

}  // namespace cadrillo
