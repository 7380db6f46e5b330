#include "app/audio/SoundLoader.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <thread>

#include "app/base/AppBundle.h"
#include "platform/audio/SndfileSampleFileReader.h"

namespace cadrillo {

SoundLoader& SoundLoader::shared() {
    // Without a resources folder every load fails with the preset's own message. Never
    // destroyed: the process ends without waiting for a kit still loading.
    static SoundLoader& loader = *new SoundLoader([] {
        const auto resources = AppBundle::resourcesFolder();
        return resources ? *resources / "sounds" : std::filesystem::path();
    }());
    return loader;
}

SoundLoader::SoundLoader(std::filesystem::path sounds)
    : SoundLoader(Load([sounds = std::move(sounds)](InstrumentPreset preset) {
          const SndfileSampleFileReader reader;
          return LoadedSound::load(sounds, preset, reader);
      })) {}

SoundLoader::SoundLoader(Load load) : load_(std::move(load)) {}

SoundLoader::~SoundLoader() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
}

SoundLoader::Result SoundLoader::request(InstrumentPreset preset, Done then) {
    std::lock_guard lock(mutex_);
    if (const auto found = banks_.find(preset); found != banks_.end()) {
        std::promise<Bank> ready;
        ready.set_value(found->second);
        if (then) then(found->second, nullptr);
        return ready.get_future().share();
    }
    if (const auto found = pending_.find(preset); found != pending_.end()) {
        if (then) found->second.then.push_back(std::move(then));
        return found->second.result;
    }
    auto promise = std::make_shared<std::promise<Bank>>();
    Pending& pending = pending_[preset];
    pending.result = promise->get_future().share();
    if (then) pending.then.push_back(std::move(then));
    ++loadsStarted_;
    ++running_;
    // The reading runs apart from the loader, which answers other requests meanwhile; the
    // outcome is booked before anyone hears of it.
    std::thread([this, preset, promise] {
        Bank bank;
        std::exception_ptr failure;
        try {
            bank = std::make_shared<const SampleBank>(load_(preset));
        } catch (...) {
            failure = std::current_exception();
        }
        std::vector<Done> then;
        {
            std::lock_guard booking(mutex_);
            then = std::move(pending_[preset].then);
            pending_.erase(preset);
            if (bank) banks_[preset] = bank;
        }
        if (failure)
            promise->set_exception(failure);
        else
            promise->set_value(bank);
        for (const Done& done : then)
            done(bank, failure);
        // Notified under the lock, so the loader outlives the notice.
        std::lock_guard finished(mutex_);
        --running_;
        idle_.notify_all();
    }).detach();
    return pending.result;
}

SoundLoader::Result SoundLoader::bank(InstrumentPreset preset) {
    return request(preset, {});
}

void SoundLoader::whenLoaded(InstrumentPreset preset, QObject* context, Done done) {
    // Posted to the application object, which outlives every context: the context may be
    // deleted on the main thread while the load ends on another.
    request(preset, [context = QPointer<QObject>(context), done = std::move(done)](
                        Bank bank, std::exception_ptr failure) {
        // None once the application has gone, as at the process's end.
        QCoreApplication* const application = QCoreApplication::instance();
        if (!application) return;
        QMetaObject::invokeMethod(
            application,
            [context, done, bank = std::move(bank), failure] {
                if (context) done(bank, failure);
            },
            Qt::QueuedConnection);
    });
}

SoundLoader::Bank SoundLoader::loaded(InstrumentPreset preset) const {
    std::lock_guard lock(mutex_);
    const auto found = banks_.find(preset);
    return found == banks_.end() ? nullptr : found->second;
}

void SoundLoader::keepOnly(const std::set<InstrumentPreset>& presets) {
    std::lock_guard lock(mutex_);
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
