/*
 * Mixes the tracks by rendering them offline through an engine of its own, with one player for
 * each track that has something to sound. The constructor measures the mix, then restart() builds
 * the engine and schedules the players. From there read() and seek() pull frames from the engine
 * in order and advance position_ by as many; the two must stay in step, since position_ gives the
 * host time of the next block. Rendering goes forward only, so a step back builds the engine anew.
 */
#include "platform/audio/MixedAudioReader.h"

#include <algorithm>
#include <cmath>

#include "core/analysis/AudioFileOpening.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo {

namespace {

// The mix's own clock: host time 0 is its first frame.
HostTime hostTimeOf(SampleFrames frame) {
    return toHostTime(toSeconds(frame, MixedAudioReader::rate));
}

}  // namespace

// The mix is as long as its last-ending track needs. A 10 s file begun at 4 s and placed at 2 s
// sounds for 6 s and ends at frame (2 + 6) * 48000 = 384000; a part of a frame rounds up.
MixedAudioReader::MixedAudioReader(const std::vector<Track>& tracks) : tracks_(tracks) {
    SystemAudioFileOpener opener;
    for (const auto& track : tracks_) {
        const auto file = AudioFileOpening::open(track.file, opener);
        const double fileSeconds = static_cast<double>(file->length().value()) / file->sampleRate();
        const double sounding = fileSeconds - std::max(track.fileStart.value(), 0.0);
        if (sounding <= 0) continue;
        const auto end = static_cast<std::int64_t>(
            std::ceil((std::max(track.insertAt.value(), 0.0) + sounding) * rate));
        length_ = SampleFrames(std::max(length_.value(), end));
    }
    restart();
}

MixedAudioReader::~MixedAudioReader() = default;

void MixedAudioReader::restart() {
    players_.clear();
    engine_ = std::make_unique<AudioEngine>(rate);
    engine_->enableOfflineRendering();
    SystemAudioFileOpener opener;
    for (const auto& track : tracks_) {
        auto file = AudioFileOpening::open(track.file, opener);
        const auto start = SampleFrames(
            static_cast<std::int64_t>(std::max(track.fileStart.value(), 0.0) * file->sampleRate()));
        // Start and count are in the file's own frames, not the mix's; this check keeps the count
        // above 0.
        if (start.value() >= file->length().value()) continue;
        const auto count = SampleFrames(file->length().value() - start.value());
        auto node = std::make_shared<AudioPlayerNode>(rate);
        node->setVolume(static_cast<float>(track.gain));
        node->scheduleSegment(std::move(file), start, count, nullptr);
        node->play(hostTimeOf(toFrames(Seconds(std::max(track.insertAt.value(), 0.0)), rate)));
        engine_->connect(node);
        players_.push_back(std::move(node));
    }
    engine_->start();
    position_ = SampleFrames(0);
}

// Frames on the way are rendered and thrown away, so the cost grows with the distance: 0 to 10000
// takes blocks of 4096, 4096 and 1808. A target outside the mix is clamped to its ends.
void MixedAudioReader::seek(SampleFrames frame) {
    const auto target = std::clamp(frame.value(), std::int64_t{0}, length_.value());
    if (target < position_.value()) restart();
    AudioBlock skip(2, 4096);
    while (position_.value() < target) {
        skip.setFrameLength(0);
        const auto n = std::min<std::int64_t>(4096, target - position_.value());
        float* const out[2] = {skip.channel(0).data(), skip.channel(1).data()};
        engine_->renderOffline(SampleFrames(n), hostTimeOf(position_), out);
        position_ = SampleFrames(position_.value() + n);
    }
}

std::size_t MixedAudioReader::read(AudioBlock& block) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(block.capacity()), length_.value() - position_.value()));
    block.setFrameLength(n);
    if (n == 0) return 0;
    float* const out[2] = {block.channel(0).data(), block.channel(1).data()};
    engine_->renderOffline(SampleFrames(static_cast<std::int64_t>(n)), hostTimeOf(position_), out);
    position_ = SampleFrames(position_.value() + static_cast<std::int64_t>(n));
    return n;
}

}  // namespace cadrillo
