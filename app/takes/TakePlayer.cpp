/*
 * Plays a set of audio files together through the click engine's output. Files are opened and
 * their nodes connected first, and only then is the engine started and every node given the same
 * host time. Each node reports its end, which is passed on to trackEnded; the last one stops the
 * player. A generation number, raised by each play and stop, tells the endings of the current set
 * from late ones of an earlier set.
 */
#include "app/takes/TakePlayer.h"

#include <optional>

#include "app/metronome/ClickEngine.h"
#include "core/analysis/AudioFileOpening.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo {

TakePlayer::TakePlayer(ClickEngine& output, QObject* parent)
    : QObject(parent), output_(output), answer_(this) {}

TakePlayer::~TakePlayer() {
    // The engine outlives this player, so its nodes must be taken off it here.
    stop();
}

void TakePlayer::play(const std::vector<Track>& tracks, HostTime at) {
    stop();
    const std::uint64_t generation = ++generation_;
    SystemAudioFileOpener opener;
    std::optional<std::exception_ptr> firstError;
    struct Kept {
        std::unique_ptr<AudioFileReader> file;
        SampleFrames start;
        double gain;
    };
    std::vector<Kept> kept;
    for (const auto& track : tracks) {
        std::unique_ptr<AudioFileReader> file;
        try {
            file = AudioFileOpening::open(track.url, opener);
        } catch (...) {
            // One bad file doesn't silence the others; its error counts only if no track is left.
            if (!firstError) firstError = std::current_exception();
            continue;
        }
        // Counted in the file's own sample rate, fractions dropped: 1.5 s at 44100 Hz is frame
        // 66150.
        const auto start = SampleFrames(
            static_cast<std::int64_t>(std::max(track.startAt.value(), 0.0) * file->sampleRate()));
        // A start at or past the end leaves nothing to play; such a track is skipped without an
        // error.
        if (start.value() >= file->length().value()) continue;
        kept.push_back(Kept{std::move(file), start, track.gain});
    }
    if (kept.empty()) {
        if (firstError) std::rethrow_exception(*firstError);
        return;
    }
    for (auto& track : kept) {
        auto node = std::make_shared<AudioPlayerNode>(output_.engine().sampleRate());
        node->setVolume(static_cast<float>(track.gain));
        // Worked out before the file is moved into the node on the next line.
        const auto count = SampleFrames(track.file->length().value() - track.start.value());
        node->scheduleSegment(std::move(track.file), track.start, count,
                              [this, answer = answer_, generation] {
                                  answer.post([this, generation] { trackEnded(generation); });
                              });
        output_.engine().connect(node);
        ++unfinished_;
        players_.push_back(std::move(node));
    }
    output_.isPlayingTakes = true;
    output_.startEngine();
    for (const auto& node : players_)
        node->play(at);
}

void TakePlayer::trackEnded(std::uint64_t generation) {
    // A first play runs as generation 2 and its stop makes it 3, so an ending still on its way
    // with 2 is dropped and can't count against newer tracks.
    if (generation != generation_ || unfinished_ == 0) return;
    if (--unfinished_ == 0) stop();
}

void TakePlayer::stop() {
    // Raised first, so endings set off by stopping the nodes below are already out of date.
    ++generation_;
    for (const auto& node : players_) {
        node->stop();
        output_.engine().disconnect(*node);
    }
    players_.clear();
    unfinished_ = 0;
    output_.engine().releaseHandedBack();
    output_.isPlayingTakes = false;
    // The engine is shared: a click that is running keeps it going.
    if (!output_.isRunning) output_.pauseEngine();
}

}  // namespace cadrillo
