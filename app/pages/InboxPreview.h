#pragma once

// Plays one file of the Inbox at a time, outside the song player, so an idea can be heard
// before it is filed. A file not here yet is asked of the cloud sync and waited for; the
// preview ends by itself when the file has played. Failures reach the caller's message
// function as a sentence. Main thread only; its waits run on the model's app clock.

#include <QObject>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/base/AppClock.h"

namespace cadrillo {

class AppModel;
class AudioEngine;
class FilePlayer;
class SongPlayer;
class UserDefaults;

class InboxPreview : public QObject {
    Q_OBJECT

  public:
    using Message = std::function<void(const QString&)>;
    static constexpr std::chrono::milliseconds pollInterval{250};
    static constexpr std::chrono::seconds downloadPatience{120};

    // On an engine of its own that follows the chosen playback output.
    InboxPreview(AppModel& model, const UserDefaults& defaults, QObject* parent = nullptr);
    // On the engine given (tests).
    InboxPreview(AppModel& model, std::shared_ptr<AudioEngine> engine, QObject* parent = nullptr);
    ~InboxPreview() override;

    const std::optional<std::filesystem::path>& playing() const { return playing_; }
    bool downloading() const { return downloading_; }

    // Previews `url`, or stops when it is the one playing. A playing song player is paused.
    void toggle(const std::filesystem::path& url, SongPlayer& nowPlaying, Message onMessage);
    // Ends the current preview, if any, silently.
    void stop();

    // On Linux a file is here or not: a recording kept only on the service, or a
    // placeholder for it, is not downloaded.
    static bool isDownloaded(const std::filesystem::path& url);

  signals:
    void playingChanged();
    void downloadingChanged();

  private:
    void setPlaying(std::optional<std::filesystem::path> url);
    void setDownloading(bool on);
    void requestDownload(const std::filesystem::path& url);
    void watch(std::uint64_t generation, AppClock::Duration start, Message onMessage);
    bool startPlayer(const Message& onMessage);

    AppModel& model_;
    std::shared_ptr<AudioEngine> engine_;
    std::unique_ptr<FilePlayer> player_;
    bool playerStarted_ = false;
    std::optional<std::filesystem::path> playing_;
    bool downloading_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<AppClock::Timer> timer_;
};

}  // namespace cadrillo
