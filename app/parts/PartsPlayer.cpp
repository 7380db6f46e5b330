#include "app/parts/PartsPlayer.h"

#include <cmath>

#include "app/library/AppModel.h"
#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartRecording.h"
#include "app/parts/PartScores.h"
#include "core/library/SongNode.h"
#include "core/render/ChordStaging.h"

namespace cadrillo {

namespace {

QString described(std::string_view prefix, const std::exception& error) {
    return QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())) +
           QString::fromStdString(error.what());
}

// A tab's chords are stacked notes as a part's are: softened the same way, or six strings
// struck together would sound six times as loud as one.
PartLoop tabLoop(const std::vector<PartNote>& notes,
                 const std::vector<ControllerEvent>& controllers, QuarterNotes loopLength,
                 const MetronomeSettings& playing) {
    return PartLoop(ChordStaging::stage(notes, inQuarterNotes(playing.bpm, playing.timeSignature)),
                    loopLength, controllers);
}

}  // namespace

QuarterNotes PartsPlayer::barLength(const TimeSignature& meter) {
    if (!meter.isValid()) return QuarterNotes(4);
    return QuarterNotes(static_cast<double>(meter.beats) * 4.0 / static_cast<double>(meter.unit));
}

QuarterNotes PartsPlayer::partLength(const InstrumentPart& part, const SongNode& song) {
    return barLength(song.meta.timeSignature) * static_cast<double>(part.bars);
}

QuarterTempo PartsPlayer::quarterTempo(const SongNode& song) {
    return inQuarterNotes(song.meta.bpm.value_or(MeterBPM(120)), song.meta.timeSignature);
}

QuarterNotes PartsPlayer::transport() const {
    return parts_.metronome().engine().signal()->quarter();
}

bool PartsPlayer::setPlaying(std::optional<PartsModel::Playing> playing) {
    if (playing == playing_) return false;
    playing_ = playing;
    emit parts_.playingChanged();
    return true;
}

std::vector<PartsPlayer::Entry> PartsPlayer::playbackSchedule(const SongNode& song,
                                                              std::optional<UUID> partID,
                                                              std::optional<UUID> leaveOut) {
    std::vector<Entry> schedule;
    for (const InstrumentPart& part : song.parts()) {
        if (partID ? part.id != *partID : part.muted) continue;
        if (leaveOut && part.id == *leaveOut) continue;
        const auto notes = parts_.notes(part, song);
        if (!notes) continue;
        std::vector<PartNote> sounding = parts_.scores().playbackNotes(part, song, notes);
        if (!isDrumKit(part.preset()))
            sounding = ChordStaging::stage(std::move(sounding), quarterTempo(song));
        schedule.push_back(Entry{
            part.id, part.preset(),
            PartLoop(std::move(sounding), partLength(part, song), parts_.controllers(part, song))});
    }
    return schedule;
}

void PartsPlayer::start(const std::vector<Entry>& schedule, QuarterNotes at, QuarterNotes songBar,
                        PartsModel::Playing playing) {
    MetronomeModel& metronome = parts_.metronome();
    InstrumentEngine& instruments = parts_.instruments();
    const std::optional<QuarterNotes> startAt =
        at > QuarterNotes(0) ? std::optional(at) : std::nullopt;
    // The sounds load before the transport moves: it would otherwise run on through the
    // load, and the schedule, handed over late, would begin where the transport got to.
    instruments.prepare(schedule);
    QuarterNotes origin(0);
    if (!metronome.isPlaying() && !metronome.partsPlaying()) {
        // A still transport finds the schedule waiting at its first cycle.
        instruments.setSchedule(schedule, startAt, origin);
        try {
            metronome.start(at);
        } catch (...) {
            instruments.allNotesOff();
            throw;
        }
    } else {
        const bool clickPlayed = metronome.isPlaying();
        metronome.start(at);
        if (clickPlayed) {
            const QuarterNotes clickBar = barLength(metronome.settings().timeSignature);
            // The bar holding the start begins at the click's next bar line.
            origin = clickBar * (std::floor(transport() / clickBar) + 1) -
                     songBar * std::floor(at / songBar);
        }
        instruments.setSchedule(schedule, startAt, origin);
    }
    origin_ = origin;
    setPlaying(playing);
}

void PartsPlayer::playPart(const SongNode& song, std::optional<UUID> partID) {
    matchClickToSong(song);
    QuarterNotes at(0);
    if (partID) {
        for (const InstrumentPart& part : song.parts()) {
            if (part.id != *partID) continue;
            const PartDocument* document = parts_.existingDocument(part.id);
            if (document && document->cursor < partLength(part, song)) at = document->cursor;
        }
    }
    try {
        start(playbackSchedule(song, partID), at, barLength(song.meta.timeSignature),
              partID ? PartsModel::Playing::part(*partID) : PartsModel::Playing::song(song.id()));
    } catch (const std::exception& error) {
        parts_.setErrorMessage(described(playFailurePrefix, error));
    }
}

void PartsPlayer::stop() {
    MetronomeModel& metronome = parts_.metronome();
    ClickRenderer& renderer = metronome.engine().renderer();
    if (playingAsClick_) {
        renderer.setQuietAfterDownbeat(false);
        playingAsClick_ = false;
    }
    parts_.instruments().allNotesOff();
    if (playing_ || parts_.recording().recordingPartID()) metronome.stopParts();
    if (clickStartedForCountIn_) {
        renderer.setQuietAfterDownbeat(false);
        metronome.stop();
        clickStartedForCountIn_ = false;
    }
    // A paused engine keeps its samplers and the part playback as they were cut off; the
    // next start would sound their tails and the notes sent ahead first, and reset them
    // over its own first notes.
    if (!metronome.engine().engineIsRunning()) parts_.instruments().silenceStopped();
    setPlaying(std::nullopt);
}

std::optional<QuarterNotes> PartsPlayer::playPosition(const InstrumentPart& part,
                                                      const SongNode& song) const {
    const auto& playing = playing_;
    const bool plays =
        playing && (*playing == PartsModel::Playing::part(part.id) ||
                    (*playing == PartsModel::Playing::song(song.id()) && !part.muted));
    const double length = partLength(part, song).value();
    if (!plays || !(length > 0)) return std::nullopt;
    const double p = (transport() - origin_).value();
    if (p < 0) return std::nullopt;
    return QuarterNotes(std::fmod(p, length));
}

void PartsPlayer::returnToStart(const UUID& partID, const SongNode& song) {
    InstrumentPart part;
    part.id = partID;
    parts_.settings().setCursor(part, 0);
    if (playing_ == PartsModel::Playing::part(partID)) playPart(song, partID);
}

void PartsPlayer::restartPlayback(const UUID& songID) {
    const SongNode* found = parts_.model().snapshot().song(songID);
    if (!found) return;
    restartPlayback(SongNode(*found));
}

void PartsPlayer::restartPlayback(const SongNode& song) {
    const UUID songID = song.id();
    const auto& playing = playing_;
    if (!playing) return;
    if (*playing == PartsModel::Playing::song(songID)) {
        playPart(song, std::nullopt);
    } else if (playing->kind == PartsModel::Playing::Kind::part) {
        const UUID partID = playing->id;
        for (const InstrumentPart& part : song.parts())
            if (part.id == partID) return playPart(song, partID);
    }
}

void PartsPlayer::refreshPlayback(const InstrumentPart& part, const SongNode& song) {
    if (parts_.recording().recordingPartID() || !playing_) return;
    std::vector<Entry> schedule;
    if (*playing_ == PartsModel::Playing::song(song.id()))
        schedule = playbackSchedule(song, std::nullopt);
    else if (*playing_ == PartsModel::Playing::part(part.id))
        schedule = playbackSchedule(song, part.id);
    else
        return;
    try {
        parts_.instruments().setSchedule(schedule, std::nullopt, origin_);
    } catch (const std::exception&) {
        // Playback goes on with the schedule it has.
    }
}

void PartsPlayer::refreshPlayback(const UUID& partID, const UUID& songID) {
    if (PartDocument* document = parts_.existingDocument(partID)) document->forgetFiles();
    // Held while playback takes the part: a load of the library replaces the shown one.
    const auto snapshot = parts_.model().sharedSnapshot();
    const SongNode* song = snapshot->song(songID);
    if (!song) return;
    InstrumentPart part;
    part.id = partID;
    refreshPlayback(part, *song);
}

void PartsPlayer::matchClickToSong(const SongNode& song) {
    MetronomeModel& metronome = parts_.metronome();
    if (metronome.isPlaying() || metronome.partsPlaying()) return;
    const MetronomeSettings& now = metronome.settings();
    const SongMeta& meta = song.meta;
    if (meta.bpm == now.bpm && meta.timeSignature == now.timeSignature &&
        meta.subdivision == now.subdivision && meta.accents == now.accents)
        return;
    metronome.setSettings(now.withSong(meta));
}

bool PartsPlayer::playBeatAsClick(const InstrumentPart& part, const SongNode& song,
                                  QuarterNotes origin) {
    const auto notes = parts_.notes(part, song);
    if (!notes || notes->empty()) return false;
    try {
        parts_.metronome().start(QuarterNotes(0));
        parts_.instruments().setSchedule(playbackSchedule(song, part.id), std::nullopt, origin);
    } catch (const std::exception& error) {
        parts_.setErrorMessage(described(clickFailurePrefix, error));
        return false;
    }
    origin_ = origin;
    playingAsClick_ = true;
    setPlaying(PartsModel::Playing::part(part.id));
    return true;
}

void PartsPlayer::playTab(const UUID& tabID, InstrumentPreset preset,
                          const std::vector<PartNote>& notes,
                          const std::vector<ControllerEvent>& controllers, const SongNode& song,
                          std::optional<MeterBPM> tempo, bool countIn, QuarterNotes loopLength,
                          QuarterNotes at) {
    matchClickToSong(song);
    MetronomeModel& metronome = parts_.metronome();
    const std::vector<Entry> schedule = {
        Entry{tabID, preset, tabLoop(notes, controllers, loopLength, metronome.settings())}};
    try {
        // Loaded before any count-in starts, which would otherwise count on through the load.
        parts_.instruments().prepare(schedule);
        if (!metronome.isPlaying()) {
            if (tempo && !metronome.partsPlaying()) {
                MetronomeSettings settings = metronome.settings();
                settings.bpm = *tempo;
                metronome.setSettings(settings);
            }
            if (!metronome.partsPlaying() && countIn) {
                metronome.startClick(1);
                metronome.engine().renderer().setQuietAfterDownbeat(true);
                metronome.start(QuarterNotes(0));
                const QuarterNotes origin = barLength(metronome.settings().timeSignature);
                parts_.instruments().setSchedule(schedule, std::nullopt, origin);
                origin_ = origin;
                clickStartedForCountIn_ = true;
                setPlaying(PartsModel::Playing::tab(tabID));
                return;
            }
        }
        start(schedule, at, barLength(song.meta.timeSignature), PartsModel::Playing::tab(tabID));
    } catch (const std::exception& error) {
        parts_.setErrorMessage(described(tabFailurePrefix, error));
    }
}

void PartsPlayer::updateTabSchedule(const UUID& tabID, InstrumentPreset preset,
                                    const std::vector<PartNote>& notes,
                                    const std::vector<ControllerEvent>& controllers,
                                    QuarterNotes loopLength) {
    if (playing_ != PartsModel::Playing::tab(tabID) || !(loopLength.value() > 0)) return;
    try {
        parts_.instruments().setSchedule(
            {Entry{tabID, preset,
                   tabLoop(notes, controllers, loopLength, parts_.metronome().settings())}},
            std::nullopt, origin_);
    } catch (const std::exception&) {
        // The tab goes on with the notes it has.
    }
}

std::optional<QuarterNotes> PartsPlayer::tabPlayPosition(const UUID& tabID,
                                                         QuarterNotes loopLength) const {
    if (playing_ != PartsModel::Playing::tab(tabID) || !(loopLength.value() > 0))
        return std::nullopt;
    const double p = (transport() - origin_).value();
    if (p < 0) return std::nullopt;
    return QuarterNotes(std::fmod(p, loopLength.value()));
}

void PartsPlayer::preview(std::uint8_t pitch, const InstrumentPart& part) {
    parts_.recording().keyDown(pitch, 100, part, false);
    const auto delay = std::chrono::duration_cast<AppClock::Duration>(
        std::chrono::duration<double>(previewSeconds));
    parts_.model().clock()->singleShot(
        delay, &parts_, [parts = &parts_, pitch] { parts->recording().keyUp(pitch); });
}

}  // namespace cadrillo
