#pragma once

// Turns instrument presets into loaded sampled instruments and keeps them, so each is read
// from disk once: one load at a time per preset, shared with every caller that asks for
// the same preset meanwhile; the reading runs on a few threads of the loader's own, in the
// order asked, and nothing here waits for it. The main thread asks with whenLoaded and is
// answered by a queued call.

#include <QObject>

#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/model/InstrumentPreset.h"
#include "core/render/SampleBank.h"
#include "core/render/SampleData.h"

namespace cadrillo {

class SoundLoader {
  public:
    using Load = std::function<LoadedSound(InstrumentPreset)>;
    using Bank = std::shared_ptr<const SampleBank>;
    using Result = std::shared_future<Bank>;
    // The bank, or what its load threw.
    using Done = std::function<void(Bank, std::exception_ptr)>;

    // Presets read at once; further ones wait their turn.
    static constexpr std::size_t threadCount = 2;

    // The one loader of the process, made on first use over the resources' "sounds"; it
    // is never destroyed, and stops when the application object goes.
    static SoundLoader& shared();

    // Reads the instruments in the folder (the resources' "sounds").
    explicit SoundLoader(std::filesystem::path sounds);
    // Loads with the given function (tests count and hold loads with it).
    explicit SoundLoader(Load load);
    // Stops (a loader of one's own; the shared one is never destroyed).
    ~SoundLoader();

    // The preset's bank to come: ready at once when it is loaded, else the load under way
    // or a new one. Its get() throws SoundLoadError (a failed load is not kept, so the
    // next request tries again); only work off the main thread may wait on it.
    Result bank(InstrumentPreset preset);
    // Asks for the bank as `bank` does, and hands it (or the load's error) to `done` by a
    // queued call on the main thread, never inline; nothing once `context` is gone.
    void whenLoaded(InstrumentPreset preset, QObject* context, Done done);
    // Asks for the bank as `bank` does, and hands it (or the load's error) to `done`: at
    // once on the calling thread when it is loaded, else on the loading thread once it is
    // booked; never once stopped. Never under the loader's lock, so `done` may ask the
    // loader again (but not stop it).
    void whenReady(InstrumentPreset preset, Done done);
    // The bank when it is loaded; none otherwise. Never waits.
    Bank loaded(InstrumentPreset preset) const;
    // Drops the banks of presets outside the set; loads under way are left alone.
    void keepOnly(const std::set<InstrumentPreset>& presets);
    bool isLoaded(InstrumentPreset preset) const;
    // Loads begun since the loader was made, failed ones too.
    int loadsStarted() const;
    // Ends the loader's threads: the loads under way finish, those not begun are never
    // begun, and no one is called back any more. What waits on a bank not loaded, and every
    // later request, gets a SoundLoadError. Not from a callback of the loader.
    void stop();

  private:
    struct Pending {
        std::shared_ptr<std::promise<Bank>> promise;
        Result result;
        // Called on the loading thread once the outcome is booked, never under the mutex.
        std::vector<Done> then;
    };

    Result request(InstrumentPreset preset, Done then);
    void work();

    const Load load_;
    mutable std::mutex mutex_;
    std::map<InstrumentPreset, Bank> banks_;
    std::map<InstrumentPreset, Pending> pending_;
    // Presets asked for and not begun, first asked first.
    std::deque<InstrumentPreset> queue_;
    std::condition_variable queued_;
    std::vector<std::thread> threads_;
    bool stopped_ = false;
    int loadsStarted_ = 0;
};

}  // namespace cadrillo
