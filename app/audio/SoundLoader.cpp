#include "app/audio/SoundLoader.h"

#include <thread>

#include "app/base/AppBundle.h"
#include "platform/audio/SndfileSampleFileReader.h"

namespace cadrillo {

SoundLoader& SoundLoader::shared() {
    // Without a resources folder every load fails with the preset's own message.
    static SoundLoader loader([] {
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

std::shared_ptr<const SampleBank> SoundLoader::bank(InstrumentPreset preset) {
    Result result;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = banks_.find(preset); found != banks_.end()) return found->second;
        if (const auto found = pending_.find(preset); found != pending_.end()) {
            result = found->second;
        } else {
            auto promise = std::make_shared<std::promise<std::shared_ptr<const SampleBank>>>();
            result = promise->get_future().share();
            pending_.emplace(preset, result);
            // The reading runs apart from the loader, which answers other requests meanwhile;
            // the outcome is booked before any waiter sees it.
            std::thread([this, preset, promise] {
                std::shared_ptr<const SampleBank> bank;
                std::exception_ptr failure;
                try {
                    bank = std::make_shared<const SampleBank>(load_(preset));
                } catch (...) {
                    failure = std::current_exception();
                }
                {
                    std::lock_guard booking(mutex_);
                    pending_.erase(preset);
                    if (bank) banks_[preset] = bank;
                }
                if (failure)
                    promise->set_exception(failure);
                else
                    promise->set_value(bank);
            }).detach();
        }
    }
    return result.get();
}

void SoundLoader::keepOnly(const std::set<InstrumentPreset>& presets) {
    std::lock_guard lock(mutex_);
    std::erase_if(banks_, [&](const auto& entry) { return !presets.contains(entry.first); });
}

bool SoundLoader::isLoaded(InstrumentPreset preset) const {
    std::lock_guard lock(mutex_);
    return banks_.contains(preset);
}

}  // namespace cadrillo
