#pragma once

// What following takes reads of a song, its lyrics and chord shapes, and the chord sheet it
// writes from a follow's result (TakeFollowing::inputs).

#include <map>
#include <optional>
#include <string>

#include "app/base/AppClock.h"
#include "core/library/SongNode.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"
#include "core/theory/ChordShapesDocument.h"

namespace cadrillo {

class AppModel;
class LibraryTexts;
class SongRecords;

class TakeFollowInputs {
  public:
    // A song's lyrics and chord shapes as a follow reads them.
    struct Inputs {
        std::string lyrics;
        ChordShapesDocument shapes;
    };
    static constexpr AppClock::Duration inputsKept = std::chrono::seconds(2);

    TakeFollowInputs(AppModel& model, SongRecords& records, LibraryTexts& texts);

    // The song's lyrics and chord shapes, read again once 2 s have passed.
    Inputs followInputs(const SongNode& song);
    // The song's next read goes to its files, however recent the last one.
    void forget(const UUID& songID) { cache_.erase(songID); }
    // The take's chords over the song's lyrics; none without a chord to write.
    std::optional<std::string> chordSheetText(const Take& take, const SongNode& song);
    // Writes the take's chord sheet into the song's "chords.md", keeping saved versions,
    // and adds the chords section to the song when it lacks it.
    void saveFollowedChords(const Take& take, const SongNode& song);

  private:
    AppModel& model_;
    SongRecords& records_;
    LibraryTexts& texts_;
    struct CachedInputs {
        AppClock::Duration read{};
        Inputs inputs;
    };
    std::map<UUID, CachedInputs> cache_;
};

}  // namespace cadrillo
