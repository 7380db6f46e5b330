#pragma once

// The few URL operations the cloud client needs, on URL texts.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cadrillo::CloudURL {

using QueryItem = std::pair<std::string, std::string>;

// Every byte but A–Z, a–z, 0–9, "-", ".", "_", "~" as a %XX escape.
std::string percentEncoded(std::string_view text);
// Every byte as a %XX escape.
std::string escapedBytes(std::string_view text);

// `base` with the path's components appended ("/" separates them; characters a path
// may not hold are escaped, escapes already there are kept) and the query set: the
// items when there are any, else the query text after a "?" in the path, unchanged.
// None when no URL can be formed.
std::optional<std::string> appending(const std::string& base, std::string_view path,
                                     const std::vector<QueryItem>& items);

// Whether tokens may be sent to this URL: https, or plain http to a loopback address
// (127.0.0.0/8, ::1, "localhost") only; no user name or password in it.
bool mayCarryTokens(const std::string& url);

// A base URL the service may be reached at: one that may carry tokens, without query
// or fragment.
bool isServiceBase(const std::string& url);

}  // namespace cadrillo::CloudURL
