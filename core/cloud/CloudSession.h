#pragma once

// The HTTP session every request of the cloud client goes through. It keeps no
// cookies, verifies TLS, follows no redirects (a 3xx comes back as it is) and sends
// nothing to a URL that may not carry tokens (CloudURL::mayCarryTokens).

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>

#include "core/cloud/CloudRequest.h"

namespace cadrillo {

class CloudSession {
  public:
    struct Options {
        std::chrono::milliseconds connectTimeout{20'000};
        std::chrono::milliseconds requestTimeout{60'000};
        // A reply body longer than this ends the transfer as unreachable: the largest
        // content the service keeps is below 200 MB.
        std::size_t maxReplySize = 256u << 20;
        // Certificates to trust instead of the system's (tests use their own).
        std::optional<std::filesystem::path> certificates;
    };

    CloudSession();
    explicit CloudSession(Options options);

    // One request. A transfer failure (no network, time-out, TLS, a URL that may not
    // carry tokens) throws CloudError::unreachable; a stop request throws Cancelled.
    // Safe to call from several threads at once.
    CloudReply send(const CloudRequest& request, std::stop_token stop = {}) const;

    const Options& options() const { return options_; }

  private:
    Options options_;
};

}  // namespace cadrillo
