#pragma once

// Builds the requests of sign-in, tokens, sign-out and the account from the service's
// base URL. Every request asks for JSON; bodies are compact objects with sorted keys.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cloud/CloudRequest.h"
#include "core/cloud/CloudSignInMethod.h"
#include "core/cloud/CloudURL.h"

namespace cadrillo {

struct CloudEndpoints {
    std::string base;

    // `base` with the path (which may carry its own query after "?") and the items;
    // `base` itself when no URL can be formed.
    std::string url(std::string_view path,
                    const std::vector<CloudURL::QueryItem>& items = {}) const;

    CloudRequest tokenRequest(const std::string& code, const std::string& verifier) const;
    CloudRequest refreshRequest(const std::string& refreshToken) const;
    CloudRequest signOutRequest(const std::string& accessToken) const;
    CloudRequest meRequest(const std::string& accessToken) const;
    CloudRequest authorizedRequest(const std::string& method, std::string_view path,
                                   const std::optional<std::string>& body,
                                   const std::string& token) const;

    // The page the web sign-in opens; "device" only when the cleaned name leaves text.
    std::string signInURL(CloudSignInMethod method, const std::string& challenge,
                          const std::string& state,
                          const std::optional<std::string>& deviceName) const;

    friend bool operator==(const CloudEndpoints&, const CloudEndpoints&) = default;
};

namespace CloudDeviceName {

inline constexpr std::size_t maxLength = 64;

// Letters, numbers, spaces and ’ ' - . _ ( ) only, at most 64 characters, trimmed;
// none when nothing is left.
std::optional<std::string> clean(std::string_view name);

}  // namespace CloudDeviceName

}  // namespace cadrillo
