// The beats of takes: finding them off the main thread, storing them on the take they
// belong to and moving bar one by hand.

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryTakes.h"
#include "app/takes/TakesBeats.h"
#include "core/analysis/AudioFileOpening.h"
#include "core/analysis/BeatFinder.h"
#include "core/library/LibrarySnapshot.h"
#include "core/model/FileNaming.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo {

namespace {

using namespace std::chrono_literals;

// How often a search waits for another search of the same take to end.
constexpr auto beatSearchPoll = 100ms;

std::optional<BeatMap> searchWithBeatFinder(const TakesBeats::BeatSearch& search) {
    const SystemAudioFileOpener opener;
    return BeatFinder::find(search.take, search.drums, search.hintBPM, search.beatsPerBar,
                            search.beatUnit, search.chordChanges, {}, BeatFinder::Settings(),
                            opener);
}

std::optional<Take> takeWithID(const SongNode& song, const UUID& id) {
    for (auto& take : song.takes())
        if (take.id == id) return std::move(take);
    return std::nullopt;
}

}  // namespace

TakesBeats::TakesBeats(AppModel& model) : model_(model) {}

TakesBeats::~TakesBeats() = default;

Take TakesBeats::beatSource(const Take& take, const SongNode& song) const {
    if (auto source = takeWithID(song, take.stemOf.value_or(take.id))) return *source;
    // The song's own record of a stem whose source is gone, rather than a copy the caller
    // may have kept from before its beats were stored.
    return takeWithID(song, take.id).value_or(take);
}

void TakesBeats::setFindingBeats(const UUID& id, bool finding) {
    const bool changed = finding ? findingBeats_.insert(id).second : findingBeats_.erase(id) > 0;
    if (changed) emit findingBeatsChanged();
}

QFuture<std::optional<BeatMap>> TakesBeats::findBeats(const Take& take, const SongNode& song,
                                                      bool again, bool keepBarOne) {
    auto promise = startedPromise<std::optional<BeatMap>>();
    findBeatsOf(promise, beatSource(take, song), song, again,
                keepBarOne ? Keep::handBarOne : Keep::nothing);
    return promise->future();
}

QFuture<std::optional<BeatMap>> TakesBeats::findBeatsWithDrumsStem(const Take& take,
                                                                   const SongNode& song) {
    auto promise = startedPromise<std::optional<BeatMap>>();
    findBeatsOf(promise, beatSource(take, song), song, true, Keep::wholeTake);
    return promise->future();
}

void TakesBeats::findBeatsOf(std::shared_ptr<QPromise<std::optional<BeatMap>>> promise, Take source,
                             SongNode song, bool again, Keep keep) {
    // One search per beat source at a time; the caller's cancelling does not end the wait.
    if (findingBeats_.contains(source.id)) {
        model_.clock()->singleShot(beatSearchPoll, this,
                                   [this, promise, source, song, again, keep] {
                                       findBeatsOf(promise, source, song, again, keep);
                                   });
        return;
    }
    // The song as the library holds it now; the one the search was asked with only when
    // the library no longer lists it.
    const auto held = model_.heldSong(song.meta.id);
    const SongNode& live = held ? *held : song;
    const auto takes = live.takes();
    const Take take = takeWithID(live, source.id).value_or(source);
    if (!again) {
        if (auto map = BeatMap::forTake(take, takes)) {
            promise->addResult(std::move(map));
            promise->finish();
            return;
        }
    }

    BeatSearch search;
    const auto folder = live.takesFolder();
    const auto file = FileNaming::joinStoredName(folder, take.file);
    for (const auto& stem : takes) {
        if (stem.stemOf != take.id || stem.stemPart != StemPart::drums) continue;
        search.drums = FileNaming::joinStoredName(folder, stem.file);
        break;
    }
    if (take.chordTimeline)
        for (std::size_t i = 1; i < take.chordTimeline->size(); ++i)
            search.chordChanges.push_back((*take.chordTimeline)[i].start);
    search.hintBPM = live.meta.bpm;
    const TimeSignature meter = take.timeSignature.value_or(live.meta.timeSignature);
    search.beatsPerBar = meter.beats;
    search.beatUnit = meter.unit;

    setFindingBeats(take.id, true);
    if (!file) {
        // A stored name that is no plain file name is never read.
        storeBeats(promise, take.id, song, std::nullopt, keep);
        return;
    }
    search.take = *file;
    auto searching = searchBeats ? searchBeats : searchWithBeatFinder;
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [searching, search] { return searching(search); },
        [this, promise, id = take.id, song, keep](Outcome<std::optional<BeatMap>> outcome) {
            std::optional<BeatMap> found;
            if (!outcome.failed() && outcome.value) found = std::move(*outcome.value);
            storeBeats(promise, id, song, std::move(found), keep);
        });
}

void TakesBeats::storeBeats(std::shared_ptr<QPromise<std::optional<BeatMap>>> promise, UUID id,
                            SongNode song, std::optional<BeatMap> found, Keep keep) {
    if (!found) {
        setFindingBeats(id, false);
        promise->addResult(std::nullopt);
        promise->finish();
        return;
    }
    std::optional<BeatMap> remembered;
    if (const SongNode* before = model_.snapshot().song(song.meta.id))
        if (auto own = takeWithID(*before, id)) remembered = own->beats;
    LibraryTakes(model_).updateTake(
        id, song.meta.id,
        [&](Take& record) {
            if (!record.beats)
                record.beats = *found;
            else if (keep != Keep::wholeTake)
                record.beats = found->keepingHandBarOne(*record.beats, keep == Keep::handBarOne);
            else if (found->origin == BeatMap::Origin::drums &&
                     BeatFinder::drumsAgree(*found, *record.beats))
                record.beats = found->keepingBarOne(*record.beats);
        },
        [this, promise, id, songID = song.meta.id, found, remembered] {
            // The snapshot now holds what was stored, or what stayed when the write failed.
            std::optional<BeatMap> stored;
            if (const SongNode* after = model_.snapshot().song(songID)) {
                if (auto take = takeWithID(*after, id)) {
                    stored = BeatMap::forTake(*take, after->takes());
                    if (stored && remembered) {
                        const std::int64_t shift = remembered->barOneShift(*stored);
                        if (shift != 0 && onBarOneMoved) onBarOneMoved(*take, *after, shift);
                    }
                }
            }
            setFindingBeats(id, false);
            promise->addResult(stored ? std::move(stored) : found);
            promise->finish();
        });
}

void TakesBeats::setBarOne(const Take& take, const SongNode& song, std::int64_t beat) {
    storeBarOne(take, song, [beat](const BeatMap& map) { return map.settingBarOne(beat); });
}

void TakesBeats::moveBarOne(const Take& take, const SongNode& song, std::int64_t beats) {
    if (beats == 0) return;
    storeBarOne(take, song, [beats](const BeatMap& map) { return map.movingBarOne(beats); });
}

void TakesBeats::storeBarOne(const Take& take, const SongNode& song,
                             const std::function<BeatMap(const BeatMap&)>& move) {
    const Take source = beatSource(take, song);
    std::vector<Take> takes = song.takes();
    const auto shown = BeatMap::forTake(source, takes);
    if (!shown || move(*shown).barOne == shown->barOne) return;
    const auto file = FileNaming::joinStoredName(song.takesFolder(), source.file);
    // Moved from the map as stored, not as the snapshot shows it: a second move before the
    // library is read again goes on from the first.
    std::int64_t change = 0;
    Take moved = source;
    LibraryTakes(model_).updateTake(source.id, song.meta.id, [&](Take& record) {
        for (Take& listed : takes)
            if (listed.id == record.id) listed = record;
        const auto map = BeatMap::forTake(record, takes);
        if (!map) return;
        BeatMap after = move(*map);
        change = after.barOne - map->barOne;
        if (change == 0) return;
        if (after.origin == BeatMap::Origin::click) {
            // A click map runs on for an hour: cut it to the take, or keep it whole when the
            // take cannot be measured.
            try {
                if (file) {
                    const auto reader = AudioFileOpening::open(*file, SystemAudioFileOpener());
                    after = after.trimmed(Seconds(static_cast<double>(reader->length().value()) /
                                                  reader->sampleRate()));
                }
            } catch (const std::exception&) {
            }
        }
        record.beats = std::move(after);
        moved = record;
    });
    if (change != 0 && onBarOneMoved) onBarOneMoved(moved, song, change);
}

}  // namespace cadrillo
