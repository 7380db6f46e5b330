#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/Take.h"
#include "core/model/UUID.h"
#include "platform/audio/RecordingNote.h"
#include "platform/audio/TakeRecorder.h"

namespace cadrillo {

class AppModel;
struct LibraryModels;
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

    // The recordings in progress and those a crash left go in the application data's
    // "Cadrillwork/Recording".
    TakesModel(LibraryModels& models, MetronomeModel& metronome, NowPlayingModel& nowPlaying,
               QObject* parent = nullptr);
    ~TakesModel() override;

    MetronomeModel& metronome() const { return metronome_; }
    NowPlayingModel& nowPlaying() const { return nowPlaying_; }
    TakeRecorder& recorder() { return recorder_; }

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

    // Puts a finished recording where its note says: a new take of its song, or the Inbox
    // for an idea or a song that is gone; then removes the note. A failure is reported and
    // keeps the note, so the next recovery files it again.
    void fileRecording(const RecordingNote& note, const std::filesystem::path& file);
    // Files the recordings an interrupted run left (every note in the Recording folder but
    // the one being recorded), one at a time, converting a CAF to AAC off the main thread
    // first. Does nothing while a take is recorded. `recoveryFinished` follows.
    void recoverUnfinishedRecordings();

  signals:
    void phaseChanged();
    void errorMessageChanged();
    void recoveryFinished();

  private:
    struct Recovery;
    void recoverNext(std::shared_ptr<Recovery> recovery);

    AppModel& model_;
    SongRecords& records_;
    MetronomeModel& metronome_;
    NowPlayingModel& nowPlaying_;
    Phase phase_ = Phase::idle;
    std::optional<QString> errorMessage_;
    TakeRecorder recorder_;
    bool recovering_ = false;
    bool recoverAgain_ = false;
};

}  // namespace cadrillo
