#include "platform/audio/FilePlayer.h"

#include "core/analysis/AudioFileOpening.h"
#include "core/render/HostClock.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo {

namespace {

// Room for the first cycle to be rendered, so the file's first frame is heard.
constexpr Seconds startDelay{0.05};

}  // namespace

FilePlayer::FilePlayer(std::shared_ptr<AudioEngine> engine) : engine_(std::move(engine)) {}

FilePlayer::~FilePlayer() {
    stop();
}

void FilePlayer::play(const std::filesystem::path& file) {
    stop();
    SystemAudioFileOpener opener;
    auto reader = AudioFileOpening::open(file, opener);
    const SampleFrames length = reader->length();
    auto node = std::make_shared<AudioPlayerNode>(engine_->sampleRate());
    auto ended = std::make_shared<std::atomic<bool>>(false);
    node->scheduleSegment(std::move(reader), SampleFrames(0), length,
                          [ended] { ended->store(true); });
    engine_->connect(node);
    const bool starting = !engine_->isRunning();
    // A starting stream renders ahead of the clock at once: the file counts from its first
    // cycle, or else its beginning would fall among frames already rendered.
    if (starting) node->playAfterFirstCycle(startDelay);
    if (starting) engine_->startInBackground();
    if (!starting)
        node->play(HostTime(engine_->earliestStart(HostClock::now()).value() +
                            toHostTime(startDelay).value()));
    node_ = std::move(node);
    ended_ = std::move(ended);
}

void FilePlayer::stop() {
    if (!node_) return;
    node_->stop();
    engine_->disconnect(*node_);
    node_.reset();
    ended_.reset();
    engine_->pause();
    engine_->releaseHandedBack();
}

bool FilePlayer::failed() const {
    if (!node_ || !engine_->isRunning()) return false;
    // A start whose stream never played tells no delay.
    const auto told = engine_->outputLatencyOnceKnown();
    return told.wait_for(std::chrono::seconds(0)) == std::future_status::ready && !told.get();
}

bool FilePlayer::isPlaying() const {
    if (!node_ || failed()) return false;
    if (!ended_->load()) return true;
    // The stream renders ahead of the device, and stopping lets the device go with what it
    // still holds: the file ends when its last frame is heard.
    const auto until = node_->playedBackUntil();
    if (!until) return false;
    // Until the stream has told its delay, what it played may be unheard yet.
    const auto latency = engine_->outputLatency();
    if (!latency) return true;
    const auto heard = until->value() + toHostTime(*latency).value();
    return HostClock::now().value() < heard;
}

}  // namespace cadrillo
