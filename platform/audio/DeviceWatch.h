#pragma once

// Polls the device lists every second on a thread of its own and calls back (on that
// thread) when a device came or went. Stops when destroyed.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cadrillo {

class DeviceWatch {
  public:
    explicit DeviceWatch(std::function<void()> changed);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // The uids of every input and output now, in list order.
    static std::vector<std::string> snapshot();

  private:
    std::function<void()> changed_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace cadrillo
