/*
 * Keeps one factory per component description in a process-wide map and makes nodes from it, with
 * a mutex guarding each access to the map.
 */
#include "platform/audio/AudioUnitRegistry.h"

namespace cadrillo {

AudioUnitRegistry& AudioUnitRegistry::shared() {
    static AudioUnitRegistry* registry = new AudioUnitRegistry;  // lives as long as the process
    return *registry;
}

void AudioUnitRegistry::add(const ComponentDescription& description, std::string name,
                            std::uint32_t version, Factory make) {
    std::lock_guard lock(mutex_);
    // The key leaves out the flags, so descriptions that differ only there share an entry.
    entries_[keyOf(description)] = Entry{std::move(name), version, std::move(make)};
}

std::optional<std::string> AudioUnitRegistry::name(const ComponentDescription& description) const {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(keyOf(description));
    if (found == entries_.end()) return std::nullopt;
    return found->second.name;
}

std::shared_ptr<AudioNode> AudioUnitRegistry::make(const ComponentDescription& description) const {
    Factory factory;
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(keyOf(description));
        if (found == entries_.end()) return nullptr;
        // Copied so that it runs after the lock is released: a factory may then call the registry
        // itself without deadlocking.
        factory = found->second.make;
    }
    return factory(description);
}

}  // namespace cadrillo
