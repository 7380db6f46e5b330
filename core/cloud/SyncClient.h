#pragma once

// The typed client of the service's sync endpoints. Keeps nothing between calls and
// touches no files; sends its requests one after another. Errors that reach the
// caller: SyncError (refused, offline, signedOut) and Cancelled. A reply that does not
// decode is never read as an answer: it is offline, a failure the next pass tries again.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/cloud/SyncChange.h"
#include "core/cloud/SyncCommit.h"
#include "core/cloud/SyncError.h"
#include "core/cloud/SyncTransport.h"
#include "core/model/JSONValue.h"

namespace cadrillo {

class SyncClient {
  public:
    static constexpr std::int64_t defaultSingleMax = 90'000'000;
    static constexpr std::int64_t defaultPartSize = 50'000'000;
    static constexpr std::size_t pageLimit = 500;
    static constexpr std::size_t hashBatch = 500;
    // No reply of the service's JSON holds more values than this (a feed page of 500
    // changes holds some 5,000); one that does is damaged.
    static constexpr std::size_t maxReplyValues = 1'000'000;

    struct Feed {
        std::vector<SyncChange> changes;  // of every page, in feed order
        std::int64_t seq = 0;             // the feed position after the last page
    };

    explicit SyncClient(std::shared_ptr<const SyncTransport> transport,
                        std::int64_t singleMax = defaultSingleMax,
                        std::int64_t partSize = defaultPartSize);

    // The change feed since `since`, page after page. A page that asks for more but
    // does not move the position on is refused ("bad-reply") rather than read forever.
    Feed changes(std::int64_t since, std::stop_token stop = {}) const;
    // Which of the hashes the service does not hold; asked in sorted batches of 500.
    std::set<std::string> missing(const std::vector<std::string>& hashes,
                                  std::stop_token stop = {}) const;
    // Stores one content: none when stored, else "space" or "too-big".
    std::optional<std::string> upload(const std::string& hash, std::string_view data,
                                      std::stop_token stop = {}) const;
    SyncCommit commit(const std::string& path, std::optional<std::int64_t> base,
                      const std::optional<std::string>& hash, std::int64_t size,
                      const std::string& kind, bool deleted, std::stop_token stop = {}) const;
    // The bytes of one content, as they came.
    std::string blob(const std::string& hash, std::stop_token stop = {}) const;

    // A content hash as it may go into a URL: 64 lower-case hexadecimal digits.
    static bool isHash(std::string_view text);

    std::int64_t singleMax() const { return singleMax_; }
    std::int64_t partSize() const { return partSize_; }

  private:
    CloudReply send(const std::string& method, const std::string& path,
                    const std::optional<JSONObject>& json, std::optional<std::string_view> bytes,
                    std::stop_token stop) const;
    std::optional<std::string> uploadParts(const std::string& hash, std::string_view data,
                                           std::stop_token stop) const;

    std::shared_ptr<const SyncTransport> transport_;
    std::int64_t singleMax_;
    std::int64_t partSize_;
};

}  // namespace cadrillo
