#pragma once

#include <cstdint>
#include <string>

#include "core/model/Date.h"

namespace cadrillo {

// One recording in the Inbox.
struct InboxItem {
    std::string file;
    Date modified{};
    std::int64_t size = 0;
    bool downloaded = true;

    friend bool operator==(const InboxItem&, const InboxItem&) = default;
};

}  // namespace cadrillo
