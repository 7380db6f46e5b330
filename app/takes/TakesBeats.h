#pragma once

// The beats of takes for the takes model: found off the main thread, stored on the take
// they belong to, and their bar one moved by hand.

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/library/SongNode.h"
#include "core/model/BeatMap.h"
#include "core/model/Take.h"
#include "core/model/Tempo.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;

class TakesBeats : public QObject {
    Q_OBJECT

  public:
    explicit TakesBeats(AppModel& model);
    ~TakesBeats() override;

    // Called when a take's bar one moved, with the take, its song and the shift.
    std::function<void(const Take&, const SongNode&, std::int64_t)> onBarOneMoved;

    // What one beat search reads: the take's file and its Drums stem's, the song's tempo
    // as a hint, the meter and the chord changes followed on the take.
    struct BeatSearch {
        std::filesystem::path take;
        std::optional<std::filesystem::path> drums;
        std::optional<MeterBPM> hintBPM;
        std::int64_t beatsPerBar = 4;
        std::int64_t beatUnit = 4;
        std::vector<Seconds> chordChanges;
    };
    // Runs off the main thread; the beat finder with the application's reader unless a
    // test sets its own. An error counts as no beats.
    std::function<std::optional<BeatMap>(const BeatSearch&)> searchBeats;
    // The take whose beats the take uses: the take it was split from while that is in
    // the song, else itself.
    Take beatSource(const Take& take, const SongNode& song) const;
    // The beat map now in force for the take, found (and stored on its beat source)
    // when it has none or `again` is set; none when no steady beat was found. A bar one
    // placed by hand stays on the nearest new beat with `keepBarOne`. A second search of
    // the same beat source waits for the first.
    QFuture<std::optional<BeatMap>> findBeats(const Take& take, const SongNode& song, bool again,
                                              bool keepBarOne);
    // The beats found again once the take has a Drums stem. The whole take's map stays
    // when the stem added nothing to it (no drums heard in it) or its beats do not count
    // the whole take's (another level, beats between the take's, none on its bar one), and
    // its bar one stays where the whole take placed it: a stem hears the kit, not where the
    // song's bars begin.
    QFuture<std::optional<BeatMap>> findBeatsWithDrumsStem(const Take& take, const SongNode& song);
    // Makes the beat bar one, or moves bar one by that many beats, stopping at the ends;
    // the map is stored marked as moved by hand and the parts made from the take follow.
    void setBarOne(const Take& take, const SongNode& song, std::int64_t beat);
    void moveBarOne(const Take& take, const SongNode& song, std::int64_t beats);
    // The beat sources whose beats are being found now (`findingBeatsChanged`).
    const std::set<UUID>& findingBeats() const { return findingBeats_; }

  signals:
    void findingBeatsChanged();

  private:
    // What a new map keeps of the one stored before it.
    enum class Keep { nothing, handBarOne, wholeTake };
    void findBeatsOf(std::shared_ptr<QPromise<std::optional<BeatMap>>> promise, Take source,
                     SongNode song, bool again, Keep keep);
    void storeBeats(std::shared_ptr<QPromise<std::optional<BeatMap>>> promise, UUID id,
                    SongNode song, std::optional<BeatMap> found, Keep keep);
    void storeBarOne(const Take& take, const SongNode& song,
                     const std::function<BeatMap(const BeatMap&)>& move);
    void setFindingBeats(const UUID& id, bool finding);

    AppModel& model_;
    std::set<UUID> findingBeats_;
};

}  // namespace cadrillo
