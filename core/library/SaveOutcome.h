#pragma once

// What a guarded text save found: whether the stored text had been changed elsewhere
// and was kept as a concurrent version (under `device`) before being replaced.

#include <string>
#include <utility>

namespace cadrillo {

struct SaveOutcome {
    enum class Kind { keptConcurrentEdit, saved };

    Kind kind = Kind::saved;
    std::string device;  // only for keptConcurrentEdit

    static SaveOutcome saved() { return {}; }
    static SaveOutcome keptConcurrentEdit(std::string device) {
        return {Kind::keptConcurrentEdit, std::move(device)};
    }

    friend bool operator==(const SaveOutcome&, const SaveOutcome&) = default;
};

}  // namespace cadrillo
