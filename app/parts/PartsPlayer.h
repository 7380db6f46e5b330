#pragma once

// Playing parts on the click transport: one part from its cursor, a song's unmuted parts,
// a tab, or a song's click part in place of the click while a take is recorded. A start
// joins a playing click at its next bar line; a silent click restarts at the start. Where
// a playing part or tab is, is worked out from the transport on demand. A companion of the
// parts model.

#include <QString>

#include <cstdint>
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

    static constexpr std::string_view playFailurePrefix = "The parts couldn't play: ";
    static constexpr std::string_view clickFailurePrefix = "The beat couldn't play as the click: ";
    static constexpr std::string_view tabFailurePrefix = "The tab couldn't play: ";
    // How long a previewed key sounds.
    static constexpr double previewSeconds = 0.25;

    explicit PartsPlayer(PartsModel& parts) : parts_(parts) {}

    // The song's parts that sound (or the one part, muted or not), without `leaveOut`.
    std::vector<Entry> playbackSchedule(const SongNode& song, std::optional<UUID> partID,
                                        std::optional<UUID> leaveOut = std::nullopt);
    void playPart(const SongNode& song, std::optional<UUID> partID);
    void stop();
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

    void playTab(const UUID& tabID, InstrumentPreset preset, const std::vector<PartNote>& notes,
                 const std::vector<ControllerEvent>& controllers, const SongNode& song,
                 std::optional<MeterBPM> tempo, bool countIn, QuarterNotes loopLength,
                 QuarterNotes start);
    void updateTabSchedule(const UUID& tabID, InstrumentPreset preset,
                           const std::vector<PartNote>& notes,
                           const std::vector<ControllerEvent>& controllers,
                           QuarterNotes loopLength);
    std::optional<QuarterNotes> tabPlayPosition(const UUID& tabID, QuarterNotes loopLength) const;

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
    // Once the schedule's sounds are loaded, the transport started (or joined) at `start` and
    // the schedule handed over from the origin that places `start` on the transport; a still
    // transport starts only after the hand-over. Throws the click's or the engine's error,
    // a failed load before the transport moves.
    void start(const std::vector<Entry>& schedule, QuarterNotes start, QuarterNotes songBar,
               PartsModel::Playing playing);

    PartsModel& parts_;
    std::optional<PartsModel::Playing> playing_;
    QuarterNotes origin_{0};
    bool playingAsClick_ = false;
    bool clickStartedForCountIn_ = false;
};

}  // namespace cadrillo
