#pragma once

// The library's "Inbox": recordings that belong to no song yet. Reading the Inbox needs
// only a const Library, so that the load can list it.

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/library/InboxItem.h"
#include "core/model/Date.h"
#include "core/model/Take.h"

namespace cadrillo {

class Library;

class Inbox {
  public:
    explicit Inbox(Library& library) : library_(library) {}
    explicit Inbox(Library&&) = delete;

    static std::filesystem::path inboxFolder(const Library& library);
    // Newest first. Never fails.
    static std::vector<InboxItem> inbox(const Library& library);
    static std::filesystem::path inboxURL(const Library& library, const InboxItem& item);
    static bool inboxItemExists(const Library& library, const InboxItem& item);

    // Put a file into the Inbox under a free name made from the title.
    InboxItem moveToInbox(const std::filesystem::path& source, std::string_view title);
    InboxItem copyToInbox(const std::filesystem::path& source, std::string_view title);
    // Moves the recording into the song's "takes" folder and records it as a new take.
    // When recording the take fails, the file goes back to the Inbox.
    Take fileInboxItem(const InboxItem& item, const std::filesystem::path& songFolder, Date date);
    void deleteInboxItem(const InboxItem& item, Date date);

  private:
    Library& library_;
};

}  // namespace cadrillo
