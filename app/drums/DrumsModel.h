#pragma once

// The drum parts of the songs while the application runs: each part's drum file as last
// read or written, its undo history, the machine last saved and the page's selections, and
// the one path by which every change of a drum part is saved and recorded. Made on first
// use and kept for the life of the process; main thread only.
//
// Its Drummer regions (which keep the region selection) and its bass follow are companions
// made with it (regions(), bassFollow()); they change a part through this model.

#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/drums/DrumBassFollow.h"
#include "app/drums/DrumRegions.h"
#include "core/drums/DrumFile.h"
#include "core/drums/DrumMachine.h"
#include "core/drums/DrumParts.h"
#include "core/drums/DrummerFollow.h"
#include "core/drums/OnsetPeak.h"
#include "core/editing/EditHistory.h"
#include "core/model/BeatMap.h"
#include "core/model/InstrumentPart.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
class PartsModel;
struct SongNode;

class DrumsModel : public QObject {
    Q_OBJECT

  public:
    using History = EditHistory<DrumMachine>;
    using Edit = std::function<void(DrumMachine&)>;
    static constexpr std::int64_t historyLimit = 200;

    DrumsModel(AppModel& model, PartsModel& parts, QObject* parent = nullptr);
    ~DrumsModel() override;

    AppModel& model() const { return model_; }
    PartsModel& parts() const { return parts_; }

    // Where every new Drummer seed comes from: 1 to 4294967295, never 0. Tests give
    // their own.
    std::function<std::uint32_t()> seeds;
    static std::uint32_t randomSeed();

    // ---- Observed state ----

    // None for a part without a grid; no entry for a part not read yet.
    const std::map<UUID, std::optional<DrumFile::Parsed>>& grids() const { return grids_; }
    const std::set<UUID>& unreadableGrids() const { return unreadableGrids_; }
    const History* history(const UUID& partID) const;
    // The one line the part's page shows over its grid: that the beat differs from the
    // notes its MIDI file holds (edited by hand or in another program), or where the last
    // change kept what it replaced; none for neither.
    std::optional<QString> notice(const UUID& partID) const;
    static constexpr const char* differsText =
        "This beat differs from its saved notes: Play plays the saved notes until your first "
        "change, which keeps them in Recently Deleted.";
    // Shown by the library window's "Drums" alert; none clears it.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);

    // ---- Reading ----

    // The part's grid: from the cache, else read from its drum file, in the song's meter.
    // Reading never writes; a file that holds less than the part's record says is
    // unreadable.
    std::optional<DrumFile::Parsed> machine(const InstrumentPart& part, const SongNode& song);
    bool hasGrid(const InstrumentPart& part, const SongNode& song);
    // The next machine() reads the file again.
    void reloadGrid(const UUID& partID);
    // After a library refresh every part is read again on its next use.
    void clearGrids();
    std::string currentPattern(const InstrumentPart& part, const SongNode& song);
    // True when the selection changed, and was announced.
    bool selectPattern(const UUID& partID, const std::string& name);
    std::set<std::int64_t> selectedRegionIndices(const InstrumentPart& part, const SongNode& song);

    // ---- Changing ----

    // Applies the edit to a copy of the part's machine; a changed machine is saved and
    // becomes one undo step under the name. True when a changed machine was saved.
    bool change(const InstrumentPart& part, const SongNode& song, const std::string& name,
                const Edit& edit);
    // True when saved; a failure is reported and the library read again.
    bool write(const DrumMachine& machine, const std::vector<std::string>& keptLines,
               const InstrumentPart& part, const SongNode& song);

    void moveInChain(const InstrumentPart& part, const SongNode& song, const std::string& name,
                     std::int64_t index, std::int64_t offset);
    void removeFromChain(const InstrumentPart& part, const SongNode& song, const std::string& name,
                         std::int64_t index);
    // Rounded to the nearest whole percent, halves away from zero.
    void setSwing(const InstrumentPart& part, const SongNode& song, const std::string& name,
                  double swing);
    // Also keeps the drum file as it was in Recently Deleted, as a part of its own titled
    // for the steps it holds; when that fails, nothing changes. Undoing the switch takes
    // the copy back, redoing it keeps one again.
    void useDrummer(const InstrumentPart& part, const SongNode& song, const std::string& name,
                    const std::string& pattern);
    // Changes the settings of the first pattern of the name when it is a Drummer pattern;
    // its generator is then the current one and the settings clamped.
    static void editDrummer(std::vector<DrumPattern>& patterns, std::string_view name,
                            const std::function<void(DrummerSettings&)>& edit);

    // ---- Drummer regions and following a take's bass ----

    DrumRegions& regions() const { return *regions_; }
    DrumBassFollow& bassFollow() const { return *bassFollow_; }

    // ---- Undo ----

    void undo(const InstrumentPart& part, const SongNode& song);
    void redo(const InstrumentPart& part, const SongNode& song);
    std::optional<std::string> undoName(const UUID& partID) const;
    std::optional<std::string> redoName(const UUID& partID) const;
    bool canUndo(const UUID& partID) const;
    bool canRedo(const UUID& partID) const;

    // The part is about to be deleted.
    void forgetPart(const UUID& partID);

  signals:
    // Any observed state changed: grids, histories, selections, listening (the
    // companions announce theirs here too).
    void changed();
    void errorMessageChanged();

  private:
    // The part's files as a step found them, when they held what its grid did not: notes
    // its drum file does not play, or a beat written in another meter.
    struct StoredFiles {
        std::string drumFile;
        std::optional<std::string> midiFile;
        std::int64_t bars = 1;
    };
    // What a step kept in Recently Deleted, by the step's machine after it: the Drummer
    // switch's copy (`keepAs` its title), or the files a first change replaced.
    struct KeptStep {
        DrumMachine after;
        std::optional<std::string> keepAs;
        std::optional<DrumParts::Kept> kept;
        std::optional<StoredFiles> files;
    };

    // change() and write() that also keep the part's files in Recently Deleted under
    // `keepAs` (DrumParts::saveDrumPart); `kept` is set to what was kept.
    bool commit(const InstrumentPart& part, const SongNode& song, const std::string& name,
                const Edit& edit, const std::optional<std::string>& keepAs,
                std::optional<DrumParts::Kept>* kept);
    bool save(const DrumMachine& machine, const std::vector<std::string>& keptLines,
              const InstrumentPart& part, const SongNode& song,
              const std::optional<std::string>& keepAs, std::optional<DrumParts::Kept>* kept);
    // What the history's step at the index kept, if anything.
    KeptStep* keptStep(const UUID& partID, std::size_t step);
    // The part's files now, when they hold what its grid does not.
    std::optional<StoredFiles> storedFiles(const InstrumentPart& part, const SongNode& song) const;
    // Undoes a step by writing back the files it replaced; false when that failed.
    bool restoreFiles(const StoredFiles& files, const DrumMachine& grid, const InstrumentPart& part,
                      const SongNode& song);
    // What follows every write of the part's files: the song read again, the grid cached.
    void written(const UUID& partID, const UUID& songID,
                 const std::optional<DrumFile::Parsed>& grid, const DrumMachine& machine);
    // The copy goes from Recently Deleted; one restored or removed meanwhile is let be.
    void takeBack(const DrumParts::Kept& kept);
    // A failed save in plain words, naming the part's file where the failure tells which;
    // the library is read again.
    void report(const std::exception_ptr& error, const InstrumentPart& part);
    // Writes a machine from the history; a failed write moves the history back.
    void install(const InstrumentPart& part, const SongNode& song, bool undoing);

    AppModel& model_;
    PartsModel& parts_;
    std::map<UUID, std::optional<DrumFile::Parsed>> grids_;
    std::set<UUID> unreadableGrids_;
    // Parts whose drum file, as last read, plays other notes than its MIDI file holds.
    std::set<UUID> differing_;
    // Parts whose drum file, as last read, was written in another meter than its song's.
    std::map<UUID, TimeSignature> otherMeter_;
    // Where the last change of the part kept what it replaced.
    std::map<UUID, QString> keptNotices_;
    std::map<UUID, std::vector<KeptStep>> keptSteps_;
    std::map<UUID, History> histories_;
    std::map<UUID, DrumMachine> lastSaved_;
    std::map<UUID, std::string> selected_;
    std::optional<QString> errorMessage_;
    std::unique_ptr<DrumRegions> regions_;
    std::unique_ptr<DrumBassFollow> bassFollow_;
};

}  // namespace cadrillo
