#pragma once

// A drum part's Drummer regions: selecting, adding, duplicating, splitting, deleting,
// regenerating and converting them to notes, each change one undo step of the drums model.
// A companion of the drums model.

#include <cstdint>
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

  private:
    // The region alone selected, by its pattern's name.
    void selectOnly(const UUID& partID, const std::string& pattern);

    DrumsModel& drums_;
};

}  // namespace cadrillo
