#pragma once

// Playing parts on the click transport: one part from its cursor, a song's unmuted parts,
// a tab, or a song's click part in place of the click while a take is recorded. A start
// joins a playing click at its next bar line; a silent click restarts at the start. Where
// a playing part or tab is, is worked out from the transport on demand. A start whose
// sounds are not in yet waits for them with nothing moving, shown as loading; the same
// press again calls it off, as do a stop, another start and leaving its page. A companion
// of the parts model.

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/parts/InstrumentEngine.h"
#include "app/parts/PartsModel.h"
#include "core/model/ControllerEvent.h"
#include "core/model/InstrumentPart.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/PartNote.h"
#include "core/model/Tempo.h"
#include "core/model/UUID.h"

namespace cadrillo {

struct SongNode;

class PartsPlayer {
  public:
    using Entry = InstrumentEngine::Entry;

    // A play of one part, and of several.
    static constexpr std::string_view partFailurePrefix = "The part couldn't play: ";
    static constexpr std::string_view playFailurePrefix = "The parts couldn't play: ";
    static constexpr std::string_view clickFailurePrefix = "The beat couldn't play as the click: ";
    static constexpr std::string_view tabFailurePrefix = "The tab couldn't play: ";
    static constexpr std::string_view soundFailurePrefix = "The sound couldn't change: ";
    // How long a previewed key sounds.
    static constexpr double previewSeconds = 0.25;

    explicit PartsPlayer(PartsModel& parts) : parts_(parts) {}

    // The song's parts that sound (or the one part, muted or not), without `leaveOut`.
    std::vector<Entry> playbackSchedule(const SongNode& song, std::optional<UUID> partID,
                                        std::optional<UUID> leaveOut = std::nullopt);
    // Plays once the parts' sounds are in; the same press while they load calls it off.
    void playPart(const SongNode& song, std::optional<UUID> partID);
    // Stops what plays, and drops a start that waits for its sounds.
    void stop();
    // Drops the start that waits for its sounds (any, or only `which`), leaving what plays
    // playing: its press again, or its page left.
    void callOff(std::optional<PartsModel::Playing> which = std::nullopt);
    // What waits for its sounds to play (announced with playingChanged).
    std::optional<PartsModel::Playing> loading() const;
    // Asks for the sounds of the song's parts (or of the one part) ahead of a play.
    void prefetch(const SongNode& song, std::optional<UUID> partID = std::nullopt);
    // Calls `then` once the entries' sounds are in (at once when they are) or with the
    // first failed load; not at all when a stop or another start comes first. Meanwhile
    // `waiting` shows as loading. Throws nothing: a missing sounds folder is a failure.
    void whenSoundsIn(const std::vector<Entry>& entries, std::optional<PartsModel::Playing> waiting,
                      std::function<void(std::exception_ptr)> then);
    // Whether the start given that number by whenSoundsIn still waits.
    bool isWaiting(std::uint64_t start) const { return waiting_ && waiting_->start == start; }
    // The number whenSoundsIn gives the next start.
    std::uint64_t nextStart() const { return starts_ + 1; }
    // The playing song or part takes the song's changed sounds at its next bar line, once
    // they are in, without the beat moving; a start that waits takes them too.
    void switchSounds(const SongNode& song);
    // In quarter notes from the part's start; none unless it plays and has begun.
    std::optional<QuarterNotes> playPosition(const InstrumentPart& part,
                                             const SongNode& song) const;
    void returnToStart(const UUID& partID, const SongNode& song);
    // What plays in the song starts again with its changed parts: as the snapshot has
    // them, or as given (a record just written, before the library is read again).
    void restartPlayback(const UUID& songID);
    void restartPlayback(const SongNode& song);
    // The playing part or song takes the part's new notes in place.
    void refreshPlayback(const InstrumentPart& part, const SongNode& song);
    void refreshPlayback(const UUID& partID, const UUID& songID);
    void matchClickToSong(const SongNode& song);
    bool playBeatAsClick(const InstrumentPart& part, const SongNode& song, QuarterNotes origin);
    // True when the part's sounds are in, to play as a take's click; otherwise false, and
    // `then` follows once they are in (true) or failed to load (false, which is said).
    bool clickPartReady(const InstrumentPart& part, std::function<void(bool)> then);

    void playTab(const UUID& tabID, InstrumentPreset preset, const std::vector<PartNote>& notes,
                 const std::vector<ControllerEvent>& controllers, const SongNode& song,
                 std::optional<MeterBPM> tempo, bool countIn, QuarterNotes loopLength,
                 QuarterNotes start);
    void updateTabSchedule(const UUID& tabID, InstrumentPreset preset,
                           const std::vector<PartNote>& notes,
                           const std::vector<ControllerEvent>& controllers,
                           QuarterNotes loopLength);
    std::optional<QuarterNotes> tabPlayPosition(const UUID& tabID, QuarterNotes loopLength) const;

    // The click engine's device would not open: what plays or records here stops, and
    // says why.
    void deviceFailed(const QString& reason);

    // Sounds the key on the keyboard's sampler and lets it go after previewSeconds.
    void preview(std::uint8_t pitch, const InstrumentPart& part);

    // The transport's position, as the click's render thread last published it.
    QuarterNotes transport() const;
    // Beats × 4 ÷ unit of the meter; 4 for one that is not valid.
    static QuarterNotes barLength(const TimeSignature& meter);
    static QuarterNotes partLength(const InstrumentPart& part, const SongNode& song);
    // The song's tempo in quarters a minute, 120 beats when it has none.
    static QuarterTempo quarterTempo(const SongNode& song);

    // What plays; set here and, for a recording, by the recording.
    const std::optional<PartsModel::Playing>& playing() const { return playing_; }
    // Whether it changed, which was then announced.
    bool setPlaying(std::optional<PartsModel::Playing> playing);
    // Where the schedule's start is on the transport.
    QuarterNotes origin() const { return origin_; }
    void setOrigin(QuarterNotes origin) { origin_ = origin; }
    // A beat part plays as the song's click.
    bool playsAsClick() const { return playingAsClick_; }

  private:
    struct Waiting {
        std::uint64_t start = 0;
        std::optional<PartsModel::Playing> playing;
    };

    // When the song's part or parts play: the part, or none for the whole song.
    std::optional<std::optional<UUID>> playedIn(const SongNode& song) const;
    // playPart without the check for the same press.
    void requestPart(const SongNode& song, std::optional<UUID> partID);
    void startPart(const SongNode& song, std::optional<UUID> partID, std::vector<Entry> schedule);
    void startTab(const UUID& tabID, InstrumentPreset preset, const std::vector<PartNote>& notes,
                  const std::vector<ControllerEvent>& controllers, const SongNode& song,
                  std::optional<MeterBPM> tempo, bool countIn, QuarterNotes loopLength,
                  QuarterNotes start);
    // The sounds are in: the transport started (or joined) at `start` and the schedule
    // handed over from the origin that places `start` on the transport; a still transport
    // starts only after the hand-over. Throws the click's or the engine's error.
    void start(const std::vector<Entry>& schedule, QuarterNotes start, QuarterNotes songBar,
               PartsModel::Playing playing);
    void setWaiting(std::optional<Waiting> waiting);
    void failed(std::string_view prefix, std::exception_ptr error);

    PartsModel& parts_;
    std::optional<PartsModel::Playing> playing_;
    QuarterNotes origin_{0};
    bool playingAsClick_ = false;
    // How many parts the play holds, for its failure's words.
    std::size_t playingParts_ = 0;
    bool clickStartedForCountIn_ = false;
    std::optional<Waiting> waiting_;
    // Starts asked for so far; a stop counts as one, so what waited is dropped.
    std::uint64_t starts_ = 0;
};

}  // namespace cadrillo
