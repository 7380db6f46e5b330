#pragma once

// A drum part's Drummer regions: selecting, adding, duplicating, splitting, deleting,
// regenerating and converting them to notes, each change one undo step of the drums model.
// A companion of the drums model.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/model/InstrumentPart.h"
#include "core/model/UUID.h"

namespace cadrillo {

class DrumsModel;
struct SongNode;

class DrumRegions {
  public:
    explicit DrumRegions(DrumsModel& drums) : drums_(drums) {}

    // Without extend the region alone; with extend it joins the selection, or leaves it
    // unless it is the last one selected.
    void selectRegion(std::int64_t index, const InstrumentPart& part, const SongNode& song,
                      bool extend);
    // After the region at the index, or after the last; the new region is selected.
    void addRegion(const InstrumentPart& part, const SongNode& song,
                   std::optional<std::int64_t> after);
    void duplicateRegion(const InstrumentPart& part, const SongNode& song, std::int64_t index);
    void splitRegion(const InstrumentPart& part, const SongNode& song, std::int64_t index,
                     std::int64_t bar);
    void deleteSelectedRegions(const InstrumentPart& part, const SongNode& song);
    void regenerateRegions(const InstrumentPart& part, const SongNode& song,
                           const std::string& name, const std::set<std::int64_t>& indices);
    // The selected regions with regions, else the named pattern: new seeds.
    void regenerate(const InstrumentPart& part, const SongNode& song, const std::string& pattern);
    // A new instrument part of the selected regions' notes, shown in the sidebar.
    void convertSelectedRegions(const InstrumentPart& part, const SongNode& song);

    // The patterns of the part's selected regions; none when nothing was chosen.
    const std::set<std::string>* selectedPatterns(const UUID& partID) const;
    // The part is about to be deleted.
    void forgetPart(const UUID& partID) { selectedPatterns_.erase(partID); }

  private:
    // The region alone selected, by its pattern's name.
    void selectOnly(const UUID& partID, const std::string& pattern);
    // The regions of the patterns selected, the one named shown on the pattern page.
    void select(const UUID& partID, std::set<std::string> patterns, const std::string& shown);

    DrumsModel& drums_;
    std::map<UUID, std::set<std::string>> selectedPatterns_;
};

}  // namespace cadrillo
