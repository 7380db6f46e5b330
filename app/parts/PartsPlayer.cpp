/*
 * Builds schedules of looping notes from a song's parts or a tab, has the instrument engine load
 * their sounds, and runs them on the metronome's transport. A play goes from playPart or playTab,
 * through a wait if sounds are still loading, to start, which hands over the schedule and records
 * what plays. Positions and in-place note changes depend on origin_, the transport position of the
 * schedule's beginning, so it must match the schedule the engine holds. Waiting starts are
 * numbered, so a load that finishes after a stop or a newer start has no effect. Changes to what
 * plays or waits are announced through the parts model's playingChanged.
 */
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

// Exactly one part gets the singular wording; zero parts get the plural, like several. The
// returned view points at a static constant, so it stays valid after the call.
std::string_view playFailure(std::size_t parts) {
    return parts == 1 ? PartsPlayer::partFailurePrefix : PartsPlayer::playFailurePrefix;
}

// The size is passed explicitly because a string_view does not promise a terminating zero.
QString described(std::string_view prefix, const std::exception& error) {
    return QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())) +
           QString::fromStdString(error.what());
}

// The take goes on with the plain click in the beat's place, and says so.
QString clickFailed(const std::exception& error) {
    return described(PartsPlayer::clickFailurePrefix, error) +
           QStringLiteral(" The take has the plain click instead.");
}

// A tab's chords are stacked notes as a part's are: softened the same way, or six strings
// struck together would sound six times as loud as one.
PartLoop tabLoop(const std::vector<PartNote>& notes,
                 const std::vector<ControllerEvent>& controllers, QuarterNotes loopLength,
                 const MetronomeSettings& playing) {
    // The tempo and meter come from the metronome settings passed in, not from the song, since a
    // tab can sound at a tempo other than its song's.
    return PartLoop(ChordStaging::stage(notes, inQuarterNotes(playing.bpm, playing.timeSignature)),
                    loopLength, controllers);
}

}  // namespace

QuarterNotes PartsPlayer::barLength(const TimeSignature& meter) {
    if (!meter.isValid()) return QuarterNotes(4);
    return QuarterNotes(static_cast<double>(meter.beats) * 4.0 / static_cast<double>(meter.unit));
}

// Four bars of 6/8 are 4 * 3 = 12 quarters. A part with zero bars has length zero, which
// playPosition checks for before dividing.
QuarterNotes PartsPlayer::partLength(const InstrumentPart& part, const SongNode& song) {
    return barLength(song.meta.timeSignature) * static_cast<double>(part.bars);
}

// The stored tempo counts the meter's own beats, so it is converted together with the time
// signature rather than used as quarters directly.
QuarterTempo PartsPlayer::quarterTempo(const SongNode& song) {
    return inQuarterNotes(song.meta.bpm.value_or(MeterBPM(120)), song.meta.timeSignature);
}

QuarterNotes PartsPlayer::transport() const {
    return parts_.metronome().engine().signal()->quarter();
}

// Setting the same value again emits nothing, so a part that restarts while it already plays
// causes no second announcement. The value is stored before the signal, so listeners read the new
// state.
bool PartsPlayer::setPlaying(std::optional<PartsModel::Playing> playing) {
    if (playing == playing_) return false;
    playing_ = playing;
    emit parts_.playingChanged();
    return true;
}

// The muted flag matters only when no part is named: a part asked for by its id is scheduled even
// if it is muted. The result can be empty, for instance when every part is muted.
std::vector<PartsPlayer::Entry> PartsPlayer::playbackSchedule(const SongNode& song,
                                                              std::optional<UUID> partID,
                                                              std::optional<UUID> leaveOut) {
    std::vector<Entry> schedule;
    for (const InstrumentPart& part : song.parts()) {
        if (partID ? part.id != *partID : part.muted) continue;
        if (leaveOut && part.id == *leaveOut) continue;
        // A part whose notes can't be had is left out, and the others still play.
        const auto notes = parts_.notes(part, song);
        if (!notes) continue;
        std::vector<PartNote> sounding = parts_.scores().playbackNotes(part, song, notes);
        // Drum kits skip the staging that the other presets' stacked notes get, so their hits go
        // into the loop as playbackNotes gave them.
        if (!isDrumKit(part.preset()))
            sounding = ChordStaging::stage(std::move(sounding), quarterTempo(song));
        schedule.push_back(Entry{
            part.id, part.preset(),
            PartLoop(std::move(sounding), partLength(part, song), parts_.controllers(part, song))});
    }
    return schedule;
}

// Announces at most once, and only if the visible loading state or the mere presence of a wait
// changed. Replacing a wait with a newer one for the same play changes just its number and stays
// silent.
void PartsPlayer::setWaiting(std::optional<Waiting> waiting) {
    const auto before = loading();
    const bool was = waiting_.has_value();
    waiting_ = waiting;
    if (before != loading() || was != waiting_.has_value()) emit parts_.playingChanged();
}

// None can mean two things: nothing waits, or a sound switch waits that is deliberately not shown.
// Use waiting_ itself to tell them apart.
std::optional<PartsModel::Playing> PartsPlayer::loading() const {
    return waiting_ ? waiting_->playing : std::nullopt;
}

// The pointer must hold an exception, as rethrowing a null one is undefined; callers test it
// first.
void PartsPlayer::failed(std::string_view prefix, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        parts_.setErrorMessage(described(prefix, failure));
    }
}

// The outcome arrives in one of three ways: a throw from prepare is passed to `then` at once,
// sounds already in call `then` at once with null, and otherwise `then` runs from the load's
// callback. The waiting state is cleared before `then` in each case, so `then` can itself begin a
// new play or wait.
void PartsPlayer::whenSoundsIn(const std::vector<Entry>& entries,
                               std::optional<PartsModel::Playing> waiting,
                               std::function<void(std::exception_ptr)> then) {
    // The number is captured by the callback below. If start 5 is replaced by start 6, the load
    // for 5 finds waiting_ holding 6 and does nothing.
    const std::uint64_t start = ++starts_;
    bool ready = false;
    try {
        ready = parts_.instruments().prepare(entries, [this, start, then](std::exception_ptr e) {
            if (!isWaiting(start)) return;
            setWaiting(std::nullopt);
            then(e);
        });
    } catch (...) {
        setWaiting(std::nullopt);
        then(std::current_exception());
        return;
    }
    if (ready) {
        setWaiting(std::nullopt);
        then(nullptr);
    } else {
        // This replaces any earlier wait, which is how a newer start drops an older one.
        setWaiting(Waiting{start, waiting});
    }
}

// The set asks once for a preset that several parts share. Muted parts are included, unlike in a
// song's schedule.
void PartsPlayer::prefetch(const SongNode& song, std::optional<UUID> partID) {
    std::set<InstrumentPreset> presets;
    for (const InstrumentPart& part : song.parts())
        if (!partID || part.id == *partID) presets.insert(part.preset());
    parts_.instruments().prefetch(presets);
}

// The order of transport and schedule depends on whether the transport already runs. origin_ and
// playing_ are written last, so an error thrown on the way leaves them as they were.
void PartsPlayer::start(const std::vector<Entry>& schedule, QuarterNotes at, QuarterNotes songBar,
                        PartsModel::Playing playing) {
    MetronomeModel& metronome = parts_.metronome();
    InstrumentEngine& instruments = parts_.instruments();
    // A start from the very beginning is passed as none rather than as zero.
    const std::optional<QuarterNotes> startAt =
        at > QuarterNotes(0) ? std::optional(at) : std::nullopt;
    QuarterNotes origin(0);
    if (!metronome.isPlaying() && !metronome.partsPlaying()) {
        // A still transport finds the schedule waiting at its first cycle.
        instruments.setSchedule(schedule, startAt, origin);
        try {
            metronome.start(at);
        } catch (...) {
            // The schedule was handed over before the transport failed to start, so it is
            // withdrawn here; the caller then reports the rethrown error.
            instruments.allNotesOff();
            throw;
        }
    } else {
        // Read before metronome.start, which may change the answer. With a silent click the origin
        // stays 0, so the transport counts directly in the schedule's own quarters.
        const bool clickPlayed = metronome.isPlaying();
        metronome.start(at);
        // With 4/4 for click and song, the transport at 9.5 and a start at 6, the next bar line is
        // 4 * (2 + 1) = 12 and the start lies in the bar beginning at 4. The origin becomes 12 - 4
        // = 8, so position 6 falls on transport 14, two quarters into that bar. Exactly on a bar
        // line, the floor plus one picks the following bar, not the present one.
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

// The comparison is with what is loading, not with what plays, so pressing again on a part that
// already sounds starts it anew.
void PartsPlayer::playPart(const SongNode& song, std::optional<UUID> partID) {
    const auto wanted =
        partID ? PartsModel::Playing::part(*partID) : PartsModel::Playing::song(song.id());
    // The press again while it says Loading… calls the start off.
    if (loading() == wanted) return callOff(wanted);
    requestPart(song, partID);
}

// Without `which`, a hidden wait for a sound switch is dropped too. With `which`, such a wait
// stays, because loading() gives none for it and so doesn't match.
void PartsPlayer::callOff(std::optional<PartsModel::Playing> which) {
    if (!waiting_ || (which && loading() != which)) return;
    ++starts_;
    setWaiting(std::nullopt);
}

// With the sounds in, the play starts within this call and any older wait is cleared first.
// Otherwise the song is captured by value, since the caller's reference may be gone when the load
// finishes.
void PartsPlayer::requestPart(const SongNode& song, std::optional<UUID> partID) {
    std::vector<Entry> schedule = playbackSchedule(song, partID);
    if (parts_.instruments().ready(schedule)) {
        ++starts_;
        setWaiting(std::nullopt);
        return startPart(song, partID, std::move(schedule));
    }
    whenSoundsIn(schedule,
                 partID ? PartsModel::Playing::part(*partID) : PartsModel::Playing::song(song.id()),
                 [this, song, partID, parts = schedule.size()](std::exception_ptr error) {
                     if (error) return failed(playFailure(parts), error);
                     // The notes as they are now: they may have been edited meanwhile.
                     startPart(song, partID, playbackSchedule(song, partID));
                 });
}

// A whole song starts at 0; a single part starts at its document's cursor. A cursor at or past the
// end falls back to 0: in a part of 8 quarters, 7.5 is kept and 8 is not.
void PartsPlayer::startPart(const SongNode& song, std::optional<UUID> partID,
                            std::vector<Entry> schedule) {
    // Must come before the start, as matchClickToSong does nothing once the transport runs.
    matchClickToSong(song);
    QuarterNotes at(0);
    if (partID) {
        for (const InstrumentPart& part : song.parts()) {
            if (part.id != *partID) continue;
            const PartDocument* document = parts_.existingDocument(part.id);
            if (document && document->cursor < partLength(part, song)) at = document->cursor;
        }
    }
    // Kept for deviceFailed, which has to choose the singular or plural wording later, when the
    // schedule is gone.
    playingParts_ = schedule.size();
    try {
        start(schedule, at, barLength(song.meta.timeSignature),
              partID ? PartsModel::Playing::part(*partID) : PartsModel::Playing::song(song.id()));
    } catch (const std::exception& error) {
        parts_.setErrorMessage(described(playFailure(schedule.size()), error));
    }
}

// Also undoes the temporary click states: a beat standing in for the click, and a click switched
// on for a count-in.
void PartsPlayer::stop() {
    ++starts_;
    setWaiting(std::nullopt);
    MetronomeModel& metronome = parts_.metronome();
    ClickRenderer& renderer = metronome.engine().renderer();
    if (playingAsClick_) {
        renderer.setQuietAfterDownbeat(false);
        playingAsClick_ = false;
    }
    parts_.instruments().allNotesOff();
    // Reads playing_, so the reset to none has to stay at the end of the method.
    if (playing_ || parts_.recording().recordingPartID()) metronome.stopParts();
    // The flag marks a click that startTab switched on itself. A click that was already running
    // when the tab began leaves it unset and is not stopped here.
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

// Takes the distance from the origin and wraps it at the part's length. With length 8, origin 12
// and transport 31, the distance is 19 and the position 3. Parts of different lengths in one song
// therefore wrap separately from the same origin. Before the origin, as when waiting for a bar
// line, there is no position.
std::optional<QuarterNotes> PartsPlayer::playPosition(const InstrumentPart& part,
                                                      const SongNode& song) const {
    const auto& playing = playing_;
    const bool plays =
        playing && (*playing == PartsModel::Playing::part(part.id) ||
                    (*playing == PartsModel::Playing::song(song.id()) && !part.muted));
    const double length = partLength(part, song).value();
    // Written as !(length > 0) so that a NaN is turned away along with zero and negative lengths;
    // fmod by zero would give NaN.
    if (!plays || !(length > 0)) return std::nullopt;
    const double p = (transport() - origin_).value();
    if (p < 0) return std::nullopt;
    return QuarterNotes(std::fmod(p, length));
}

// The cursor is set first because startPart takes its starting position from the part's document.
// A part that plays as one of the whole song isn't restarted.
void PartsPlayer::returnToStart(const UUID& partID, const SongNode& song) {
    InstrumentPart part;
    part.id = partID;
    parts_.settings().setCursor(part, 0);
    if (playing_ == PartsModel::Playing::part(partID)) playPart(song, partID);
}

void PartsPlayer::restartPlayback(const UUID& songID) {
    const SongNode* found = parts_.model().snapshot().song(songID);
    if (!found) return;
    // Passes on a copy, because the found node belongs to the snapshot, which a library load can
    // replace.
    restartPlayback(SongNode(*found));
}

// Goes through requestPart rather than playPart, which would take the repeated request for a
// waiting play as a second press and call it off. A part is looked up in the given song first, so
// a part of another song, or one no longer in it, is not restarted. Tabs are left alone.
void PartsPlayer::restartPlayback(const SongNode& song) {
    const UUID songID = song.id();
    // A start that waits for its sounds takes the changed song instead.
    if (const auto waiting = loading()) {
        if (*waiting == PartsModel::Playing::song(songID)) return requestPart(song, std::nullopt);
        if (waiting->kind == PartsModel::Playing::Kind::part)
            for (const InstrumentPart& part : song.parts())
                if (part.id == waiting->id) return requestPart(song, part.id);
    }
    const auto& playing = playing_;
    if (!playing) return;
    if (*playing == PartsModel::Playing::song(songID)) {
        requestPart(song, std::nullopt);
    } else if (playing->kind == PartsModel::Playing::Kind::part) {
        // Copied out, since `playing` refers to playing_, which the restart may set again.
        const UUID partID = playing->id;
        for (const InstrumentPart& part : song.parts())
            if (part.id == partID) return requestPart(song, partID);
    }
}

// The two levels differ: an outer none means nothing of this song plays, an inner none means the
// whole song plays, and an inner id names the one part. A playing tab gives the outer none.
std::optional<std::optional<UUID>> PartsPlayer::playedIn(const SongNode& song) const {
    if (!playing_) return std::nullopt;
    if (*playing_ == PartsModel::Playing::song(song.id())) return std::optional<UUID>();
    if (playing_->kind != PartsModel::Playing::Kind::part) return std::nullopt;
    for (const InstrumentPart& part : song.parts())
        if (part.id == playing_->id) return std::optional(part.id);
    return std::nullopt;
}

// Unlike restartPlayback, this keeps origin_ and so the position in the loop. A visible wait for
// this song or for a part goes to restartPlayback instead, which asks for the changed sounds.
void PartsPlayer::switchSounds(const SongNode& song) {
    if (const auto waiting = loading();
        waiting && (*waiting == PartsModel::Playing::song(song.id()) ||
                    waiting->kind == PartsModel::Playing::Kind::part))
        return restartPlayback(song);
    const auto played = playedIn(song);
    // A take in progress, or a beat serving as its click, keeps the sounds it began with.
    if (!played || playingAsClick_ || parts_.recording().recordingPartID()) return;
    const std::optional<UUID> partID = *played;
    // Builds the schedule when it is applied, not when the load was asked for, and reads origin_
    // at that moment too.
    const auto apply = [this, partID](const SongNode& now) {
        parts_.instruments().switchSounds(playbackSchedule(now, partID), origin_,
                                          barLength(now.meta.timeSignature));
    };
    const std::vector<Entry> schedule = playbackSchedule(song, partID);
    if (parts_.instruments().ready(schedule)) return apply(song);
    // The old sounds play on meanwhile: nothing shows as loading.
    whenSoundsIn(schedule, std::nullopt, [this, song, apply](std::exception_ptr error) {
        if (error) return failed(soundFailurePrefix, error);
        // A stop or another play meanwhile dropped this; what plays is still the song's.
        if (playedIn(song)) apply(song);
    });
}

// Hands the engine a new schedule with the same origin_ and no start position, so the loop keeps
// its place. Uses nothing of `part` but its id. Does nothing during a recording, or when neither
// this part nor this song plays.
void PartsPlayer::refreshPlayback(const InstrumentPart& part, const SongNode& song) {
    if (parts_.recording().recordingPartID() || !playing_) return;
    std::vector<Entry> schedule;
    if (*playing_ == PartsModel::Playing::song(song.id()))
        schedule = playbackSchedule(song, std::nullopt);
    else if (*playing_ == PartsModel::Playing::part(part.id))
        schedule = playbackSchedule(song, part.id);
    else
        return;
    // New notes only: a changed sound comes in at a bar line by switchSounds.
    for (Entry& entry : schedule)
        if (const auto playing = parts_.instruments().presetOf(entry.id)) entry.preset = *playing;
    try {
        parts_.instruments().setSchedule(schedule, std::nullopt, origin_);
    } catch (const std::exception&) {
        // Playback goes on with the schedule it has.
    }
}

// The document forgets its files before the schedule below asks for the part's notes.
void PartsPlayer::refreshPlayback(const UUID& partID, const UUID& songID) {
    if (PartDocument* document = parts_.existingDocument(partID)) document->forgetFiles();
    // Held while playback takes the part: a load of the library replaces the shown one.
    const auto snapshot = parts_.model().sharedSnapshot();
    const SongNode* song = snapshot->song(songID);
    if (!song) return;
    // The id is all the other overload reads from the part, so the remaining fields can stay at
    // their defaults.
    InstrumentPart part;
    part.id = partID;
    refreshPlayback(part, *song);
}

// Leaves a running transport untouched, so a song that joins a playing click takes the click's
// tempo and meter. Settings that already agree are not set again.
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

// False tells the caller that the beat doesn't sound; a part with no notes gives it without a
// message, an error gives it with one. The shared state is set only once both calls have
// succeeded.
bool PartsPlayer::playBeatAsClick(const InstrumentPart& part, const SongNode& song,
                                  QuarterNotes origin) {
    const auto notes = parts_.notes(part, song);
    if (!notes || notes->empty()) return false;
    try {
        // Handed over before the transport counts the parts in, so a beat that can't sound
        // leaves no transport running for it.
        parts_.instruments().setSchedule(playbackSchedule(song, part.id), std::nullopt, origin);
        parts_.metronome().start(QuarterNotes(0));
    } catch (const std::exception& error) {
        parts_.setErrorMessage(clickFailed(error));
        return false;
    }
    origin_ = origin;
    // While set, this blocks switchSounds, picks the click wording in deviceFailed, and makes stop
    // lift the renderer's quiet.
    playingAsClick_ = true;
    setPlaying(PartsModel::Playing::part(part.id));
    return true;
}

// The entry has an empty loop because only its preset matters for loading. When prepare itself
// throws, the answer is true, so the caller goes on to playBeatAsClick and the failure is reported
// there once.
bool PartsPlayer::clickPartReady(const InstrumentPart& part, std::function<void(bool)> then) {
    try {
        return parts_.instruments().prepare(
            {Entry{part.id, part.preset(), PartLoop()}}, [this, then](std::exception_ptr error) {
                if (error) {
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception& failure) {
                        parts_.setErrorMessage(clickFailed(failure));
                    }
                }
                // Runs after any message is set, and on failure too, so a caller that waits is not
                // left hanging.
                then(!error);
            });
    } catch (const std::exception&) {
        // Said by the play as the click, which fails on it too.
        return true;
    }
}

// A press for the tab that is already loading calls it off, as playPart does. The notes,
// controllers and song arrive by reference, so the callback for a later start holds copies of
// them.
void PartsPlayer::playTab(const UUID& tabID, InstrumentPreset preset,
                          const std::vector<PartNote>& notes,
                          const std::vector<ControllerEvent>& controllers, const SongNode& song,
                          std::optional<MeterBPM> tempo, bool countIn, QuarterNotes loopLength,
                          QuarterNotes at) {
    const auto wanted = PartsModel::Playing::tab(tabID);
    if (loading() == wanted) return callOff(wanted);
    // The loop is made as it starts, at the tempo it then plays.
    const std::vector<Entry> sound = {Entry{tabID, preset, PartLoop()}};
    if (parts_.instruments().ready(sound)) {
        ++starts_;
        setWaiting(std::nullopt);
        return startTab(tabID, preset, notes, controllers, song, tempo, countIn, loopLength, at);
    }
    // Nothing counts in before the sound is in: the count-in would run on through the load.
    whenSoundsIn(sound, wanted, [=, this](std::exception_ptr error) {
        if (error) return failed(tabFailurePrefix, error);
        startTab(tabID, preset, notes, controllers, song, tempo, countIn, loopLength, at);
    });
}

// Takes one of two ways: a count-in of one bar on an otherwise still transport, or the ordinary
// start shared with parts. A click that already plays rules out both the count-in and the tab's
// own tempo.
void PartsPlayer::startTab(const UUID& tabID, InstrumentPreset preset,
                           const std::vector<PartNote>& notes,
                           const std::vector<ControllerEvent>& controllers, const SongNode& song,
                           std::optional<MeterBPM> tempo, bool countIn, QuarterNotes loopLength,
                           QuarterNotes at) {
    matchClickToSong(song);
    MetronomeModel& metronome = parts_.metronome();
    const std::vector<Entry> schedule = {
        Entry{tabID, preset, tabLoop(notes, controllers, loopLength, metronome.settings())}};
    try {
        if (!metronome.isPlaying()) {
            // The tempo is changed only while nothing runs on the transport, so parts or a click
            // already playing keep theirs.
            if (tempo && !metronome.partsPlaying()) {
                MetronomeSettings settings = metronome.settings();
                settings.bpm = *tempo;
                metronome.setSettings(settings);
            }
            if (!metronome.partsPlaying() && countIn) {
                metronome.startClick(1);
                metronome.engine().renderer().setQuietAfterDownbeat(true);
                metronome.start(QuarterNotes(0));
                // The schedule begins one bar after the transport's zero: at 4 in 4/4, at 3 in
                // 6/8. The bar is the metronome's, as that is what is heard counting.
                const QuarterNotes origin = barLength(metronome.settings().timeSignature);
                parts_.instruments().setSchedule(schedule, std::nullopt, origin);
                origin_ = origin;
                // Tells stop that this click belongs to the count-in and has to end with the tab.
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

// Changes the notes of a playing tab without moving it, by reusing origin_. Ignored unless this
// very tab plays and the loop has a positive length.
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

// Gives none during a count-in: with origin 4 and transport 2.5 the distance is -1.5. Later it
// wraps, so with a loop of 16 and transport 26 the distance is 22 and the position 6.
std::optional<QuarterNotes> PartsPlayer::tabPlayPosition(const UUID& tabID,
                                                         QuarterNotes loopLength) const {
    if (playing_ != PartsModel::Playing::tab(tabID) || !(loopLength.value() > 0))
        return std::nullopt;
    const double p = (transport() - origin_).value();
    if (p < 0) return std::nullopt;
    return QuarterNotes(std::fmod(p, loopLength.value()));
}

void PartsPlayer::deviceFailed(const QString& reason) {
    const auto text = [&](std::string_view prefix) {
        return QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())) + reason;
    };
    // Checked before playing_, since a take can have a beat playing as its click; the failure then
    // counts as the recording's.
    if (parts_.recording().recordingPartID()) {
        parts_.recording().abandonRecording();
        parts_.setErrorMessage(text(PartRecording::startFailurePrefix));
        return;
    }
    if (!playing_) return;
    // Chosen before stop, which clears both playing_ and playingAsClick_ that the choice depends
    // on.
    const std::string_view prefix = playingAsClick_ ? clickFailurePrefix
                                    : playing_->kind == PartsModel::Playing::Kind::tab
                                        ? tabFailurePrefix
                                        : playFailure(playingParts_);
    stop();
    parts_.setErrorMessage(text(prefix));
}

void PartsPlayer::preview(std::uint8_t pitch, const InstrumentPart& part) {
    parts_.recording().keyDown(pitch, 100, part, false);
    const auto delay = std::chrono::duration_cast<AppClock::Duration>(
        std::chrono::duration<double>(previewSeconds));
    // The release is left to the clock, so the call returns while the key still sounds. The
    // callback holds the parts model and the pitch, not this player.
    parts_.model().clock()->singleShot(
        delay, &parts_, [parts = &parts_, pitch] { parts->recording().keyUp(pitch); });
}

}  // namespace cadrillo
