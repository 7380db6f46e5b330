#pragma once

// A busy machine for a test: every core spins in a program of its own beside the test,
// until the test lets go of it or ends, whichever way.

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/Background.h"

namespace cadrillo::testsupport {

class BusyCores {
  public:
    BusyCores() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned core = 0; core < cores; ++core)
            spinning_.push_back(std::make_unique<Background>(
                std::vector<std::string>{"sh", "-c", "while :; do :; done"}));
    }
    bool started() const {
        for (const auto& program : spinning_)
            if (!program->started()) return false;
        return true;
    }

  private:
    std::vector<std::unique_ptr<Background>> spinning_;
};

}  // namespace cadrillo::testsupport
