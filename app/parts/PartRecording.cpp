/*
 * Runs a recording from the press to the stored take. startRecording() waits for the sounds,
 * beginRecording() starts the click and the other parts, and waitForDownbeat() opens the capture
 * that keyDown(), keyUp() and sustainPedal() then fill. finishRecording() clears the recording's
 * state first and hands a copy of the capture to placeTake(), which shapes the notes and passes
 * them to keepTake() for writing. Waits are timers on the model's clock, grouped in Task objects,
 * so cancelling a task ends its whole chain. Parts and songs travel by id and are looked up again
 * after a wait, since the library may have been read again meanwhile.
 */
#include "app/parts/PartRecording.h"

#include <algorithm>
#include <cmath>

#include "app/library/AppModel.h"
#include "app/library/SongRecords.h"
#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartEditQueue.h"
#include "app/parts/PartScoreEditing.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartStepInput.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "core/editing/Expression.h"
#include "core/editing/NoteEdit.h"
#include "core/editing/NoteTiming.h"
#include "core/editing/Quantize.h"
#include "core/library/SongNode.h"
#include "core/library/SongParts.h"

namespace cadrillo {

namespace {

QString inQuotes(const std::string& title) {
    return QStringLiteral("\u201C") + QString::fromStdString(title) + QStringLiteral("\u201D");
}

// The cast drops what is finer than the clock's own tick.
AppClock::Duration inClock(double seconds) {
    return std::chrono::duration_cast<AppClock::Duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

// The timers' callbacks hold this object's bare pointer, so every chain still waiting is cancelled
// before the members go.
PartRecording::~PartRecording() {
    if (waitTask_) waitTask_->cancel();
    for (const auto& task : placing_)
        task->cancel();
    for (auto& [pitch, task] : repeaters_)
        task->cancel();
}

const std::optional<UUID>& PartRecording::recordingPartID() const {
    return recordingPartID_;
}

// With the capture gone, finishRecording() still silences the keys and stops the player, but
// returns before it places a take.
void PartRecording::abandonRecording() {
    capture_.reset();
    finishRecording();
}

bool PartRecording::isCountingIn() const {
    return isCountingIn_;
}

// The clock's count serves as host ticks, so key times, the downbeat and hostTicksPerSecond must
// share one unit.
HostTime PartRecording::now() const {
    return HostTime(static_cast<std::uint64_t>(parts_.model().clock()->now().count()));
}

// A moment already past gives a negative wait, which becomes zero, so the callback still comes
// through the timer. The new timer takes the old one's place in the task, so cancel() reaches only
// the latest.
void PartRecording::after(Task& task, double seconds, std::function<void()> fire) {
    task.timer = parts_.model().clock()->singleShot(inClock(std::max(seconds, 0.0)), &parts_,
                                                    std::move(fire));
}

// The tempo counts beats, which need not be quarters: 120 beats a minute is 2 quarters a second
// when the beat is a quarter, and 1 when it is an eighth.
double PartRecording::quartersPerSecond() const {
    const MetronomeSettings& settings = parts_.metronome().settings();
    return static_cast<double>(settings.bpm.value()) / 60.0 *
           quartersPerBeat(settings.timeSignature);
}

// Data bytes in MIDI have seven bits; a set top bit would read as a new status byte, so it is
// masked off.
void PartRecording::keyboardMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    const std::uint8_t message[] = {status, static_cast<std::uint8_t>(data1 & 0x7F),
                                    static_cast<std::uint8_t>(data2 & 0x7F)};
    parts_.instruments().keyboard().sendNow(message, 3);
}

// Only one recording runs at a time, so a press during one does nothing. The part must have
// readable notes before anything starts, because the take will replace them.
void PartRecording::startRecording(UUID partID, UUID songID) {
    if (recordingPartID_) return;
    // The press again while it says Loading… calls the recording off.
    if (isPreparing(partID)) return callOff(partID);
    const auto held = parts_.heldPart(partID, songID);
    if (!held) return;
    const InstrumentPart& part = *held->part;
    const SongNode& song = *held->song;
    if (!PartsModel::partOnDisk(part, song) || !parts_.notes(part, song)) {
        parts_.setErrorMessage(inQuotes(part.title) +
                               QStringLiteral(" can't be recorded into: its MIDI file isn't here "
                                              "or couldn't be read, and it's kept as it is."));
        return;
    }
    PartsPlayer& player = parts_.player();
    player.stop();
    // Nothing counts in before the keys' and the other parts' sounds are in: the count-in
    // would run on through the load.
    std::vector<InstrumentEngine::Entry> sounds =
        player.playbackSchedule(song, std::nullopt, part.id);
    // The schedule is that of the other parts, so the recorded part's own sound is added for the
    // keys, with an empty loop.
    sounds.push_back({part.id, part.preset(), PartLoop()});
    // The start's number ties this wait to the player's: isPreparing() is true only while the
    // player still waits on that same number, so a later start ends this one even if preparing_ is
    // still set.
    preparing_ = Preparing{partID, player.nextStart()};
    player.whenSoundsIn(sounds, std::nullopt, [this, partID, songID](std::exception_ptr error) {
        preparing_.reset();
        // Only the ids were kept through the load; beginRecording() looks the part up again and
        // gives up quietly if it has gone.
        if (!error) return beginRecording(partID, songID);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            parts_.setErrorMessage(
                QString::fromUtf8(startFailurePrefix.data(),
                                  static_cast<qsizetype>(startFailurePrefix.size())) +
                QString::fromStdString(failure.what()));
        }
    });
}

void PartRecording::callOff(UUID partID) {
    if (!isPreparing(partID)) return;
    preparing_.reset();
    parts_.player().callOff();
}

bool PartRecording::isPreparing(UUID partID) const {
    return preparing_ && preparing_->partID == partID &&
           parts_.player().isWaiting(preparing_->start);
}

// The click is matched to the song before its settings are read, since the count-in, the origin
// and the capture's speed all come from them.
void PartRecording::beginRecording(UUID partID, UUID songID) {
    const auto held = parts_.heldPart(partID, songID);
    if (!held) return;
    const InstrumentPart& part = *held->part;
    const SongNode& song = *held->song;
    PartsPlayer& player = parts_.player();
    player.matchClickToSong(song);
    MetronomeModel& metronome = parts_.metronome();
    const MetronomeSettings settings = metronome.settings();
    const std::vector<InstrumentEngine::Entry> schedule =
        player.playbackSchedule(song, std::nullopt, part.id);
    const bool clickPlayed = metronome.isPlaying();
    // Remembered so that finishRecording() stops only a click this recording began, and leaves one
    // the user already had running.
    clickStartedForRecording_ = !clickPlayed;
    // Zero means no downbeat yet to waitForDownbeat(). A value left from an earlier start would
    // open the capture at once, at the wrong time.
    metronome.engine().signal()->downbeatHostTime.store(0, std::memory_order_relaxed);
    try {
        metronome.startClick(settings.countInBars);
        metronome.start(QuarterNotes(0));
        // A click begun here has a known origin, the end of the count-in: 2 bars of 4/4 put it at
        // quarter 8. For a click already running the origin is known only with the downbeat, so
        // waitForDownbeat() sets the schedule then.
        if (!clickPlayed) {
            const QuarterNotes origin = PartsPlayer::barLength(settings.timeSignature) *
                                        static_cast<double>(settings.countInBars);
            parts_.instruments().setSchedule(schedule, std::nullopt, origin);
            parts_.player().setOrigin(origin);
        }
    } catch (const std::exception& error) {
        // A click this start began does not keep counting in for nothing.
        if (metronome.partsPlaying()) metronome.stopParts();
        if (!clickPlayed && metronome.isPlaying()) metronome.stop();
        parts_.setErrorMessage(
            QString::fromUtf8(startFailurePrefix.data(),
                              static_cast<qsizetype>(startFailurePrefix.size())) +
            QString::fromStdString(error.what()));
        return;
    }
    // The keyboard's sampler takes the part's sound now, not at the first key; a key
    // with velocity 0 loads it without sounding.
    InstrumentEngine& instruments = parts_.instruments();
    if (instruments.keyboardPreset() != part.preset()) {
        // A failure here is only reported; the recording goes on, and keyDown() passes the preset
        // again with each key.
        try {
            instruments.keyboardNoteOn(0, 0, part.preset());
        } catch (const std::exception& error) {
            parts_.setErrorMessage(QString::fromStdString(error.what()));
        }
    }
    // The repeat settings are copied for the whole recording, so placeTake() rebuilds the notes
    // with the rate and gate that sounded, even if the user changes them meanwhile.
    recordingRepeat_ = parts_.settings().noteRepeatOn()
                           ? std::optional(parts_.settings().noteRepeat())
                           : std::nullopt;
    recordingPartID_ = part.id;
    recordingSongID_ = song.id();
    isCountingIn_ = settings.countInBars > 0;
    // What plays and the recording are one change.
    if (!parts_.player().setPlaying(PartsModel::Playing::song(song.id())))
        emit parts_.playingChanged();
    if (waitTask_) waitTask_->cancel();
    waitTask_ = std::make_shared<Task>();
    // The click's stream may still be opening: its delay is told once it plays.
    latency_ = metronome.engine().engine().outputLatencyOnceKnown();
    waitForDownbeat(waitTask_, clickPlayed, schedule, quartersPerSecond(), latency_);
}

void PartRecording::whenLatencyTold(std::shared_ptr<Task> task, ToldLatency latency,
                                    std::function<void(std::optional<Seconds>)> told) {
    if (task->cancelled) return;
    // A wait of zero only asks whether the value is there, so the thread is never blocked. If it
    // is, `told` runs before this call returns, and callers must have their state ready by then.
    if (latency.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        return told(latency.get());
    // The task owns the timer and the timer owns the callback, so a strong pointer in the callback
    // would keep all three alive. With a weak one, dropping the task ends the polling.
    task->toldTimer = parts_.model().clock()->singleShot(
        downbeatPoll, &parts_,
        [this, weak = std::weak_ptr(task), latency = std::move(latency),
         told = std::move(told)]() mutable {
            if (const auto task = weak.lock())
                whenLatencyTold(task, std::move(latency), std::move(told));
        });
}

void PartRecording::waitForDownbeat(std::shared_ptr<Task> task, bool clickPlayed,
                                    std::vector<InstrumentEngine::Entry> schedule,
                                    double quartersPerSecond, ToldLatency latency) {
    if (task->cancelled) return;
    const auto& signal = parts_.metronome().engine().signal();
    const HostTime downbeat = signal->downbeat();
    // The downbeat isn't known yet, so look again after downbeatPoll with the same arguments.
    if (downbeat.value() == 0) {
        task->timer = parts_.model().clock()->singleShot(
            downbeatPoll, &parts_,
            [this, weak = std::weak_ptr(task), clickPlayed, schedule = std::move(schedule),
             quartersPerSecond, latency]() mutable {
                if (const auto task = weak.lock())
                    waitForDownbeat(task, clickPlayed, std::move(schedule), quartersPerSecond,
                                    latency);
            });
        return;
    }
    if (clickPlayed) {
        const QuarterNotes origin = signal->downbeatQuarter();
        try {
            parts_.instruments().setSchedule(schedule, std::nullopt, origin);
            parts_.player().setOrigin(origin);
        } catch (const std::exception& error) {
            parts_.setErrorMessage(QString::fromStdString(error.what()));
        }
    }
    // Keys are captured from the downbeat on, moved into place once the delay is told.
    capture_ = NoteCapture(downbeat, quartersPerSecond, 0, hostTicksPerSecond);
    // Both times are unsigned, so they become doubles before the subtraction; a downbeat just past
    // would otherwise wrap to a huge wait instead of a small negative one.
    const double wait =
        (static_cast<double>(downbeat.value()) - static_cast<double>(now().value())) /
        hostTicksPerSecond;
    after(*task, wait, [this] {
        if (!isCountingIn_) return;
        isCountingIn_ = false;
        emit parts_.playingChanged();
    });
    // This wait uses the task's toldTimer, so it runs beside the count-in's timer without
    // replacing it. The capture may have ended by the time the delay is told, hence the check.
    whenLatencyTold(task, std::move(latency), [this](std::optional<Seconds> told) {
        if (capture_ && told) capture_->setLatency(told->value());
    });
}

// The time is taken first, so that loading or sounding the note doesn't delay the stamp. Keys of a
// part other than the recorded one sound but are not captured.
void PartRecording::keyDown(std::uint8_t pitch, std::uint8_t velocity, const InstrumentPart& part,
                            bool input) {
    const HostTime t = now();
    const bool recorded = recordingPartID_ == part.id;
    auto& capture = capture_;
    if (recorded && recordingRepeat_ && capture) {
        // The capture gets the held key once, not its repeats; placeTake() works those out from
        // the key's start and length.
        capture->noteOn(pitch, velocity, t);
        // A pitch has one chain at most: a second press without a release replaces the running
        // one.
        if (const auto running = repeaters_.find(pitch); running != repeaters_.end()) {
            running->second->cancel();
            repeaters_.erase(running);
        }
        const NoteRepeat& settings = *recordingRepeat_;
        auto repeat = std::make_shared<Repeat>();
        repeat->step = step(settings.rate);
        repeat->quartersPerSecond = capture->quartersPerSecond;
        repeat->latency = capture->latency;
        repeat->pitch = pitch;
        repeat->velocity = static_cast<std::uint8_t>(
            std::clamp<std::int64_t>(settings.velocity.value_or(velocity), 1, 127));
        repeat->preset = part.preset();
        repeat->gate = std::clamp(settings.gate, 0.1, 1.0);
        // The repeat begins at the nearest step. With a step of 0.5, a key at 1.3 gives 2.6, so
        // step 3 at 1.5, which is waited for; one at 1.2 gives step 2 at 1.0, already past, which
        // sounds at once.
        repeat->n = std::llround(capture->position(t) / repeat->step);
        auto task = std::make_shared<Task>();
        repeaters_[pitch] = task;
        repeatStep(task, repeat);
        return;
    }
    try {
        parts_.instruments().keyboardNoteOn(pitch, velocity, part.preset());
    } catch (const std::exception& error) {
        parts_.setErrorMessage(QString::fromStdString(error.what()));
    }
    if (recorded) {
        if (capture) capture->noteOn(pitch, velocity, t);
        return;
    }
    // Step input takes the user's keys before the score's writing mode does.
    if (!input || recordingPartID_) return;
    if (parts_.steps().isStepInputOn(part.id))
        parts_.steps().stepKey(pitch, part.id);
    else if (parts_.scoreEditing().isWritingScore(part.id))
        parts_.scoreEditing().writeScoreKey(pitch, part.id);
}

void PartRecording::repeatStep(std::shared_ptr<Task> task, std::shared_ptr<Repeat> repeat) {
    if (task->cancelled || !capture_) return;
    // Each step is timed from the grid and not from the one before, so late timers don't add up.
    // Step 3 of 0.5 is due at 1.5; from position 1.25 at 2 quarters a second that is 0.125 s, less
    // the latency.
    const QuarterNotes due = repeat->step * static_cast<double>(repeat->n);
    const double wait =
        (due - capture_->position(now())).value() / repeat->quartersPerSecond - repeat->latency;
    if (wait > 0)
        after(*task, wait, [this, weak = std::weak_ptr(task), repeat] {
            if (auto task = weak.lock()) soundStep(task, repeat);
        });
    else
        soundStep(task, repeat);
}

void PartRecording::soundStep(std::shared_ptr<Task> task, std::shared_ptr<Repeat> repeat) {
    if (task->cancelled) return;
    try {
        parts_.instruments().keyboardNoteOn(repeat->pitch, repeat->velocity, repeat->preset);
    } catch (const std::exception&) {
        // This step stays silent; the next one tries again.
    }
    // The gate is the sounding share of a step: 0.5 of a 0.5 quarter step at 2 quarters a second
    // is 0.125 s. The next step is planned only after this note-off, so a full gate of 1 still
    // ends one note before the next begins.
    after(*task, repeat->gate * repeat->step.value() / repeat->quartersPerSecond,
          [this, weak = std::weak_ptr(task), repeat] {
              const auto task = weak.lock();
              if (!task) return;
              keyboardMessage(0x80, repeat->pitch, 0);
              ++repeat->n;
              repeatStep(task, repeat);
          });
}

void PartRecording::keyUp(std::uint8_t pitch) {
    const HostTime t = now();
    // The chain is stopped before the note-off below, so no further step can sound after it; a
    // cancelled chain no longer sends its own.
    if (const auto running = repeaters_.find(pitch); running != repeaters_.end()) {
        running->second->cancel();
        repeaters_.erase(running);
    }
    keyboardMessage(0x80, pitch, 0);
    parts_.steps().release(pitch);
    if (capture_) capture_->noteOff(pitch, t);
}

void PartRecording::sustainPedal(bool down) {
    // Controller 64 is the sustain pedal in MIDI, with 127 for down and 0 for up.
    keyboardMessage(0xB0, 64, down ? 127 : 0);
    if (capture_) capture_->sustainPedal(down, now());
}

std::optional<InstrumentPreset> PartRecording::keyboardPreset() const {
    return parts_.instruments().keyboardPreset();
}

void PartRecording::loadKeyboardSound(const InstrumentPart& part) {
    try {
        parts_.instruments().loadKeyboard(part.preset());
    } catch (const std::exception& error) {
        parts_.setErrorMessage(QString::fromStdString(error.what()));
    }
}

void PartRecording::finishRecording() {
    if (!recordingPartID_) return;
    const UUID partID = *recordingPartID_;
    const std::optional<UUID> songID = recordingSongID_;
    if (waitTask_) waitTask_->cancel();
    waitTask_.reset();
    // The end time is taken once, before the clean-up, and closes keys and pedal still held when
    // placeTake() reads the capture.
    const HostTime t = now();
    for (auto& [pitch, task] : repeaters_) {
        task->cancel();
        keyboardMessage(0x80, pitch, 0);
    }
    repeaters_.clear();

    // Everything the take needs is copied out and the members cleared before the signal goes out,
    // so listeners see the recording as over and a second call returns at the top.
    const std::optional<NoteCapture> capture = capture_;
    const std::optional<NoteRepeat> repeat = recordingRepeat_;
    recordingRepeat_.reset();
    capture_.reset();
    // Lifts the sampler's pedal, so that notes held by it don't ring on after the recording.
    keyboardMessage(0xB0, 64, 0);
    recordingPartID_.reset();
    recordingSongID_.reset();
    isCountingIn_ = false;
    emit parts_.playingChanged();
    parts_.player().stop();
    if (clickStartedForRecording_) {
        parts_.metronome().stop();
        clickStartedForRecording_ = false;
    }
    if (!capture || !songID) return;
    // Placed once the output's delay is told: a click that began with the recording may
    // tell it only as its stream closes, now.
    auto task = std::make_shared<Task>();
    // The list keeps the task alive while it waits. It is filled before the call below because a
    // delay already told runs the callback at once, and that takes the task off the list again.
    placing_.push_back(task);
    whenLatencyTold(task, latency_,
                    [this, raw = task.get(), partID, songID = *songID, capture = *capture, repeat,
                     t](std::optional<Seconds> told) mutable {
                        std::erase_if(placing_, [raw](const auto& p) { return p.get() == raw; });
                        if (told) capture.setLatency(told->value());
                        placeTake(partID, songID, std::move(capture), repeat, t);
                    });
}

void PartRecording::placeTake(UUID partID, UUID songID, NoteCapture capture,
                              std::optional<NoteRepeat> repeat, HostTime t) {
    std::vector<PartNote> played = capture.notes(t);
    // With note repeat, the captured keys are turned into the repeats between each key's start and
    // end. Repeats before the downbeat, at negative positions, are dropped.
    if (repeat) {
        played.clear();
        for (const PartNote& key : capture.rawNotes(t))
            for (const PartNote& note : NoteRepeat::repeatedNotes(
                     key.pitch, key.velocity, *repeat, key.start, key.start + key.length))
                if (note.start >= QuarterNotes(0)) played.push_back(note);
        // Repeats were added key by key, so those of two keys held together are out of order until
        // sorted by start, then pitch.
        std::stable_sort(played.begin(), played.end(), [](const PartNote& a, const PartNote& b) {
            return a.start != b.start ? a.start < b.start : a.pitch < b.pitch;
        });
    }
    if (played.empty()) return;

    // Held while the notes are stored: a load of the library meanwhile replaces the shown one.
    const auto snapshot = parts_.model().sharedSnapshot();
    const SongNode* found = snapshot->song(songID);
    if (!found) return;
    const SongNode& song = *found;
    const auto record = std::find_if(song.meta.parts.begin(), song.meta.parts.end(),
                                     [&](const InstrumentPart& p) { return p.id == partID; });
    // The part was deleted while the take waited, so there is nothing to write to.
    if (record == song.meta.parts.end()) return;
    InstrumentPart part = *record;

    const QuarterNotes bar = PartsPlayer::barLength(song.meta.timeSignature);
    QuarterNotes end(0);
    for (const PartNote& note : played)
        end = std::max(end, note.start + note.length);
    // The part gets the whole bars that hold the last note's end: an end at quarter 9 in 4/4 is
    // 2.25 bars, so 3 bars and a length of 12. The limits are 1 and 999 bars.
    const std::int64_t bars =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(end / bar)), 1, 999);
    const QuarterNotes length = bar * static_cast<double>(bars);
    // Takes effect when the limit of 999 bars cuts the take short; notes that start past the end
    // are left out.
    std::erase_if(played, [&](const PartNote& note) { return note.start >= length; });

    PartSettings& settings = parts_.settings();
    const PartSettings::Timing timing = settings.timing(part, song);
    // The order is quantize, gate, then expression, each working on the result of the one before.
    // The selection holds indices into `played`, here all of them.
    if (timing.quantize) {
        NoteSelection all;
        for (std::size_t i = 0; i < played.size(); ++i)
            all.insert(static_cast<std::int64_t>(i));
        played = cadrillo::apply(*timing.quantize, played, all, length).notes;
    }
    if (timing.gate) played = cadrillo::apply(timing.gate, played, length).notes;
    if (const auto expression = settings.expression(part, song))
        played = cadrillo::apply(*expression, played).notes;

    // Left empty when no pedal was used, and keepTake() then writes the part's present controllers
    // back. With pedal events, only the old controller 64 events give way and the others stay.
    std::optional<std::vector<ControllerEvent>> events;
    if (const std::vector<ControllerEvent> pedal = capture.pedalEvents(t, length); !pedal.empty()) {
        events.emplace();
        for (const ControllerEvent& e : parts_.controllers(part, song))
            if (!(e.kind == ControllerKind::cc(64))) events->push_back(e);
        events->insert(events->end(), pedal.begin(), pedal.end());
    }
    keepTake(part, song, played, events, bars);
}

void PartRecording::keepTake(const InstrumentPart& part, const SongNode& song,
                             const std::vector<PartNote>& played,
                             const std::optional<std::vector<ControllerEvent>>& events,
                             std::int64_t bars) {
    // One undo step: the take replaces every note of the part, and Undo brings them back.
    const std::vector<PartNote> stored = PartsModel::roundedSorted(played);
    parts_.applyControllerEdit(events.value_or(parts_.controllers(part, song)), stored,
                               std::string(undoName), part.id, song.id());
    // Reading the notes back shows whether the edit took hold. If it did not, the bars and the
    // selection stay as they were.
    const auto kept = parts_.notes(part, song);
    if (!kept || *kept != stored) {
        parts_.setErrorMessage(inQuotes(part.title) +
                               QStringLiteral(" didn't take the recording: its MIDI file isn't "
                                              "here or couldn't be read, and it's kept as it is."));
        return;
    }
    // The song's record through its lock, read again in the background.
    if (part.bars != bars)
        parts_.songRecords().changeSong(song.id(), [&](SongMeta& meta) {
            for (InstrumentPart& p : meta.parts)
                if (p.id == part.id) p.bars = bars;
        });
    // The selection pointed at the notes just replaced, so it is cleared, though only if the part
    // already has a document.
    if (PartDocument* document = parts_.existingDocument(part.id);
        document && !document->selection.empty()) {
        document->selection.clear();
        emit parts_.selectionChanged(part.id);
    }
}

}  // namespace cadrillo
