/*
 * Plays a part over the recording it was made from, and keeps such parts on their beats when the
 * recording's bar one moves. Playback runs in stages: the checks and the reading of the notes
 * happen in the call, the beats arrive through a callback, the render runs on the pool, and a last
 * callback hands the file to the player. preparingWithTake_ spans those stages, so a path that
 * ends them has to clear it. Moving bar one instead runs to its end in the call, part by part,
 * reading the stored song again between writes.
 */
#include "app/parts/PartsWithTake.h"

#include <QString>

#include <algorithm>
#include <cmath>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "app/library/AppModel.h"
#include "app/library/SongRefresh.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartRender.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartsModel.h"
#include "app/parts/PartsPlayer.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "core/analysis/AudioFileOpening.h"
#include "core/library/SongNode.h"
#include "core/model/FileNaming.h"
#include "core/render/PartLink.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo {

namespace {

QString inQuotes(const std::string& title) {
    return QStringLiteral("\u201C") + QString::fromStdString(title) + QStringLiteral("\u201D");
}

std::optional<Take> takeWithID(const SongNode& song, const UUID& id) {
    // Gives back a copy, so the take found doesn't depend on how long the song lives. Callers
    // treat an empty result as a recording that has left the song.
    for (const Take& take : song.takes())
        if (take.id == id) return take;
    return std::nullopt;
}

// The take's length in seconds, else where the last event ends.
Seconds lengthOf(const std::filesystem::path& file,
                 const std::vector<PartLink::RenderEvent>& events) {
    try {
        // Opened inside the pool's task, so reading the file's header doesn't hold up the caller
        // of playWithTake.
        const auto reader = AudioFileOpening::open(file, SystemAudioFileOpener());
        return toSeconds(reader->length(), reader->sampleRate());
    } catch (const std::exception&) {
        // A file that can't be opened still gives a usable length. The maximum is taken because a
        // long early note can outlast a later one: ends at 3.0 and 2.5 seconds give 3.0. With no
        // events the length is 0.
        Seconds end{0};
        for (const auto& e : events)
            end = std::max(end, e.end);
        return end;
    }
}

}  // namespace

const std::optional<UUID>& PartsWithTake::preparingWithTake() const {
    return preparingWithTake_;
}

void PartsWithTake::setPreparing(std::optional<UUID> partID) {
    // Setting the same value again emits nothing, so listeners hear of real changes only.
    if (partID == preparingWithTake_) return;
    preparingWithTake_ = partID;
    emit parts_.playingChanged();
}

// Each check that fails sets a message and returns before the state is touched, so a refused
// request leaves the player and preparingWithTake_ as they were.
void PartsWithTake::playWithTake(const InstrumentPart& part, const SongNode& song, bool wholeTake) {
    const auto& madeFrom = part.madeFrom();
    if (!madeFrom) {
        parts_.setErrorMessage(inQuotes(part.title) +
                               QStringLiteral(" doesn't know which beats of its take it's on yet. "
                                              "Use Redo from Take first."));
        return;
    }
    const auto source = takeWithID(song, madeFrom->take);
    if (!source) {
        parts_.setErrorMessage(QStringLiteral("The recording ") + inQuotes(part.title) +
                               QStringLiteral(" was made from isn't in this song any more, so it "
                                              "can't be played along with it."));
        return;
    }
    // Only the audio may switch to the whole recording. The beats and the meter below still come
    // from the source take, since firstBar counts in that take's bars. If the whole is no longer
    // in the song, the stem itself is played.
    Take toPlay = *source;
    if (wholeTake && source->stemOf)
        if (const auto whole = takeWithID(song, *source->stemOf)) toPlay = *whole;
    const auto found = FileNaming::resolveStoredName(song.takesFolder(), toPlay.file);
    if (!found) {
        parts_.setErrorMessage(QStringLiteral("The recording ") + inQuotes(toPlay.title) +
                               QStringLiteral(" isn't here any more."));
        return;
    }
    const std::filesystem::path file = *found;
    // One request at a time: a further one is dropped without a message until the first has played
    // or failed.
    if (preparingWithTake_) return;
    const auto notes = parts_.notes(part, song);
    if (!notes) {
        parts_.setErrorMessage(inQuotes(part.title) +
                               QStringLiteral(" couldn't be read, so it can't be played with its "
                                              "take."));
        return;
    }
    const std::vector<PartNote> sounding = parts_.scores().playbackNotes(part, song, notes);
    parts_.player().stop();
    // From here on, a way out has to end in setPreparing(std::nullopt), through noBeat or the
    // render's callback. Otherwise the check above would turn away later requests.
    setPreparing(part.id);
    const TimeSignature meter = source->timeSignature.value_or(song.meta.timeSignature);
    const PartDocument* document = parts_.existingDocument(part.id);
    // The cursor is in quarter notes. A part with no open document starts from its beginning.
    const double at = document ? document->cursor.value() : 0;
    // The title is copied into the lambda because it can run after playWithTake has returned and
    // source is gone.
    const auto noBeat = [this, title = source->title] {
        parts_.setErrorMessage(QStringLiteral("No steady beat was found in ") + inQuotes(title) +
                               QStringLiteral(", so the part can't be lined up with it."));
        setPreparing(std::nullopt);
    };
    if (!parts_.takes) return noBeat();
    // The callback captures copies of the part, song, take and notes, as the caller's references
    // may no longer be valid when the beats arrive.
    whenFinished(
        parts_.takes->beats().findBeats(*source, song, false, true), &parts_,
        [this, part, song, toPlay, file, sounding, meter, at,
         noBeat](const std::optional<BeatMap>& beats) {
            // Two beat times are the least that give a distance between beats, which placing notes
            // in time needs.
            if (!beats || beats->times.size() < 2) return noBeat();
            const std::int64_t firstBar = part.madeFrom()->firstBar;
            const double perBeat = quartersPerBeat(meter);
            std::vector<PartLink::RenderEvent> events;
            std::string key;
            // Notes that can't be placed on these beats end the same way as a take without beats,
            // so the state is cleared here too.
            try {
                events = PartLink::render(sounding, *beats, firstBar, meter.beats, perBeat);
                key = PartLink::fingerprint(sounding, *beats, firstBar, part.preset());
            } catch (const PartLinkError&) {
                return noBeat();
            }
            // Converts the cursor to the take's time and backs up by the lead-in, stopping at the
            // take's start. A cursor at 10 seconds starts at 9.5; one at 0.3 would give -0.2 and
            // starts at 0.
            const double start = std::max(
                0.0,
                PartLink::time(QuarterNotes(at), *beats, firstBar, meter.beats, perBeat).value() -
                    leadIn);
            runInBackground(
                parts_.model().pool(), &parts_, TaskPriority::userInitiated,
                [events, key, file, id = part.id, preset = part.preset(), sounds = parts_.sounds(),
                 stop = stop_.get_token()] {
                    return PartRender::renderWithTake(events, preset, key, id,
                                                      lengthOf(file, events), sounds, stop);
                },
                [this, title = part.title, toPlay, song,
                 start](Outcome<std::filesystem::path> made) {
                    // Cleared before the outcome is looked at, so a failed render also lets the
                    // next request in.
                    setPreparing(std::nullopt);
                    if (made.failed()) {
                        try {
                            // The pool hands the failure over as a stored exception; throwing it
                            // again is how its text is reached.
                            std::rethrow_exception(made.error);
                        } catch (const std::exception& error) {
                            parts_.setErrorMessage(
                                inQuotes(title) +
                                QStringLiteral(" couldn't be played with its take: ") +
                                QString::fromStdString(error.what()));
                        }
                        return;
                    }
                    // Looked at again because either pointer may have been cleared while the
                    // render ran.
                    if (!parts_.takes || !parts_.nowPlaying) return;
                    parts_.nowPlaying->playWithOverlay(
                        toPlay, song,
                        NowPlayingMixer::Overlay{QString::fromStdString(title), *made.value},
                        Seconds(start));
                });
        });
}

void PartsWithTake::followBarOne(const Take& take, const SongNode& givenSong, std::int64_t shift) {
    if (shift == 0) return;
    // The song's record as stored, not as the snapshot shows it: a move before the library
    // is read again goes on from the one before.
    AppModel& model = parts_.model();
    // The take and song given may be the shown snapshot's, which the read replaces: it is
    // held, as is the one read, until the move ends.
    const auto shown = model.sharedSnapshot();
    // The ID is copied before the first refresh, and the later lookups go by it rather than by a
    // reference into a snapshot.
    const UUID songID = givenSong.id();
    // The caller has to keep the returned snapshot while it uses songs found in it, since the
    // pointers point into it.
    const auto stored = [&] {
        SongRefresh(model).refresh(songID);
        return model.sharedSnapshot();
    };
    const auto read = stored();
    const SongNode* found = read->song(songID);
    const SongNode& song = found ? *found : givenSong;
    const TimeSignature meter = take.timeSignature.value_or(song.meta.timeSignature);
    const double perBeat = quartersPerBeat(meter);
    // linkedParts returns its own vector, so the loop isn't disturbed when the records are
    // rewritten inside it.
    for (const InstrumentPart& part : parts_.withTake().linkedParts(take, song)) {
        const auto notes = parts_.notes(part, song);
        if (!notes || !part.madeFrom()) continue;
        const std::vector<ControllerEvent> events = parts_.controllers(part, song);
        const std::int64_t firstBar = part.madeFrom()->firstBar;
        const PartLink::Reanchored moved =
            PartLink::reanchor(*notes, events, firstBar, shift, meter.beats, perBeat);
        // Written only if the part needs more bars or begins at another bar. It comes before the
        // notes so that the record read next already carries the new bar and length.
        if (part.bars < moved.bars || moved.firstBar != firstBar)
            parts_.records().moveFirstBar(part.id, songID, moved.firstBar, moved.bars);
        // replaceNotes gets the record as it now stands. If the song or part has gone meanwhile,
        // the part is skipped and the loop goes on.
        const auto readAgain = stored();
        const SongNode* now = readAgain->song(songID);
        if (!now) continue;
        const std::vector<InstrumentPart> nowParts = now->parts();
        const auto record = std::find_if(nowParts.begin(), nowParts.end(),
                                         [&](const InstrumentPart& p) { return p.id == part.id; });
        if (record == nowParts.end()) continue;
        parts_.records().replaceNotes(moved.notes, moved.controllers, *record, *now);
        if (notes->empty() || moved.notes.empty()) continue;
        // The first note's move stands for the whole score's, in ticks of 48 to a quarter: a note
        // going from 1.0 to 2.5 quarters gives 72. Zero means the spellings and marks already sit
        // right.
        const auto ticks =
            std::llround((moved.notes.front().start - notes->front().start).value() * 48);
        if (ticks == 0) continue;
        const ScoreSettings settings = parts_.scores().scoreSettings(*record, *now);
        // Spellings and marks are kept by tick, apart from the notes, so they need their own
        // shift; with none stored there is nothing to write.
        if (settings.spellings.empty() && settings.concertSpellings.empty() &&
            settings.marks.isEmpty())
            continue;
        parts_.scores().updateScoreSettings(settings.shifted(ScoreTicks(ticks)), record->id,
                                            songID);
    }
}

std::vector<InstrumentPart> PartsWithTake::linkedParts(const Take& take,
                                                       const SongNode& song) const {
    // Stems are followed one level down, from the take to its stems. If the take given is itself a
    // stem, parts made from its parent aren't included.
    std::vector<UUID> takes{take.id};
    for (const auto& other : song.takes())
        if (other.stemOf == take.id) takes.push_back(other.id);
    std::vector<InstrumentPart> out;
    for (auto& part : song.parts())
        if (part.madeFrom() &&
            std::find(takes.begin(), takes.end(), part.madeFrom()->take) != takes.end())
            out.push_back(std::move(part));
    return out;
}

}  // namespace cadrillo
