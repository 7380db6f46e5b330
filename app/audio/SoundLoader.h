#pragma once

// Turns instrument presets into loaded sampled instruments and keeps them, so each is read
// from disk once: one load at a time per preset, shared with every caller that asks for
// the same preset meanwhile; the reading runs on a thread of its own.

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "core/model/InstrumentPreset.h"
#include "core/render/SampleBank.h"
#include "core/render/SampleData.h"

namespace cadrillo {

class SoundLoader {
  public:
    using Load = std::function<LoadedSound(InstrumentPreset)>;

    // The one loader of the process, made on first use over the resources' "sounds"; it
    // lives as long as the process.
    static SoundLoader& shared();

    // Reads the instruments in the folder (the resources' "sounds").
    explicit SoundLoader(std::filesystem::path sounds);
    // Loads with the given function (tests count and hold loads with it).
    explicit SoundLoader(Load load);
    // Only once no request is under way.
    ~SoundLoader() = default;

    // Waits for the preset's bank; throws SoundLoadError (a failed load is not kept, so
    // the next request tries again).
    std::shared_ptr<const SampleBank> bank(InstrumentPreset preset);
    // Drops the banks of presets outside the set; loads under way are left alone.
    void keepOnly(const std::set<InstrumentPreset>& presets);
    bool isLoaded(InstrumentPreset preset) const;

  private:
    using Result = std::shared_future<std::shared_ptr<const SampleBank>>;

    const Load load_;
    mutable std::mutex mutex_;
    std::map<InstrumentPreset, std::shared_ptr<const SampleBank>> banks_;
    std::map<InstrumentPreset, Result> pending_;
};

}  // namespace cadrillo
