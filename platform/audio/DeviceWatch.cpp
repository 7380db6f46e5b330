#include "platform/audio/DeviceWatch.h"

#include <chrono>

#include "platform/audio/AudioDevices.h"

namespace cadrillo {

std::vector<std::string> DeviceWatch::snapshot() {
    std::vector<std::string> uids;
    for (const auto& device : AudioInputDevice::all())
        uids.push_back("in:" + device.uid);
    for (const auto& device : AudioOutputDevice::all())
        uids.push_back("out:" + device.uid);
    return uids;
}

DeviceWatch::DeviceWatch(std::function<void()> changed) : changed_(std::move(changed)) {
    // The devices as the engine starts, taken here: taken on the thread, a device that
    // went in the moments before the thread ran would already be missing and never seen go.
    thread_ = std::thread([this, last = snapshot()]() mutable {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_; })) {
            lock.unlock();
            auto now = snapshot();
            if (now != last) {
                last = std::move(now);
                changed_();
            }
            lock.lock();
        }
    });
}

DeviceWatch::~DeviceWatch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

}  // namespace cadrillo
