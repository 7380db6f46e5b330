#pragma once

// Following takes: the one follow job at a time that places the song's chords and lyric
// lines on a take, the song's lyrics and chord shapes it reads, the chord sheet written
// from its result, lining up the chords of the song's chords take, splitting a whole take
// into stems first; companions read the inputs and follow current takes automatically,
// TakeFollowChords holds the steps that need no application. Made beside the takes model
// as its child, it hears from it when a take is made current and when it closes; on the
// main thread, the slow steps run on the pool.

#include <QFuture>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/AppClock.h"
#include "app/follow/TakeAutoFollow.h"
#include "app/follow/TakeFollowChords.h"
#include "app/follow/TakeFollowInputs.h"
#include "core/analysis/NoteFrames.h"
#include "core/follow/BeatGrid.h"
#include "core/follow/ChordCandidate.h"
#include "core/follow/FollowSources.h"
#include "core/follow/HeardWord.h"
#include "core/follow/TakeAlign.h"
#include "core/library/SongNode.h"
#include "core/model/ChordSpan.h"
#include "core/model/LyricLineTiming.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"
#include "core/theory/ChordShapesDocument.h"

namespace cadrillo {

class AppModel;
class LibraryTakes;
class LibraryTexts;
struct LibraryModels;
class SongRecords;
class TakesModel;

class TakeFollowing : public QObject {
    Q_OBJECT

  public:
    // The follow that runs; views show the stage, then the take's title in quotes.
    struct FollowJob {
        UUID songID;
        UUID takeID;
        std::string title;
        std::string stage;
        friend bool operator==(const FollowJob&, const FollowJob&) = default;
    };
    // The notice the last follow left for a song's Takes card.
    struct FollowMessage {
        UUID songID;
        QString text;
        friend bool operator==(const FollowMessage&, const FollowMessage&) = default;
    };
    static constexpr std::string_view listeningStage = "Listening to";
    static constexpr std::string_view downloadingStage = "Downloading the speech model for";
    static constexpr std::string_view liningUpStage = "Lining up the chords of";
    static constexpr std::string_view splittingStage = "Splitting before following";
    static constexpr std::string_view pickTakeMessage = "Pick a current take to follow.";
    static constexpr std::string_view onlyChordsEnding = ", so only the chords were placed.";
    static constexpr std::string_view wholeTakeEnding = " Followed the whole take instead.";
    static constexpr AppClock::Duration waitPoll = std::chrono::milliseconds(200);
    static constexpr AppClock::Duration splitPoll = std::chrono::milliseconds(300);
    // A child of the takes model, so it goes with it.
    TakeFollowing(LibraryModels& models, TakesModel& takes);
    ~TakeFollowing() override;
    // The following made beside the takes model.
    static TakeFollowing& of(const TakesModel& takes);

    const std::optional<FollowJob>& followJob() const { return followJob_; }
    bool isFollowBusy() const { return followJob_.has_value(); }
    const std::optional<FollowMessage>& followMessage() const { return followMessage_; }
    // The notice's OK button clears it.
    void setFollowMessage(std::optional<FollowMessage> message);
    // Stops the running follow (or the split before it) at its next check.
    void cancelFollow();
    bool hasFollowTask() const { return task_ != nullptr; }
    // Starts following the take unless a follow runs; with `splitFirst` a whole take
    // without stems is split into stems first.
    void follow(const Take& take, const SongNode& song, bool splitFirst);
    // The song's follow switch: stored, then the current take is followed (switching on)
    // or the song's running follow stopped (switching off).
    void setFollow(bool on, const SongNode& song);
    // Makes the take (or none: the take's own stems) the song's chords take and follows
    // the current take again.
    void startFollow(const std::optional<Take>& chordsTake, const SongNode& song);
    // Called once the current take changed to `take`, with whether the song followed
    // before: a take never followed is followed now.
    void followNewCurrent(const Take& take, const UUID& songID, bool wasFollowing);
    // "Clear Lyrics & Chords": the take is never followed automatically again this run.
    void clearFollowed(const Take& take, const SongNode& song);
    // The chord spans found on the chords take, moved onto the followed take: by the
    // measured offset when the two recordings line up, else beat by beat.
    QFuture<std::vector<ChordSpan>> lineUpChords(const std::vector<ChordSpan>& spans,
                                                 const Take& chordsTake, const Take& take,
                                                 const Take& chordsSource, const SongNode& song);
    // The frames of the take's chord source with the bass stem's overtones taken off.
    QFuture<NoteFrames> noteFrames(const Take& take, const SongNode& song,
                                   const ChordShapesDocument& shapes);
    // Handed to the word listener, which calls it before it downloads a speech model.
    void noteSpeechModelDownload();

    // The slow steps, which tests may replace. Each runs off the main thread and throws
    // Cancelled once its stop token is set.
    struct Steps {
        // Chord spans heard in the chords audio (with the bass stem's audio beside a chord
        // stem, or under the whole take for the slash bass alone).
        std::function<std::vector<ChordSpan>(
            const std::filesystem::path& chords, const std::optional<std::filesystem::path>& bass,
            const std::optional<std::filesystem::path>& slashBass,
            const std::vector<ChordCandidate>& candidates, const std::optional<BeatGrid>& hint,
            std::stop_token stop)>
            recognise;
        // Words heard in the audio, the lyric lines given to the recogniser.
        std::function<std::vector<HeardWord>(
            const std::filesystem::path& words, const std::vector<std::string>& lyricLines,
            const std::function<void()>& downloadNotice, std::stop_token stop)>
            listen;
        std::function<std::optional<TakeAlign::Alignment>(const std::filesystem::path& first,
                                                          const std::filesystem::path& second)>
            measureOffset;
    };
    Steps steps;

    // What following asks of the stem split job, which lives above following; set by
    // the application once both models exist. Unset, no take is split first.
    struct Splitter {
        std::function<bool()> available;  // the split model is still there
        std::function<bool()> running;    // a split job exists
        // Starts splitting the take into the stems split by default.
        std::function<void(const Take&, const SongNode&)> start;
        // The last split's failure text, or none; both clear it.
        std::function<std::optional<QString>()> takeError;
        std::function<void()> clearError;
        std::function<void()> cancel;  // stops the running split
    };
    Splitter splitter;

    // ---- Companions: the song's inputs and chord sheet, automatic following ----
    TakeFollowInputs& inputs() const { return *inputs_; }
    TakeAutoFollow& autoFollowing() const { return *auto_; }

  signals:
    void followJobChanged();
    void followMessageChanged();

  private:
    struct Run;
    struct Request;

    void setFollowJob(std::optional<FollowJob> job);
    void setStage(std::string_view stage);
    void splitThenFollow(const Take& take, const SongNode& song);
    void waitForSplitter(std::shared_ptr<Run> run, Take take, SongNode song, bool started);
    void endSplit(std::shared_ptr<Run> run, UUID takeID, UUID songID);
    void waitThenFollow(UUID songID, std::optional<UUID> takeID);
    void recognised(std::shared_ptr<Request> request, std::vector<ChordSpan> spans);
    void heard(std::shared_ptr<Request> request);
    void store(std::shared_ptr<Request> request);
    void finish(const std::shared_ptr<Run>& run);
    void autoFollowTick();
    std::optional<Take> takeInSnapshot(const UUID& songID, const UUID& takeID,
                                       const SongNode** song = nullptr) const;

    AppModel& model_;
    SongRecords& records_;
    LibraryTexts& texts_;
    LibraryTakes& libraryTakes_;
    TakesModel& takes_;
    std::optional<FollowJob> followJob_;
    std::optional<FollowMessage> followMessage_;
    std::shared_ptr<Run> task_;
    std::unique_ptr<TakeFollowInputs> inputs_;
    std::unique_ptr<TakeAutoFollow> auto_;
};

}  // namespace cadrillo
