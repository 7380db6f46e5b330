#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/model/Take.h"
#include "core/model/UUID.h"

namespace cadrillo {

class SongRecords;
class MetronomeModel;
class NowPlayingModel;
class PartsModel;
class StemSplitModel;
struct SongNode;

// The takes of the songs while the application runs: recording with count-in and click,
// playing earlier takes, and their analyses. Made on first use and kept for the life of
// the process.
class TakesModel : public QObject {
    Q_OBJECT

  public:
    enum class Phase { idle, countingIn, recording, saving };

    static constexpr std::string_view noSongMessage = "Open a song to record into it.";
    static constexpr std::string_view startFailurePrefix = "Recording couldn't start: ";

    TakesModel(SongRecords& records, MetronomeModel& metronome, NowPlayingModel& nowPlaying,
               QObject* parent = nullptr);

    MetronomeModel& metronome() const { return metronome_; }
    NowPlayingModel& nowPlaying() const { return nowPlaying_; }

    Phase phase() const { return phase_; }
    void setPhase(Phase phase);
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);

    // Links set by the application once both ends exist; they never keep the other
    // model alive.
    QPointer<StemSplitModel> stems;
    QPointer<PartsModel> parts;
    // Called when a take's bar one moved, with the take, its song and the shift.
    std::function<void(const Take&, const SongNode&, std::int64_t)> onBarOneMoved;

    // Stops a recording that counts in or runs, does nothing while one is saved, refuses
    // without a song, else starts recording into the song with the takes as layers.
    void toggleRecording(std::optional<UUID> songID, const std::vector<Take>& layers);

    // Makes the take the song's current take in "song.json", or clears it for none, and
    // reloads. A song that follows its takes keeps following (its switch is stored on).
    // Failures go to the library controller's error.
    void makeCurrent(const std::optional<Take>& take, const SongNode& song);

  signals:
    void phaseChanged();
    void errorMessageChanged();

  private:
    SongRecords& records_;
    MetronomeModel& metronome_;
    NowPlayingModel& nowPlaying_;
    Phase phase_ = Phase::idle;
    std::optional<QString> errorMessage_;
};

}  // namespace cadrillo
