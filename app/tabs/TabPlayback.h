#pragma once

// Practising a tab: the measures a loop plays, the tempo of the practice speed, the notes
// handed to the parts model's player, and the beat that sounds now. A companion of the
// tabs model.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "core/model/TabPartRef.h"
#include "core/model/Tempo.h"
#include "core/model/UUID.h"
#include "core/tabs/TabPart.h"

namespace cadrillo {

class TabsModel;
struct SongNode;

class TabPlayback {
  public:
    using Range = std::pair<std::int64_t, std::int64_t>;

    explicit TabPlayback(TabsModel& tabs) : tabs_(tabs) {}

    // From the cursor (or over the practice loop), at the practice speed, after a bar of
    // count-in when it is on. A tab that cannot be read or has no length does not play.
    // Both by value: the caller's may lie in a snapshot a reload replaces while it plays.
    void play(TabPartRef ref, SongNode song);
    void stop();
    // Drops the tab's play that waits for its sound, leaving what plays playing.
    void callOff(const UUID& tabID);
    bool isPlaying(const UUID& tabID) const;
    // Whether a play of the tab waits for its sound.
    bool isLoading(const UUID& tabID) const;
    // Asks for the tab's sound ahead of a play.
    void prefetch(const TabPart& part);
    // (measure, beat) of the whole part; none when not playing, counting in or not loaded.
    std::optional<std::pair<std::int64_t, std::int64_t>> playingBeat(const TabPartRef& ref) const;
    // The measures the playing tab was cut to; no entry while the whole part plays.
    const std::map<UUID, Range>& playingRange() const { return playingRange_; }
    // A saved tab that plays is heard with its new notes where it is.
    void saved(const UUID& tabID, const TabPart& part);

    // Below 100 percent the song's tempo (120 without one) at that speed, at least 20;
    // none at full speed, where the song's own tempo plays.
    static std::optional<MeterBPM> practiceTempo(int speed, std::optional<MeterBPM> songTempo);

  private:
    TabPart played(const UUID& tabID, const TabPart& part) const;

    TabsModel& tabs_;
    std::map<UUID, Range> playingRange_;
};

}  // namespace cadrillo
