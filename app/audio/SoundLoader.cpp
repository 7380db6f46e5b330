/*
 * Loads each preset's bank on worker threads and shares the outcome through futures and callbacks.
 * A request finds its preset in banks_ (loaded), in pending_ (queued or loading), or adds it to
 * pending_ and queue_ for work() to pick up. One mutex guards these maps, the queue and the stop
 * flag; loads, callbacks and promises run or settle outside it. stop() fails what is still queued
 * and joins the threads.
 */
#include "app/audio/SoundLoader.h"

#include "app/base/AppBundle.h"
#include "app/base/BackgroundTask.h"
#include "app/base/DispensableWork.h"
#include "platform/audio/SndfileSampleFileReader.h"

namespace cadrillo {

namespace {

// Wraps an outcome already known in a settled future, so request() returns the same type whether
// or not a load is needed.
SoundLoader::Result answered(SoundLoader::Bank bank, std::exception_ptr failure = nullptr) {
    std::promise<SoundLoader::Bank> ready;
    if (failure)
        ready.set_exception(failure);
    else
        ready.set_value(std::move(bank));
    return ready.get_future().share();
}

std::exception_ptr stoppedError() {
    return std::make_exception_ptr(SoundLoadError(
        SoundLoadError::Kind::unreadable, "Sounds are no longer loaded: Cadrillo is closing."));
}

}  // namespace

SoundLoader& SoundLoader::shared() {
    // Without a resources folder every load fails with the preset's own message. Never
    // destroyed, so no late caller finds it gone; its threads end with the application
    // object, before what they would call back goes.
    static SoundLoader& loader = []() -> SoundLoader& {
        auto* made = new SoundLoader([] {
            const auto resources = AppBundle::resourcesFolder();
            return resources ? *resources / "sounds" : std::filesystem::path();
        }());
        // The routine must be a plain function without captures, so it reaches the loader through
        // shared().
        qAddPostRoutine([] { SoundLoader::shared().stop(); });
        return *made;
    }();
    return loader;
}

SoundLoader::SoundLoader(std::filesystem::path sounds)
    : SoundLoader(Load([sounds = std::move(sounds)](InstrumentPreset preset) {
          // Each load makes its own reader, so two threads loading at once share none.
          const SndfileSampleFileReader reader;
          return LoadedSound::load(sounds, preset, reader);
      })) {}

SoundLoader::SoundLoader(Load load) : load_(std::move(load)) {}

SoundLoader::~SoundLoader() {
    stop();
}

void SoundLoader::stop() {
    // Both lists are filled under the lock and dealt with after it: a finishing load needs the
    // mutex to book its outcome, so joining while holding it would deadlock. A second stop finds
    // both empty and does nothing.
    std::vector<std::shared_ptr<std::promise<Bank>>> unbegun;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        // Only queued presets lose their pending entry here; one being loaded keeps its own, which
        // work() still looks up when the load ends.
        for (const InstrumentPreset preset : queue_) {
            unbegun.push_back(pending_.at(preset).promise);
            pending_.erase(preset);
        }
        queue_.clear();
        threads.swap(threads_);
    }
    queued_.notify_all();
    for (const auto& promise : unbegun)
        promise->set_exception(stoppedError());
    for (std::thread& thread : threads)
        thread.join();
}

SoundLoader::Result SoundLoader::request(InstrumentPreset preset, Done then) {
    std::unique_lock lock(mutex_);
    if (stopped_) return answered(nullptr, stoppedError());
    if (const auto found = banks_.find(preset); found != banks_.end()) {
        // Copied while locked, since keepOnly may drop the map's entry once the lock is released.
        const Bank bank = found->second;
        // Called unlocked: the callback may ask this loader again.
        lock.unlock();
        if (then) then(bank, nullptr);
        return answered(bank);
    }
    // Joining the existing entry keeps a preset from being queued twice: two requests during one
    // load share its future, and both callbacks run when it ends.
    if (const auto found = pending_.find(preset); found != pending_.end()) {
        if (then) found->second.then.push_back(std::move(then));
        return found->second.result;
    }
    Pending& pending = pending_[preset];
    pending.promise = std::make_shared<std::promise<Bank>>();
    pending.result = pending.promise->get_future().share();
    if (then) pending.then.push_back(std::move(then));
    // With threadCount at 2, a third preset asked for while two are loading waits here until a
    // thread comes back to work().
    queue_.push_back(preset);
    // The threads are made by the first requests, never more than threadCount.
    if (threads_.size() < threadCount) threads_.emplace_back([this] { work(); });
    queued_.notify_one();
    return pending.result;
}

void SoundLoader::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
        // Checked before the queue, so a stop wins over waiting work.
        if (stopped_) return;
        const InstrumentPreset preset = queue_.front();
        queue_.pop_front();
        ++loadsStarted_;
        lock.unlock();
        Bank bank;
        std::exception_ptr failure;
        try {
            // A quit does not wait for a read of the disk that writes nothing.
            const DispensableWork::Hold reading;
            bank = std::make_shared<const SampleBank>(load_(preset));
        } catch (...) {
            // Caught here because an exception leaving a thread's function would end the process;
            // it goes to the waiters instead.
            failure = std::current_exception();
        }
        lock.lock();
        // The outcome is booked before anyone hears of it; once stopped, no one does.
        Pending pending = std::move(pending_.at(preset));
        // The entry goes even after a failure, when banks_ gains nothing, so the next request for
        // the preset starts a new load.
        pending_.erase(preset);
        if (bank) banks_[preset] = bank;
        // Only the callbacks are dropped; the promise is still settled, so a caller waiting on the
        // future gets its outcome.
        if (stopped_) pending.then.clear();
        lock.unlock();
        if (failure)
            pending.promise->set_exception(failure);
        else
            pending.promise->set_value(bank);
        for (const Done& done : pending.then)
            done(bank, failure);
        // Cleared before locking again, so whatever the callbacks captured is destroyed without
        // the mutex held.
        pending.then.clear();
        lock.lock();
    }
}

SoundLoader::Result SoundLoader::bank(InstrumentPreset preset) {
    return request(preset, {});
}

void SoundLoader::whenLoaded(InstrumentPreset preset, QObject* context, Done done) {
    // The context may be deleted on the main thread while the load ends on another.
    request(preset, [answer = MainThreadAnswer(context), done = std::move(done)](
                        Bank bank, std::exception_ptr failure) {
        answer.post([done, bank = std::move(bank), failure] { done(bank, failure); });
    });
}

void SoundLoader::whenReady(InstrumentPreset preset, Done done) {
    request(preset, std::move(done));
}

SoundLoader::Bank SoundLoader::loaded(InstrumentPreset preset) const {
    std::lock_guard lock(mutex_);
    const auto found = banks_.find(preset);
    return found == banks_.end() ? nullptr : found->second;
}

void SoundLoader::keepOnly(const std::set<InstrumentPreset>& presets) {
    std::lock_guard lock(mutex_);
    // Drops only the loader's own reference: a bank someone still holds stays alive. A load under
    // way adds its bank later, even for a preset outside the set.
    std::erase_if(banks_, [&](const auto& entry) { return !presets.contains(entry.first); });
}

bool SoundLoader::isLoaded(InstrumentPreset preset) const {
    std::lock_guard lock(mutex_);
    return banks_.contains(preset);
}

int SoundLoader::loadsStarted() const {
    std::lock_guard lock(mutex_);
    return loadsStarted_;
}

}  // namespace cadrillo
