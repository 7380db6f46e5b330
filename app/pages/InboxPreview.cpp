#include "app/pages/InboxPreview.h"

#include <QPointer>

#include "app/audio/OutputFollow.h"
#include "app/audio/SongPlayer.h"
#include "app/library/AppModel.h"
#include "app/sync/AppSyncController.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/FilePlayer.h"

namespace cadrillo {

namespace {

QString nameOf(const std::filesystem::path& url) {
    return QString::fromStdString(url.stem().string());
}

QString notPlayed(const std::filesystem::path& url) {
    return QStringLiteral("“") + nameOf(url) + QStringLiteral("” couldn't be played.");
}

}  // namespace

InboxPreview::InboxPreview(AppModel& model, const UserDefaults& defaults, QObject* parent)
    : InboxPreview(model, std::make_shared<AudioEngine>(), parent) {
    OutputFollow::follow(engine_, defaults, this);
}

InboxPreview::InboxPreview(AppModel& model, std::shared_ptr<AudioEngine> engine, QObject* parent)
    : QObject(parent), model_(model), engine_(std::move(engine)) {}

InboxPreview::~InboxPreview() {
    if (timer_) timer_->cancel();
    player_.reset();
}

bool InboxPreview::isDownloaded(const std::filesystem::path& url) {
    std::error_code error;
    return std::filesystem::exists(url, error);
}

void InboxPreview::toggle(const std::filesystem::path& url, SongPlayer& nowPlaying,
                          Message onMessage) {
    if (playing_ == url) {
        stop();
        return;
    }
    stop();
    if (nowPlaying.isPlaying()) nowPlaying.pause();
    setPlaying(url);
    setDownloading(!isDownloaded(url));
    if (downloading_) requestDownload(url);
    const std::uint64_t generation = ++generation_;
    watch(generation, model_.clock()->now(), std::move(onMessage));
}

void InboxPreview::stop() {
    ++generation_;
    if (timer_) timer_->cancel();
    timer_.reset();
    player_.reset();
    playerStarted_ = false;
    setPlaying(std::nullopt);
    setDownloading(false);
}

void InboxPreview::requestDownload(const std::filesystem::path& url) {
    AppSyncController* controller = AppSyncController::current();
    if (!controller || !controller->sync() || !model_.library()) return;
    // The controller fetches on its own pool; its failure is dropped, the wait gives up.
    if (const auto path = model_.library()->relativePath(url))
        controller->fetchRecording(controller->sync(), *path);
}

// One pass of the watch: the first runs at once, the next ones every pollInterval while
// the same preview lasts.
void InboxPreview::watch(std::uint64_t generation, AppClock::Duration start, Message onMessage) {
    if (generation != generation_ || !playing_) return;
    const auto url = *playing_;
    if (downloading_) {
        if (isDownloaded(url)) {
            setDownloading(false);
            if (!startPlayer(onMessage)) return;
        } else if (model_.clock()->now() - start > downloadPatience) {
            stop();
            onMessage(QStringLiteral("“") + nameOf(url) +
                      QStringLiteral("” hasn't downloaded yet. Try again in a moment."));
            return;
        }
    } else if (!playerStarted_) {
        if (!startPlayer(onMessage)) return;
    } else if (player_->failed()) {
        const auto url = *playing_;
        stop();
        onMessage(notPlayed(url));
        return;
    } else if (!player_->isPlaying()) {
        stop();
        return;
    }
    QPointer<InboxPreview> self(this);
    timer_ = model_.clock()->singleShot(
        pollInterval, this, [self, generation, start, onMessage = std::move(onMessage)] {
            if (self) self->watch(generation, start, onMessage);
        });
}

bool InboxPreview::startPlayer(const Message& onMessage) {
    const auto url = *playing_;
    try {
        auto player = std::make_unique<FilePlayer>(engine_);
        player->play(url);
        player_ = std::move(player);
        playerStarted_ = true;
        return true;
    } catch (const std::exception&) {
        // The reason stays ours: the user only needs to know this file won't play.
        stop();
        onMessage(notPlayed(url));
        return false;
    }
}

void InboxPreview::setPlaying(std::optional<std::filesystem::path> url) {
    if (playing_ == url) return;
    playing_ = std::move(url);
    emit playingChanged();
}

void InboxPreview::setDownloading(bool on) {
    if (downloading_ == on) return;
    downloading_ = on;
    emit downloadingChanged();
}

}  // namespace cadrillo
