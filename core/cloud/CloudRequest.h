#pragma once

// One HTTP request to the cloud service, built whole before it is sent.

#include <map>
#include <optional>
#include <string>

namespace cadrillo {

struct CloudRequest {
    std::string method;                          // "GET", "POST", "PUT", "PATCH", "DELETE"
    std::string url;                             // the complete request URL
    std::map<std::string, std::string> headers;  // header fields by name
    std::optional<std::string> body;             // none: no body at all

    friend bool operator==(const CloudRequest&, const CloudRequest&) = default;
};

// What came back: the body and the HTTP status (0 when the answer was not HTTP).
struct CloudReply {
    std::string body;
    int status = 0;

    friend bool operator==(const CloudReply&, const CloudReply&) = default;
};

}  // namespace cadrillo
