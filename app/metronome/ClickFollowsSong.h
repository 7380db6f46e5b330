#pragma once

// The click follows the selected song: the metronome takes the song's tempo, meter,
// subdivision and accents when the selection becomes a song, and again whenever that
// song's stored record changes them (a tempo typed in its header, one taken from a take);
// while the click plays the song waits as the metronome's pending song. What the
// metronome panel offers for the open song follows from the same rule. Main thread only.

#include <QObject>

#include <optional>
#include <vector>

#include "core/model/SongMeta.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
class LibrarySelection;
class MetronomeModel;
class SongRecords;
struct SongNode;

class ClickFollowsSong : public QObject {
    Q_OBJECT

  public:
    // Follows from now on; a song selected already is adopted at once.
    ClickFollowsSong(MetronomeModel& metronome, AppModel& model, LibrarySelection& selection,
                     QObject* parent = nullptr);

    // What the metronome panel offers for the song open in the window: to switch to it
    // while it waits as the pending song, else to save the click's settings to it when
    // they differ from its own.
    enum class Offer { none, switchToSong, saveToSong };
    static Offer offer(const MetronomeModel& metronome, const SongNode* song);
    // Does what is offered for the song.
    static void accept(MetronomeModel& metronome, SongRecords& records, const SongNode& song);

  private:
    // What of a song's record the click takes.
    struct ClickFields {
        UUID songID;
        std::optional<MeterBPM> bpm;
        TimeSignature timeSignature;
        Subdivision subdivision = Subdivision::none;
        std::vector<BeatAccent> accents;
        friend bool operator==(const ClickFields&, const ClickFields&) = default;
    };
    static ClickFields fieldsOf(const SongNode& song);
    const SongNode* selectedSong() const;
    void selectionChanged();
    void snapshotChanged();
    void adopt(const SongNode& song);

    MetronomeModel& metronome_;
    AppModel& model_;
    LibrarySelection& selection_;
    // The selected song's fields as last adopted.
    std::optional<ClickFields> adopted_;
};

}  // namespace cadrillo
