#pragma once

// A recording in the library's "Inbox" folder that belongs to no song yet.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/model/Date.h"

namespace cadrillo {

struct InboxItem {
    // The name inside "Inbox"; for a file still in the cloud, the name its placeholder
    // stands for.
    std::string file;
    Date modified = distantPast;  // of the placeholder while not downloaded
    std::int64_t size = 0;        // bytes; of the placeholder while not downloaded
    bool downloaded = true;

    // The name without its last extension: the title shown and the title of its take.
    std::string title() const;

    friend bool operator==(const InboxItem&, const InboxItem&) = default;
};

// "Idea 5 Mar 3.07 pm": the title of a recording made as a new idea, in the time zone
// named by its IANA id (an unknown id reads as UTC). Month names are English whatever
// the user's language.
std::string newIdeaTitle(Date date, std::string_view timeZoneID);

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::InboxItem> {
    std::size_t operator()(const cadrillo::InboxItem& item) const noexcept {
        std::size_t h = std::hash<std::string>{}(item.file);
        h = h * 31 + std::hash<std::int64_t>{}(item.modified.time_since_epoch().count());
        h = h * 31 + std::hash<std::int64_t>{}(item.size);
        return h * 31 + (item.downloaded ? 1 : 0);
    }
};
