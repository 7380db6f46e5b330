#pragma once

// How the sync client reaches the service: one authorized request, its body and status.

#include <optional>
#include <stop_token>
#include <string>

#include "core/cloud/CloudRequest.h"

namespace cadrillo {

class SyncTransport {
  public:
    virtual ~SyncTransport() = default;
    virtual CloudReply send(const std::string& method, const std::string& path,
                            const std::optional<std::string>& body,
                            const std::optional<std::string>& contentType,
                            std::stop_token stop = {}) const = 0;
};

}  // namespace cadrillo
