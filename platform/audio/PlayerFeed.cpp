/*
 * Moves one file segment from the reader through the converter into the ring, on a thread that
 * lives as long as the feed. The thread sleeps on wake_, a counter raised when frames are
 * consumed, when the end is marked as played, and on destruction; each wait takes the counter's
 * value first and checks its conditions after. Progress goes the other way through progress_, for
 * offline callers of waitReadable(). Once ended_ is set, the thread stays only to report the
 * playback's end.
 */
#include "platform/audio/PlayerFeed.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "core/analysis/AudioFileError.h"

namespace cadrillo {

namespace {

constexpr std::size_t blockFrames = 4096;

}  // namespace

// Sample-rate conversion of planar float channels; a plain copy when the rates agree, so
// a file at the engine's rate plays sample exact.
struct PlayerFeed::Converter {
    // Null means the rates agree and convert() copies.
    SwrContext* context = nullptr;
    std::size_t channels;
    std::vector<std::vector<float>> out;

    Converter(std::size_t channelCount, double inRate, double outRate) : channels(channelCount) {
        // Room for one converted block and some to spare: from 44100 to 48000 Hz, 4096 frames
        // become at most 4459, and 256 more make 4715.
        const std::size_t outFrames =
            static_cast<std::size_t>(std::ceil(blockFrames * outRate / inRate)) + 256;
        out.assign(channels, std::vector<float>(outFrames));
        if (std::lround(inRate) == std::lround(outRate)) return;
        AVChannelLayout layout;
        av_channel_layout_default(&layout, static_cast<int>(channels));
        const int made = swr_alloc_set_opts2(
            &context, &layout, AV_SAMPLE_FMT_FLTP, static_cast<int>(std::lround(outRate)), &layout,
            AV_SAMPLE_FMT_FLTP, static_cast<int>(std::lround(inRate)), 0, nullptr);
        av_channel_layout_uninit(&layout);
        if (made < 0 || swr_init(context) < 0) {
            // The destructor doesn't run when the constructor throws, so the context is freed
            // here.
            swr_free(&context);
            throw AudioFileError("", "The audio couldn’t be converted to the engine’s rate.");
        }
    }
    ~Converter() { swr_free(&context); }

    // Converts `frames` frames (none to flush); returns the frames now in `out`.
    std::size_t convert(const AudioBlock* block, std::size_t frames) {
        if (!context) {
            if (!block) return 0;
            for (std::size_t c = 0; c < channels; ++c)
                std::copy_n(block->channel(c).data(), frames, out[c].data());
            return frames;
        }
        std::vector<const std::uint8_t*> in(channels, nullptr);
        std::vector<std::uint8_t*> dest(channels);
        for (std::size_t c = 0; c < channels; ++c) {
            if (block) in[c] = reinterpret_cast<const std::uint8_t*>(block->channel(c).data());
            dest[c] = reinterpret_cast<std::uint8_t*>(out[c].data());
        }
        // A null input asks libswresample for the frames it still holds back; an error counts as
        // no frames.
        const int made = swr_convert(context, dest.data(), static_cast<int>(out[0].size()),
                                     block ? in.data() : nullptr, static_cast<int>(frames));
        return made > 0 ? static_cast<std::size_t>(made) : 0;
    }
};

PlayerFeed::PlayerFeed(std::unique_ptr<AudioFileReader> reader, SampleFrames start,
                       SampleFrames count, double outputRate, std::function<void()> playedBack)
    : reader_(std::move(reader)),
      start_(start),
      count_(count),
      outputRate_(outputRate),
      playedBack_(std::move(playedBack)),
      converter_(std::make_unique<Converter>(std::max<std::size_t>(1, reader_->channelCount()),
                                             reader_->sampleRate(), outputRate)) {
    // Started last, when the members run() uses are all built; a converter that throws leaves no
    // thread behind.
    thread_ = std::thread([this] { run(); });
}

// stopping_ is set before wake_ is raised, so the woken thread finds it. The join keeps the ring
// and the reader alive until the thread is done, and so must not be made from `playedBack`, which
// runs on that thread.
PlayerFeed::~PlayerFeed() {
    stopping_.store(true);
    wake_.fetch_add(1);
    wake_.notify_all();
    thread_.join();
}

void PlayerFeed::consumed() {
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_one();
}

void PlayerFeed::markPlayedBack() {
    playedBackMarked_.store(true, std::memory_order_release);
    consumed();
}

// Taking the mutex, if only for a moment, keeps the notice from falling between a waiter's check
// and its sleep, where it would be lost.
void PlayerFeed::announceProgress() {
    { std::lock_guard lock(progressMutex_); }
    progress_.notify_all();
}

// True can also mean that the segment ended with fewer than `frames` left, so the caller has to
// look at what is readable.
bool PlayerFeed::waitReadable(std::size_t frames, std::chrono::milliseconds bound) {
    std::unique_lock lock(progressMutex_);
    return progress_.wait_for(lock, bound, [&] { return ended() || ring_.readable() >= frames; });
}

bool PlayerFeed::push(const float* left, const float* right, std::size_t frames) {
    while (frames > 0) {
        // Read before the write is tried: if room is made after a failed write, wake_ no longer
        // equals `seen` and the wait below returns at once. With room for 1000 of 4459 frames,
        // 1000 go in and the other 3459 wait.
        const int seen = wake_.load(std::memory_order_acquire);
        if (stopping_.load()) return false;
        const std::size_t written = ring_.write(left, right, frames);
        if (written > 0) {
            left += written;
            right += written;
            frames -= written;
            announceProgress();
            continue;
        }
        wake_.wait(seen);
    }
    return true;
}

void PlayerFeed::run() {
    const std::size_t channels = converter_->channels;
    const auto sendConverted = [&](std::size_t frames) {
        const float* left = converter_->out[0].data();
        // Mono has channels - 1 = 0, so left and right share channel 0; from two channels up,
        // right is channel 1.
        const float* right = converter_->out[std::min<std::size_t>(1, channels - 1)].data();
        return push(left, right, frames);
    };
    try {
        reader_->seek(start_);
        AudioBlock block(channels, blockFrames);
        std::int64_t remaining = count_.value();
        while (remaining > 0 && !stopping_.load()) {
            const std::size_t read = reader_->read(block);
            if (read == 0) break;
            // The last block may reach past the segment: with 1000 frames remaining and 4096 read,
            // 1000 are taken.
            const auto take = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(read), remaining));
            remaining -= static_cast<std::int64_t>(take);
            if (!sendConverted(converter_->convert(&block, take))) break;
        }
        // The resampler's tail belongs to the segment, so it is drained until nothing comes out.
        while (!stopping_.load()) {
            const std::size_t flushed = converter_->convert(nullptr, 0);
            if (flushed == 0 || !sendConverted(flushed)) break;
        }
    } catch (const std::exception&) {
        // A file that stops decoding ends the segment where it broke.
    }
    // Set after the last push, with release order, so whoever sees ended() true also sees the
    // final frames in the ring. A broken file gets here too, and its shortened segment can still
    // be reported as played.
    ended_.store(true, std::memory_order_release);
    announceProgress();
    while (!stopping_.load()) {
        // As in push(), the counter is read before the mark, so a mark set in between isn't slept
        // through.
        const int seen = wake_.load(std::memory_order_acquire);
        if (playedBackMarked_.load(std::memory_order_acquire)) {
            if (playedBack_) playedBack_();
            break;
        }
        wake_.wait(seen);
    }
}

}  // namespace cadrillo
