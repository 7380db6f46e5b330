#pragma once

// Sounds earlier takes as layers on the click engine while a take is recorded: every
// track starts at one host time, all stop at once, and the player stops itself once the
// last has played out. Main thread only.

#include <QObject>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/base/BackgroundTask.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

class AudioPlayerNode;
class ClickEngine;

class TakePlayer : public QObject {
    Q_OBJECT

  public:
    struct Track {
        std::filesystem::path url;
        Seconds startAt{0};  // position in the file; negative counts as 0
        double gain = 1;
    };

    explicit TakePlayer(ClickEngine& output, QObject* parent = nullptr);
    ~TakePlayer() override;

    // Replaces what plays. Throws the first file's open error when no track can play at
    // all, or the click engine's start error.
    void play(const std::vector<Track>& tracks, HostTime at);
    void stop();

    std::size_t playerCount() const { return players_.size(); }
    int unfinished() const { return unfinished_; }

  private:
    void trackEnded(std::uint64_t generation);

    ClickEngine& output_;
    std::vector<std::shared_ptr<AudioPlayerNode>> players_;
    std::uint64_t generation_ = 0;
    int unfinished_ = 0;
    // Hands completions from reader threads to the main thread while this player lives.
    MainThreadAnswer answer_;
};

}  // namespace cadrillo
